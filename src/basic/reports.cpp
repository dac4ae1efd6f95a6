/*
 * Formats iteration reports for two destinations: a console summary of one iteration, and listing
 * tables covering the iterations of a step. The summary fetches each domain's change for the
 * iteration, compares magnitudes and prints only the winning domain with its location. The tables
 * instead go through one shared writer that splits the arrays into lines of five. Nothing is kept
 * between calls, and the change and location arrays are only read. Results of console writes are
 * dropped, while each table write passes through the write check.
 */
#include "basic/reports.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

constexpr int CONSOLE = 0;

// Turns a domain that is off, an iteration below 1 or one past the array into a change of 0, so
// the caller can compare all four domains without testing for empty arrays.
float change_at(std::span<const float> changes, bool on, int iteration) {
    if (!on || iteration < 1 || static_cast<std::size_t>(iteration) > changes.size()) return 0.0f;
    return changes[iteration - 1];
}

// Location item `item` (0-based) of iteration i in a table with `per` integers per iteration.
std::int32_t location_at(std::span<const std::int32_t> locations, int per, int iteration, int item) {
    // Locations lie flat, iteration after iteration: with 3 integers each, item 1 of iteration 2
    // is at (2 - 1) * 3 + 1 = 4. For iteration 0 the unsigned arithmetic wraps to a huge index,
    // which the bounds test below turns into 0.
    std::size_t at = static_cast<std::size_t>(iteration - 1) * per + item;
    return at < locations.size() ? locations[at] : 0;
}

void empty_line() { fio::write_line(CONSOLE, ""); }

void write_period_line(int KPER, float PERLEN) {
    fio::write(CONSOLE, "(A,I6,A,1P,E12.6)", " STRESS PERIOD = ", KPER,
               "           TIME LENGTH = ", PERLEN);
}

// Shared by both modes so that flow and transport show the same time columns; the widths in the
// last format line the values up under the two heading lines.
void write_step_lines(int KSTP, double DELT, double PERTIM, double TOTIM) {
    fio::write_list(CONSOLE, "TIME STEP     TIME STEP      STRESS PERIOD");
    fio::write_list(CONSOLE, " NUMBER          SIZE            TIME          ", "TOTAL TIME");
    fio::write(CONSOLE, "(I7,7X,1P,E12.6,5X,1P,E12.6,4X,1P,E12.6)", KSTP, DELT, PERTIM, TOTIM);
}

}  // namespace

void UTIL_PRINT_STEP_SUMMARY(int KPER, float PERLEN, int iteration_limit, int KSTP, double DELT,
                             double PERTIM, double TOTIM, int iteration,
                             const IterationChanges& changes, int wl5_unit, int OLF_NODE_COUNT,
                             int MXCHN, int mode, const TransportIterationInfo& transport) {
    const int i = iteration;
    const float g = change_at(changes.cell, true, i);
    const float o = change_at(changes.olf, OLF_NODE_COUNT > 0, i);
    const float c = change_at(changes.chf, MXCHN > 0, i);
    const float w = change_at(changes.wl5, wl5_unit > 0, i);

    empty_line();
    if (mode == STEP_SUMMARY_FLOW) {
        empty_line();
        empty_line();
        write_period_line(KPER, PERLEN);
        empty_line();
        fio::write_list(CONSOLE, "MAXIMUM NUMBER OF FLOW ITERATIONS = ", iteration_limit);
        empty_line();
        write_step_lines(KSTP, DELT, PERTIM, TOTIM);
        empty_line();
    } else if (mode == STEP_SUMMARY_TRANSPORT) {
        empty_line();
        empty_line();
        write_period_line(KPER, PERLEN);
        empty_line();
        // The group repeats twice, so one format takes two label and number pairs and keeps the
        // counter and its limit on one line.
        fio::write(CONSOLE, "(2(A,I3))", "TRANSPORT OUTER ITERATION =", transport.outer_iteration,
                   " OUT OF A MAXIMUM OF", transport.outer_limit);
        empty_line();
        fio::write(CONSOLE, "(2(A,I3))", "SPECIES =", transport.species, " OUT OF A MAXIMUM OF",
                   transport.species_count);
        empty_line();
        fio::write_list(CONSOLE, "MAXIMUM NUMBER OF INNER ITERATIONS = ", iteration_limit);
        empty_line();
        write_step_lines(KSTP, DELT, PERTIM, TOTIM);
        empty_line();
    } else {
        // Leaves before any table is chosen, so past this point the mode is either flow or
        // transport and the two-way choice of heading below is complete.
        return;
    }

    const std::string what = mode == STEP_SUMMARY_FLOW ? "Flow Iter      Max Head" : "Tran Iter      Max Conc";
    // Magnitudes serve only the comparison; the tables print the signed change, so a fall in head
    // keeps its minus sign.
    const float ag = std::fabs(g), ao = std::fabs(o), ac = std::fabs(c), aw = std::fabs(w);
    // The >= tests settle ties in the order of the branches: with g = -0.5 and o = 0.5 the cell
    // table is printed, showing -0.5. When all four changes are 0 the cell table is printed too.
    if (ag >= ao && ag >= ac && ag >= aw) {
        fio::write_list(CONSOLE, what);
        fio::write_list(CONSOLE, " Number         Change        Layer    Row", "    Column");
        fio::write(CONSOLE, "(I7,6X,1P,E13.6,1X,I7,1X,I7,2X,I7)", i, g,
                   location_at(changes.cell_location, 3, i, 0),
                   location_at(changes.cell_location, 3, i, 1),
                   location_at(changes.cell_location, 3, i, 2));
    } else if (ao >= ac && ao >= aw) {
        fio::write_list(CONSOLE, what + "       OLF      OLF");
        fio::write_list(CONSOLE, " Number         Change        Row     Column");
        fio::write(CONSOLE, "(I7,6X,1P,E13.6,1X,I7,2X,I7)", i, o,
                   location_at(changes.olf_location, 2, i, 0),
                   location_at(changes.olf_location, 2, i, 1));
    } else if (ac >= aw) {
        fio::write_list(CONSOLE, what + "       Channel");
        fio::write_list(CONSOLE, " Number         Change        Segment");
        fio::write(CONSOLE, "(I7,6X,1P,E13.6,2X,I7)", i, c,
                   location_at(changes.chf_location, 1, i, 0));
    } else {
        // The location of a multi-node-well node is its well and layer.
        fio::write_list(CONSOLE, what + "       FWL      FWL");
        fio::write_list(CONSOLE, " Number         Change        Well    Layer");
        fio::write(CONSOLE, "(I7,6X,1P,E13.6,1X,I7,2X,I7)", i, w,
                   location_at(changes.wl5_location, 2, i, 0),
                   location_at(changes.wl5_location, 2, i, 1));
    }
}

