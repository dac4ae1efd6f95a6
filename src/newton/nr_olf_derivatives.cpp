#include "newton/nr_olf_derivatives.hpp"

#include <algorithm>
#include <cmath>

#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_pair_terms.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"

namespace pelorin {

namespace {

constexpr double EFFECTIVE_HEAD_SLOPE = 1.0e-11;                      // below the smoothing band
constexpr double EMPTY_DIAGONAL = static_cast<double>(1.0e-10f);      // 1.000000013351432e-10
constexpr double TIE_COUPLED = static_cast<double>(1.0e20f);          // tie of an empty row, ISCHEME 0
constexpr double TIE_OTHER = 1.0;
constexpr double MIN_DEPTH = static_cast<double>(1.0e-10f);           // depths of the density weights
constexpr float GRADIENT_STEP_FACTOR = 0.01f;                         // of NR_PERTURBATION
constexpr double CLOSE_HEADS = static_cast<double>(0.001f);           // below it the step shrinks again
constexpr double LINK_FLOOR = static_cast<double>(0.01f);             // 0.009999999776482582 below the bed

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The views both stages work on.
struct Terms : GlobalRows {
    SharedData& s;
    OverlandPackage& p;
    const int ng, ncol, nrow, n;
    const DoubleView rhs, h;
    const View<std::int32_t> ibound, iboundol;
    const DoubleView bed, rill, leakance;
    const double delta;   // NR_PERTURBATION widened

    Terms(SharedData& shared, OverlandPackage& package)
        : GlobalRows(shared), s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), ncol(s.NCOL), nrow(s.NROW),
          n(s.OLF_NODE_COUNT), rhs(s.NR_RHS()), h(s.HNEW()), ibound(s.IBOUND()), iboundol(p.IBOUNDOL(s)),
          bed(p.OLF_BED_ELEVATION(s)), rill(p.OLF_RILL_HEIGHT(s)), leakance(p.OLF_BED_LEAKANCE(s)),
          delta(static_cast<double>(s.NR_PERTURBATION)) {}

