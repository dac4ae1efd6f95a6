// The advective connections of the transport matrix: which node pairs form
// one, and for each its two lengths, dispersivities, flow, volumes,
// weighting option and upstream search, handed to the one pair rule.
#include <algorithm>
#include <cstdlib>

#include "transport/tra1_matrix.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::NodeGeometry;

namespace {

// Walks the flow domains of one model for one species and turns each pair of neighbouring nodes
// into a single call of pair(). Nodes share one numbering: Ns cells first, then overland, channel
// and well nodes. The first node of a pair is the one a positive flow leaves, so node order and
// flow sign must be changed together. pair() does not test whether nodes are active; the walking
// methods filter before calling it.
class Connections {
public:
    // Face flows and dispersivities are fetched once here and reused by every walk. The networks
    // are kept by reference, so they must outlive the object.
    Connections(SharedData& s, TransportPackage& p, int species, const TransportNetworks& nets, View<const float> qz)
        : s_(s), p_(p), species_(species), chf_(nets.chf), wells_(nets.wells), g_(s), q_(tra1_terms::face_flows(s)),
          qz_(qz), aL_(p.DISP_LONG(s)), aT_(p.DISP_TRANS(s)), aV_(p.DISP_VTRANS(s)) {}

    // The overland and channel walks are skipped when their node counts are zero. The well walk
    // needs no guard, since its loop does not run when MXFWEL5 is 0.
    void all() {
        grid();
        if (g_.No != 0) overland();
        if (g_.Nc != 0) channel();
        wells();
    }

private:
    SharedData& s_;
    TransportPackage& p_;
    const int species_;
    const ChannelNetwork& chf_;
    const MultiNodeWells& wells_;
    const NodeGeometry g_;
    const tra1_terms::FaceFlows q_;
    // Flow through the bottom face of a cell, indexed by the upper cell. It comes from the caller,
    // whereas the other grid flows come from q_.
    View<const float> qz_;
    // Dispersivities by node: aL_ serves pairs within a domain and direct links, aV_ the exchanges
    // with cells, and aT_ the channel to overland exchange.
    View<float> aL_, aT_, aV_;

    // The pair rule for (m, n). Vm, Vn and the searches (upstream of m when
    // the flow runs from m, of n otherwise) are evaluated only for the flux
    // limiter.
    template <class VolM, class VolN, class UpM, class UpN>
    void pair(int m, int n, float Q, float lm, float ln, float rm, float rn, float& option, VolM&& Vm, VolN&& Vn,
              UpM&& up_m, UpN&& up_n) {
        // The option is a reference to the package's own ALFX, ALFY or ALFZ. At level 1 each pair
        // overwrites it, so it must be computed before it is copied into the connection below; at
        // other levels the stored value is used unchanged.
        if (p_.IACLVL == 1) option = TRA1_PECLET_WEIGHT(lm, ln, rm, rn);
        AdvectionConnection c;
        // The record's letters run opposite to the arguments: its n side is the first node m and
        // its m side is the second node n. The lengths below are crossed in the same way, so each
        // stays with its own node.
        c.n = m;
        c.m = n;
        c.Q = Q;
        c.ln = lm;
        c.lm = ln;
        c.weight = option;
        if (p_.IACLVL >= 2) {
            // A zero flow counts as coming from n. With Q = -3 the upstream volume is Vn, the
            // downstream volume is Vm, and the search starts from n to find the node beyond it.
            const bool from_m = Q > 0.0f;
            const UpstreamNode uu = from_m ? up_m() : up_n();
            c.VU = from_m ? Vm() : Vn();
            c.VD = from_m ? Vn() : Vm();
            c.UU = uu.node;
            c.VUU = uu.volume;
        }
        TRA1_ADVECTION_PAIR(s_, p_, c, species_);
    }

    UpstreamNode up_cell(int c) const { return TRA1_UPSTREAM_NODE(s_, c, chf_, wells_); }
    UpstreamNode up_olf(int o) const { return TRA1_UPSTREAM_NODE_OLF(s_, o, chf_); }
    UpstreamNode up_chf(int x) const { return TRA1_UPSTREAM_NODE_CHF(s_, x, chf_); }
    // The search of whatever domain node x is in.
    UpstreamNode up_any(int x) const {
        // Whatever is neither a cell nor an overland node is searched as a channel node, so well
        // nodes must not be passed here.
        if (g_.is_cell(x)) return up_cell(x);
        if (g_.is_overland(x)) return up_olf(x);
        return up_chf(x);
    }

