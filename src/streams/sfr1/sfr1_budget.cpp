// Budget of a time step for the older streams: the reaches walked once more
// with the converged heads, each reach's leakage from its stored stage and
// conductance limited to the water it has, then the "  STREAM LEAKAGE"
// entry, the cell-by-cell records, the reach listing, the segment-flow
// file, the nodal and zone sums and the stream gages.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "basic/budget_buffer.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr1/sfr1_routing.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace sfr1_budget_detail {

// Both labels are padded to 16 characters, the fixed length of the text field in a MODFLOW budget
// record.
constexpr const char* LEAKAGE_LABEL = "  STREAM LEAKAGE";
constexpr const char* FLOW_OUT_LABEL = "STREAMFLOW OUT  ";

const std::string HEADING_1 = " LAYER ROW COL. STREAM  RCH.  FLOW INTO    FLOW TO  FLOW OUT OF  OVRLND.   DIRECT    STREAM    STREAM    STREAM    STREAM  STREAMBED  STREAMBED";
const std::string HEADING_2 = "                SEG.NO.  NO.  STRM. RCH.   AQUIFER   STRM. RCH.  RUNOFF    PRECIP      ET       HEAD      DEPTH     WIDTH  CONDCTNC.   GRADIENT";
// Five integers, then eleven reals in the order of the values array. The 1P scale factor also
// applies to the E fields after it.
constexpr const char* ROW_FORMAT = "(1X,I3,I5,I5,2I6,4X,1PE9.3,2X,E10.3,1X,E10.3,1X,E9.2,7(1X,E9.2))";

// One destination of the reach rows. The headed flag starts false for each call of SFR1BD, so each
// target gets one heading per call.
struct ListingTarget {
    int unit = 0;
    bool due = false;
    bool headed = false;
};

// Writes the heading just before the first row that is due, so a target without rows receives no
// title either.
void write_row(const SharedData& s, ListingTarget& t, const char* text, int layer, int row, int column, int segment,
               int reach, const float (&v)[11]) {
    if (!t.due) return;
    if (!t.headed) {
        t.headed = true;
        fio::check_write(
            fio::write(t.unit, "(///1X,A,'   PERIOD ',I8,'   STEP ',I8,/)", std::string(text), s.KPER, s.KSTP));
        fio::check_write(fio::write_line(t.unit, HEADING_1));
        fio::check_write(fio::write_line(t.unit, HEADING_2));
        fio::check_write(fio::write_line(t.unit, ""));
    }
    fio::check_write(fio::write(t.unit, ROW_FORMAT, layer, row, column, segment, reach, v[0], v[1], v[2], v[3], v[4],
                                v[5], v[6], v[7], v[8], v[9], v[10]));
}

}  // namespace sfr1_budget_detail

