// The pipe budget of a time step: node exchanges and the "           PIPES"
// term, the pipe-system and node budgets, the step's reports and series, and
// the pipe share of the constant-head term (see cfp1_budget.hpp).
#include "conduits/cfp1_budget.hpp"

#include <algorithm>
#include <cmath>

#include "basic/budget.hpp"
#include "basic/budget_warnings.hpp"
#include "conduits/cfp1_hydraulics.hpp"

namespace pelorin {
namespace cfp1_budget_detail {

// Turns the solved heads and tube flows of a time step into budget figures. The node-cell exchange
// is worked out first and stored per node, because both the pipe-system sums and the node budgets
// read it instead of computing it again. Two separate storage reckonings feed those two budgets.
// The pipe-system sums keep running totals from step to step, while the node budgets are rebuilt
// at each call. The reports and series follow, and the node heads are saved last as the old heads
// for the next step. The constant-head share is a separate query that recomputes the exchange for
// one cell.
constexpr const char* PIPES_LABEL = "           PIPES";

// Global node number of the node's cell; 0 when the node has no cell.
int node_cell(const SharedData& s, const ConduitData& c, int i) {
    // NBR holds column, row and layer in that order, each counted from 1. With NROW 10 and NCOL
    // 20, layer 2, row 3, column 4 gives ((1 * 10) + 2) * 20 + 4 = 244.
    const int col = c.NBR(i, NBR_CELL), row = c.NBR(i, NBR_CELL + 1), lay = c.NBR(i, NBR_CELL + 2);
    if (col == 0 || row == 0) return 0;
    return ((lay - 1) * s.NROW + row - 1) * s.NCOL + col;
}

// The storage change of the partly filled tubes of node i, over its tube
// slots; `pipe` chooses the pipe-budget reckoning (levels from the node
// elevation, tortuosity weight, HCON_ITER) or the node-budget one (levels
// from the pipe bottom, no weight, HCON).
template <class F>
void for_each_storage(const ConduitData& c, int i, bool pipe, F&& add) {
    for (int k = 0; k < TUBE_SLOTS; ++k) {
        const int t = c.NBR(i, NBR_TUBE + k);
        if (t == 0) continue;
        const double d = c.TUBE_DATA(t, 2);
        const double r = d / 2.0;
        const double geo = c.GEOHIGHT(i);
        if (pipe) {
            const double h = c.HCON_ITER(i), ho = c.HCON_OLD(i);
            // Only the new head decides whether a tube counts; the old head may lie outside the
            // section, where conduit_segment_area clamps it. With d = 1 and the axis at 10, a fall
            // from 12 to 10 gives pi/8 - pi/4, about -0.393 before the weight.
            if (!(geo - r < h && h < geo + r)) continue;
            // Half of the tortuosity's excess over 1 is added to the weight: a tortuosity of 1.2
            // gives 1.1, and a straight tube gives 1.
            const double f = (c.TORTUOSITY(t) - 1.0) * 0.5 + 1.0;
            add((conduit_segment_area(d, h - geo, h >= geo) - conduit_segment_area(d, ho - geo, ho >= geo)) * f);
        } else {
            const double h = c.HCON(i), ho = c.HCON_OLD(i);
            const double bot = c.NODE_BOT(i);
            if (!(bot < h && h < c.NODE_TOP(i))) continue;
            add(conduit_segment_area(d, h - bot - r, h >= geo) - conduit_segment_area(d, ho - bot - r, ho >= geo));
        }
    }
}

// Flow through the node's tubes, positive out of node i.
double tube_outflow(const ConduitData& c, int i) {
    double sum = 0.0;
    for (int k = 0; k < TUBE_SLOTS; ++k) {
        const int t = c.NBR(i, NBR_TUBE + k);
        if (t == 0) continue;
        // TUBE_FLOW is positive from the node in column 2 of TUBE_NODES towards the one in column
        // 3, so the sign turns when node i is not the column 2 end.
        sum += c.TUBE_NODES(t, 2) == i ? c.TUBE_FLOW(t, 1) : -c.TUBE_FLOW(t, 1);
    }
    return sum;
}

// Step 1: the exchange of every node with its cell, both heads no lower
// than the pipe bottom (none in a step whose solution took no exchange);
// enters the nodal balance and the zones at the cell with the sign of the
// term, then the term itself.
void exchange_term(SharedData& s, ConduitData& c) {
    DoubleView hnew = s.HNEW();
    View<std::int32_t> ibound = s.IBOUND();
    double rate_in = 0.0, rate_out = 0.0;
    for (int i = 1; i <= c.MXNODE; ++i) {
        const int n = node_cell(s, c, i);
        double q = 0.0;
        // The test for n comes first because 0 is no valid cell index. An inactive cell, or a step
        // without coupled exchange, leaves q at 0, and that zero is still stored below so that no
        // value of an earlier step survives.
        if (n != 0 && ibound(static_cast<std::size_t>(n)) != 0 && c.exchange_in_solution) {
            // HCON_ITER is used rather than HCON because the coupling leaves in it the node heads
            // whose exchange entered the aquifer equations; other heads would book a flow the
            // aquifer solution never took.
            q = node_exchange(c, i, c.HCON_ITER(i), hnew.get(static_cast<std::size_t>(n)));
            BUDGET_ADD_NODE_FLOW(s, n, q);
        }
        c.NODE_EXCH_Q(i) = q;
        c.QMAT(i) = q;
        // The term is seen from the aquifer: q = 3 adds 3 to its inflow, q = -2 adds 2 to its
        // outflow.
        if (q > 0.0) rate_in += q;
        if (q < 0.0) rate_out -= q;
    }
    BUDGET_ADD_TERM(s, PIPES_LABEL, rate_in, rate_out);
}

}  // namespace cfp1_budget_detail

// Uses the circular segment formula (theta - sin theta) * d^2 / 8, where theta is the angle at the
// axis spanned by the wetted arc.
double conduit_segment_area(double d, double y, bool upper) {
    const double r = d / 2.0;
    // A level outside the section (the tube was full or empty) is taken at
    // the section's edge, where the area is the whole section or nothing.
    if (y >= r) return conduit_constants::TWO_PI * 0.125 * d * d;
    if (y <= -r) return 0.0;
    // The returns above leave y strictly between -r and r, so the root is real and d is not zero.
    const double half = std::asin(2.0 * std::sqrt(r * r - y * y) / d);
    // The arcsine gives the same angle for levels y and -y, so upper must pick the larger arc.
    // With d = 2 and y = 0.5, half is 1.047 and theta 4.189, an area of 2.527; y = -0.5 gives
    // 0.614, and the two add up to the full section, pi.
    const double theta = upper ? conduit_constants::TWO_PI - 2.0 * half : 2.0 * half;
    return (theta - std::sin(theta)) * 0.125 * d * d;
}

void CFP1_BUDGET_TERMS(ConduitData& c, double dt) {
    using cfp1_budget_detail::for_each_storage;
    // Rates start from zero at each call, but the _CUM fields are left alone because they carry
    // the earlier steps. A second call for the same step would therefore count it twice in them.
    c.PB_EXCH_IN_RATE = c.PB_EXCH_OUT_RATE = c.PB_RCH_RATE = 0.0;
    c.PB_CH_OUT_RATE = c.PB_CH_IN_RATE = 0.0;
    c.PB_STOR_IN_RATE = c.PB_STOR_OUT_RATE = c.PB_STOR_RATE_SUM = 0.0;
    for (int i = 1; i <= c.MXNODE; ++i) {
        const double x = c.NODE_EXCH_Q(i), r = c.QDIR(i);
        c.NODE_STOR_SUM(i) = 0.0;
        c.PB_RCH_RATE += r;
        // Seen from the pipes the exchange changes sides: x = -2 adds 2 to the inflow, x = 3 adds
        // -3 to the outflow. Outflow is thus kept as a negative number, which is why the totals
        // below take its absolute value.
        if (x < 0.0) c.PB_EXCH_IN_RATE += -x;
        else c.PB_EXCH_OUT_RATE += -x;
        for_each_storage(c, i, true, [&](double v) {
            c.NODE_STOR_SUM(i) += v;
            c.PB_STOR_RATE_SUM += v;
        });
        if (c.PB_STOR_RATE_SUM > 0.0) c.PB_STOR_OUT_RATE = c.PB_STOR_RATE_SUM;
        else c.PB_STOR_IN_RATE = c.PB_STOR_RATE_SUM;
        if (is_fixed_head_node(c, i)) {
            const double f = x - r - c.NODE_STOR_SUM(i) + cfp1_budget_detail::tube_outflow(c, i);
            if (f > 0.0) c.PB_CH_IN_RATE += f;
            else c.PB_CH_OUT_RATE += f;
        }
    }
    c.PB_TOTAL_IN_RATE = c.PB_CH_IN_RATE + c.PB_RCH_RATE + c.PB_EXCH_IN_RATE + std::fabs(c.PB_STOR_IN_RATE);
    c.PB_TOTAL_OUT_RATE = std::fabs(c.PB_CH_OUT_RATE) + std::fabs(c.PB_EXCH_OUT_RATE) + c.PB_STOR_OUT_RATE;

    // Runs after the first loop because it reads the NODE_STOR_SUM filled there. Flow rates are
    // multiplied by dt before they join the running totals.
    for (int i = 1; i <= c.MXNODE; ++i) {
        const double x = c.NODE_EXCH_Q(i), r = c.QDIR(i);
        c.PB_RCH_CUM += r * dt;
        if (x < 0.0) c.PB_EXCH_IN_CUM += -x * dt;
        else c.PB_EXCH_OUT_CUM += -x * dt;
        for_each_storage(c, i, true, [&](double v) { c.PB_STOR_CUM += v; });
        if (c.PB_STOR_CUM <= 0.0) c.PB_STOR_IN_CUM = c.PB_STOR_CUM;
        else c.PB_STOR_OUT_CUM = c.PB_STOR_CUM;
        if (is_fixed_head_node(c, i)) {
            const double f = x - r - c.NODE_STOR_SUM(i) + cfp1_budget_detail::tube_outflow(c, i);
            if (f > 0.0) c.PB_CH_IN_CUM += f * dt;
            else c.PB_CH_OUT_CUM += f * dt;
        }
    }

    c.PB_IN_MINUS_OUT_CUM = c.PB_CH_IN_CUM + c.PB_RCH_CUM + c.PB_EXCH_IN_CUM + std::fabs(c.PB_STOR_IN_CUM) -
                            std::fabs(c.PB_CH_OUT_CUM) - std::fabs(c.PB_EXCH_OUT_CUM) - c.PB_STOR_OUT_CUM;
    c.PB_IN_MINUS_OUT_RATE = c.PB_CH_IN_RATE + c.PB_RCH_RATE + c.PB_EXCH_IN_RATE + std::fabs(c.PB_STOR_IN_RATE) -
                             std::fabs(c.PB_CH_OUT_RATE) - std::fabs(c.PB_EXCH_OUT_RATE) - c.PB_STOR_OUT_RATE;
    // Adds magnitudes, so that outflows stored as negatives enlarge the sum instead of cancelling
    // the inflows.
    c.PB_SUM_CUM = c.PB_CH_IN_CUM + c.PB_RCH_CUM + c.PB_EXCH_IN_CUM + std::fabs(c.PB_STOR_IN_CUM) +
                   std::fabs(c.PB_CH_OUT_CUM) + std::fabs(c.PB_EXCH_OUT_CUM) + std::fabs(c.PB_STOR_OUT_CUM);
    c.PB_SUM_RATE = c.PB_CH_IN_RATE + c.PB_RCH_RATE + c.PB_EXCH_IN_RATE + std::fabs(c.PB_STOR_IN_RATE) +
                    std::fabs(c.PB_CH_OUT_RATE) + std::fabs(c.PB_EXCH_OUT_RATE) + c.PB_STOR_OUT_RATE;
}

void CFP1_NODE_BUDGETS(ConduitData& c) {
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) c.QTUB(i, k) = 0.0;
        // QDIR, QMAT and the tube flows are inputs and stay untouched; everything accumulated from
        // them has to be cleared first.
        c.QFIX(i) = c.NODE_IN(i) = c.NODE_OUT(i) = c.NODE_TUBE_IN(i) = c.NODE_TUBE_OUT(i) = 0.0;
    }
    for (int i = 1; i <= c.MXNODE; ++i) {
        const double r = c.QDIR(i);
        // NODE_IN and NODE_OUT both grow as positive amounts, so a negative recharge of -2 raises
        // NODE_OUT by 2.
        if (r > 0.0) c.NODE_IN(i) += r;
        else c.NODE_OUT(i) -= r;
        const double m = c.QMAT(i);
        // QMAT is positive from the node into its cell, hence a loss for the node.
        if (m < 0.0) c.NODE_IN(i) += -m;
        else c.NODE_OUT(i) += m;
        c.NSTOR(i) = 0.0;
        cfp1_budget_detail::for_each_storage(c, i, false, [&](double v) { c.NSTOR(i) += v; });
        const double st = c.NSTOR(i);
        // Water released from storage counts as a supply to the node, water taken into storage as
        // a use of it.
        if (st < 0.0) c.NODE_IN(i) += -st;
        else c.NODE_OUT(i) += st;
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            // QTUB counts the slots from 1, while the NBR columns start at NBR_TUBE itself, hence
            // the - 1.
            const int t = c.NBR(i, NBR_TUBE + k - 1);
            if (t == 0) continue;
            const double q = c.TUBE_FLOW(t, 1);
            // The direction follows from the flow's sign and the end at which node i stands. A
            // flow of 4 with node i in column 2 leaves it: QTUB is -4, NODE_OUT grows by 4 and
            // NODE_TUBE_OUT falls by 4. A zero flow matches neither branch and leaves QTUB at 0.
            const bool first = c.TUBE_NODES(t, 2) == i, second = c.TUBE_NODES(t, 3) == i;
            if ((q < 0.0 && first) || (q > 0.0 && second)) {   // water enters node i
                c.QTUB(i, k) = std::fabs(q);
                c.NODE_IN(i) += std::fabs(q);
                c.NODE_TUBE_IN(i) += std::fabs(q);
            } else if ((q < 0.0 && second) || (q > 0.0 && first)) {   // water leaves it
                c.QTUB(i, k) = -std::fabs(q);
                c.NODE_OUT(i) += std::fabs(q);
                c.NODE_TUBE_OUT(i) -= std::fabs(q);
            }
        }
        // Must follow all other terms, since the fixed head supplies whatever is left over. With 3
        // in and 5 out, QFIX becomes 2 and NODE_IN rises to 5; with the figures swapped, QFIX is
        // -2 and NODE_OUT rises to 5, so both sides end equal.
        if (is_fixed_head_node(c, i)) {
            const double w = c.NODE_OUT(i) - c.NODE_IN(i);
            c.QFIX(i) = w;
            if (w > 0.0) c.NODE_IN(i) += w;
            if (w < 0.0) c.NODE_OUT(i) -= w;
        }
    }
}

