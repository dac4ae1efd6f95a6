// Seepage, water balance, rating equations and stage solutions of the lakes
// of version 2, and their link with the reach-list stream package.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "basic/budget.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak2/lak2.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace lak2_stage {

// The rating part of an outflow that applies at the stage: the first in
// input order whose ABOVE stage is at or below it; 0 when none does.
int rating_part(const Lak2Tables& t, int outflow, float stage) {
    // The rows searched run from the stored first row for the stored number of parts. Rows count
    // from 1, which leaves 0 free to mean that no part applies.
    const int first = t.outflow(3, outflow);
    for (int j = first; j < first + t.outflow(2, outflow); ++j)
        if (t.part(1, j) <= stage) return j;
    return 0;
}

// Odd codes list the node flows. A negative odd code does not, as its remainder is -1.
bool printing(int code) { return code % 2 == 1; }
// True when the code holds the 16 in its binary form: 16 to 31, 48 to 63 and so on. A code of 17
// both lists and adds, 32 does neither.
bool adding_to_target(int code) { return code % 32 > 15; }

}  // namespace lak2_stage

using namespace lak2_stage;

// Coefficient times (stage - datum) to the exponent: with 2, datum 10 and exponent 1.5, a stage of
// 14 gives 2 * 4^1.5 = 16. Below every ABOVE stage the outflow is 0.
float LAK2_RATING_FLOW(const Lak2Tables& t, int outflow, float stage) {
    const int j = rating_part(t, outflow, stage);
    if (j == 0) return 0.0f;
    return t.part(2, j) * std::pow(stage - t.part(3, j), t.part(4, j));
}

// The derivative of LAK2_RATING_FLOW with respect to stage, for the Newton step. For the same part
// and stage it is 1.5 * 2 * 4^0.5 = 6.
float LAK2_RATING_SLOPE(const Lak2Tables& t, int outflow, float stage) {
    const int j = rating_part(t, outflow, stage);
    if (j == 0) return 0.0f;
    return t.part(4, j) * t.part(2, j) * std::pow(stage - t.part(3, j), t.part(4, j) - 1.0f);
}

// Turns the signed number stored by read_nodes back into layer, row and column. With 10 columns
// and 5 rows, cell 73 gives m = 72, hence layer 2, row 3, column 3.
Lak2NodeCell LAK2_NODE_CELL(SharedData& s, float cell_number) {
    const int n = static_cast<int>(cell_number);
    const int m = std::abs(n) - 1;
    const int per_layer = s.NCOL * s.NROW;
    Lak2NodeCell c;
    c.layer = m / per_layer + 1;
    c.row = (m % per_layer) / s.NCOL + 1;
    c.column = m % s.NCOL + 1;
    const View<std::int32_t> ibound = s.IBOUND();
    // A negative number searches down from the stored layer for the first cell whose IBOUND is not
    // 0. A negative IBOUND also ends the search, and its activity is passed on as it is.
    if (n < 1) {
        for (int k = c.layer; k <= s.NLAY; ++k) {
            const int node = s.node(k, c.row, c.column);
            if (ibound(static_cast<std::size_t>(node)) != 0) {
                c.layer = k;
                c.node = node;
                c.activity = ibound(static_cast<std::size_t>(node));
                return c;
            }
        }
        // The whole column below is inactive: the starting cell is returned with activity 0, and
        // LAK2_SEEPAGE computes no exchange for it.
        c.node = s.node(c.layer, c.row, c.column);
        c.activity = 0;
        return c;
    }
    c.node = s.node(c.layer, c.row, c.column);
    c.activity = ibound(static_cast<std::size_t>(c.node));
    return c;
}

