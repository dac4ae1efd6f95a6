// Routing, streambed leakage and budget of the reach-list stream package.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "boundaries/list_package.hpp"
#include "streams/str1/str1.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace {

// Both labels are 16 characters long, blanks included. The leakage label names the saved record as
// well as the budget term.
constexpr const char* LEAKAGE_LABEL = "  STREAM LEAKAGE";
constexpr const char* FLOW_OUT_LABEL = "STREAM FLOW OUT ";

// The diversions from segment p take their demands from its outflow c, in
// segment order; each met demand is taken, a short one flags its diversion
// and leaves c as it was. Returns what is left: p's recorded outflow.
float take_diversions(const StrTables& t, int reach_count, int p, float c) {
    for (int d = 1; d <= t.nss; ++d) {
        if (t.diversion_source(static_cast<std::size_t>(d)) != p) continue;
        for (int k = 1; k <= reach_count; ++k) {
            // The demand of diversion d is the streamflow given for its first reach, so only reach
            // number 1 of that segment counts.
            if (t.cell(4, k) != d || t.cell(5, k) != 1) continue;
            // With an outflow of 10 and demands of 6, 5 and 3, the first leaves 4, the second is
            // short and gets nothing, and the third is still met and leaves 1. A lower segment
            // number therefore takes its water first.
            const float rest = c - t.value(1, k);
            if (rest >= 0.0f)
                c = rest;
            else
                t.diversion_shortage(static_cast<std::size_t>(d)) = 1;
        }
    }
    return c;
}

// Inflow of the first reach l of segment s.
float segment_inflow(const StrTables& t, int l, int s) {
    float q = t.value(1, l);
    const int source = t.diversion_source(static_cast<std::size_t>(s));
    // A diversion that was flagged short gets no water at all, not the part that was left.
    if (source > 0 && t.diversion_shortage(static_cast<std::size_t>(s)) == 1) q = 0.0f;
    // A negative streamflow is a code and not a flow: the inflow is then the sum of the
    // tributaries. With -1 and tributary outflows of 3 and 4.5 the result is 7.5.
    if (q < 0.0f) {
        q = 0.0f;
        for (int j = 1; j <= t.tributary_max; ++j) {
            const int trib = t.tributary(s, j);
            // The segment outflows are not cleared between passes. A tributary must stand earlier
            // in the list to contribute its flow of the current pass.
            if (trib > 0) q += t.segment_outflow(static_cast<std::size_t>(trib));
        }
    }
    return q;
}

// Stage of reach l with inflow q: Manning's wide-channel depth of the mean
// of q and the reach's outflow of the previous pass, above the bed top.
float manning_stage(const StrTables& t, int l, float q, float constant) {
    const float n = t.value(8, l);
    const float w = t.value(6, l);
    const float slope = t.value(7, l);
    // With an inflow of 6 and a previous outflow of 4 the mean is 5. Roughness 0.03, width 10,
    // slope 0.0001 and constant 1 then give 1.5 to the power 0.6, a depth of about 1.28.
    float depth = std::pow((q + t.value(9, l)) * 0.5f * n / (constant * w * std::sqrt(slope)), 0.6f);
    // Written as a negated test so that a NaN, which a negative mean flow would give, also becomes
    // depth 0. The stage is then the bed top.
    if (!(depth > 0.0f)) depth = 0.0f;
    return depth + t.value(5, l);
}

}  // namespace

