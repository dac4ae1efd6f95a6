// Dispersion in surface water and between surface water and the
// subsurface: overland nodes, channel reaches and junctions, the exchanges
// of a channel node with its cell and its overland node, and the direct
// links. Surface water has no porosity, saturation or tortuosity: the
// diffusion part is the species' coefficient itself, and the coefficients
// enter at their 8-byte values.
#include <cmath>
#include <cstdlib>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::FaceFlows;
using tra1_terms::NodeGeometry;
using tra1_terms::TransportSystem;

namespace {

double planar_speed(double vx, double vy) {
    const double v = std::sqrt(vx * vx + vy * vy);
    return v < 1.0e-10 ? 1.0 : v;
}

// Mean y velocity at the x-face of overland node a (towards a+1), from up
// to four y-faces with water; and the mean x velocity at its y-face.
struct OverlandFace {
    const NodeGeometry& g;
    const FaceFlows& q;
    int a, i, j, n;
    double d;                    // depth of a
    float hx, hy;                // depths of the x- and y-face
    double vxn, vyn;

    double dep(int x) const { return static_cast<float>(g.depth(x)); }

    double vy_at_x_face() const {
        const int nc = g.ncol;
        double sum = vyn;
        int count = 1;
        if (hy > 1.0e-20) {
            sum += q.oy(a + 1) / (static_cast<double>(g.delr(j + 1, i)) * hy);
            ++count;
        }
        if (i > 1) {
            if (g.active(n - nc) && dep(a - nc) > 1.0e-20) {
                sum += q.oy(a - nc) / (g.delr(j, i) * ((d + dep(a - nc)) / 2.0));
                ++count;
            }
            if (g.active(n - nc + 1) && dep(a - nc + 1) > 1.0e-20) {
                sum += q.oy(a - nc + 1) / (g.delr(j + 1, i) * ((d + dep(a - nc + 1)) / 2.0));
                ++count;
            }
        }
        return sum / count;
    }
    double vx_at_y_face() const {
        const int nc = g.ncol;
        double sum = vxn;
        int count = 1;
        if (hx > 1.0e-20) {
            sum += q.ox(a + nc) / (static_cast<double>(g.delc(j, i + 1)) * hx);
            ++count;
        }
        if (j > 1) {
            if (g.active(n - 1) && dep(a - 1) > 1.0e-20) {
                sum += q.ox(a - 1) / (g.delc(j, i) * ((d + dep(a - 1)) / 2.0));
                ++count;
            }
            if (g.active(n + nc - 1) && dep(a + nc - 1) > 1.0e-20) {
                sum += q.ox(a + nc - 1) / (g.delc(j, i + 1) * ((d + dep(a + nc - 1)) / 2.0));
                ++count;
            }
        }
        return sum / count;
    }
};

}  // namespace

void TRA1_DISPERSION_2D(SharedData& s, TransportPackage& p, int a, float depth, int c, float dz, double Dm) {
    const NodeGeometry g(s);
    const FaceFlows q = tra1_terms::face_flows(s);
    const TransportSystem sys(s);
    View<float> aL = p.DISP_LONG(s), aT = p.DISP_TRANS(s), aV = p.DISP_VTRANS(s);
    const int nc = g.ncol, n = g.Ns + a;
    const int i = (a - 1) / nc + 1, j = a - (i - 1) * nc;
    OverlandFace f{g, q, a, i, j, n, depth, depth, depth, 0.0, 0.0};

    // Depth and own velocity of each face; a dry neighbour (depth below
    // 1e-20) gives no velocity towards it and a face depth that leaves its
    // flow out of the averages below.
    const bool x_face = j < nc && g.active(n + 1);
    const bool y_face = i < g.nrow && g.active(n + nc);
    if (x_face && f.dep(a + 1) < 1.0e-20) {
        f.hx = static_cast<float>(f.dep(a + 1));
    } else {
        if (x_face) f.hx = static_cast<float>((f.d + f.dep(a + 1)) / 2.0);
        f.vxn = q.ox(a) / (static_cast<double>(g.delc(j, i)) * f.hx);
    }
    if (y_face && f.dep(a + nc) < 1.0e-20) {
        f.hy = static_cast<float>(f.dep(a + nc));
    } else {
        if (y_face) f.hy = static_cast<float>((f.d + f.dep(a + nc)) / 2.0);
        f.vyn = q.oy(a) / (static_cast<double>(g.delr(j, i)) * f.hy);
    }

    if (x_face) {
        const double vx = f.vxn, vy = f.vy_at_x_face(), v = planar_speed(vx, vy);
        auto mech = [&](int x) { return (aL(x) * vx * vx + aT(x) * vy * vy) / v; };
        const double D = (mech(n) + mech(n + 1)) / 2.0 + Dm;
        p.last_dispersion.x = D;
        sys.couple(n, n + 1, D * g.delc(j, i) * depth / ((g.delr(j, i) + g.delr(j + 1, i)) / 2.0));
    }
    if (y_face) {
        const double vx = f.vx_at_y_face(), vy = f.vyn, v = planar_speed(vx, vy);
        auto mech = [&](int x) { return (aT(x) * vx * vx + aL(x) * vy * vy) / v; };
        const double D = (mech(n) + mech(n + nc)) / 2.0 + Dm;
        p.last_dispersion.y = D;
        sys.couple(n, n + nc, D * g.delr(j, i) * depth / ((g.delc(j, i) + g.delc(j, i + 1)) / 2.0));
    }
    if (c >= 1 && g.active(c)) {
        const double area = static_cast<double>(g.delc(j, i)) * g.delr(j, i);
        const double vz = q.oe(a) / area;
        const double D = aV(n) * std::abs(vz) + Dm;
        p.last_dispersion.z = D;
        sys.couple(n, c, D * area / dz);
    }
}

