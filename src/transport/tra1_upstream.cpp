// The searches for the node upstream of an upstream node, by the domain of
// that node, and the explicit flux-limiter correction of the right-hand
// side.
#include <cmath>
#include <cstdlib>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::FaceFlows;
using tra1_terms::NodeGeometry;

namespace {

// The candidate with the largest inflow into U: a candidate replaces the
// best only when its inflow is strictly larger, so of equal inflows the
// earlier one wins; none wins unless its inflow is positive.
class Search {
public:
    // `volume` is called only for a candidate that takes the lead.
    template <class Volume>
    void candidate(float inflow, int node, Volume&& volume) {
        if (inflow > best_) {
            best_ = inflow;
            found_ = {node, volume()};
        }
    }
    // When no candidate took the lead this is a default-constructed UpstreamNode, which the caller
    // passes on to the limiter like any other result.
    UpstreamNode result() const { return found_; }

private:
    float best_ = 0.0f;
    UpstreamNode found_;
};

// The well node of well w at layer k.
int well_node(const NodeGeometry& g, const MultiNodeWells& wells, int w, int k) {
    // Well nodes are numbered after the grid cells, overland nodes and channel nodes, well by well
    // and downward within a well. With Ns = 100, No = 20, Nc = 5, 3 nodes before w and first layer
    // 2, layer 3 gives 100 + 20 + 5 + 3 + 2 = 130.
    return g.Ns + g.No + g.Nc + wells.nodes_before(w) + (k - wells.first_layer(w) + 1);
}

}  // namespace

// A face flow is stored under the lower-numbered of its two nodes and is positive toward the
// higher one. U's own entries are therefore negated to become inflows, while those of its lower
// neighbours are taken as they stand. The order of the candidates matters, because it settles
// ties.
UpstreamNode TRA1_UPSTREAM_NODE(SharedData& s, int U, const ChannelNetwork& chf, const MultiNodeWells& wells) {
    const NodeGeometry g(s);
    const FaceFlows q = tra1_terms::face_flows(s);
    const int nc = g.ncol, L = g.per_layer;
    int k = 0, i = 0, j = 0;
    g.layer_row_column(U, k, i, j);
    // Returns a closure, so that the volume is worked out only if the candidate leads. The cell
    // number is captured by value because the parameter is gone by the time the closure runs.
    auto cell = [&g](int c) { return [&g, c] { return g.cell_volume(c); }; };
    Search best;
    // With qx(U) = -3 water enters from U + 1 at a rate of 3; with qx(U) = 3 the candidate is -3
    // and cannot win.
    if (j < nc) best.candidate(-q.qx(U), U + 1, cell(U + 1));
    if (i < g.nrow) best.candidate(-q.qy(U), U + nc, cell(U + nc));
    // The bottom layer has no lower-face flow.
    if (k < g.nlay) best.candidate(-q.qz(U), U + L, cell(U + L));
    if (j > 1) best.candidate(q.qx(U - 1), U - 1, cell(U - 1));
    if (i > 1) best.candidate(q.qy(U - nc), U - nc, cell(U - nc));
    // The same test as k > 1: with 100 cells to a layer, U = 100 gives 0 and has no cell above,
    // while U = 101 has cell 1.
    if (U - L > 0) best.candidate(q.qz(U - L), U - L, cell(U - L));
    // Position of U within its layer, which is also the index of the overland node over its
    // column. Only the first active cell of that column exchanges water with the overland node.
    const int a = (i - 1) * nc + j;
    if (g.No > 0 && g.first_active_cell(a) == U)
        best.candidate(q.oe(a), g.Ns + a, [&] { return g.overland_volume(a, 1.0e-20); });
    // Only the first segment connected to U is considered, even if its flow does not win. q2 is
    // positive from channel to cell, so it is an inflow here without a change of sign.
    for (int seg = 1; seg <= g.Nc; ++seg) {
        if (chf.GW_CONNECT(seg) != U) continue;
        const int X = g.channel_node(seg);
        best.candidate(q.q2(seg), X, [&] { return g.channel_volume(chf, X); });
        break;
    }
    // The search ends at the first well that has a layer in U; `found` leaves both loops.
    // Component 2 of the well flow is positive from the well node into the cell.
    for (int w = 1; w <= wells.MXFWEL5; ++w) {
        bool found = false;
        for (int layer = wells.first_layer(w); layer <= wells.last_layer(w) && !found; ++layer) {
            if (g.cell(layer, wells.row(w), wells.column(w)) != U) continue;
            const double r = wells.radius(w);
            best.candidate(wells.flow(2, layer, w), well_node(g, wells, w, layer),
                           [&] { return tra1_terms::PI * r * r * g.thickness(U); });
            found = true;
        }
        if (found) break;
    }
    return best.result();
}

