// Streams in the flow equations: one pass over the reaches in network
// order gives every reach its inflow, solves its depth and streambed
// leakage against the head of its cell, stores the reach results and adds
// the leakage to the cell's equation.
#include <algorithm>
#include <cstddef>

#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/sfr2_network.hpp"
#include "streams/sfr2/unsaturated_flow.hpp"

namespace pelorin {

namespace sfr2_formulate_detail {

constexpr double TINY = 1.0e-30;

// The reach's cell: the first layer from the reach's own downward whose
// IBOUND is not 0, or its own layer when there is none.
int reach_cell(SharedData& s, int layer, int row, int column) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (int k = layer; k <= s.NLAY; ++k) {
        const int n = s.node(k, row, column);
        if (ibound(static_cast<std::size_t>(n)) != 0) return n;
    }
    return s.node(layer, row, column);
}

// The unsaturated zone beneath a reach as its leakage sees it; an
// eight-point section's infiltration rates are cleared here.
ReachUnsaturatedZone leakage_zone(SharedData& s, Sfr2Package& p, UzReach& r, int icalc, double length) {
    double width = 0.0;
    if (icalc == 1) {
        width = r.flow_width(r.cell(1));
    } else {
        for (int j = 1; j <= r.cells; ++j) {
            width += r.flow_width(r.cell(j));
            r.infiltration(r.cell(j)) = 0.0;
        }
    }
    return uz_leakage_zone(r, length * width,
                           slice_view(s.ws, p.SFR2_UZ_PREV_LEAKAGE)(static_cast<std::size_t>(r.reach)), s.DELT);
}

// Volume per unit time that the unsaturated cells beneath a reach deliver to
// the water table in this iteration, from working copies of their stored
// waves (the stored waves do not change).
double unsaturated_recharge(SharedData& s, Sfr2Package& p, UzReach& r, int icalc, double h, double zb,
                            double previous_head, double length) {
    const int cells = icalc == 2 ? r.cells : 1;
    double total = 0.0;
    for (int j = 1; j <= cells; ++j) {
        const std::size_t e = r.cell(j);
        const int o = r.first_slot(j);
        const bool processed = r.cell_width(e) > 0.0 || r.holds_water(j);
        if (!processed) {
            r.rate_to_wt(e) = 0.0;
            continue;
        }
        UzStep c;
        if (previous_head > zb) {
            r.wave_count(e) = 1;
            const std::size_t w = r.working.at(o);
            r.working.depth(w) = 0.0;
            r.working.content(w) = r.soil.residual;
            r.working.flux(w) = 0.0;
            r.working.speed(w) = 0.0;
            r.working.lead(w) = 0;
            r.working.trail(w) = 0;
        } else {
            for (int k = o; k < o + r.slots_per_cell(); ++k) {
                const std::size_t from = r.stored.at(k), to = r.working.at(k);
                r.working.depth(to) = r.stored.depth(from);
                r.working.content(to) = r.stored.content(from);
                r.working.flux(to) = r.stored.flux(from);
                r.working.speed(to) = r.stored.speed(from);
                r.working.lead(to) = r.stored.lead(from);
                r.working.trail(to) = r.stored.trail(from);
            }
        }
        const double d1 = r.stored.depth(r.stored.at(o));
        c.dt = static_cast<float>(s.DELT);
        c.n = r.wave_count(e);
        c.first = o;
        c.qin = r.infiltration(e);
        c.qo = r.old_rate(e);
        c.D0 = std::max(0.0, d1);
        c.D = std::max(0.0, previous_head + d1 - h);
        const double v = std::max(0.0, SFR2_UZFLOW_FORMULATE(r, c, p));
        r.rate_to_wt(e) = std::max(0.0, v * r.cell_width(e) * length);
        total += r.rate_to_wt(e);
    }
    return total / s.DELT;
}

}  // namespace sfr2_formulate_detail

