// Streams in the flow equations: one pass over the reaches in network
// order gives every reach its inflow, solves its depth and streambed
// leakage against the head of its cell, stores the reach results and adds
// the leakage to the cell's equation.
#include <cstddef>

#include "streams/sfr2/reach_depth.hpp"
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

ReachInput reach_input(Sfr2Network& net, int l, double inflow, double head, int ibound) {
    SharedData& s = net.s;
    Sfr2Package& p = net.p;
    SegmentArrays& a = net.a;
    const int seg = net.reach_code(4, l);
    ReachInput in;
    in.length = net.reach(1, l);
    in.slope = net.reach(2, l);
    in.top = net.reach(3, l);
    in.bottom = net.reach(4, l);
    in.width = net.reach(5, l);
    in.conductivity = net.reach(6, l);
    in.depth = net.reach(7, l);
    in.thickness = net.reach(8, l);
    in.runoff = net.reach(12, l);
    in.et = net.reach(13, l);
    in.precipitation = net.reach(14, l);
    in.stored_conductance = net.reach(16, l);
    in.icalc = a.code(1, seg);
    in.roughness = a.value(16, seg);
    in.bank_roughness = a.value(17, seg);
    in.cdpth = a.value(9, seg);
    in.fdpth = a.value(10, seg);
    in.awdth = a.value(14, seg);
    in.bwdth = a.value(15, seg);
    in.section = &a.section(1, seg);
    in.table = &a.rating(1, seg);
    in.table_points = a.code(2, seg);
    in.manning = p.MANNING_CONSTANT;
    in.dleak = p.DLEAK;
    in.inflow = inflow;
    in.head = head;
    in.ibound = ibound;
    // The unsaturated zone beneath streams is not part of this build: a
    // model that turns it on stops at its period input before any
    // formulation, so every reach exchanges with its cell directly.
    in.unsaturated = nullptr;
    in.segment = seg;
    in.reach = net.reach_code(5, l);
    in.flow_iteration = s.KITER;
    in.list_unit = s.LIST_UNIT;
    return in;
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
        const ReachInput in = reach_input(net, l, qin, h, ibound(n));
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