    int activity(int k) const { return iboundol(at(k)); }
    double z(int k) const { return bed.get(at(k)); }
    double r(int k) const { return rill.get(at(k)); }
};

// Relative conductances and their derivatives: per node (KRSILOL 0) or per
// node and side, EKRSIL / OKROHSIL with the node fastest.
std::size_t side_index(int n, int k, int side) {
    return static_cast<std::size_t>(side - 1) * static_cast<std::size_t>(n) + at(k - 1);
}

void relative_conductance_derivatives(const Terms& t) {
    SharedData& s = t.s;
    OverlandPackage& p = t.p;
    const DoubleView block = s.OLF_STATIC_BLOCK();
    auto raised = [&](int k, int other) {
        double K = 0.0;
        OLF1_NODE_REL_CONDUCTANCE(k, other, block, t.n, t.h.get(at(t.ng + k)) + t.delta, 0.0, K, p.ITYPEo,
                                  s.KRSILOL, p.IOBKROL);
        return K;
    };
    if (s.KRSILOL == 0) {
        const DoubleView rel = p.OLF_REL_CONDUCTANCE(s);
        const DoubleView derivative = s.ws.x_double(s.OLF_NODE_KR_DERIVATIVE_AT, at(t.n));
        for (int k = 1; k <= t.n; ++k) {
            derivative(at(k)) = 0.0;
            if (t.activity(k) != 0) derivative(at(k)) = (raised(k, k) - rel.get(at(k))) / t.delta;
        }
        return;
    }
    // Four sweeps, one per side: towards the next column, the column
    // before, the next row, the row before. A side without a neighbour
    // keeps its entry.
    struct Sweep {
        int step, first_row, last_row, first_col, last_col;
    };
    const Sweep sweeps[4] = {{1, 1, t.nrow, 1, t.ncol - 1},
                             {-1, 1, t.nrow, 2, t.ncol},
                             {t.ncol, 1, t.nrow - 1, 1, t.ncol},
                             {-t.ncol, 2, t.nrow, 1, t.ncol}};
    for (int side = 1; side <= 4; ++side) {
        const Sweep& w = sweeps[side - 1];
        for (int i = w.first_row; i <= w.last_row; ++i)
            for (int j = w.first_col; j <= w.last_col; ++j) {
                const int k = (i - 1) * t.ncol + j;
                double& d = s.OKROHSIL[side_index(t.n, k, side)];
                d = 0.0;
                if (t.activity(k) != 0) d = (raised(k, k + w.step) - p.EKRSIL[side_index(t.n, k, side)]) / t.delta;
            }
    }
}

// The multiplier of the gradient factor of face (a, b): the Darcy-Weisbach
// friction multiplier of the stored discharge (ITYPEo 3) and the density
// factor (NDENS and KEFFECT above 0), 1 otherwise.
double gradient_multiplier(const Terms& t, int a, int b, int direction, double ha, double hb) {
    SharedData& s = t.s;
    double m = 1.0;
    if (t.p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED) OLF1_DW_FRICTION_FACTOR(s, t.p, a, b, direction, 0.0, false, m);
    if (s.NDENS > 0 && s.KEFFECT > 0)
        OLF1_DENSITY_FACTOR(s, t.ng + a, t.ng + b, std::max(MIN_DEPTH, ha - t.z(a)), std::max(MIN_DEPTH, hb - t.z(b)),
                            1.0, 1.0, m);
    return m;
}

// The gradient factor of the face with HNEW of global node g raised by eps,
// HNEW put back as it was.
double raised_gradient_factor(const Terms& t, int direction, int a, int b, int g, double eps) {
    const double kept = t.h.get(at(g));
    t.h(at(g)) = kept + eps;
    const double G = OLF1_GRADIENT_FACTOR(t.s, t.p, direction, a, b);
    t.h(at(g)) = kept;
    return G;
}

void face_terms(const Terms& t, int direction) {
    SharedData& s = t.s;
    const OverlandPackage& p = t.p;
    const DoubleView face = direction == OLF_FACE_X ? p.OLF_FRICTION_X(s) : p.OLF_FRICTION_Y(s);
    const int last_row = direction == OLF_FACE_X ? t.nrow : t.nrow - 1;
    const int last_col = direction == OLF_FACE_X ? t.ncol - 1 : t.ncol;
    const int step = direction == OLF_FACE_X ? 1 : t.ncol;
    // Sides of the two nodes that face each other (KRSILOL not 0).
    const int side1 = direction == OLF_FACE_X ? 1 : 3, side2 = side1 + 1;
    const bool coupled = s.IOLFCPL == 0;
    const DoubleView rel = s.KRSILOL == 0 ? p.OLF_REL_CONDUCTANCE(s) : DoubleView();
    const DoubleView rel_derivative =
        s.KRSILOL == 0 ? s.ws.x_double(s.OLF_NODE_KR_DERIVATIVE_AT, at(t.n)) : DoubleView();
    auto kr = [&](int k, int side) {
        return s.KRSILOL == 0 ? rel.get(at(k)) : p.EKRSIL[side_index(t.n, k, side)];
    };
    auto kr_derivative = [&](int k, int side) {
        return s.KRSILOL == 0 ? rel_derivative.get(at(k)) : s.OKROHSIL[side_index(t.n, k, side)];
    };
    for (int i = 1; i <= last_row; ++i)
        for (int j = 1; j <= last_col; ++j) {
            const int n1 = (i - 1) * t.ncol + j, n2 = n1 + step;
            if (t.activity(n1) == 0 || t.activity(n2) == 0) continue;
            const int g1 = t.ng + n1, g2 = t.ng + n2;
            const int p12 = t.entry(g1, g2), p21 = t.entry(g2, g1);
            if (p12 == 0 || p21 == 0) continue;   // a face the formulation did not load
            const double h1 = t.h.get(at(g1)), h2 = t.h.get(at(g2));
            const double L1 = t.z(n1) + t.r(n1), L2 = t.z(n2) + t.r(n2);
            // Direction heads, the weight of node 2, effective heads and slopes.
            const double d1 = coupled ? std::max(h1, L1) : h1, d2 = coupled ? std::max(h2, L2) : h2;
            double f = 0.0;
            UTIL_UPSTREAM_WEIGHT(p.OLF_UPSTREAM_SWITCH, d1, d2, f);
            double H1 = h1, H2 = h2, s1 = 1.0, s2 = 1.0;
            if (coupled) {
                double e1 = 0.0, e2 = 0.0;
                UTIL_SMOOTHED_DEPTH(h1, L1, EFFECTIVE_HEAD_SLOPE, e1, t.r(n1));
                UTIL_SMOOTHED_DEPTH(h2, L2, EFFECTIVE_HEAD_SLOPE, e2, t.r(n2));
                UTIL_SMOOTHED_DEPTH_DERIVATIVE(h1, L1, EFFECTIVE_HEAD_SLOPE, s1, t.r(n1));
                UTIL_SMOOTHED_DEPTH_DERIVATIVE(h2, L2, EFFECTIVE_HEAD_SLOPE, s2, t.r(n2));
                H1 = L1 + e1;
                H2 = L2 + e2;
            }
            const double Kr = OLF1_FACE_REL_CONDUCTANCE(s, p, n1, n2, direction);
            const double k1 = kr(n1, side1), k2 = kr(n2, side2);
            const double k1d = kr_derivative(n1, side1), k2d = kr_derivative(n2, side2);
            const double m = gradient_multiplier(t, n1, n2, direction, h1, h2);
            const double G = OLF1_GRADIENT_FACTOR(s, p, direction, n1, n2) * m;
            const double C = face.get(at(n1));
            double G1 = 0.0, G2 = 0.0;
            if (p.IMPGOL == 1) {
                const float eps4 = s.NR_PERTURBATION * GRADIENT_STEP_FACTOR;
                double eps = static_cast<double>(eps4);
                if (std::fabs(H2 - H1) < CLOSE_HEADS) eps *= static_cast<double>(GRADIENT_STEP_FACTOR);
                G1 = (raised_gradient_factor(t, direction, n1, n2, g1, eps) * m - G) / eps;
                G2 = (raised_gradient_factor(t, direction, n1, n2, g2, eps) * m - G) / eps;
            }
            const double T = Kr * G * C;
            const double D = C * (H2 - H1);
            const double Aw = D * f, Bw = D * (1.0 - f);
            // Q = T (H2 - H1) into node 1; U and S its slopes by h2 and h1.
            const double U = Aw * (k2d * G + G2 * k2) + G2 * Bw * k1 + s2 * T;
            const double S = Bw * (k1d * G + G1 * k1) + G1 * Aw * k2 - s1 * T;
            const double R = S * h1 + U * h2 - (H2 - H1) * T;
            NR_ADD_PAIR_TERMS(t, t.rhs, g1, g2, p12, p21, t.activity(n1) > 0, t.activity(n2) > 0, {T, U, S, R});
        }
}

// The derivative of the depth fraction of each link by the higher head;
// the lagged link coefficient stays in the rows.
void link_terms(const Terms& t, const InfiltrationPackage& infiltration) {
    SharedData& s = t.s;
    const bool analytic = s.iunit(slots::PRL) >= 1;
    const View<std::int32_t> listed = analytic ? infiltration.overland.MAP(s) : View<std::int32_t>();
    for (int k = 1; k <= t.n; ++k) {
        if (analytic && listed(at(k)) != 0) continue;
        const int cell = olf1_uppermost_cell(s, k);
        if (cell == 0 || t.activity(k) == 0) continue;
        const int g = t.ng + k;
        const double hg = t.h.get(at(cell)), hs = t.h.get(at(g)), z = t.z(k);
        const bool surface_higher = hs >= hg;
        const double H = surface_higher ? hs : hg;
        if (!(H > z - LINK_FLOOR)) continue;
        // Both rows or neither: a pair the pattern lacks takes no term.
        const int gc = t.entry(g, cell), cg = t.entry(cell, g);
        if (gc == 0 || cg == 0) continue;
        const double w = t.p.IOLWADI == 0 ? 1.0 : OLF1_WETTED_FRACTION(z, hs, hg);
        const double Q = (hg - hs) * t.leakance.get(at(k)) * w;
        double F0 = 0.0, F1 = 0.0;
        SWCPL_DEPTH_FRACTION(H, F0, z, 0.5 * t.r(k));
        SWCPL_DEPTH_FRACTION(H + t.delta, F1, z, 0.5 * t.r(k));
        const double slope = (F1 - F0) / t.delta;
        const double Fs = surface_higher ? slope : 0.0, Fg = surface_higher ? 0.0 : slope;
        if (t.activity(k) > 0) {
            t.A(at(gc)) += Fg * Q;
            t.diagonal(g) += Fs * Q;
            t.rhs(at(g)) += Fg * Q * hg + Fs * Q * hs;
        }
        if (t.ibound(at(cell)) > 0) {
            t.A(at(cg)) -= Fs * Q;
            t.diagonal(cell) -= Fg * Q;
            t.rhs(at(cell)) -= Fs * Q * hs + Fg * Q * hg;
        }
    }
}

// A row still without a diagonal is tied at its head, whatever the node's
// activity.
void empty_rows(const Terms& t) {
    const double tie = t.s.IOLFCPL == 0 ? TIE_COUPLED : TIE_OTHER;
    for (int k = 1; k <= t.n; ++k) {
        const int g = t.ng + k;
        if (!t.has_row(g) || std::fabs(t.diagonal(g)) >= EMPTY_DIAGONAL) continue;
        t.diagonal(g) = -tie;
        t.rhs(at(g)) -= tie * t.h.get(at(g));
    }
}

}  // namespace

void NR_OLF_DERIVATIVES(SharedData& s, OverlandPackage& p, const InfiltrationPackage& infiltration) {
    relative_conductance_derivatives(Terms(s, p));
    NR_OLF_CONNECTION_TERMS(s, p, infiltration);
}

void NR_OLF_CONNECTION_TERMS(SharedData& s, OverlandPackage& p, const InfiltrationPackage& infiltration) {
    const Terms t(s, p);
    face_terms(t, OLF_FACE_X);
    face_terms(t, OLF_FACE_Y);
    if (s.IOLFCPL == 1) link_terms(t, infiltration);
    empty_rows(t);
}

}  // namespace pelorin