    // The layer found here is dropped, because the widths vary by column and row only. An areal
    // index therefore works as well as a cell number, being the number of the top-layer cell.
    float dx(int c) const {
        int k = 0, i = 0, j = 0;
        g_.layer_row_column(c, k, i, j);
        return g_.delr(j, i);
    }
    float dy(int c) const {
        int k = 0, i = 0, j = 0;
        g_.layer_row_column(c, k, i, j);
        return g_.delc(j, i);
    }
    double area(int c) const { return static_cast<double>(dx(c)) * dy(c); }
    // Cell thickness, used both as the vertical length of a pair and as the height in its volume.
    float b(int c) const { return g_.thickness(c); }
    // Overland depth at areal index a, floored at 1e-20.
    float olf_depth(int a) const { return std::max(1.0e-20f, static_cast<float>(g_.depth(a))); }
    double V(int x) const { return g_.channel_volume(chf_, x); }

    // Each face is visited once, from its lower-numbered cell. With 4 columns and 3 rows, cell 6
    // pairs with 7 in its row, 10 in the next row and 18 in the layer below. A grid one cell wide
    // in some direction gives no pairs that way.
    void grid() {
        const int nc = g_.ncol, nr = g_.nrow, nl = g_.nlay, L = g_.per_layer;
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j + 1 <= nc; ++j) {
                    const int m = g_.cell(k, i, j), n = m + 1;
                    if (!g_.active(m) || !g_.active(n)) continue;
                    const float lm = g_.delr(j, i), ln = g_.delr(j + 1, i), w = g_.delc(j, i);
                    // The volumes are passed as lambdas that capture locals by reference. This
                    // works because pair() runs them before it returns; they must not be stored
                    // for later.
                    pair(m, n, q_.qx(m), lm, ln, aL_(m), aL_(n), p_.ALFX,
                         [&] { return static_cast<double>(lm) * w * b(m); },
                         [&] { return static_cast<double>(ln) * w * b(n); }, [&] { return up_cell(m); },
                         [&] { return up_cell(n); });
                }
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i + 1 <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int m = g_.cell(k, i, j), n = m + nc;
                    if (!g_.active(m) || !g_.active(n)) continue;
                    const float lm = g_.delc(j, i), ln = g_.delc(j, i + 1), w = g_.delr(j, i);
                    pair(m, n, q_.qy(m), lm, ln, aL_(m), aL_(n), p_.ALFY,
                         [&] { return static_cast<double>(lm) * w * b(m); },
                         [&] { return static_cast<double>(ln) * w * b(n); }, [&] { return up_cell(m); },
                         [&] { return up_cell(n); });
                }
        for (int k = 1; k + 1 <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int m = g_.cell(k, i, j), n = m + L;
                    if (!g_.active(m) || !g_.active(n)) continue;
                    // Between layers the lengths are the two thicknesses, and both volumes use the
                    // same plan area. The dispersivities are still the longitudinal ones.
                    const float lm = b(m), ln = b(n);
                    const double a = static_cast<double>(g_.delr(j, i)) * g_.delc(j, i);
                    pair(m, n, qz_(m), lm, ln, aL_(m), aL_(n), p_.ALFZ, [&] { return lm * a; },
                         [&] { return ln * a; }, [&] { return up_cell(m); }, [&] { return up_cell(n); });
                }
    }

    void overland() {
        const int nc = g_.ncol, nr = g_.nrow, Ns = g_.Ns;
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j + 1 <= nc; ++j) {
                // Flows and depths are indexed by the areal index a, while activity and
                // dispersivity use the node number Ns + a.
                const int a = (i - 1) * nc + j, m = Ns + a, n = m + 1;
                if (!g_.active(m) || !g_.active(n)) continue;
                const float lm = g_.delr(j, i), ln = g_.delr(j + 1, i), w = g_.delc(j, i);
                pair(m, n, q_.ox(a), lm, ln, aL_(m), aL_(n), p_.ALFX,
                     [&] { return static_cast<double>(olf_depth(a)) * lm * w; },
                     [&] { return static_cast<double>(olf_depth(a + 1)) * ln * w; }, [&] { return up_olf(m); },
                     [&] { return up_olf(n); });
            }
        for (int i = 1; i + 1 <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int a = (i - 1) * nc + j, m = Ns + a, n = m + nc;
                if (!g_.active(m) || !g_.active(n)) continue;
                const float lm = g_.delc(j, i), ln = g_.delc(j, i + 1), w = g_.delr(j, i);
                pair(m, n, q_.oy(a), lm, ln, aL_(m), aL_(n), p_.ALFY,
                     [&] { return static_cast<double>(olf_depth(a)) * lm * w; },
                     [&] { return static_cast<double>(olf_depth(a + nc)) * ln * w; }, [&] { return up_olf(m); },
                     [&] { return up_olf(n); });
            }
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int a = (i - 1) * nc + j, m = Ns + a;
                // The surface exchanges with the uppermost active cell of the column, which need
                // not be in layer 1. A result of 0 means the column has none, and the pair is
                // dropped.
                const int c = g_.first_active_cell(a);
                if (c == 0 || !g_.active(m)) continue;
                const float lm = olf_depth(a), ln = b(c);
                const double w = static_cast<double>(g_.delr(j, i)) * g_.delc(j, i);
                // The overland node comes first, so a positive flow is taken as going down into
                // the cell. Both sides use the overland node's vertical dispersivity.
                pair(m, c, q_.oe(a), lm, ln, aV_(m), aV_(m), p_.ALFZ, [&] { return lm * w; },
                     [&] { return ln * w; }, [&] { return up_olf(m); }, [&] { return up_cell(c); });
            }
    }

    // The exchanges of channel node x of segment g with its cell (7) and
    // with the overland node above that cell (8).
    void channel_exchanges(int seg) {
        const int x = g_.channel_node(seg), c = chf_.GW_CONNECT(seg);
        // A segment whose connection is outside 1 to Ns has no cell, and so no overland node above
        // it either.
        if (c < 1 || c > g_.Ns) return;
        // This test guards only the cell exchange. An inactive cell does not stop the overland
        // exchange further down, which has its own test.
        if (g_.active(x) && g_.active(c)) {
            // Water depth in the channel, floored so that a head at or below the bed still gives a
            // positive length.
            const float lm = std::max(1.0e-20f, static_cast<float>(g_.head(x) - chf_.segprop(seg, ChannelNetwork::BED)));
            const float ln = b(c);
            pair(x, c, q_.q2(seg), lm, ln, aV_(x), aV_(x), p_.ALFZ, [&] { return V(x); },
                 [&] { return ln * area(c); }, [&] { return up_chf(x); }, [&] { return up_cell(c); });
        }
        if (g_.No == 0) return;
        const int a = g_.areal(c), o = g_.Ns + a;
        if (!g_.active(x) || !g_.active(o)) return;
        // Half the bottom width on the channel side and half the mean cell width on the overland
        // side. A bottom width of 10 gives 5, and a cell of 100 by 60 gives 40.
        const float lm = 0.5f * static_cast<float>(chf_.segprop(seg, ChannelNetwork::BOTTOM_WIDTH));
        const float ln = 0.25f * (dx(c) + dy(c));
        pair(x, o, q_.q3(seg), lm, ln, aT_(x), aT_(x), p_.ALFY, [&] { return V(x); },
             [&] { return olf_depth(a) * area(c); }, [&] { return up_chf(x); }, [&] { return up_olf(o); });
    }

    // Length and volume of one end of a direct link.
    float link_length(int x) const {
        if (g_.is_channel(x)) return static_cast<float>(chf_.segprop(g_.segment(x), ChannelNetwork::LENGTH));
        if (g_.is_overland(x)) {
            // Taking off Ns leaves the areal index, which dx and dy accept as a top-layer cell
            // number.
            const int c = x - g_.Ns;
            return 0.25f * (dx(c) + dy(c));
        }
        return b(x);
    }
    double link_volume(int x) const {
        if (g_.is_channel(x)) return V(x);
        if (g_.is_overland(x)) {
            const int a = x - g_.Ns;
            return olf_depth(a) * area(a);
        }
        return b(x) * area(x);
    }

    void channel() {
        const int Nc = g_.Nc;
        for (int seg = 1; seg <= Nc; ++seg) channel_exchanges(seg);
        auto length = [&](int x) { return static_cast<float>(chf_.segprop(g_.segment(x), ChannelNetwork::LENGTH)); };
        // Consecutive nodes of a reach are paired, with the flow stored under the segment of the
        // lower-numbered one. A reach of a single node gives no pair.
        for (int r = 1; r <= chf_.NREACH; ++r)
            for (int x = chf_.first_node(r); x < chf_.last_node(r); ++x) {
                const int y = x + 1;
                if (!g_.active(x) || !g_.active(y)) continue;
                pair(x, y, q_.q1(g_.segment(x)), length(x), length(y), aL_(x), aL_(y), p_.ALFX, [&] { return V(x); },
                     [&] { return V(y); }, [&] { return up_chf(x); }, [&] { return up_chf(y); });
            }
        for (int jn = 1; jn <= chf_.MXJUN; ++jn) {
            const int count = chf_.branch_count(jn);
            // Each unordered pair of branches is taken once: three branches give (1,2), (1,3) and
            // (2,3).
            for (int u = 1; u <= count; ++u)
                for (int v = u + 1; v <= count; ++v) {
                    // The sign of a branch entry is a flag and its absolute value is the node.
                    // Entries -12 and -13 are skipped below, as the reach loop pairs those nodes,
                    // while 12 and -13 are kept.
                    const int eu = chf_.branch(jn, u), ev = chf_.branch(jn, v);
                    const int x = std::abs(eu), y = std::abs(ev);
                    if (!g_.active(x) || !g_.active(y)) continue;
                    // Two negative entries of consecutive nodes are one reach passing through.
                    if (eu < 0 && ev < 0 && std::abs(x - y) == 1) continue;
                    pair(x, y, chf_.junction_flow(jn, u, v), length(x), length(y), aL_(x), aL_(y), p_.ALFX,
                         [&] { return V(x); }, [&] { return V(y); }, [&] { return up_chf(x); },
                         [&] { return up_chf(y); });
                }
        }
        for (int l = 1; l <= chf_.NLINKS; ++l) {
            const int x = chf_.link_node(l, 1), y = chf_.link_node(l, 2);
            // A node number below 1 marks an end that is not set, and must be rejected before it
            // is used as an index.
            if (x < 1 || y < 1 || !g_.active(x) || !g_.active(y)) continue;
            pair(x, y, chf_.link_flow(l), link_length(x), link_length(y), aL_(x), aL_(y), p_.ALFX,
                 [&] { return link_volume(x); }, [&] { return link_volume(y); }, [&] { return up_any(x); },
                 [&] { return up_any(y); });
        }
        if (chf_.ICHLNKS != 2) return;
        for (int l = 1; l <= chf_.NLINKS; ++l)
            for (int end = 1; end <= 2; ++end) {
                const int x = chf_.link_node(l, end);
                if (g_.is_channel(x)) channel_exchanges(g_.segment(x));
            }
    }

    void wells() {
        const int first_well_node = g_.Ns + g_.No + g_.Nc;
        const double pi = tra1_terms::PI;
        for (int w = 1; w <= wells_.MXFWEL5; ++w) {
            const int k1 = wells_.first_layer(w), k2 = wells_.last_layer(w);
            if (k2 < k1) continue;
            // Well nodes follow all other nodes, numbered well by well and from the top layer
            // down. With 1120 nodes ahead, 5 nodes in earlier wells and k1 = 3, layer 3 has node
            // 1126 and layer 4 has 1127.
            const int base = first_well_node + wells_.nodes_before(w);
            auto node = [&](int k) { return base + (k - k1 + 1); };
            // The top node decides for the whole well; the nodes below it are not tested.
            if (!g_.active(node(k1))) continue;
            const int row = wells_.row(w), column = wells_.column(w);
            const float rw = wells_.radius(w), r2 = rw * rw;
            // Volume of a cylinder of the well's radius, floored to stay positive. A radius of 0.1
            // and a length of 10 give about 0.314.
            auto bore = [&](float length) { return std::max(1.0e-10, pi * r2 * length); };
            auto cell = [&](int k) { return g_.cell(k, row, column); };
            for (int k = k1; k < k2; ++k) {
                const int c = cell(k), d = cell(k + 1);
                const float lm = b(c);
                // The last interval ends at the well's own bottom instead of the cell's. With k2 =
                // 5, the step k = 4 uses the well bottom and k = 3 the cell bottom.
                const float ln = g_.top(d) - (k + 1 == k2 ? wells_.bottom(w) : g_.bottom(d));
                pair(node(k), node(k + 1), wells_.flow(1, k, w), lm, ln, aL_(c), aL_(d), p_.ALFX,
                     [&] { return bore(lm); }, [&] { return bore(ln); },
                     [&] { return TRA1_UPSTREAM_NODE_WL5(s_, w, k, wells_); },
                     [&] { return TRA1_UPSTREAM_NODE_WL5(s_, w, k + 1, wells_); });
            }
            for (int k = k1; k <= k2; ++k) {
                const int c = cell(k);
                // An inactive cell loses its exchange with the well only when IBONO is nonzero.
                if (s_.IBONO != 0 && !g_.active(c)) continue;
                // One length serves both sides, since the bore and the cell meet over the cell's
                // thickness.
                const float l = std::max(1.0e-20f, b(c));
                pair(node(k), c, wells_.flow(2, k, w), l, l, aV_(c), aV_(c), p_.ALFZ, [&] { return bore(l); },
                     [&] { return l * area(c); }, [&] { return TRA1_UPSTREAM_NODE_WL5(s_, w, k, wells_); },
                     [&] { return up_cell(c); });
            }
        }
    }
};

}  // namespace

void TRA1_ADVECTIVE_CONNECTIONS(SharedData& s, TransportPackage& p, int species, const TransportNetworks& nets,
                                View<const float> qz) {
    // The object lives for this one call, so flows and dispersivities are fetched afresh for each
    // species.
    Connections(s, p, species, nets, qz).all();
}

}  // namespace pelorin
