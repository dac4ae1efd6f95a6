// Stream budget of a time step: the reaches walked once more with the
// solved heads, their inflow, leakage and outflow stored in the reach
// table, the "  STREAM LEAKAGE" budget entry, the cell-by-cell records of
// leakage and streamflow out, the stream listing and the gage input.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/sfr2_network.hpp"
#include "streams/gage/gage.hpp"
#include "streams/sfr2/unsaturated_flow.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace sfr2_budget_detail {

// Walks the reaches in order with the solved heads and settles for each one how much water enters,
// leaks through the bed and leaves. SFR2BD drives the pass: sfr2_output_modes decides what is
// written, SFR2_SHORT_REACH_LIMITS trims the losses of a reach that runs dry, and write_row lists
// the result. Leakage builds up by cell in the shared buffer BUFF and in the in and out sums of
// the budget entry. The buffer is used again for streamflow out, so the leakage record has to be
// saved first. The reach table carries the results on to the gages.
constexpr const char* LEAKAGE_LABEL = "  STREAM LEAKAGE";
// Both labels are padded to 16 characters, one with leading and the other with trailing blanks.
constexpr const char* FLOW_OUT_LABEL = "STREAMFLOW OUT  ";
// Amounts below this count as no water in the tests for a short reach and for incoming leakage.
constexpr double TINY = 1.0e-30;

// Heading lines of the stream listing, without and with the unsaturated zone.
const std::string HEADING_1 = std::string(" LAYER ROW COL. STREAM  RCH.  FLOW INTO     ") +
                              "FLOW TO   FLOW OUT OF   OVRLND.     DIRECT     " +
                              "STREAM       STREAM     STREAM     STREAM   " + "STREAMBED  STREAMBED";
const std::string HEADING_2 = std::string(16, ' ') + "SEG.NO.  NO.  STRM. RCH.    AQUIFER    STRM. RCH." +
                              "    RUNOFF     PRECIP       ET          HEAD    " +
                              "   DEPTH      WIDTH   CONDCTNC.   GRADIENT";
const std::string UZ_HEADING_1 = std::string(" LAYER ROW COL. STREAM  RCH.   FLOW INTO   ") +
                                 " STREAM     FLOW OUT OF   OVRLND.    DIRECT     " +
                                 "STREAM      STREAM      STREAM     STREAM  " + "STREAMBED   FLOW TO   CHNG. UNSAT. ";
const std::string UZ_HEADING_2 = std::string(16, ' ') + "SEG.NO.  NO.   STRM. RCH.    LOSS       " +
                                 "STRM. RCH.   RUNOFF     PRECIP       ET         " +
                                 "HEAD        DEPTH      WIDTH  CONDCTNC.   " + "WAT. TAB.   STORAGE";
// Five integers and eleven reals; the order must match the write in write_row and the columns of
// the headings.
constexpr const char* ROW_FORMAT =
    "(1X,I3,I5,I5,I6,I6,3X,1PE11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,3(1X,E10.3),1X,E10.3)";
// Twelve reals instead of eleven: the flow to the water table and the storage change take the
// place of the gradient.
constexpr const char* UZ_ROW_FORMAT =
    "(1X,I3,I5,I5,I6,I6,3X,1PE11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,3(1X,E10.3),2(1X,E10.3))";

// One destination of the stream listing.
struct ListingTarget {
    int unit = 0;
    // Settled once per step, before the reaches are walked.
    bool due = false;
    // Set by the first row, so the heading appears once per destination and step.
    bool headed = false;
};

// Holds a reach's results in 8-byte form so that both destinations print the same values;
// write_row narrows them to 4 bytes.
struct ReachRow {
    int layer = 0, row = 0, column = 0, segment = 0, reach = 0;
    double inflow = 0.0, leakage = 0.0, outflow = 0.0, runoff = 0.0, precipitation = 0.0, et = 0.0;
    double stage = 0.0, depth = 0.0, width = 0.0, conductance = 0.0, gradient = 0.0;
    double to_water_table = 0.0, storage_change = 0.0;
};