namespace {

// One surface table: heading, then per run of five iterations a line of
// changes and a line of locations.
void write_surface_table(int unit, std::string_view heading, std::span<const float> change,
                         std::span<const std::int32_t> location, int per, int n,
                         std::string_view location_format) {
    // The heading is itself a format without data items. It is written before the count is known,
    // so with n at 0 the table consists of its heading alone.
    fio::check_write(fio::write(unit, heading));
    // Never read past either record.
    const int count = std::min({n, static_cast<int>(change.size()),
                                static_cast<int>(location.size()) / per});
    // With n = 12, 12 changes and 20 location integers at 2 per iteration, count is min(12, 12, 20
    // / 2) = 10, giving two lines of five; a count of 12 would give runs of 5, 5 and 2.
    for (int first = 0; first < count; first += 5) {
        const int run = std::min(5, count - first);
        fio::check_write(fio::write(unit, "(1X,5G14.4)", change.subspan(first, run)));
        // Offset and length are scaled by the integers per iteration: the run starting at 5 with 2
        // each begins at integer 10. The colon in the location formats ends output once the data
        // runs out, so a short last run leaves no empty parentheses.
        fio::check_write(fio::write(unit, location_format,
                                    location.subspan(static_cast<std::size_t>(first) * per,
                                                     static_cast<std::size_t>(run) * per)));
    }
}

}  // namespace

void UTIL_PRINT_SURFACE_HEAD_CHANGE(std::span<const float> olf_change,
                                    std::span<const std::int32_t> olf_node,
                                    std::span<const float> chf_change,
                                    std::span<const std::int32_t> chf_node, int n, int /*MXITER*/,
                                    int unit, int MXCHN, int OLF_NODE_COUNT) {
    // The 2 must match the two I3 fields of each group in the location format. Each group is 14
    // characters wide, like the G14.4 changes above it, which keeps the columns aligned.
    if (OLF_NODE_COUNT > 0)
        write_surface_table(unit,
                            "(/,1X,'MAXIMUM HEAD CHANGE IN OLF FOR EACH ITERATION:',/,1X,/,"
                            "1X,5('   HEAD CHANGE'),/,1X,5('  ROW,   COL  '),/,1X,70('-'))",
                            olf_change, olf_node, 2, n, "(1X,5(:,' (',3X,',',I3,',',I3,')'))");
    // One integer per iteration here, padded to the same 14-character group.
    if (MXCHN > 0)
        write_surface_table(unit,
                            "(/,1X,'MAXIMUM HEAD CHANGE IN CHF FOR EACH ITERATION:',/,1X,/,"
                            "1X,5('   HEAD CHANGE'),/,1X,5(' SEGMENT NO.  '),/,1X,70('-'))",
                            chf_change, chf_node, 1, n, "(1X,5(:,' (',1X,',',I7,',',1X,')'))");
}

}  // namespace pelorin