// Computes the exchange of every node of a lake at the given stage. All modes return the sums; FM
// also adds the terms to the flow equation, and BD lists, collects and budgets the node flows.
Lak2Seepage LAK2_SEEPAGE(SharedData& s, const Lak2Tables& t, int lake, float stage, Lak2SeepageMode mode,
                         const Lak2Output& out, float supply) {
    Lak2Seepage r;
    const DoubleView hnew = s.HNEW();
    const bool formulate = mode == Lak2SeepageMode::FM;
    const bool budget = mode == Lak2SeepageMode::BD;
    const View<float> hdiag = formulate ? s.HDIAG() : View<float>{};
    const View<float> rhs = formulate ? s.RHS() : View<float>{};
    const float dry_recharge = t.value(7, lake);
    const int first = t.code(4, lake);
    for (int i = 1; i <= t.code(1, lake); ++i) {
        const int n = first + i - 1;
        const float top = t.node(2, n), bot = t.node(3, n), area = t.node(4, n), c = t.node(5, n);
        const Lak2NodeCell cell = LAK2_NODE_CELL(s, t.node(1, n));
        const auto at = static_cast<std::size_t>(cell.node);
        const bool wetted = stage >= top;
        // Counted before the activity test, so a node over an inactive cell still adds to the area
        // and volume of the lake although it exchanges no water.
        if (wetted) {
            r.wetted_area += area;
            r.volume += (stage - top) * area;
        }
        if (cell.activity <= 0) continue;
        const float h = static_cast<float>(hnew.get(at));
        float seepage = 0.0f;   // out of the lake, into the aquifer
        float recharge = 0.0f;
        bool dry_recharging = false;
        if (wetted) {
            // A rise in stage by 1 raises the loss of a wetted node by its conductance. Dry nodes
            // do not depend on the stage and add nothing.
            r.slope -= c;
            if (h > bot) {
                // Only seepage out of the lake is limited by its supply.
                const float k = stage > h ? c * supply : c;
                // With conductance 5, supply 0.4, stage 20 and head 18, k is 2 and the seepage 4.
                // Since it depends on the head, it is split between HDIAG and RHS.
                seepage = k * (stage - h);
                if (formulate) {
                    hdiag(at) -= k;
                    rhs(at) -= k * stage;
                }
            } else {
                // With the head at or below the base of the lakebed the flow depends on stage and
                // base alone, so it goes to RHS only: 5 * (20 - 17) = 15 at full supply.
                seepage = c * supply * (stage - bot);
                if (formulate) rhs(at) -= seepage;
            }
        } else if (h > top) {
            // The node is dry but the head stands above its top, so the aquifer drains into the
            // lake against the top and not the lower stage. The value is negative, a gain of the
            // lake.
            seepage = c * (top - h);
            if (formulate) {
                hdiag(at) -= c;
                rhs(at) -= c * top;
            }
        } else {
            recharge = area * dry_recharge;
            dry_recharging = true;
            if (formulate) rhs(at) -= recharge;
        }
        // Signs as the lake sees them: out_of_lake collects values of 0 or below, into_lake those
        // of 0 or above.
        if (seepage > 0.0f)
            r.out_of_lake -= seepage;
        else
            r.into_lake -= seepage;
        if (recharge > 0.0f) r.dry_recharge_in += recharge;
        if (recharge < 0.0f) r.dry_recharge_out -= recharge;
        if (!budget) continue;
        // What the cell receives: the seepage, or the recharge of a dry node
        // (which the flow equation took in whatever its sign).
        const float flow = dry_recharging ? recharge : seepage;
        if (printing(out.code))
            write_listing(s, "(4I5,1P,G15.6)", i, cell.layer, cell.row, cell.column, flow);
        if (adding_to_target(out.code)) out.target(at) += flow;
        BUDGET_ADD_NODE_FLOW(s, cell.node, flow);
    }
    return r;
}

// Fills b with gains as positive and losses as negative numbers: 1 and 2 weather, 3 and 4 runoff,
// 5 and 6 streams, 7 and 8 seepage, 9 and 10 the totals. It works at the stage in the table, so a
// solver must store a trial stage before calling.
Lak2Balance LAK2_LAKE_BALANCE(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake,
                              Lak2SeepageMode mode, const Lak2Output& out, float supply) {
    Lak2Balance r;
    auto& b = r.b;
    const float stage = t.value(1, lake);
    r.seepage = LAK2_SEEPAGE(s, t, lake, stage, mode, out, supply);
    b[7] = r.seepage.into_lake;
    b[8] = r.seepage.out_of_lake;
    // Precipitation falls on the whole lake, evaporation leaves its wetted
    // part; both products are kept when they share a side.
    const float precipitation = t.value(4, lake) * t.value(9, lake);
    float evaporation = t.value(5, lake) * r.seepage.wetted_area;
    // The rate is added as it stands, so a negative EVAP takes water. Only then is it cut down by
    // the supply; a positive one is a gain and stays whole. Runoff below is treated alike.
    if (evaporation < 0.0f) evaporation *= supply;
    b[precipitation > 0.0f ? 1 : 2] += precipitation;
    b[evaporation > 0.0f ? 1 : 2] += evaporation;
    float runoff = t.value(6, lake);
    if (runoff < 0.0f) runoff *= supply;
    b[runoff > 0.0f ? 3 : 4] += runoff;
    const int first_inflow = t.code(5, lake);
    for (int k = first_inflow; k < first_inflow + t.code(2, lake); ++k) {
        const int segment = t.inflows(static_cast<std::size_t>(k));
        if (segment >= 1 && segment <= str.nss) b[5] += str.segment_outflow(static_cast<std::size_t>(segment));
    }
    const int first_outflow = t.code(6, lake);
    for (int k = first_outflow; k < first_outflow + t.code(3, lake); ++k) {
        // Stream outflow is not reduced by the supply. Its slope joins that of the seepage, so
        // that the Newton step sees both.
        b[6] -= LAK2_RATING_FLOW(t, k, stage);
        r.seepage.slope -= LAK2_RATING_SLOPE(t, k, stage);
    }
    b[9] = b[1] + b[3] + b[5] + b[7];
    b[10] = b[2] + b[4] + b[6] + b[8];
    r.net = b[9] + b[10];
    return r;
}