// Does nothing for a destination that is not due, so the caller can hand over each reach without
// testing. The first row due writes the heading before itself.
void write_row(const SharedData& s, const Sfr2Package& p, ListingTarget& t, const ReachRow& r) {
    if (!t.due) return;
    if (!t.headed) {
        t.headed = true;
        const bool uz = p.SFR2_UZ_ACTIVE == 1;
        fio::check_write(fio::write(t.unit, "(1X,///1X,'STREAM LISTING  ','   PERIOD ',I6,'   STEP ',I8,/)", s.KPER,
                                    s.KSTP));
        fio::check_write(fio::write_line(t.unit, uz ? UZ_HEADING_1 : HEADING_1));
        fio::check_write(fio::write_line(t.unit, uz ? UZ_HEADING_2 : HEADING_2));
        fio::check_write(fio::write_line(t.unit, ""));
    }
    const auto f = [](double v) { return static_cast<float>(v); };
    if (p.SFR2_UZ_ACTIVE == 1)
        fio::check_write(fio::write(t.unit, UZ_ROW_FORMAT, r.layer, r.row, r.column, r.segment, r.reach, f(r.inflow),
                                    f(r.leakage), f(r.outflow), f(r.runoff), f(r.precipitation), f(r.et), f(r.stage),
                                    f(r.depth), f(r.width), f(r.conductance), f(r.to_water_table),
                                    f(r.storage_change)));
    else
        fio::check_write(fio::write(t.unit, ROW_FORMAT, r.layer, r.row, r.column, r.segment, r.reach, f(r.inflow),
                                    f(r.leakage), f(r.outflow), f(r.runoff), f(r.precipitation), f(r.et), f(r.stage),
                                    f(r.depth), f(r.width), f(r.conductance), f(r.gradient)));
}

// Writes the buffer as it stands for the whole grid, so whatever is to be recorded must be
// complete before the call.
void save_buffer(SharedData& s, const char* label, int unit) {
    const View<float> buff = s.BUFF();
    UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(buff.data(), buff.size()), s.NCOL, s.NROW, s.NLAY,
           s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// BUFF is shared workspace and may hold values of another use, so it is cleared before each
// accumulation in this pass.
void clear_buffer(SharedData& s) {
    const View<float> buff = s.BUFF();
    std::fill(buff.begin(), buff.end(), 0.0f);
}

}  // namespace sfr2_budget_detail

// Expects v to arrive as A - E. Where no branch applies, the arguments stay as they were: with
// inflow 2, R -3, E 1 and f -5, the aquifer's 5 covers the deficit, v stays -2 and the outflow v -
// f is 3.
void SFR2_SHORT_REACH_LIMITS(double qin, double p, double a, double& f, double& r, double& e, double& v) {
    using sfr2_budget_detail::TINY;
    // The stream loses water or is in balance, so the aquifer brings nothing that could cover the
    // shortage, and leakage is the first loss to be dropped.
    if (f >= 0.0) {
        if (r >= TINY) {
            // Evaporation takes what there is: inflow 2, R 1, E 5 and f 4 give A = 3, hence f = 0,
            // E = 3 and v = 0.
            if (a > TINY) {
                f = 0.0, e = a, v = 0.0;
            } else {
                f = 0.0, e = 0.0, v = a;
            }
        } else if (qin + p < TINY) {
            f = 0.0, r = 0.0, e = 0.0, v = qin + p;
        } else if (std::fabs(r) >= qin + p - e) {
            // A negative R is a withdrawal, cut to what inflow and precipitation leave after E:
            // inflow 5, E 1 and R -8 give R = -4 and v = 0.
            f = 0.0, r = -(qin + p - e), v = qin + r + p - e;
        } else if (e >= qin + p + r) {
            f = 0.0, e = qin + p + r, v = 0.0;
        }
    } else if (r < TINY) {
        // The aquifer feeds the stream, so -f counts as supply in the tests from here on.
        if (qin + p - f < TINY) {
            r = 0.0, e = 0.0, v = qin + p;
        } else if (std::fabs(r) >= qin + p - f - e) {
            // After this cut v equals f, so the outflow v - f comes to 0: inflow 2, f -3, E 1 and
            // R -6 give R = -4 and v = -3.
            r = -(qin + p - f - e), v = qin + r + p - e;
        } else if (e >= qin + p - f + r) {
            e = qin + p - f + r, v = a - (qin + p - f + r);
        }
    } else if (e > a - f) {
        // Evaporation may use up the aquifer's supply too: A 2, f -2 and E 10 give E = 4 and v =
        // -2, again with no outflow.
        e = a - f, v = f;
    } else if (a - f < TINY) {
        e = 0.0, v = a;
    }
}

