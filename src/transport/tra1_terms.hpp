#pragma once
// Pieces shared by the transport assembly helpers (tra1_assembly.hpp): the
// transport system in the global system's storage, the face flows for
// transport, and the geometry of the nodes of every domain.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "basic/shared_data.hpp"
#include "newton/global_system.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin::tra1_terms {

// The single-precision constants of the transport terms.
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float PI = 3.1415927f;

// NR_A, NR_RHS on the pattern of the global system. Positions are 1-based;
// position 0 stands for an entry the pattern does not hold, and every
// write to it is dropped.
class TransportSystem {
public:
    explicit TransportSystem(SharedData& s)
        : ia_(one_based(std::as_const(s.NR_IA))), ja_(one_based(std::as_const(s.NR_JA))), a_(one_based(s.NR_A)),
          rhs_(s.NR_RHS()) {}

    // The diagonal of row n, 0 when the row is empty.
    int diagonal(int n) const { return ia_(n + 1) > ia_(n) ? ia_(n) : 0; }
    // Column m in row n, 0 when the pattern has no such entry.
    int position(int n, int m) const {
        int p = 0;
        UTIL_NR_FIND_ENTRY(n, m, ja_, ia_, p);
        return p;
    }
    void add(int p, double value) const {
        if (p > 0) a_(p) += value;
    }
    // A symmetric coupling c between n and m; a row whose pattern lacks the
    // pair is skipped.
    void couple(int n, int m, double c) const {
        const int pnm = position(n, m), pmn = position(m, n);
        if (pnm > 0) {
            a_(pnm) += c;
            a_(ia_(n)) -= c;
        }
        if (pmn > 0) {
            a_(pmn) += c;
            a_(ia_(m)) -= c;
        }
    }
    void add_rhs(int n, double value) const { rhs_(n) += value; }

private:
    View<const std::int32_t> ia_, ja_;
    View<double> a_;
    DoubleView rhs_;
};

// The face flows for transport: per cell (Qx, Qy, Qz), per overland node
// by areal index (Qx, Qy, Qe down into the subsurface), per segment (Q1 to
// the next segment, Q2 to its cell, Q3 to the overland node above its cell).
struct FaceFlows {
    View<float> qx, qy, qz;
    View<float> ox, oy, oe;
    View<float> q1, q2, q3;
};
inline FaceFlows face_flows(SharedData& s) {
    auto block = [&s](int at, int d, int length) {
        return s.ws.x_real(at + d * length, static_cast<std::size_t>(length));
    };
    const int cells = s.FACE_FLOW_LENGTH, olf = s.OLF_NODE_COUNT, chf = s.MXCHN;
    return {block(s.FACE_FLOW_CELLS_AT, 0, cells), block(s.FACE_FLOW_CELLS_AT, 1, cells),
            block(s.FACE_FLOW_CELLS_AT, 2, cells), block(s.FACE_FLOW_OLF_AT, 0, olf),
            block(s.FACE_FLOW_OLF_AT, 1, olf),     block(s.FACE_FLOW_OLF_AT, 2, olf),
            block(s.FACE_FLOW_CHF_AT, 0, chf),     block(s.FACE_FLOW_CHF_AT, 1, chf),
            block(s.FACE_FLOW_CHF_AT, 2, chf)};
}

// Geometry and activity of the nodes of every domain.
class NodeGeometry {
public:
    explicit NodeGeometry(SharedData& s)
        : ncol(s.NCOL), nrow(s.NROW), nlay(s.NLAY), per_layer(s.NCOL * s.NROW), Ns(s.SUBSURFACE_NODE_COUNT),
          No(s.OLF_NODE_COUNT), Nc(s.MXCHN), ibound_(s.IBOUND()), delr_(s.DELR()), delc_(s.DELC()),
          top_(s.TRANSPORT_TOP()), bottom_(s.TRANSPORT_BOTTOM()), hnew_(s.HNEW()),
          bed_(s.OLF_STATIC_PLANE(1)) {}

    const int ncol, nrow, nlay, per_layer, Ns, No, Nc;

