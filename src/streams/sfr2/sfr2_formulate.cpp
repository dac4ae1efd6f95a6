// Streams in the flow equations: one pass over the reaches in network
// order gives every reach its inflow, solves its depth and streambed
// leakage against the head of its cell, stores the reach results and adds
// the leakage to the cell's equation.
#include <cstddef>

#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/sfr2_network.hpp"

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
        const ReachInput in = net.reach_input(l, qin, h, ibound(n));
        const ReachSolution x = solve_reach_depth(in, state);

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

        // Head-dependent while the stream carries more than it loses and the
        // head stands above the streambed bottom; a fixed source otherwise.
        if (q == 0.0) continue;
        const double bottom = in.bottom;
        if (bottom >= h) {
            rhs(n) -= static_cast<float>(q);
        } else if (q < qa) {
            rhs(n) -= static_cast<float>(x.conductance * x.stage);
            hdiag(n) -= static_cast<float>(x.conductance);
        } else {
            rhs(n) -= static_cast<float>(q);
        }
    }
}

}  // namespace pelorin