Sfr2OutputModes sfr2_output_modes(const Sfr2Package& p, int icbcfl, int ibudfl) {
    Sfr2OutputModes m;
    // ICBCFL 2 asks for compact lists; any other value gives a full array wherever a record is
    // due. Unit 50 with ICBCFL 2 thus returns leakage 2 on unit 50.
    const int saved = icbcfl == 2 ? 2 : 1;
    if (p.SFR2_CBC_UNIT > 0 && icbcfl != 0) {
        m.leakage = saved;
        m.leakage_unit = p.SFR2_CBC_UNIT;
    } else if (p.SFR2_CBC_UNIT == -1) {
        if (icbcfl != 0) {
            m.leakage = -1;
            m.leakage_unit = -1;
            m.uz_table = true;
        } else {
            // Without cell-by-cell output the zone's table can still be due, following the budget
            // print flag.
            m.uz_table = ibudfl > 0;
        }
    }
    // The sign of the unit picks the form: 51 gives reach rows on unit 51, while -51 gives records
    // on the same unit.
    if (p.SFR2_SEGFLOW_UNIT > 0 && icbcfl != 0) {
        m.flow = -1;
        m.flow_unit = p.SFR2_SEGFLOW_UNIT;
    } else if (p.SFR2_SEGFLOW_UNIT < 0 && icbcfl != 0) {
        m.flow = saved;
        m.flow_unit = -p.SFR2_SEGFLOW_UNIT;
    }
    return m;
}