UpstreamNode TRA1_UPSTREAM_NODE_OLF(SharedData& s, int U, const ChannelNetwork& chf) {
    const NodeGeometry g(s);
    const FaceFlows q = tra1_terms::face_flows(s);
    const int nc = g.ncol, a = U - g.Ns;
    // Row and column from the 1-based areal index: with 10 columns, a = 23 gives i = 22 / 10 + 1 =
    // 3 and j = 23 - 20 = 3.
    const int i = (a - 1) / nc + 1, j = a - (i - 1) * nc;
    auto overland = [&g](int b) { return [&g, b] { return g.overland_volume(b, 1.0e-20); }; };
    Search best;
    // Candidates carry global node numbers, but flows and volumes are looked up by areal index,
    // hence U + 1 beside a + 1.
    if (j < nc) best.candidate(-q.ox(a), U + 1, overland(a + 1));
    if (i < g.nrow) best.candidate(-q.oy(a), U + nc, overland(a + nc));
    // Water rising from the subsurface comes from the first active cell.
    if (const int c = g.first_active_cell(a); c > 0)
        best.candidate(-q.oe(a), c, [&] { return g.cell_volume(c); });
    if (j > 1) best.candidate(q.ox(a - 1), U - 1, overland(a - 1));
    if (i > 1) best.candidate(q.oy(a - nc), U - nc, overland(a - nc));
    for (int seg = 1; seg <= g.Nc; ++seg) {
        const int c = chf.GW_CONNECT(seg);
        // A segment names a cell, not an overland node, so the match is made through the cell's
        // areal position. The cell test comes first because areal() is meaningful only for a cell.
        if (!g.is_cell(c) || g.areal(c) != a) continue;
        const int X = g.channel_node(seg);
        best.candidate(q.q3(seg), X, [&] { return g.channel_volume(chf, X); });
        break;
    }
    return best.result();
}

UpstreamNode TRA1_UPSTREAM_NODE_CHF(SharedData& s, int U, const ChannelNetwork& chf) {
    const NodeGeometry g(s);
    const FaceFlows q = tra1_terms::face_flows(s);
    const int seg = g.segment(U), c = chf.GW_CONNECT(seg);
    auto channel = [&g, &chf](int X) { return [&g, &chf, X] { return g.channel_volume(chf, X); }; };
    Search best;
    if (seg < g.Nc) best.candidate(-q.q1(seg), U + 1, channel(U + 1));
    if (g.is_cell(c)) {
        best.candidate(-q.q2(seg), c, [&] { return g.cell_volume(c); });
        // The overland node is found through the connected cell, so a segment without a cell has
        // neither exchange. Both flows are positive out of the channel and are negated here.
        if (g.No > 0) {
            const int a = g.areal(c);
            best.candidate(-q.q3(seg), g.Ns + a, [&] { return g.overland_volume(a, 1.0e-20); });
        }
    }
    if (seg > 1) best.candidate(q.q1(seg - 1), U - 1, channel(U - 1));
    // Only the first junction that lists U is searched.
    for (int jn = 1; jn <= chf.MXJUN; ++jn) {
        const int nb = chf.branch_count(jn);
        int own = 0;
        // Branch entries are signed and the node is the absolute value. `own` becomes U's 1-based
        // position in the junction, and 0 means that U is not listed.
        for (int b = 1; b <= nb && own == 0; ++b)
            if (std::abs(chf.branch(jn, b)) == U) own = b;
        if (own == 0) continue;
        for (int b = 1; b <= nb; ++b) {
            const int V = std::abs(chf.branch(jn, b));
            // Junction flow is positive from the first branch to the second, so the flow from
            // `own` to b is negated to give the inflow from b.
            if (g.is_channel(V)) best.candidate(-chf.junction_flow(jn, own, b), V, channel(V));
        }
        break;
    }
    return best.result();
}