// ---------------------------------------------------------------- channel network

namespace {

class ChannelDispersion {
public:
    ChannelDispersion(SharedData& s, TransportPackage& p, const ChannelNetwork& chf, double Dm)
        : g(s), q(tra1_terms::face_flows(s)), sys(s), chf(chf), aL(p.DISP_LONG(s)), aT(p.DISP_TRANS(s)),
          aV(p.DISP_VTRANS(s)), Dm(Dm) {}

    void reaches() const {
        for (int r = 1; r <= chf.NREACH; ++r)
            for (int U = chf.first_node(r); U < chf.last_node(r); ++U)
                if (g.active(U) && g.active(U + 1)) along(U, U + 1, q.q1(g.segment(U)));
    }

    void junctions() const {
        for (int jn = 1; jn <= chf.MXJUN; ++jn) {
            const int nb = chf.branch_count(jn);
            for (int bp = 1; bp <= nb; ++bp) {
                const int ep = chf.branch(jn, bp), U = std::abs(ep);
                for (int bq = bp + 1; bq <= nb; ++bq) {
                    const int eq = chf.branch(jn, bq), V = std::abs(eq);
                    if (!g.is_channel(U) || !g.is_channel(V) || !g.active(U) || !g.active(V)) continue;
                    if (ep < 0 && eq < 0 && std::abs(U - V) == 1) continue;
                    // A dry node ends the pairs of its branch.
                    if (area(U) < 1.0e-20) break;
                    if (area(V) < 1.0e-20) continue;
                    along(U, V, chf.junction_flow(jn, bp, bq));
                }
            }
        }
    }

    void channel_cells() const {
        for (int seg = 1; seg <= g.Nc; ++seg) {
            const int X = g.channel_node(seg), c = chf.GW_CONNECT(seg);
            if (g.active(X) && g.active(c)) to_cell(X, c, q.q2(seg));
        }
    }

    void channel_overland() const {
        if (g.No == 0) return;
        for (int seg = 1; seg <= g.Nc; ++seg) {
            const int X = g.channel_node(seg), O = g.Ns + g.areal(chf.GW_CONNECT(seg));
            if (g.active(X) && g.active(O)) to_overland(X, O, q.q3(seg));
        }
    }

    void links() const {
        for (int l = 1; l <= chf.NLINKS; ++l) {
            const int a = chf.link_node(l, 1), b = chf.link_node(l, 2);
            if (!g.active(a) || !g.active(b)) continue;
            link(a, b, chf.link_flow(l));
        }
    }

private:
    NodeGeometry g;
    FaceFlows q;
    TransportSystem sys;
    const ChannelNetwork& chf;
    View<float> aL, aT, aV;
    double Dm;

    double area(int X) const { return chf.flow_area(g.segment(X), g.head(X)); }
    double bed(int X) const { return chf.segprop(g.segment(X), ChannelNetwork::BED); }
    double length(int X) const { return chf.segprop(g.segment(X), ChannelNetwork::LENGTH); }
    double width(int X) const { return chf.segprop(g.segment(X), ChannelNetwork::BOTTOM_WIDTH); }
    double bank(int X) const { return chf.segprop(g.segment(X), ChannelNetwork::BANK); }

    // Between two channel nodes along the flow Q.
    void along(int U, int V, float Q) const {
        const double A1 = area(U), A2 = area(V);
        if (A1 < 1.0e-20 || A2 < 1.0e-20) return;
        const double Am = (A1 + A2) / 2.0;
        const double D = ((aL(U) + aL(V)) / 2.0) * std::abs(Q) / Am + Dm;
        sys.couple(U, V, 2.0 * D * Am / (length(U) + length(V)));
    }