void SFR2BD(SharedData& s, Sfr2Package& p, GagePackage& gage) {
    using namespace sfr2_budget_detail;
    StreamLakeInterface& i = s.stream_lake;
    const Sfr2OutputModes m = sfr2_output_modes(p, s.ICBCFL, s.IBUDFL);
    // A positive REACH_LIST_FLAG silences the reach rows on both destinations; records and budget
    // sums are unaffected.
    const bool rows = p.REACH_LIST_FLAG <= 0;
    ListingTarget listing{s.LIST_UNIT, rows && m.leakage == -1};
    ListingTarget segment_file{m.flow_unit, rows && m.flow == -1};

    // Seen from the aquifer: water leaking out of the streams counts as in, water drawn into them
    // as out.
    double rate_in = 0.0, rate_out = 0.0;
    const bool uz_on = p.SFR2_UZ_ACTIVE == 1;
    View<float> uz_budget = slice_view(s.ws, p.SFR2_UZ_BUDGET);
    if (uz_on)
        for (std::size_t e = 4; e <= 6; ++e) uz_budget(e) = 0.0f;
    // The header announces NSTRM entries, so the loop below must write one entry for each reach,
    // even where the flow is 0.
    if (m.leakage == 2)
        UBDSV2(s.KSTP, s.KPER, LEAKAGE_LABEL, m.leakage_unit, s.NCOL, s.NROW, s.NLAY, i.NSTRM, s.LIST_UNIT, s.DELT,
               s.PERTIM, s.TOTIM);
    clear_buffer(s);
    Sfr2Network net(s, p, Sfr2Pass::Budget);
    net.clear_lake_links();
    const View<float> buff = s.BUFF();
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();

    double h = 0.0;   // kept from the reach before when a reach has no active cell
    double h0 = 0.0;  // water table at which the reach's profile was last advanced
    // The walk has to follow reach order, because a reach's inflow depends on outflows settled
    // earlier in this same pass.
    for (int l = 1; l <= i.NSTRM; ++l) {
        const double qin = net.reach_inflow(l);
        const int seg = net.reach_code(4, l);
        const int icalc = net.a.code(1, seg);
        const int layer = net.reach_code(1, l), row = net.reach_code(2, l), column = net.reach_code(3, l);
        double depth = net.reach(7, l);
        // With ICALC 0 the stage is given and not solved from the flow, so the depth is the stage
        // above the streambed top.
        if (icalc == 0) depth = static_cast<double>(net.reach(15, l)) - net.reach(3, l);

        // An unsaturated reach: its cells' infiltration starts at 0, and a
        // single cell takes the reach width.
        const bool unsaturated = uz_on && (icalc == 1 || icalc == 2);
        UzReach zone;
        ReachUnsaturatedZone leak_zone;
        double uz_width = 0.0;
        if (unsaturated) {
            zone = uz_reach(s, p, l);
            double area = 0.0;
            // One width cell carries the whole reach with ICALC 1; otherwise the area is summed
            // over the cells from their own flow widths. Infiltration is cleared in both cases
            // because the split further down may not run for this reach.
            if (icalc == 1) {
                zone.flow_width(zone.cell(1)) = net.reach(5, l);
                zone.infiltration(zone.cell(1)) = 0.0;
                area = static_cast<double>(net.reach(1, l)) * net.reach(5, l);
                uz_width = net.reach(5, l);
            } else {
                for (int j = 1; j <= zone.cells; ++j) {
                    zone.infiltration(zone.cell(j)) = 0.0;
                    area += zone.flow_width(zone.cell(j)) * net.reach(1, l);
                }
                uz_width = net.reach(20, l);
            }
            // Reads the leakage of the previous evaluation, which is overwritten later in the
            // loop, so it has to be taken now.
            leak_zone = uz_leakage_zone(
                zone, area, slice_view(s.ws, p.SFR2_UZ_PREV_LEAKAGE)(static_cast<std::size_t>(l)), s.DELT);
        }

        // The aquifer cell: the first cell from the reach's layer down whose
        // IBOUND is not 0; leakage only where that cell is active.
        int k = layer;
        while (k <= s.NLAY && ibound(static_cast<std::size_t>(s.node(k, row, column))) == 0) ++k;
        // With layer 1 inactive and layer 2 active, a reach in layer 1 is credited to layer 2. If
        // the whole column is inactive, the reach's own layer is used, which keeps the cell index
        // within the grid.
        const int credited = k <= s.NLAY ? k : layer;
        const auto cell = static_cast<std::size_t>(s.node(credited, row, column));
        double f = 0.0, difference = 0.0, gradient = 0.0;
        if (k <= s.NLAY && ibound(cell) > 0) {
            h = hnew.get(cell);
            // The old head must be read before column 24 receives the new one; the zone's budget
            // needs both.
            h0 = net.reach(24, l);
            net.reach(24, l) = static_cast<float>(h);
            const double stage = net.reach(15, l);
            // Below the streambed bottom the head no longer drives the leakage. With stage 10,
            // bottom 8 and conductance 3, a head of 5 gives 3 * 2 = 6, a head of 9 gives 3, and a
            // head of 11 gives -3, a gain for the stream.
            difference = stage - std::max(static_cast<double>(net.reach(4, l)), h);
            f = static_cast<double>(net.reach(16, l)) * difference;
            gradient = difference / net.reach(8, l);
        }

        double r = net.reach(12, l), pr = net.reach(14, l), e = net.reach(13, l);
        // For these relations precipitation and evaporation are stored without the width, which is
        // multiplied in here; runoff is used as it stands.
        if (icalc >= 2) {
            pr *= net.reach(5, l);
            e *= net.reach(5, l);
        }
        const double a = qin + r + pr;
        double v = a - e;
        // The limits apply only to a reach that cannot meet its evaporation and withdrawals from
        // inflow, runoff and precipitation. They change f, r, e and v together, so the listing
        // shows the trimmed values.
        if (v < TINY) {
            if (icalc == 0) depth = 0.0;
            SFR2_SHORT_REACH_LIMITS(qin, pr, a, f, r, e, v);
        }
        // The stream cannot lose more than it holds: v 5 and f 8 give a leakage of 5 and no
        // outflow. A gain of f = -3 passes unchanged and raises the outflow to 8.
        if (f >= v) {
            f = v;
            if (icalc == 0) depth = 0.0;
        }
        const double zb = net.reach(4, l);
        if (unsaturated) {
            // Above the water table the leakage is evaluated again with the room left in the zone,
            // and again capped at v. Once the head reaches the streambed bottom, the value from
            // the conductance stands and nothing infiltrates.
            if (zb > h) {
                f = std::min(static_cast<double>(SFR2_REACH_LEAKAGE(depth, net.reach(8, l), net.reach(6, l), uz_width,
                                                                    net.reach(1, l), leak_zone)),
                             v);
                // The count of wetted cells goes in and comes back, so it carries over from one
                // reach to the next.
                p.SFR2_UZ_WETTED_CELLS =
                    SFR2_UZ_INFILTRATION_SPLIT(zone, f, v, icalc, net.reach(6, l), depth, net.reach(8, l),
                                               net.reach(1, l), -0.15f, p.SFR2_UZ_WETTED_CELLS);
            } else {
                for (int j = 1; j <= zone.cells; ++j) zone.infiltration(zone.cell(j)) = 0.0;
            }
        }

        // A negative f adds to the outflow. Later reaches and the streamflow record read this
        // column, so it must be final here.
        net.reach(9, l) = static_cast<float>(v - f);
        net.reach(10, l) = static_cast<float>(qin);
        net.reach(11, l) = static_cast<float>(f);
        // Difference and gradient are those of the solved head before any limit, so conductance
        // times difference can exceed the leakage stored above.
        net.reach(17, l) = static_cast<float>(difference);
        net.reach(18, l) = static_cast<float>(gradient);
        net.reach(19, l) = static_cast<float>(h);
        // No later reach follows to close the last segment, so its outflow is stored here.
        if (l == i.NSTRM) net.store_segment_outflow(seg, net.reach(9, l));

        double cell_flow = f, storage_change = 0.0;
        if (unsaturated && s.ISS == 0) {
            // In a transient step the loss passes through the zone first, so this call takes the
            // buffer cell and both rate sums, and the amount credited to the aquifer may differ
            // from f.
            const UzReachBudget u = SFR2_UZ_BUDGET_REACHES(s, p, l, h, h0, f, zb, net.reach(1, l), icalc, buff(cell),
                                                           rate_in, rate_out, m.leakage);
            // Kept for the next evaluation; the zone above has already used the old value.
            slice_view(s.ws, p.SFR2_UZ_PREV_LEAKAGE)(static_cast<std::size_t>(l)) = f;
            cell_flow = u.cell_flow;
            // The change comes back as a volume and is listed as a rate, so it is divided by the
            // step length.
            storage_change = u.storage_change / s.DELT;
        } else {
            buff(cell) += static_cast<float>(f);
            // A leakage between 0 and 1e-30 counts as none: it never makes
            // the outgoing sum negative.
            if (f < 0.0) rate_out -= f;
            // A positive leakage enters the aquifer and counts as inflow to it.
            if (f > TINY) rate_in += f;
            if (unsaturated && h < zb) {
                // Steady: what the stream loses reaches the water table within
                // the step. The cumulative change in storage of earlier
                // transient periods stays, so the table keeps balancing.
                uz_budget(1) += static_cast<float>(f * s.DELT);
                // Entries 1 to 3 are running volumes and 4 to 6 the rates of this step. A leakage
                // of 2 over a step of 10 adds 20 to entries 1 and 3 and 2 to entries 4 and 6, so
                // in and out agree.
                uz_budget(3) += static_cast<float>(f * s.DELT);
                uz_budget(4) += static_cast<float>(f);
                uz_budget(5) = 0.0f;
                uz_budget(6) += static_cast<float>(f);
            }
        }
        // The flow to the water table beneath an unsaturated reach is what its
        // aquifer cell is credited with, so that the stream loss is that flow
        // plus the change in unsaturated storage; the gages read both here.
        const double to_water_table = unsaturated ? cell_flow : 0.0;
        // Other reaches leave columns 21 and 22 untouched.
        if (unsaturated) {
            net.reach(21, l) = static_cast<float>(to_water_table);
            net.reach(22, l) = static_cast<float>(storage_change);
        }

        ReachRow line;
        // Lists the layer that was credited, which can lie below the layer of the reach itself.
        line.layer = credited;
        line.row = row;
        line.column = column;
        line.segment = seg;
        line.reach = net.reach_code(5, l);
        line.inflow = qin;
        line.leakage = f;
        line.outflow = net.reach(9, l);
        line.runoff = r;
        line.precipitation = pr;
        line.et = e;
        line.stage = net.reach(15, l);
        line.depth = depth;
        line.width = net.reach(5, l);
        line.conductance = net.reach(16, l);
        line.gradient = gradient;
        line.to_water_table = to_water_table;
        line.storage_change = storage_change;
        write_row(s, p, listing, line);
        write_row(s, p, segment_file, line);
        // The entry holds what the cell receives, not what the stream loses; the two differ while
        // the zone stores or releases water.
        if (m.leakage == 2)
            UTIL_BUDGET_LIST_ENTRY(m.leakage_unit, s.NCOL, s.NROW, column, row, credited,
                                   static_cast<float>(cell_flow));
    }

    // Has to wait until the loop is done, since several reaches may add to the same cell.
    if (m.leakage == 1) save_buffer(s, LEAKAGE_LABEL, m.leakage_unit);
    // Comes after the loop because the gages read the reach columns filled there.
    if (s.iunit(slots::GAG) >= 1) GAGE_WRITE_STREAM(s, gage, m.leakage, static_cast<float>(s.TOTIM));
    if (uz_on && (m.leakage != 0 || m.uz_table))
        SFR2_UZ_BUDGET_TABLE_PRINT(s.KSTP, s.KPER, uz_budget.data(), s.LIST_UNIT);
    // The zone's rates are checked in every step, printed or not.
    if (uz_on)
        BUDGET_WARN_IF_MISSES(s, "BUDGET OF THE UNSATURATED ZONE BENEATH STREAMS", SFR2_UZ_BUDGET_RATES(uz_budget.data()));
    BUDGET_ADD_TERM(s, LEAKAGE_LABEL, rate_in, rate_out);
    if (m.leakage != 0 && rows) write_listing(s, "(//)");

    if (m.flow == 1 || m.flow == 2) {
        // Streamflow out at each reach's own cell. The compact header is
        // written here, just before its entries, so that a flow unit that is
        // also the leakage unit still holds whole records.
        if (m.flow == 2)
            UBDSV2(s.KSTP, s.KPER, FLOW_OUT_LABEL, m.flow_unit, s.NCOL, s.NROW, s.NLAY, i.NSTRM, s.LIST_UNIT, s.DELT,
                   s.PERTIM, s.TOTIM);
        // The buffer still holds the leakage, which is on file by now; clearing it any earlier
        // would lose that record.
        clear_buffer(s);
        for (int l = 1; l <= i.NSTRM; ++l) {
            const int layer = net.reach_code(1, l), row = net.reach_code(2, l), column = net.reach_code(3, l);
            const float out = net.reach(9, l);
            // Reaches that share a cell are summed in the full-array record, whereas the compact
            // list keeps an entry for each.
            buff(static_cast<std::size_t>(s.node(layer, row, column))) += out;
            if (m.flow == 2) UTIL_BUDGET_LIST_ENTRY(m.flow_unit, s.NCOL, s.NROW, column, row, layer, out);
        }
        if (m.flow == 1) save_buffer(s, FLOW_OUT_LABEL, m.flow_unit);
    }
}

}  // namespace pelorin