// Takes a well and a layer instead of a node number. Component 1 of the well flow runs down the
// bore from layer k to k + 1, component 2 from the well node to the cell, so both are negated at
// k, and component 1 of layer k - 1 is used unchanged.
UpstreamNode TRA1_UPSTREAM_NODE_WL5(SharedData& s, int w, int k, const MultiNodeWells& wells) {
    const NodeGeometry g(s);
    const int U = well_node(g, wells, w, k), row = wells.row(w), column = wells.column(w);
    const double r = wells.radius(w);
    // A well node holds pi r^2 times its cell's thickness, at least 1e-10.
    auto bore = [&](int layer) {
        return [&, layer] { return std::max(1.0e-10, tra1_terms::PI * r * r * g.thickness(g.cell(layer, row, column))); };
    };
    Search best;
    if (k < wells.last_layer(w)) best.candidate(-wells.flow(1, k, w), U + 1, bore(k + 1));
    const int c = g.cell(k, row, column);
    best.candidate(-wells.flow(2, k, w), c, [&] { return g.cell_volume(c); });
    if (k > wells.first_layer(w)) best.candidate(wells.flow(1, k - 1, w), U - 1, bore(k - 1));
    return best.result();
}

// ---------------------------------------------------------------- explicit flux-limiter correction

namespace {

// Adds the correction for one species to the right-hand side. Each public method walks one group
// of connections and passes them to connection(), which finds the upstream side, asks the limiter
// for psi and books the result at both nodes.
class ExplicitCorrection {
public:
    ExplicitCorrection(SharedData& s, const TransportPackage& p, int species, float theta, const ChannelNetwork& chf,
                       const MultiNodeWells& wells)
        : s(s), g(s), q(tra1_terms::face_flows(s)), sys(s), chf(chf), wells(wells), conc(s.CONC()),
          conc_old(p.CONC_OLD(s)), offset(static_cast<std::size_t>(species - 1) * s.TOTAL_NODE_COUNT),
          species(species), theta(theta) {}

    void grid() {
        const int nc = g.ncol, L = g.per_layer;
        for (int k = 1; k <= g.nlay; ++k)
            for (int i = 1; i <= g.nrow; ++i)
                for (int j = 1; j < nc; ++j) {
                    const int n = g.cell(k, i, j);
                    // The cast makes the whole product double precision; the grid widths are
                    // single precision.
                    const double area = static_cast<double>(g.delr(j, i)) * g.delc(j, i);
                    const double Vm = static_cast<double>(g.delr(j + 1, i)) * g.delc(j, i) * g.thickness(n + 1);
                    connection(n, n + 1, q.qx(n), area * g.thickness(n), Vm);
                }
        for (int k = 1; k <= g.nlay; ++k)
            for (int i = 1; i < g.nrow; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int n = g.cell(k, i, j);
                    const double Vn = static_cast<double>(g.delr(j, i)) * g.delc(j, i) * g.thickness(n);
                    const double Vm = static_cast<double>(g.delr(j, i)) * g.delc(j, i + 1) * g.thickness(n + nc);
                    connection(n, n + nc, q.qy(n), Vn, Vm);
                }
        for (int k = 1; k < g.nlay; ++k)
            for (int i = 1; i <= g.nrow; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int n = g.cell(k, i, j);
                    const double area = static_cast<double>(g.delr(j, i)) * g.delc(j, i);
                    // Cells of adjacent layers share the same plan area, so only the thickness
                    // differs between the two volumes.
                    connection(n, n + L, q.qz(n), area * g.thickness(n), area * g.thickness(n + L));
                }
    }

    void overland() {
        if (g.No == 0) return;
        const int nc = g.ncol, Ns = g.Ns;
        // On the faces between overland nodes a dry node holds no water.
        auto held = [&](int a) { return g.overland_volume(a, 0.0); };
        for (int i = 1; i <= g.nrow; ++i)
            for (int j = 1; j < nc; ++j) {
                const int a = (i - 1) * nc + j;
                connection(Ns + a, Ns + a + 1, q.ox(a), held(a), held(a + 1));
            }
        for (int i = 1; i < g.nrow; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int a = (i - 1) * nc + j;
                connection(Ns + a, Ns + a + nc, q.oy(a), held(a), held(a + nc));
            }
        for (int a = 1; a <= g.per_layer; ++a) {
            const int c = g.first_active_cell(a);
            // A column without an active cell yields no positive cell number and has no exchange.
            if (c > 0) exchange(Ns + a, c, q.oe(a));
        }
    }

