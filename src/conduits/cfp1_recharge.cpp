// Conduit recharge: the period blocks of the conduit recharge file and the
// routing of each node's share of its cell's recharge into the node.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1.hpp"
#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_lines.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr const char* INPUT_PROMPT = "INPUT FOR CONDUIT FLOW RECHARGE (CFR) PACKAGE ";
constexpr std::size_t LINE_LENGTH = 80;   // the part of line 1 held for the messages

using conduit_lines::list_text;

// The 80-character line buffer: cut or filled with blanks.
std::string buffer_of(std::string line) {
    line.resize(LINE_LENGTH, ' ');
    return line;
}

void not_found(const SharedData& s) { list_text(s, "    File type \"CRCH\" not found or protected!"); }

// A record that cannot be read: the two lines of the message, then the
// file, the line and the line as read, on the listing and the console.
[[noreturn]] void read_error(fio::Io result, const std::string& second_line) {
    conduit_lines::console_text(" READ ERROR CONDUIT INPUT FILE. WRONG DATA TYPE");
    conduit_lines::console_text(second_line);
    fio::report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR, "conduit recharge file unreadable");
}

// The cell of node j in the per-column recharge array, and in the grid.
std::size_t column_of(const SharedData& s, const ConduitData& c, int j) {
    return static_cast<std::size_t>((c.NBR(j, NBR_CELL + 1) - 1) * s.NCOL + c.NBR(j, NBR_CELL));
}
std::size_t cell_of(const SharedData& s, const ConduitData& c, int j) {
    return static_cast<std::size_t>(s.node(c.NBR(j, NBR_CELL + 2), c.NBR(j, NBR_CELL + 1), c.NBR(j, NBR_CELL)));
}

// Gives back to every cell what the last routing took from it, the nodes
// in reverse order. A column the writers marked as written holds new rates
// and keeps them. Any other cell that still holds what a node's take left
// gets back the value it had before; one changed since keeps its value when
// the writers marked the array (`rewritten`), and otherwise gets the node's
// take (QDIR, 0 where it took nothing) added back.
void undo_routing(const SharedData& s, const ConduitData& c, View<float> flux,
                  const std::vector<std::uint8_t>& written) {
    if (c.routed_left.size() != static_cast<std::size_t>(c.MXNODE)) return;   // nothing routed yet
    const bool rewritten = !written.empty();
    for (int j = c.MXNODE; j >= 1; --j) {
        const std::size_t k = column_of(s, c, j);
        const auto at = static_cast<std::size_t>(j - 1);
        if (rewritten && written[k - 1] != 0) continue;
        if (flux(k) == c.routed_left[at])
            flux(k) = c.routed_before[at];
        else if (!rewritten)
            flux(k) = static_cast<float>(static_cast<double>(flux(k)) + c.QDIR(j));
    }
}

void route(SharedData& s, ConduitData& c, View<float> flux) {
    const View<std::int32_t> ibound = s.IBOUND();
    c.routed_before.assign(static_cast<std::size_t>(c.MXNODE), 0.0f);
    c.routed_left.assign(static_cast<std::size_t>(c.MXNODE), 0.0f);
    for (int j = 1; j <= c.MXNODE; ++j) {
        const std::size_t k = column_of(s, c, j);
        const auto at = static_cast<std::size_t>(j - 1);
        c.routed_before[at] = flux(k);
        c.QDIR(j) = 0.0;
        if (ibound(cell_of(s, c, j)) >= 0) {   // a fixed-head cell keeps its recharge
            const double q = static_cast<double>(flux(k));
            const double p = c.RCH_FRACTION(j);
            c.QDIR(j) = p * q;
            flux(k) = static_cast<float>((1.0 - p) * q);
        }
        c.routed_left[at] = flux(k);
    }
    for (int j = 1; j <= c.MXNODE; ++j) c.RCH_FRACTION_OLD(j) = c.RCH_FRACTION(j);
}

}  // namespace

void CFP1RCH1RP(SharedData& s, ConduitData& c, int CRCH_UNIT) {
    if (c.has_pipes()) {
        c.TS_NODE_STEP = 0;
        c.TS_TUBE_STEP = 0;
    }
    if (CRCH_UNIT < 1) return;
    list_text(s, "");
    conduit_lines::list_free(s, std::string_view("CFP1RCH1RP SUBROUTINE READING FROM UNIT "), CRCH_UNIT);
    if (!fio::is_connected(CRCH_UNIT)) UTIL_OPEN_FILE(s, INPUT_PROMPT, "CFR", 1, 1, CRCH_UNIT);

    std::string line;
    fio::Io r = fio::read_line(CRCH_UNIT, line);
    if (r == fio::Io::End) return not_found(s);
    if (r != fio::Io::Ok) read_error(r, "COMMENT LINE EXPECTED, INSTEAD READ: " + buffer_of(line));
    const std::string comment = buffer_of(line);
    const std::string data_line_expected = "DATA LINE EXPECTED. LAST COMMENT LINE: " + comment;

    int reuse = c.CRCH_REUSE;
    r = fio::read_list(CRCH_UNIT, reuse);
    if (r == fio::Io::End) return not_found(s);
    if (r != fio::Io::Ok) read_error(r, data_line_expected);
    c.CRCH_REUSE = reuse;

    if (c.CRCH_REUSE == -1) {
        list_text(s, "    REUSING DATA FROM LAST STRESS PERIOD");
    } else {
        list_text(s, "    READING INPUT USED TO PARTICIAN RECHARGE");
        for (int i = 1; i <= c.MXNODE; ++i) {
            int node = 0;
            double fraction = c.RCH_FRACTION(i);
            r = fio::read_list(CRCH_UNIT, node, fraction);
            if (r == fio::Io::End) return not_found(s);
            if (r != fio::Io::Ok) read_error(r, data_line_expected);
            // A node takes a share of its cell's recharge: from none to all.
            check_input_value(s, CRCH_UNIT, cfp1_items::RECHARGE_FRACTION, fraction,
                              "CONDUIT RECHARGE FRACTION OF NODE " + std::to_string(i));
            c.RCH_FRACTION(i) = fraction;
            if (node != i) conduit_lines::console_text("ERROR,WRONG NODE IN CRCH PACKAGE");
        }
    }
    if (c.MXNODE > 0)
        write_listing(s, "(1X,5G15.7)", std::span<const double>(c.RCH_FRACTION.values().first(
                                            static_cast<std::size_t>(c.MXNODE))));
}

void CFP1_ROUTE_RECHARGE(SharedData& s, ConduitData& c, View<float> RCH_FLUX, int RCH_REUSE_FLAG,
                         std::vector<std::uint8_t>& written) {
    if (c.MXNODE < 1 || RCH_FLUX.size() == 0) return;
    if (!written.empty()) {
        // The writers put new rates into the marked columns; a column they
        // did not write still holds what the last routing left there, and
        // gets it back first.
        undo_routing(s, c, RCH_FLUX, written);
        written.clear();
        route(s, c, RCH_FLUX);
        return;
    }
    if (s.KSTP != 1) return;
    if (c.CRCH_REUSE == -1 && RCH_REUSE_FLAG < 0) return;   // the last routing is still in place
    undo_routing(s, c, RCH_FLUX, written);
    route(s, c, RCH_FLUX);
}

}  // namespace pelorin