std::span<const double> CFP1_CELL_PIPE_FLOWS(SharedData& s, ConduitData& c, int cell) {
    // The index of (cell, node) pairs is built at first use and then kept; it is not rebuilt here
    // if the nodes' cells change later.
    if (c.nodes_by_cell.empty() && c.MXNODE > 0) {
        for (int i = 1; i <= c.MXNODE; ++i) {
            const int n = cfp1_budget_detail::node_cell(s, c, i);
            if (n != 0) c.nodes_by_cell.emplace_back(n, i);
        }
        // Sorting pairs groups the nodes by cell and orders them by number within it, which the
        // binary search and the promised node order both need.
        std::sort(c.nodes_by_cell.begin(), c.nodes_by_cell.end());
    }
    // The buffer is shared by all calls, so refilling it ends the life of the span returned
    // before.
    c.cell_pipe_flows.clear();
    // Node numbers start at 1, so the pair (cell, 0) sorts before every node of the cell and the
    // search lands on its first one.
    const auto first = std::lower_bound(c.nodes_by_cell.begin(), c.nodes_by_cell.end(), std::pair<int, int>(cell, 0));
    const double h = s.HNEW().get(static_cast<std::size_t>(cell));
    for (auto it = first; it != c.nodes_by_cell.end() && it->first == cell; ++it) {
        // The minus sign turns the node-to-cell exchange into a flow from the cell into the pipe.
        // Without coupled exchange each node still gets an entry, of 0, so the number of flows
        // stays the same.
        const double q = c.exchange_in_solution ? -node_exchange(c, it->second, c.HCON_ITER(it->second), h) : 0.0;
        c.cell_pipe_flows.push_back(q);
    }
    return c.cell_pipe_flows;
}