    // Wetted perimeter of channel node X (0 when its bed is above its stage) and its half depth.
    void perimeter(int X, double& P, double& hd) const {
        const double stage = g.head(X);
        P = bed(X) > stage ? 0.0 : chf.wetted_perimeter(g.segment(X), stage);
        hd = (stage - bed(X)) / 2.0;
    }
    void to_cell(int X, int c, float Q) const {
        double P = 0.0, hd = 0.0;
        perimeter(X, P, hd);
        if (P < 1.0e-20 || hd < 1.0e-20) return;
        const double D = aV(X) * std::abs(Q) / P + Dm;
        sys.couple(X, c, D * P / (hd + g.thickness(c) / 2.0));
    }

    // Exchange area of channel node X with overland node O above its cell,
    // formed only while the stage or the overland head reaches the bank;
    // false when either water column is below 1e-20, or when the segment
    // has no bottom width to measure the distance across.
    bool bank_exchange(int X, int O, double& Ae) const {
        if (g.head(X) < bank(X) && g.head(O) < bank(X)) return false;
        const double dc = g.head(X) - bed(X), d_o = g.depth(O - g.Ns);
        if (dc < 1.0e-20 || d_o < 1.0e-20 || width(X) < 1.0e-20) return false;
        Ae = length(X) * (dc + d_o);
        return true;
    }
    void to_overland(int X, int O, float Q) const {
        double Ae = 0.0;
        if (!bank_exchange(X, O, Ae)) return;
        const double D = aT(X) * std::abs(Q) / Ae + Dm;
        sys.couple(X, O, 2.0 * D * Ae / width(X));
    }

    double diagonal(int x) const {
        int k = 0, i = 0, j = 0;
        g.layer_row_column(x <= g.Ns ? x : x - g.Ns, k, i, j);
        return std::sqrt(static_cast<double>(g.delc(j, i)) * g.delc(j, i) +
                         static_cast<double>(g.delr(j, i)) * g.delr(j, i));
    }
    double plan_area(int x) const {
        int k = 0, i = 0, j = 0;
        g.layer_row_column(x <= g.Ns ? x : x - g.Ns, k, i, j);
        return static_cast<double>(g.delc(j, i)) * g.delr(j, i);
    }

    // A direct link by the domains of its two ends; skipped when a quantity
    // its area term needs is below 1e-20.
    void link(int a, int b, float Q) const {
        const double aQ = std::abs(Q);
        auto enter = [&](double dispersivity, double A, double distance) {
            const double D = dispersivity * aQ / A + Dm;
            sys.couple(a, b, D * A / distance);
        };
        const double mean_aL = (aL(a) + aL(b)) / 2.0;
        if (g.is_channel(a) && g.is_channel(b)) {
            const double A1 = area(a), A2 = area(b);
            if (A1 < 1.0e-20 || A2 < 1.0e-20) return;
            enter(mean_aL, (A1 + A2) / 2.0, (length(a) + length(b)) / 2.0);
        } else if (g.is_channel(a) || g.is_channel(b)) {
            const int X = g.is_channel(a) ? a : b, other = X == a ? b : a;
            if (g.is_cell(other)) {
                double P = 0.0, hd = 0.0;
                perimeter(X, P, hd);
                if (P < 1.0e-20 || hd < 1.0e-20) return;
                enter(aV(X), P, hd + g.thickness(other) / 2.0);
            } else if (g.is_overland(other)) {
                double Ae = 0.0;
                if (!bank_exchange(X, other, Ae)) return;
                enter(aT(X), Ae, width(X) / 2.0);
            }
        } else if (g.is_overland(a) && g.is_overland(b)) {
            const double d1 = g.depth(a - g.Ns), d2 = g.depth(b - g.Ns);
            if (d1 < 1.0e-20 || d2 < 1.0e-20) return;
            enter(mean_aL, (d1 + d2) / 2.0, (diagonal(a) + diagonal(b)) / 2.0);
        } else if (g.is_overland(a) || g.is_overland(b)) {
            const int O = g.is_overland(a) ? a : b, c = O == a ? b : a;
            if (!g.is_cell(c)) return;
            const double A = (plan_area(O) + plan_area(c)) / 2.0;
            if (A < 1.0e-20) return;
            enter(mean_aL, A, (g.thickness(c) + g.depth(O - g.Ns)) / 2.0);
        } else if (g.is_cell(a) && g.is_cell(b)) {
            const double h1 = g.thickness(a) / 2.0, h2 = g.thickness(b) / 2.0;
            if (h1 < 1.0e-20 || h2 < 1.0e-20) return;
            enter(mean_aL, (h1 + h2) / 2.0, (diagonal(a) + diagonal(b)) / 2.0);
        }
    }
};

}  // namespace

void TRA1_DISPERSION_CHF(SharedData& s, TransportPackage& p, const ChannelNetwork& chf, double Dm) {
    const ChannelDispersion d(s, p, chf, Dm);
    d.reaches();
    d.junctions();
    d.channel_cells();
    d.channel_overland();
    d.links();
}

}  // namespace pelorin