// The share of its losses a lake can cover within dt. Stream outflow is taken off first: volume
// 100 over dt 10, gains 5 and outflow -3 leave 12; against a demand of 24 the supply is 0.5.
float LAK2_SUPPLY(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake, float dt) {
    const Lak2Balance l = LAK2_LAKE_BALANCE(s, t, str, lake, Lak2SeepageMode::TR);
    const auto& b = l.b;
    const float demand = -(b[2] + b[4] + b[8]);
    // Without a demand there is nothing to limit, and the division below would have a zero
    // divisor.
    if (!(demand > 0.0f)) return 1.0f;
    const float available = l.seepage.volume / dt + b[9] + b[6];
    return std::clamp(available / demand, 0.0f, 1.0f);
}

// Puts the flow on the first reach in the list that belongs to the segment. A segment of 0 or
// below means the outflow feeds no stream; a positive one without a reach stops the run.
void LAK2_SET_REACH_INFLOW(const StrTables& str, int reach_count, int segment, float flow) {
    if (segment <= 0) return;
    for (int l = 1; l <= reach_count; ++l) {
        if (str.cell(4, l) == segment) {
            str.value(1, l) = flow;
            return;
        }
    }
    fio::write(0, "(1X,'ERROR -- FIRST REACH OF STREAM SEGEMENT NOT FOUND')");
    fio::write(0, "(1X,'ISEG=',I5,'  NSTREM=',I5)", segment, reach_count);
    stop_run(EXIT_INPUT_ERROR, "lake outflow segment without a reach");
}

namespace lak2_stage {

// The flows are set and not added, so calling this again after a new stage replaces the earlier
// values.
void feed_outflow_segments(const Lak2Tables& t, const StrTables& str, int reach_count, int lake) {
    const int first = t.code(6, lake);
    for (int k = first; k < first + t.code(3, lake); ++k)
        LAK2_SET_REACH_INFLOW(str, reach_count, t.outflow(1, k), LAK2_RATING_FLOW(t, k, t.value(1, lake)));
}

}  // namespace lak2_stage

// Finds the stage at which the net balance is zero, between the lowest node top and the maximum
// stage. Newton steps come first, halving of the range after that. The result says whether the
// last change met the tolerance.
bool LAK2_STAGE_SOLVE(SharedData& s, const Lak2Tables& t, const StrTables& str, int reach_count, int lake) {
    float lo = t.value(3, lake), hi = t.value(2, lake);
    const float tolerance = t.value(8, lake);
    // A reference into the table: each new trial stage is seen by the next LAK2_LAKE_BALANCE
    // without being passed.
    float& stage = t.value(1, lake);
    bool newton = true;
    // With MAX ITER below 1 the loop does not run, the stage stays as it is and the solution
    // counts as closed.
    bool closed = t.code(8, lake) < 1;
    for (int it = 1; it <= t.code(8, lake); ++it) {
        const float old = stage;
        const Lak2Balance b = LAK2_LAKE_BALANCE(s, t, str, lake, Lak2SeepageMode::SS);
        const float net = b.net, slope = b.seepage.slope;
        // A net gain means the balanced stage lies higher, so the current one becomes the lower
        // end; otherwise it becomes the upper end.
        if (net > 0.0f)
            lo = stage;
        else
            hi = stage;
        if (newton) {
            // At stage 10 with net 6 and slope -3 the next stage is 12. A slope of 0 or above
            // gives no usable step.
            const float next = slope >= 0.0f ? hi : stage - net / slope;
            if (slope >= 0.0f || next >= hi || next <= lo) {
                stage = (lo + hi) * 0.5f;
                // Once a Newton step fails or leaves the range, the rest of this call only halves.
                // The closure test is skipped for this jump, whose size says nothing about
                // convergence.
                newton = false;
                continue;
            }
            stage = next;
        } else {
            stage = (lo + hi) * 0.5f;
        }
        if (std::abs(stage - old) <= tolerance) {
            closed = true;
            break;
        }
    }
    // Done after the loop, closed or not, so that the streams receive the outflow of the stage the
    // lake ends with.
    feed_outflow_segments(t, str, reach_count, lake);
    return closed;
}