// Takes stage, conductance and width as stored and overwrites reach rows 9, 10, 11, 17 and 18,
// which the listing, the gages and the outflow record then draw on.
void SFR1BD(SharedData& s, Sfr1Package& p, GagePackage& gage) {
    using namespace sfr1_budget_detail;
    StreamLakeInterface& i = s.stream_lake;
    int ibd = 0;
    // Below 0 the reaches are listed, 1 saves whole-grid buffers and 2 saves one entry per reach.
    // A negative unit gives only 0 or -1.
    if (p.SFR1_CBC_UNIT < 0)
        ibd = s.ICBCFL != 0 ? -1 : 0;
    else if (p.SFR1_CBC_UNIT > 0)
        ibd = s.ICBCFL;
    const bool rows = i.STREAM_LISTING_FLAG <= 0;
    ListingTarget listing{s.LIST_UNIT, ibd < 0 && rows};
    ListingTarget segment_file{p.SFR1_SEGMENT_FLOW_UNIT,
                               p.SFR1_SEGMENT_FLOW_UNIT > 0 && s.ICBCFL != 0 && rows};

    // The list header comes before the loop and is given NSTRM as its count, so each reach must
    // add exactly one entry, even with zero leakage.
    if (ibd == 2)
        UBDSV2(s.KSTP, s.KPER, LEAKAGE_LABEL, p.SFR1_CBC_UNIT, s.NCOL, s.NROW, s.NLAY, i.NSTRM, s.LIST_UNIT, s.DELT,
               s.PERTIM, s.TOTIM);
    clear_budget_buffer(s);
    Sfr1Network net(s, p, Sfr1Pass::Budget);
    if (i.NSS > 0) net.clear_lake_links();
    const View<float> buff = s.BUFF();
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();

    double rate_in = 0.0, rate_out = 0.0;
    for (int l = 1; l <= i.NSTRM; ++l) {
        const double qin = net.reach_inflow(l);
        const int seg = net.reach_code(4, l);
        const int icalc = net.a.code(1, seg);
        int layer = 0;
        const int node = net.reach_node(l, layer);
        const auto n = static_cast<std::size_t>(node);
        const double stage = net.reach(15, l);
        double depth = icalc == 0 ? stage - net.reach(3, l) : net.reach(7, l);
        const double width = net.reach(5, l);
        double leakage = 0.0, difference = 0.0, gradient = 0.0;
        // Leakage is positive from stream to aquifer. Cells with IBOUND 0 or less exchange
        // nothing.
        if (ibound(n) >= 1) {
            // A head below the streambed bottom no longer increases the loss: stage 10, bottom 8
            // and head 5 give a difference of 2, not 5.
            difference = stage - std::max(hnew.get(n), static_cast<double>(net.reach(4, l)));
            gradient = difference / net.reach(8, l);
            leakage = difference * net.reach(16, l);
        }
        const double runoff = net.reach(12, l);
        double precipitation = net.reach(14, l), et = net.reach(13, l);
        // For these relations rows 13 and 14 hold rates per unit width.
        if (icalc >= 2) {
            precipitation *= width;
            et *= width;
        }
        const double supply = qin + runoff + precipitation;
        double available = supply - et;
        if (available > 0.0) {
            // The stream cannot lose more than it carries: supply 5, ET 2 and leakage 4 leave
            // leakage 3 and outflow 0.
            if (leakage >= available) {
                leakage = available;
                // Only the listed depth changes; reach row 7 keeps its value.
                if (icalc == 0) depth = 0.0;
            }
        } else if (leakage >= 0.0) {
            available = 0.0;
            // ET takes what there is, and nothing is left to leak: supply 3 and ET 5 become ET 3,
            // outflow 0.
            et = supply > 0.0 ? supply : 0.0;
            leakage = 0.0;
            if (icalc == 0) depth = 0.0;
        } else {
            // In a gaining reach ET is cut to the gain. Supply 3, ET 5 and leakage -2 give ET 2,
            // available 1 and outflow 3.
            if (et >= -leakage) {
                et = -leakage;
                available = supply + leakage;
            }
            if (leakage >= available) leakage = available;
            if (icalc == 0) depth = 0.0;
        }
        const double out = available - leakage;
        // No later reach follows in this loop, so the final outflow is entered here under segment
        // NSS.
        if (net.lakes_on && l == i.NSTRM) net.to_lake(static_cast<std::size_t>(i.NSS)) = static_cast<float>(out);
        net.reach(9, l) = static_cast<float>(out);
        net.reach(10, l) = static_cast<float>(qin);
        net.reach(11, l) = static_cast<float>(leakage);
        // Difference and gradient stay as computed from the heads, even where the leakage was
        // limited.
        net.reach(17, l) = static_cast<float>(difference);
        net.reach(18, l) = static_cast<float>(gradient);

        const int row = net.reach_code(2, l), column = net.reach_code(3, l);
        const auto f = [](double v) { return static_cast<float>(v); };
        const float values[11] = {f(qin), f(leakage), f(out), f(runoff), f(precipitation), f(et),
                                  f(stage), f(depth), f(width), net.reach(16, l), f(gradient)};
        write_row(s, listing, LEAKAGE_LABEL, layer, row, column, seg, net.reach_code(5, l), values);
        write_row(s, segment_file, FLOW_OUT_LABEL, layer, row, column, seg, net.reach_code(5, l), values);

        // Adds rather than assigns, because several reaches may lie in one cell.
        buff(n) += static_cast<float>(leakage);
        BUDGET_ADD_NODAL_FLOW(s, node, leakage);
        BUDGET_ADD_ZONE_FLOW(s, node, static_cast<float>(leakage));
        if (leakage > 0.0) rate_in += leakage;
        // Gains from the aquifer are negative and are summed as a positive outflow: leakage -2
        // adds 2.
        if (leakage < 0.0) rate_out -= leakage;
        if (ibd == 2) UTIL_BUDGET_LIST_ENTRY(p.SFR1_CBC_UNIT, s.NCOL, s.NROW, column, row, layer, f(leakage));
    }
    // Must come before the buffer is cleared for the outflow record below.
    if (ibd == 1) save_budget_buffer(s, LEAKAGE_LABEL, p.SFR1_CBC_UNIT);
    BUDGET_ADD_TERM(s, LEAKAGE_LABEL, rate_in, rate_out);
    if (s.iunit(slots::GAG) >= 1) GAGE_A_WRITE_STREAM(s, gage, static_cast<float>(s.TOTIM));
    if (ibd < 0 && rows) write_listing(s, "(//)");
    if (ibd == 1) {
        clear_budget_buffer(s);
        for (int l = 1; l <= i.NSTRM; ++l) {
            const int node = s.node(net.reach_code(1, l), net.reach_code(2, l), net.reach_code(3, l));
            // Outflows of reaches sharing a cell are summed, so the buffer now holds streamflow
            // instead of leakage.
            buff(static_cast<std::size_t>(node)) += net.reach(9, l);
        }
        save_budget_buffer(s, FLOW_OUT_LABEL, p.SFR1_CBC_UNIT);
    }
}

}  // namespace pelorin