void SFR2_FORMULATE(SharedData& s, Sfr2Package& p) {
    using namespace sfr2_formulate_detail;
    StreamLakeInterface& i = s.stream_lake;
    if (i.NSTRM < 1) return;
    Sfr2Network net(s, p, Sfr2Pass::Formulate);
    net.clear_lake_links();
    ReachSolverState state;   // the secant counter starts at 0 in every call
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();
    const View<float> flows = i.REACH_FLOWS(s.ws);

    for (int l = 1; l <= i.NSTRM; ++l) {
        const double qin = net.reach_inflow(l);
        const int node = reach_cell(s, net.reach_code(1, l), net.reach_code(2, l), net.reach_code(3, l));
        const auto n = static_cast<std::size_t>(node);
        const double h = hnew.get(n);
        ReachInput in = net.reach_input(l, qin, h, ibound(n));
        const bool unsaturated = p.SFR2_UZ_ACTIVE == 1 && (in.icalc == 1 || in.icalc == 2);
        UzReach zone;
        ReachUnsaturatedZone leak_zone;
        if (unsaturated) {
            zone = uz_reach(s, p, l);
            leak_zone = leakage_zone(s, p, zone, in.icalc, in.length);
            in.unsaturated = &leak_zone;
        }
        const ReachSolution x = solve_reach_depth(in, state);
        if (!x.converged) s.INNER_ITERATION_UNCONVERGED = 1;
        if (unsaturated) {
            if (x.clear_infiltration)
                for (int j = 1; j <= zone.cells; ++j) zone.infiltration(zone.cell(j)) = 0.0;
            if (x.split_infiltration)
                p.SFR2_UZ_WETTED_CELLS =
                    SFR2_UZ_INFILTRATION_SPLIT(zone, x.leakage, x.available_flow, in.icalc, in.conductivity, x.depth,
                                               in.thickness, in.length, -0.15f, p.SFR2_UZ_WETTED_CELLS);
        }

        const double qa = x.available_flow;
        double q = x.leakage, depth = x.depth, midpoint = x.midpoint_flow;
        double out = qa - q;
        if (out < TINY) {
            out = 0.0;
            q = qa;
            depth = 0.0;
            midpoint = qa / 2.0;
        }
        net.reach(9, l) = static_cast<float>(out);
        net.reach(10, l) = static_cast<float>(qin);
        net.reach(11, l) = static_cast<float>(q);
        net.reach(15, l) = static_cast<float>(x.stage);
        net.reach(16, l) = static_cast<float>(x.conductance);
        if (in.icalc > 0) net.reach(7, l) = static_cast<float>(depth);
        if (in.icalc > 1) {
            net.reach(5, l) = static_cast<float>(x.width);
            net.reach(20, l) = static_cast<float>(x.perimeter);
        }
        if (l == i.NSTRM) net.store_segment_outflow(in.segment, static_cast<float>(out));
        const std::size_t f = static_cast<std::size_t>(l - 1) * 5;
        flows(f + 1) = static_cast<float>(midpoint);
        flows(f + 2) = static_cast<float>(qa);
        flows(f + 3) = static_cast<float>(q);
        flows(f + 4) = static_cast<float>(x.width);
        flows(f + 5) = static_cast<float>(qin);

        // Recharge R from the unsaturated zone (the leakage itself where
        // there is none) and the drainage D that a risen water table adds.
        const double bottom = in.bottom;
        const double previous_head = net.reach(24, l);
        const bool disconnected = h < bottom || previous_head < bottom;
        double recharge = unsaturated ? 0.0 : q, drainage = 0.0;
        if (unsaturated && s.ISS == 0 && disconnected) {
            recharge = unsaturated_recharge(s, p, zone, in.icalc, h, bottom, previous_head, in.length);
            if (h > bottom) drainage = recharge;
        }

        // Head-dependent while the stream carries more than it loses and the
        // head stands above the streambed bottom; a fixed source otherwise.
        if (q == 0.0) {
            if (disconnected && s.ISS == 0) rhs(n) -= static_cast<float>(recharge);
            continue;
        }
        if (bottom >= h) {
            rhs(n) -= static_cast<float>(s.ISS == 1 ? q : recharge);
        } else if (q < qa) {
            rhs(n) -= static_cast<float>(x.conductance * x.stage + drainage);
            hdiag(n) -= static_cast<float>(x.conductance);
        } else {
            rhs(n) -= static_cast<float>(q + drainage);
        }
    }
}

}  // namespace pelorin