// Builds views from the stored offsets and the current NSS. What the period input writes through
// one StrTables is read by the routing through another, because both refer to the same elements of
// X.
StrTables STR_TABLES(SharedData& s, const Str1Package& p) {
    const int nss = s.stream_lake.NSS;
    const auto reaches = static_cast<std::size_t>(p.MXSTRM);
    const auto segments = static_cast<std::size_t>(nss);
    StrTables t;
    t.nss = nss;
    t.tributary_max = p.STR_TRIBUTARY_MAX;
    t.reach_values = s.ws.x_real(p.REACH_TABLE_AT, reaches * STR_REACH_VALUES);
    t.reach_cells = s.ws.x_int(p.REACH_CELLS_AT, reaches * STR_REACH_CELL_VALUES);
    // The bound at 0 keeps a negative count from turning into a huge unsigned size.
    t.tributaries = s.ws.x_int(p.TRIBUTARY_TABLE_AT, segments * static_cast<std::size_t>(std::max(p.STR_TRIBUTARY_MAX, 0)));
    t.segment_outflow = s.ws.x_real(p.SEGMENT_OUTFLOW_AT, segments);
    t.diversion_source = s.ws.x_int(p.DIVERSION_SOURCE_AT, segments);
    t.diversion_shortage = s.ws.x_int(p.DIVERSION_SHORTAGE_AT, segments);
    return t;
}

// This and the next two functions build a full StrTables for each call and hand out one view, so a
// view taken before reserve_tables does not follow the new offsets.
View<float> STR_REACH_TABLE(SharedData& s, const Str1Package& p) { return STR_TABLES(s, p).reach_values; }
View<std::int32_t> STR_REACH_CELLS(SharedData& s, const Str1Package& p) { return STR_TABLES(s, p).reach_cells; }
View<float> STR_SEGMENT_OUTFLOW(SharedData& s, const Str1Package& p) { return STR_TABLES(s, p).segment_outflow; }

// Carries water down the reaches in list order and hands each finished exchange to the visitor.
// STR1_FORMULATE and STR1_BUDGET share it, so both use the same flow rules. Outflow, inflow and
// leakage stay in values 9 to 11, and the outflow feeds the stage of the next pass.
void STR_ROUTE(const StrTables& t, const StrRouteOptions& o, int& previous_segment, const StrCellLookup& cell,
               const StrReachVisitor& visit) {
    // take_diversions only raises these flags, so a shortage of the last pass would otherwise
    // starve its diversion for good.
    std::fill(t.diversion_shortage.begin(), t.diversion_shortage.end(), 0);
    const int n = o.reach_count;
    for (int l = 1; l <= n; ++l) {
        const int s = t.cell(4, l);
        const int r = t.cell(5, l);
        float q = 0.0f;
        if (r <= 1) {
            // A new segment closes the one before it first. Only then are that segment's outflow
            // and the shortage flags ready for segment_inflow below.
            if (s != 1 && l > 1) {
                // The reach before closes its segment: diversions, then its outflow.
                previous_segment = t.cell(4, l - 1);
                t.segment_outflow(static_cast<std::size_t>(previous_segment)) =
                    take_diversions(t, n, previous_segment, t.value(9, l - 1));
            }
            q = segment_inflow(t, l, s);
        } else if (l > 1) {
            q = t.value(9, l - 1);
        }

        float stage = t.value(2, l);
        if (o.stage_option > 0) {
            stage = manning_stage(t, l, q, o.manning_constant);
            // The computed stage replaces the one from the input, so the printed reach table shows
            // it.
            t.value(2, l) = stage;
        }

        StrReachExchange e;
        e.reach = l;
        e.inflow = q;
        e.conductance = t.value(3, l);
        // Over an inactive cell the reach exchanges nothing and passes its whole inflow on.
        float out = q;
        const StrCell c = cell(t.cell(1, l), t.cell(2, l), t.cell(3, l));
        e.active = c.active;
        if (c.active) {
            const float bottom = t.value(4, l);
            // A dry reach takes the bed top as its stage, so a water table above the bed can still
            // feed it.
            e.stage = q <= 0.0f ? t.value(5, l) : stage;
            // While the head is above the bed bottom, leakage follows the head. Below it the
            // bottom takes the place of the head, and leakage no longer changes when the water
            // table falls further.
            if (c.head > bottom) {
                e.leakage = e.conductance * (e.stage - c.head);
                e.head_dependent = true;
            } else {
                e.leakage = e.conductance * (e.stage - bottom);
            }
            // A reach cannot lose more than flows in. With conductance 2, stage 12 and head 9 the
            // leakage is 6: an inflow of 10 leaves 4, while an inflow of 4 limits leakage to 4,
            // leaves 0 and makes the rate independent of head.
            if (q < e.leakage) {
                e.leakage = q;
                e.head_dependent = false;
                out = 0.0f;
            } else {
                out = q - e.leakage;
            }
        }

        // Replaces the outflow of the reach that ended the previous segment with what its
        // diversions left, so later output shows the reduced flow.
        if (r == 1 && s > 1 && l > 1) t.value(9, l - 1) = t.segment_outflow(static_cast<std::size_t>(previous_segment));
        // Stored only after manning_stage has used the old value 9 as the outflow of the previous
        // pass.
        t.value(9, l) = out;
        t.value(10, l) = q;
        t.value(11, l) = e.leakage;
        visit(e);
    }
    // Without this return an empty list would look up the segment of reach 0.
    if (n < 1) return;
    // The last segment of the list has no next segment to close it: record
    // its outflow here, so that whatever it feeds receives the water.
    const int last = t.cell(4, n);
    const float left = take_diversions(t, n, last, t.value(9, n));
    t.segment_outflow(static_cast<std::size_t>(last)) = left;
    t.value(9, n) = left;
}