    int ibound(int x) const { return ibound_(x); }
    bool active(int x) const { return ibound_(x) != 0; }
    // [x] of the formulas: 1 when active.
    int flag(int x) const { return active(x) ? 1 : 0; }
    float delr(int j, int i) const { return delr_((i - 1) * ncol + j); }
    float delc(int j, int i) const { return delc_((i - 1) * ncol + j); }
    float& delc_at(int j, int i) const { return delc_((i - 1) * ncol + j); }
    int cell(int k, int i, int j) const { return ((k - 1) * nrow + (i - 1)) * ncol + j; }
    void layer_row_column(int n, int& k, int& i, int& j) const {
        k = (n - 1) / per_layer + 1;
        const int r = n - (k - 1) * per_layer;
        i = (r - 1) / ncol + 1;
        j = r - (i - 1) * ncol;
    }
    // Position of cell c in its layer, the areal index of the overland node above it.
    int areal(int c) const { return (c - 1) % per_layer + 1; }
    float top(int c) const { return top_(c); }
    float bottom(int c) const { return bottom_(c); }
    float thickness(int c) const { return top_(c) - bottom_(c); }
    double head(int x) const { return hnew_.get(x); }

    bool is_cell(int x) const { return x >= 1 && x <= Ns; }
    bool is_overland(int x) const { return x > Ns && x <= Ns + No; }
    bool is_channel(int x) const { return x > Ns + No && x <= Ns + No + Nc; }
    int segment(int x) const { return x - Ns - No; }
    int channel_node(int seg) const { return Ns + No + seg; }

    // Overland depth of areal index a: head less bed elevation.
    double depth(int a) const { return hnew_.get(Ns + a) - bed_.get(a); }
    double bed(int a) const { return bed_.get(a); }
    // The first active cell of the column of areal index a going down from
    // layer 1, 0 when none is active.
    int first_active_cell(int a) const {
        for (int k = 1; k <= nlay; ++k)
            if (active((k - 1) * per_layer + a)) return (k - 1) * per_layer + a;
        return 0;
    }
    // Water volumes (8-byte): a cell, an overland node with its depth
    // floored at `floor`, a channel node (smoothed volume at its stage, at
    // least 1e-10).
    double cell_volume(int c) const {
        int k = 0, i = 0, j = 0;
        layer_row_column(c, k, i, j);
        return static_cast<double>(delr(j, i)) * delc(j, i) * thickness(c);
    }
    double overland_volume(int a, double floor) const {
        const int i = (a - 1) / ncol + 1, j = a - (i - 1) * ncol;
        return static_cast<double>(delr(j, i)) * delc(j, i) * std::max(floor, depth(a));
    }
    double channel_volume(const ChannelNetwork& chf, int x) const {
        return std::max(1.0e-10, chf.segment_volume(segment(x), head(x)));
    }
    // Volume of any node of the grid, overland or channel domain as the
    // searches and the exchange faces take it.
    double volume(const ChannelNetwork& chf, int x) const {
        if (is_cell(x)) return cell_volume(x);
        if (is_overland(x)) return overland_volume(x - Ns, 1.0e-20);
        if (is_channel(x)) return channel_volume(chf, x);
        return 0.0;
    }

private:
    View<std::int32_t> ibound_;
    View<float> delr_, delc_, top_, bottom_;
    DoubleView hnew_, bed_;
};

// The parents of species k with their fractions, action(parent, fraction):
// ICHAIN 2 its list, any other non-zero ICHAIN the species before it with
// 1; none for the first species or without a chain.
template <class Action>
void each_parent(SharedData& s, const TransportPackage& p, int k, Action&& action) {
    if (p.ICHAIN == 0 || k <= 1) return;
    if (p.ICHAIN != 2) {
        action(k - 1, 1.0f);
        return;
    }
    View<std::int32_t> count = p.PARENT_COUNT(s), index = p.PARENT_INDEX(s);
    View<float> fraction = p.PARENT_FRACTION(s);
    for (int j = 1; j <= count(static_cast<std::size_t>(k)); ++j) {
        const std::size_t at = static_cast<std::size_t>(j - 1) * s.NSPECI + k;
        action(index(at), fraction(at));
    }
}

}  // namespace pelorin::tra1_terms