// Advances a lake by one sub-step. The net flow at the starting stage is held for all of dt and
// fixes a target volume; the iteration then looks for the stage holding that volume.
void LAK2_TRANSIENT_SUBSTEP(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake, float dt) {
    const float lo = t.value(3, lake), hi = t.value(2, lake), tolerance = t.value(8, lake);
    float& stage = t.value(1, lake);
    Lak2Balance b = LAK2_LAKE_BALANCE(s, t, str, lake, Lak2SeepageMode::TR);
    const float target = b.seepage.volume + b.net * dt;
    // The losses use up all the water, so the lake ends at its lowest node top.
    if (target <= 0.0f) {
        stage = lo;
        return;
    }
    float area = b.seepage.wetted_area;
    float deficit = b.net * dt;
    // No node is wetted, so there is no area to divide by. The search starts from the middle of
    // the range, and the deficit is measured anew from there.
    if (area <= 0.0f) {
        stage = (lo + hi) * 0.5f;
        b = LAK2_LAKE_BALANCE(s, t, str, lake, Lak2SeepageMode::TR);
        area = b.seepage.wetted_area;
        deficit = target - b.seepage.volume;
    }
    for (int it = 1; it <= t.code(8, lake); ++it) {
        // A lake whose nodes have no area has no stage to find.
        if (!(area > 0.0f)) break;
        // Volume 500 with net -20 over dt 5 gives target 400; with an area of 50 the first change
        // is -100 / 50 = -2. Area and volume change with the stage, hence the repetition.
        const float dh = deficit / area;
        stage += dh;
        if (std::abs(dh) <= tolerance) break;
        b = LAK2_LAKE_BALANCE(s, t, str, lake, Lak2SeepageMode::TR);
        area = b.seepage.wetted_area;
        deficit = target - b.seepage.volume;
    }
    stage = std::min(stage, hi);
}

// Moves the mode-1 lakes to their stage for this step and hands the outflow of every lake to the
// streams.
void LAK2_LINK_STREAMS(SharedData& s, Lak2Package& p, const Str1Package& str) {
    const Lak2Tables t = LAK2_TABLES(s, p);
    const StrTables st = STR_TABLES(s, str);
    const int nlakes = s.stream_lake.NLAKES;
    // A repeated attempt of a step starts the mode-1 lakes from where the
    // first attempt started them.
    const bool repeated = p.linked_period == s.KPER && p.linked_step == s.KSTP;
    p.linked_period = s.KPER;
    p.linked_step = s.KSTP;
    p.step_start_stage.resize(static_cast<std::size_t>(nlakes));
    for (int l = 1; l <= nlakes; ++l) {
        float& start = p.step_start_stage[static_cast<std::size_t>(l - 1)];
        if (t.code(7, l) == 1) {
            if (repeated)
                t.value(1, l) = start;
            else
                start = t.value(1, l);
            // Going on from stage 100 with rate 0.2 and a step of 10 gives 102. A repeated attempt
            // first returns to the saved 100; otherwise it would reach 104.
            const double advanced = static_cast<double>(t.value(1, l)) + static_cast<double>(t.value(8, l)) * s.DELT;
            t.value(1, l) = static_cast<float>(advanced);
        }
        feed_outflow_segments(t, st, str.NSTREM, l);
    }
}

void LAK2_FORMULATE(SharedData& s, Lak2Package& p, const Str1Package& str) {
    const Lak2Tables t = LAK2_TABLES(s, p);
    const StrTables st = STR_TABLES(s, str);
    for (int l = 1; l <= s.stream_lake.NLAKES; ++l) {
        // A steady stage still moving keeps the flow iteration open; the
        // next one goes on from where this one left the stage.
        if (t.code(7, l) == 2 && !LAK2_STAGE_SOLVE(s, t, st, str.NSTREM, l)) s.INNER_ITERATION_UNCONVERGED = 1;
        // Only transient lakes can run short of water, so the others seep at full supply. It is
        // computed before the terms are added below, which need it together with the final stage.
        const float supply = t.code(7, l) == 3 ? LAK2_SUPPLY(s, t, st, l, static_cast<float>(s.DELT)) : 1.0f;
        LAK2_SEEPAGE(s, t, l, t.value(1, l), Lak2SeepageMode::FM, {}, supply);
    }
}

}  // namespace pelorin