    void channel() {
        if (g.Nc == 0) return;
        for (int seg = 1; seg <= g.Nc; ++seg) channel_exchanges(seg);
        // The last node of a reach is left out, so no connection runs from it into the next reach;
        // reaches are joined by the junctions and links below.
        for (int r = 1; r <= chf.NREACH; ++r)
            for (int X = chf.first_node(r); X < chf.last_node(r); ++X) exchange(X, X + 1, q.q1(g.segment(X)));
        for (int jn = 1; jn <= chf.MXJUN; ++jn) {
            const int nb = chf.branch_count(jn);
            for (int bp = 1; bp <= nb; ++bp)
                for (int bq = bp + 1; bq <= nb; ++bq) {
                    const int ep = chf.branch(jn, bp), eq = chf.branch(jn, bq);
                    const int U = std::abs(ep), V = std::abs(eq);
                    if (!g.is_channel(U) || !g.is_channel(V)) continue;
                    // Skips two negative entries with consecutive node numbers: -7 and -8 are
                    // passed over, while 7 and -8 are not.
                    if (ep < 0 && eq < 0 && std::abs(U - V) == 1) continue;
                    exchange(U, V, chf.junction_flow(jn, bp, bq));
                }
        }
        for (int l = 1; l <= chf.NLINKS; ++l) {
            const int a = chf.link_node(l, 1), b = chf.link_node(l, 2);
            exchange(a, b, chf.link_flow(l));
            if (chf.ICHLNKS != 2) continue;
            if (g.is_channel(a)) channel_exchanges(g.segment(a));
            if (g.is_channel(b)) channel_exchanges(g.segment(b));
        }
    }

private:
    SharedData& s;
    NodeGeometry g;
    FaceFlows q;
    tra1_terms::TransportSystem sys;
    const ChannelNetwork& chf;
    const MultiNodeWells& wells;
    DoubleView conc, conc_old;
    std::size_t offset;
    int species;
    float theta;

    UpstreamNode upstream_of(int U) {
        if (g.is_cell(U)) return TRA1_UPSTREAM_NODE(s, U, chf, wells);
        if (g.is_overland(U)) return TRA1_UPSTREAM_NODE_OLF(s, U, chf);
        if (g.is_channel(U)) return TRA1_UPSTREAM_NODE_CHF(s, U, chf);
        // A node outside the three domains, such as a well node, gets the default result without a
        // search.
        return {};
    }

    // The correction of the connection n -> m carrying Q, with the water
    // volumes of its two nodes: RHS(n) += F, RHS(m) -= F.
    void connection(int n, int m, float Q, double Vn, double Vm) {
        if (!g.active(n) || !g.active(m)) return;
        const bool forward = Q > 0.0f;
        // Zero flow counts as backward, which does no harm because F is a multiple of Q.
        const int U = forward ? n : m, D = forward ? m : n;
        const UpstreamNode uu = upstream_of(U);
        const double psi = TRA1_TVD_LIMITER(s, U, D, uu.node, forward ? Vn : Vm, forward ? Vm : Vn, uu.volume, species);
        if (psi == 0.0) return;
        const double dC = conc.get(offset + D) - conc.get(offset + U);
        const double dC_old = conc_old.get(offset + D) - conc_old.get(offset + U);
        // The antidiffusive flux, weighted in time by theta. Q = 2, psi = 1, theta = 0.5, dC = -4
        // and dC_old = -2 give F = 2 * 0.5 * (-2 - 1) = -3, so n loses 3 and m gains 3. The equal
        // and opposite entries leave the sum over both nodes unchanged.
        const double F = Q * (psi / 2.0) * (theta * dC + (1.0 - theta) * dC_old);
        sys.add_rhs(n, F);
        sys.add_rhs(m, -F);
    }
    // Connections between domains and along the channel: the volumes as
    // the searches take them.
    void exchange(int n, int m, float Q) {
        // Tested here as well as in connection(), so that no volume is computed for an inactive
        // node.
        if (!g.active(n) || !g.active(m)) return;
        connection(n, m, Q, g.volume(chf, n), g.volume(chf, m));
    }
    void channel_exchanges(int seg) {
        const int X = g.channel_node(seg), c = chf.GW_CONNECT(seg);
        if (!g.is_cell(c)) return;
        exchange(X, c, q.q2(seg));
        if (g.No > 0) exchange(X, g.Ns + g.areal(c), q.q3(seg));
    }
};

}  // namespace

void TRA1_TVD_EXPLICIT_RHS(SharedData& s, const TransportPackage& p, int species, float theta,
                           const ChannelNetwork& chf, const MultiNodeWells& wells) {
    // The volumes of the grid faces take the width through the node.
    if (s.AXISYMMETRIC_FLAG > 0) {
        const NodeGeometry g(s);
        View<float> radius = s.NODE_RADIUS();
        // Each width becomes the circumference at its column's radius, the same in every row, so
        // that width times delr times thickness is the volume of a ring. A radius of 10 gives
        // about 62.83. This must precede the grid faces below, which read these widths.
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) g.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
    }
    ExplicitCorrection correction(s, p, species, theta, chf, wells);
    correction.grid();
    correction.overland();
    correction.channel();
}

}  // namespace pelorin