BalanceRates CFP1_RATE_BALANCE(const ConduitData& c) {
    BalanceRates rates;
    // Takes the same terms as PB_TOTAL_IN_RATE and PB_TOTAL_OUT_RATE, with absolute values where a
    // field may hold a negative number.
    rates.add_in(c.PB_CH_IN_RATE).add_in(c.PB_RCH_RATE).add_in(c.PB_EXCH_IN_RATE).add_in(std::fabs(c.PB_STOR_IN_RATE));
    rates.add_out(std::fabs(c.PB_CH_OUT_RATE)).add_out(std::fabs(c.PB_EXCH_OUT_RATE)).add_out(c.PB_STOR_OUT_RATE);
    return rates;
}

void CFP1_BUDGET(SharedData& s, ConduitData& c, int COC_UNIT, int LENUNIT) {
    if (!c.has_pipes()) return;
    // Has to come first: the next two calls read the NODE_EXCH_Q and QMAT it stores.
    cfp1_budget_detail::exchange_term(s, c);
    CFP1_BUDGET_TERMS(c, s.DELT);
    CFP1_NODE_BUDGETS(c);
    CFP1_PRINT_RESULTS(s, c, LENUNIT);
    CFP1_PRINT_PIPE_BUDGET(s, c);
    BUDGET_WARN_IF_MISSES(s, "PIPE BUDGET", CFP1_RATE_BALANCE(c));
    CFP1_PRINT_NODE_BUDGET(s, c, LENUNIT);
    if (COC_UNIT > 0) TS1OUT(s, c);
    // Has to come last, because both storage reckonings above compare against the previous step's
    // heads; copying earlier would make the node budget's storage changes vanish.
    for (int i = 1; i <= c.MXNODE; ++i) c.HCON_OLD(i) = c.HCON(i);
}

}  // namespace pelorin