// ---------------------------------------------------------------- formulate and budget

namespace {

// Returns a lookup that keeps a reference to s, so it must not outlive it. Only a positive IBOUND
// counts as active, which leaves out prescribed-head cells as well. The head is narrowed to float,
// the precision of the leakage sums.
StrCellLookup grid_cells(SharedData& s) {
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();
    return [&s, ibound, hnew](int layer, int row, int column) {
        const auto node = static_cast<std::size_t>(s.node(layer, row, column));
        return StrCell{ibound(node) > 0, static_cast<float>(hnew.get(node))};
    };
}

StrRouteOptions route_options(const Str1Package& p) {
    return {p.NSTREM, p.STR_STAGE_OPTION, p.STR_MANNING_CONSTANT};
}

std::size_t reach_node(const SharedData& s, const StrTables& t, int l) {
    return static_cast<std::size_t>(s.node(t.cell(1, l), t.cell(2, l), t.cell(3, l)));
}

// The budget code adds to this shared array with +=, so it has to start from 0 before each record
// is gathered.
void clear_buffer(SharedData& s) {
    const View<float> buff = s.BUFF();
    std::fill(buff.begin(), buff.end(), 0.0f);
}

void save_buffer(SharedData& s, const char* label, int unit) {
    const View<float> buff = s.BUFF();
    UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(buff.data(), buff.size()), s.NCOL, s.NROW,
           s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// Prints the result of the last routing pass from the table. The stage column appears only when
// stages are calculated.
void print_reach_table(const SharedData& s, const Str1Package& p, const StrTables& t) {
    const bool stages = p.STR_STAGE_OPTION > 0;
    if (stages)
        write_listing(s, "('0',12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,'FLOW INTO',4X,"
                         "'FLOW INTO',6X,'FLOW OUT OF',5X,'HEAD IN',/43X,'NUMBER',3X,'NUMBER',4X,'STREAM REACH',"
                         "4X,'AQUIFER',6X,'STREAM REACH',5X,'STREAM',//)");
    else
        write_listing(s, "('0',12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,'FLOW INTO',4X,"
                         "'FLOW INTO',6X,'FLOW OUT OF',/43X,'NUMBER',3X,'NUMBER',4X,'STREAM REACH',"
                         "4X,'AQUIFER',6X,'STREAM REACH',//)");
    for (int l = 1; l <= p.NSTREM; ++l) {
        const std::span<const std::int32_t> cells(&t.cell(1, l), STR_REACH_CELL_VALUES);
        if (stages)
            write_listing(s, "(1X,5X,5I10,8X,G9.3,5X,G9.3,7X,G9.3,4X,F9.2)", cells, t.value(10, l), t.value(11, l),
                          t.value(9, l), t.value(2, l));
        else
            write_listing(s, "(1X,5X,5I10,8X,G9.3,5X,G9.3,8X,G9.3)", cells, t.value(10, l), t.value(11, l),
                          t.value(9, l));
    }
}

}  // namespace

void STR1_FORMULATE(SharedData& s, Str1Package& p) {
    if (p.NSTREM <= 0) return;
    const StrTables t = STR_TABLES(s, p);
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    STR_ROUTE(t, route_options(p), p.STR_PREVIOUS_SEGMENT, grid_cells(s), [&](const StrReachExchange& e) {
        // A reach without inflow matters only when it gains water from the aquifer, that is, when
        // its leakage is negative.
        if (!e.active || !(e.inflow > 0.0f || e.leakage < 0.0f)) return;
        const std::size_t node = reach_node(s, t, e.reach);
        if (e.head_dependent) {
            // Leakage into the cell is conductance * (stage - head). The head part goes to the
            // diagonal and the known part to the right side: conductance 2 and stage 12 add -2 and
            // -24.
            hdiag(node) -= e.conductance;
            rhs(node) -= e.conductance * e.stage;
        } else {
            // A rate that does not depend on head goes to the right side alone.
            rhs(node) -= e.leakage;
        }
    });
}

// Collects what STR_ROUTE changes and carries to the next pass. Reach cells, tributaries and
// diversion sources are left out because the routing only reads them.
void str1_step_state(SharedData& s, Str1Package& p, StepState& state) {
    const StrTables t = STR_TABLES(s, p);
    state.add(t.reach_values);
    state.add(t.segment_outflow);
    state.add(t.diversion_shortage);
    state.add_value(p.STR_PREVIOUS_SEGMENT);
}

// Routes once more with the current heads, so the rates match the solution and not the last set-up
// of the equations.
void STR1_BUDGET(SharedData& s, Str1Package& p) {
    const StrTables t = STR_TABLES(s, p);
    float rate_in = 0.0f;
    float rate_out = 0.0f;
    if (p.NSTREM != 0) {
        const bool saving = s.ICBCFL != 0 && p.STR_LEAKAGE_UNIT > 0;
        if (saving) clear_buffer(s);
        const View<float> buff = s.BUFF();
        STR_ROUTE(t, route_options(p), p.STR_PREVIOUS_SEGMENT, grid_cells(s), [&](const StrReachExchange& e) {
            if (!e.active) return;   // no leakage at an inactive cell
            const std::size_t node = reach_node(s, t, e.reach);
            // Several reaches can lie in one cell, so their leakage adds up.
            if (saving) buff(node) += e.leakage;
            BUDGET_ADD_NODE_FLOW(s, static_cast<int>(node), e.leakage);
            // Positive leakage enters the aquifer. Both totals are kept positive: leakages of 3
            // and -2 give 3 in and 2 out.
            if (e.leakage > 0.0f) rate_in += e.leakage;
            if (e.leakage < 0.0f) rate_out -= e.leakage;
        });
        if (saving) save_buffer(s, LEAKAGE_LABEL, p.STR_LEAKAGE_UNIT);
    }
    // Stands outside the test on NSTREM, so the term is entered with zeros when there are no
    // reaches.
    BUDGET_ADD_TERM(s, LEAKAGE_LABEL, rate_in, rate_out);

    // Uses the same shared buffer as the leakage, so it may start only after that record has been
    // saved.
    if (s.ICBCFL != 0 && p.STR_FLOW_OUT_UNIT > 0) {
        clear_buffer(s);
        const View<float> buff = s.BUFF();
        const View<std::int32_t> ibound = s.IBOUND();
        for (int l = 1; l <= p.NSTREM; ++l) {
            const std::size_t node = reach_node(s, t, l);
            if (ibound(node) > 0) buff(node) += t.value(9, l);
        }
        save_buffer(s, FLOW_OUT_LABEL, p.STR_FLOW_OUT_UNIT);
    }

    if (p.STR_LEAKAGE_UNIT < 0 && s.ICBCFL > 0 && s.stream_lake.STREAM_LISTING_FLAG <= 0) print_reach_table(s, p, t);
}

}  // namespace pelorin
