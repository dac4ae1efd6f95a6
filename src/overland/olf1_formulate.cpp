#include "overland/olf1_formulate.hpp"

#include <algorithm>
#include <cmath>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/surface_depth_factors.hpp"

namespace pelorin {

namespace {

constexpr double FIXED_DIAGONAL = 1.0e15;                      // diagonal of a fixed or held row
constexpr double EMPTY_DIAGONAL = 1.0e-10;                     // below it an active row counts as empty
constexpr double TIE_COUPLED = static_cast<double>(1.0e20f);   // tie of an empty row, ISCHEME 0
constexpr double TIE_OTHER = 1.0;                              // tie of an empty row, other schemes
constexpr float SINK_SCALE = 0.001f;                           // depth over which a point sink takes its rate
constexpr double SINK_STEP = static_cast<double>(1.0000001e-6f);
constexpr float INFILTRATION_SCALE = 1.0e-4f;
constexpr float EVAPORATION_FLOOR = 0.001f;                    // least depth scale of evaporation
constexpr float EVAPORATION_STEP_FRACTION = 0.001f;            // of that scale, the slope's head step
constexpr double STORAGE_SLOPE_COUPLED = static_cast<double>(0.001f);    // below the band, other schemes
constexpr double RECHARGE_TIE = 10000.0;                       // least tie of a node drawn to its ponding level
constexpr double MIN_DEPTH = 1.0e-10;                          // water depth of the density weights

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The views one formulation works on.
struct Rows : GlobalRows {
    SharedData& s;
    OverlandPackage& p;
    const int ng, ncol, nrow, n;
    const DoubleView rhs, h, hold;
    const View<std::int32_t> ibound, iboundol;
    const DoubleView bed, rill, obstruction, conductance;
    const View<float> delr, delc;

    Rows(SharedData& shared, OverlandPackage& package)
        : GlobalRows(shared), s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), ncol(s.NCOL), nrow(s.NROW),
          n(s.OLF_NODE_COUNT), rhs(s.NR_RHS()), h(s.HNEW()), hold(s.HOLD()), ibound(s.IBOUND()),
          iboundol(p.IBOUNDOL(s)), bed(p.OLF_BED_ELEVATION(s)), rill(p.OLF_RILL_HEIGHT(s)),
          obstruction(p.OLF_OBSTRUCTION_HEIGHT(s)), conductance(p.OLF_BED_LEAKANCE(s)), delr(s.DELR()),
          delc(s.DELC()) {}

    int activity(int k) const { return iboundol(at(k)); }
    double head(int g) const { return h.get(at(g)); }
    double z(int k) const { return bed.get(at(k)); }
    double c(int k) const { return rill.get(at(k)); }
    // An active node with a row: the one that takes flow terms.
    bool takes_flows(int k) const { return activity(k) > 0 && has_row(ng + k); }
    // A flow Q(h) into node g with slope D, linearised about HNEW.
    void add_flow(int g, double Q, double D) const {
        diagonal(g) += D;
        rhs(at(g)) += D * head(g) - Q;
    }
};

// The overland rows and the link entries of the grid rows that point at
// them, all 0.
void clear_rows(const Rows& r) {
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.ng + k;
        for (int q = r.ia(g); q < r.ia(g + 1); ++q) {
            const int column = r.ja(at(q));
            if (column <= r.ng) {
                const int back = r.entry(column, g);
                if (back != 0) r.A(at(back)) = 0.0;
            }
            r.A(at(q)) = 0.0;
        }
        r.rhs(at(g)) = 0.0;
    }
}

void face_terms(const Rows& r, int direction) {
    SharedData& s = r.s;
    OverlandPackage& p = r.p;
    const DoubleView face = direction == OLF_FACE_X ? p.OLF_FRICTION_X(s) : p.OLF_FRICTION_Y(s);
    const bool ratio = s.NR_FLAG == 0 && s.IOLFCPL == 0;
    const bool iterate_friction = s.KITER < 2;
    const bool density = s.NDENS > 0 && s.KEFFECT > 0;
    const int last_row = direction == OLF_FACE_X ? r.nrow : r.nrow - 1;
    const int last_col = direction == OLF_FACE_X ? r.ncol - 1 : r.ncol;
    const int step = direction == OLF_FACE_X ? 1 : r.ncol;
    for (int i = 1; i <= last_row; ++i)
        for (int j = 1; j <= last_col; ++j) {
            const int a = (i - 1) * r.ncol + j, b = a + step;
            if (r.activity(a) == 0 || r.activity(b) == 0) continue;
            const int ga = r.ng + a, gb = r.ng + b;
            const int ab = r.entry(ga, gb), ba = r.entry(gb, ga);
            if (ab == 0 || ba == 0) continue;
            const double hA = r.head(ga), hB = r.head(gb);
            const double kr = OLF1_FACE_REL_CONDUCTANCE(s, p, a, b, direction);
            double G = OLF1_GRADIENT_FACTOR(s, p, direction, a, b);
            if (ratio) OLF1_DERIVATIVE_RATIO(hA, hB, r.z(a) + r.c(a), r.z(b) + r.c(b), r.c(a), r.c(b), G);
            const double f = face.get(at(a));
            if (p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED)
                OLF1_DW_FRICTION_FACTOR(s, p, a, b, direction, kr * G * f, iterate_friction, G);
            if (density)
                OLF1_DENSITY_FACTOR(s, ga, gb, std::max(MIN_DEPTH, hA - r.z(a)), std::max(MIN_DEPTH, hB - r.z(b)), 1.0,
                                    1.0, G);
            const double C = kr * G * f;
            r.A(at(ab)) += C;
            r.diagonal(ga) -= C;
            r.A(at(ba)) += C;
            r.diagonal(gb) -= C;
            if (s.NDENS > 0) {
                const double dA = static_cast<float>(std::max(MIN_DEPTH, hA - r.z(a)));
                const double dB = std::max(MIN_DEPTH, hB - r.z(b));
                const double T =
                    olf1_buoyancy_transfer(s, ga, gb, dA, dB, C, static_cast<double>(static_cast<float>(r.z(a))) - r.z(b));
                r.rhs(at(ga)) += T;
                r.rhs(at(gb)) -= T;
            }
        }
}

// Analytic infiltration at node k (entry e of the overland list): the rate
// of the entry scaled by the depth factor over 1e-4, its slope by the
// difference over 1000 NR_PERTURBATION. The groundwater rows take nothing.
void infiltration_terms(const Rows& r, InfiltrationPackage& ifl, int k, int e) {
    SharedData& s = r.s;
    const InfiltrationList& list = ifl.overland;
    const int g = r.ng + k;
    const float z = static_cast<float>(r.z(k));
    const double h1 = r.head(g);
    std::int32_t& flag = list.PONDING_FLAG(s)(at(e));
    float& ponded_at = list.PONDING_TIME(s)(at(e));
    IFL1_PONDING_TIME(flag, ponded_at, s.DELT, std::max(0.0, h1 - static_cast<double>(z)), s.TOTIM);
    auto outflow = [&](double head) { return olf1_infiltration_outflow(s, ifl, k, e, head); };
    const double Q1 = outflow(h1);
    const double Q2 = outflow(h1 + static_cast<double>(1000.0f * s.NR_PERTURBATION));
    const double D = (Q2 - Q1) / static_cast<double>(s.NR_PERTURBATION) / 1000.0;
    r.diagonal(g) -= D;
    r.rhs(at(g)) += Q1 - D * h1;
}

// The link of node k to the uppermost active cell of its column (ISCHEME 0
// and 1): C = F L W, F the depth fraction of the higher head over the rill
// height (ISCHEME 1), W the wetted fraction (IOLWADI not 0).
void link_terms(const Rows& r, int k) {
    SharedData& s = r.s;
    if (r.activity(k) == 0) return;
    const int cell = olf1_uppermost_cell(r.s, k);
    if (cell == 0) return;
    const int g = r.ng + k;
    const int gc = r.entry(g, cell), cg = r.entry(cell, g);
    if (gc == 0 || cg == 0) return;
    const double hk = r.head(g), hg = r.head(cell), z = r.z(k);
    double F = 1.0;
    if (s.IOLFCPL == 1) SWCPL_DEPTH_FRACTION(std::max(hg, hk), F, z, 0.5 * r.c(k));
    const double W = r.p.IOLWADI == 0 ? 1.0 : OLF1_WETTED_FRACTION(z, hk, hg);
    double C = F * r.conductance.get(at(k)) * W;
    double d = 0.0, m = 0.0;
    if (s.NDENS > 0) {
        d = static_cast<float>(std::max(MIN_DEPTH, hk - z));
        const double saturation = s.SATURATION().size() > 0 ? s.SATURATION().get(at(cell)) : 1.0;
        m = static_cast<double>(s.TRANSPORT_TOP()(at(cell)) - s.TRANSPORT_BOTTOM()(at(cell))) *
            std::max(static_cast<double>(1.0e-20f), saturation);
        if (s.KEFFECT > 0) OLF1_DENSITY_FACTOR(s, g, cell, d, m, 1.0, 1.0, C);
    }
    r.A(at(gc)) += C;
    r.diagonal(g) -= C;
    r.A(at(cg)) = C;
    r.diagonal(cell) -= C;
    if (s.NDENS > 0) {
        const double middle = 0.5 * static_cast<double>(s.TRANSPORT_TOP()(at(cell)) + s.TRANSPORT_BOTTOM()(at(cell)));
        const double T = olf1_buoyancy_transfer(s, g, cell, d, m, C, z - middle);
        r.rhs(at(g)) += T;
        r.rhs(at(cell)) -= T;
    }
}

void exchange_terms(const Rows& r, InfiltrationPackage& ifl) {
    const bool infiltration = r.s.iunit(slots::PRL) >= 1;
    const View<std::int32_t> map = infiltration ? ifl.overland.MAP(r.s) : View<std::int32_t>();
    for (int k = 1; k <= r.n; ++k) {
        if (infiltration && map(at(k)) != 0) {
            if (r.activity(k) != 0 && r.has_row(r.ng + k)) infiltration_terms(r, ifl, k, map(at(k)));
        } else if (r.s.IOLFCPL < 2) {
            link_terms(r, k);
        }
    }
}

// Storage in the smoothed depth above bed + w over the band w = rill +
// obstruction height (rill alone with IOBKROL 2), transient periods only.
void storage_terms(const Rows& r) {
    SharedData& s = r.s;
    if (s.ISS != 0) return;
    const double slope = s.IOLFCPL != 0 ? STORAGE_SLOPE_COUPLED : SMOOTHED_DEPTH_FLAT_SLOPE;
    for (int k = 1; k <= r.n; ++k) {
        if (!r.takes_flows(k)) continue;
        const int g = r.ng + k;
        const double w = r.p.IOBKROL == 2 ? r.c(k) : r.c(k) + r.obstruction.get(at(k));
        const double base = r.z(k) + w, h = r.head(g);
        double d = 0.0, d0 = 0.0, dd = 0.0;
        UTIL_SMOOTHED_DEPTH(h, base, slope, d, w);
        UTIL_SMOOTHED_DEPTH(r.hold.get(at(g)), base, slope, d0, w);
        UTIL_SMOOTHED_DEPTH_DERIVATIVE(h, base, slope, dd, w);
        const double area = static_cast<double>(r.delr(at(k)) * r.delc(at(k))) / s.DELT;
        r.add_flow(g, -area * (d - d0), -area * dd);
    }
}

// Point sources enter in full; a sink is scaled by the depth factor over
// 0.001, so that it vanishes at the bed.
void point_sources(const Rows& r) {
    SharedData& s = r.s;
    const View<std::int32_t> iloc = r.p.OLF_SOURCE_ILOC(s), jloc = r.p.OLF_SOURCE_JLOC(s);
    const View<float> rates = r.p.OLF_SOURCE_RATES(s);
    for (int i = 1; i <= r.p.OLF_SOURCE_COUNT; ++i) {
        const int k = (jloc(at(i)) - 1) * r.ncol + iloc(at(i));
        if (!r.takes_flows(k)) continue;
        const int g = r.ng + k;
        const float q = rates(at(i));
        if (q >= 0.0f) {
            r.rhs(at(g)) -= static_cast<double>(q);
            continue;
        }
        const float z = static_cast<float>(r.z(k));
        double Q1 = 0.0, Q2 = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g), Q1, SINK_SCALE, q);
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g) + SINK_STEP, Q2, SINK_SCALE, q);
        r.add_flow(g, Q1, (Q2 - Q1) / SINK_STEP);
    }
}

// Evaporation (already negative and volumetric) scaled by the depth factor
// over max(0.001, rill height).
void evaporation(const Rows& r) {
    SharedData& s = r.s;
    if (r.p.IOLEVP <= 0) return;
    const View<float> rate = r.p.OLF_EVAPORATION(s);
    for (int k = 1; k <= r.n; ++k) {
        if (!r.takes_flows(k)) continue;
        const int g = r.ng + k;
        const float scale = std::max(EVAPORATION_FLOOR, static_cast<float>(r.c(k)));
        const float z = static_cast<float>(r.z(k));
        const double step = static_cast<double>(EVAPORATION_STEP_FRACTION * scale);
        double Q1 = 0.0, Q2 = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g), Q1, scale, rate(at(k)));
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g) + step, Q2, scale, rate(at(k)));
        r.add_flow(g, Q1, (Q2 - Q1) / step);
    }
}

void special_boundaries(const Rows& r) {
    SharedData& s = r.s;
    const OverlandPackage& p = r.p;
    const View<std::int32_t> cols = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s), types = p.OLF_SBC_TYPE(s),
                             directions = p.OLF_SBC_DIRECTION(s);
    const View<float> slopes = p.OLF_SBC_SLOPE(s);
    const double delta = static_cast<double>(s.NR_PERTURBATION);
    for (int i = 1; i <= p.OLF_SBC_COUNT; ++i) {
        const int k = (rows(at(i)) - 1) * r.ncol + cols(at(i));
        const int direction = directions(at(i));
        const float dr = r.delr(at(k)), dc = r.delc(at(k));
        const float width = direction == 0 ? dc : direction == 1 ? dr : std::sqrt(dc * dc + dr * dr);
        if (!r.takes_flows(k)) continue;
        const int g = r.ng + k;
        const double h = r.head(g);
        double level = 0.0;
        const double K1 = OLF1_SBC_CONDUCTANCE(s, p, h, slopes(at(i)), k, width, direction, types(at(i)), level);
        const double K2 =
            OLF1_SBC_CONDUCTANCE(s, p, h + delta, slopes(at(i)), k, width, direction, types(at(i)), level);
        const double Q1 = -K1 * (h - level), Q2 = -K2 * (h + delta - level);
        r.add_flow(g, Q1, (Q2 - Q1) / delta);
    }
}

// Fixed nodes (every negative IBOUNDOL) are held at their heads; an
// inactive node with a row gets the hold row. Rows the pattern does not
// hold, and the rows of active nodes, are left alone.
void boundary_rows(const Rows& r) {
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.ng + k;
        if (!r.has_row(g)) continue;
        const int activity = r.activity(k);
        if (activity > 0) continue;
        if (activity == 0)
            for (int q = r.ia(g); q < r.ia(g + 1); ++q) r.A(at(q)) = 0.0;
        r.diagonal(g) = FIXED_DIAGONAL;
        r.rhs(at(g)) = FIXED_DIAGONAL * r.head(g);
    }
}

// Recharge onto the land surface: in full while the node can take it below
// its ponding elevation, else the node is drawn to that elevation.
void recharge_terms(const Rows& r, RechargePackage& recharge) {
    SharedData& s = r.s;
    if (s.iunit(slots::RCH) < 1) return;
    const View<float> rech = recharge.RECH(s), pndel = recharge.PNDEL(s);
    r.p.OLF_RECHARGE_TIES.assign(at(r.n), RECHARGE_TIE);
    for (int k = 1; k <= r.n; ++k) {
        if (!r.takes_flows(k)) continue;
        const int g = r.ng + k;
        const double tie = std::max(RECHARGE_TIE, RECHARGE_TIE * r.diagonal(g));
        r.p.OLF_RECHARGE_TIES[at(k - 1)] = tie;
        const double ponding = pndel(at(k));
        if ((ponding - r.head(g)) * tie >= static_cast<double>(rech(at(k)))) {
            r.rhs(at(g)) -= static_cast<double>(rech(at(k)));
        } else {
            r.diagonal(g) -= tie;
            r.rhs(at(g)) -= tie * ponding;
        }
    }
}

// EKRSIL(k, side) := the node rule at HNEW of k, with the neighbour on
// that side as the second node.
void side_conductances(SharedData& s, OverlandPackage& p) {
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    const DoubleView block = s.OLF_STATIC_BLOCK(), h = s.HNEW();
    const int n = s.OLF_NODE_COUNT, ncol = s.NCOL, nrow = s.NROW, ng = s.SUBSURFACE_NODE_COUNT;
    for (int i = 1; i <= nrow; ++i)
        for (int j = 1; j <= ncol; ++j) {
            const int k = (i - 1) * ncol + j;
            if (ib(at(k)) == 0) continue;
            const int neighbours[4] = {j < ncol ? k + 1 : 0, j > 1 ? k - 1 : 0, i < nrow ? k + ncol : 0,
                                       i > 1 ? k - ncol : 0};
            for (int side = 1; side <= 4; ++side) {
                const int other = neighbours[side - 1];
                if (other == 0) continue;
                double K = 0.0;
                OLF1_NODE_REL_CONDUCTANCE(k, other, block, n, h.get(at(ng + k)), 0.0, K, p.ITYPEo, s.KRSILOL,
                                          p.IOBKROL);
                p.EKRSIL[static_cast<std::size_t>((side - 1) * n + k - 1)] = K;
            }
        }
}

}  // namespace

double olf1_infiltration_outflow(SharedData& s, InfiltrationPackage& ifl, int k, int e, double head) {
    const InfiltrationList& list = ifl.overland;
    const float z = static_cast<float>(s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(at(k)));
    const float t = static_cast<float>(s.TOTIM - static_cast<double>(list.PONDING_TIME(s)(at(e))));
    const InfiltrationEntry values = infiltration_entry(s, ifl, list, e);
    const float rate = IFL1_INFILTRATION_RATE(values, t, list.PONDING_FLAG(s)(at(e)),
                                              std::max(0.0, head - static_cast<double>(z)), ifl.MITERP, ifl.IKOSTI,
                                              s.DELR()(at(k)), s.DELC()(at(k)), s.SUBSURFACE_NODE_COUNT + k, s.LIST_UNIT);
    double q = 0.0;
    UTIL_DEPTH_CONVEYANCE_FACTOR(z, head, q, INFILTRATION_SCALE, rate);
    return q;
}

int olf1_uppermost_cell(SharedData& s, int k) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    for (int layer = 1; layer <= s.NLAY; ++layer) {
        const int cell = (layer - 1) * per_layer + k;
        if (ibound(at(cell)) != 0) return cell;
    }
    return 0;
}

// The buoyancy transfer of a connection of conductance C from gA to gB:
// per density species (rho - RFRESH) / RFRESH / c0 (4-byte) x C x the
// concentration weighted by wA and wB x the elevation difference dz.
double olf1_buoyancy_transfer(SharedData& s, int gA, int gB, double wA, double wB, double C, double dz) {
    const View<float> table = s.DENSITY_SPECIES_REF();
    double t = 0.0;
    for (int k = 1; k <= s.NDENS; ++k) {
        const float slope = (table(at(3 * k - 1)) - s.RFRESH) / s.RFRESH / table(at(3 * k - 2));
        const double c = (s.conc(gA, k) * wA + s.conc(gB, k) * wB) / (wA + wB);
        t += static_cast<double>(slope) * C * c * dz;
    }
    return t;
}

double OLF1_SBC_CONDUCTANCE(SharedData& s, const OverlandPackage& p, double h, float slope, int node, float width,
                            int direction, int type, double& level) {
    const auto k = at(node);
    level = static_cast<float>(p.OLF_BED_ELEVATION(s).get(k) + p.OLF_RILL_HEIGHT(s).get(k));
    if (h <= level) return 0.0;
    const double depth = h - level;
    if (type != 1) return static_cast<double>(width) * std::sqrt(static_cast<double>(p.OLF_GRAVITY) * depth);
    const double rx = p.OLF_ROUGHNESS_X(s).get(k), ry = p.OLF_ROUGHNESS_Y(s).get(k);
    const float n = static_cast<float>(direction == 1 ? ry : direction == 2 ? 0.5 * (rx + ry) : rx);
    const double coefficient = OLF1_FRICTION_COEFF(n, p.OLF_GRAVITY, p.ITYPEo);
    return static_cast<double>(width) * coefficient * std::pow(depth, OLF1_DEPTH_EXPONENT(p.ITYPEo)) *
           std::sqrt(static_cast<double>(slope));
}

void OLF1_REL_CONDUCTANCE_GRID(SharedData& s, OverlandPackage& p) { side_conductances(s, p); }

void OLF1_REL_CONDUCTANCE_NODES(SharedData& s, OverlandPackage& p) {
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    const DoubleView block = s.OLF_STATIC_BLOCK(), h = s.HNEW(), rel = p.OLF_REL_CONDUCTANCE(s);
    const int n = s.OLF_NODE_COUNT, ng = s.SUBSURFACE_NODE_COUNT;
    for (int k = 1; k <= n; ++k) {
        if (ib(at(k)) == 0) continue;
        double K = 0.0;
        OLF1_NODE_REL_CONDUCTANCE(k, k, block, n, h.get(at(ng + k)), 0.0, K, p.ITYPEo, s.KRSILOL, p.IOBKROL);
        rel(at(k)) = K;
    }
}

void OLF1_FORMULATE(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, RechargePackage& recharge) {
    const Rows r(s, p);
    /*  1 */ clear_rows(r);
    /*  2 */ if (s.KRSILOL != 0) OLF1_REL_CONDUCTANCE_GRID(s, p);
             else OLF1_REL_CONDUCTANCE_NODES(s, p);
    /*  3 */ face_terms(r, OLF_FACE_X);
    /*  4 */ face_terms(r, OLF_FACE_Y);
    /*  5 */ exchange_terms(r, infiltration);
    /*  6 */ storage_terms(r);
    /*  7 */ point_sources(r);
    /*  8 */ evaporation(r);
    /*  9 */ special_boundaries(r);
    /* 10 */ boundary_rows(r);
    /* 11 */ recharge_terms(r, recharge);
    // The channel's bank weirs join the rows of the overland nodes above
    // their segments: with the channel package on, the channel formulation
    // ties what is still empty once they are in.
    if (s.iunit(slots::CHF) < 1) OLF1_TIE_EMPTY_ROWS(s);
}

void OLF1_TIE_EMPTY_ROWS(SharedData& s) {
    const GlobalRows r(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView rhs = s.NR_RHS(), h = s.HNEW();
    for (int k = 1; k <= s.OLF_NODE_COUNT; ++k) {
        const int g = s.SUBSURFACE_NODE_COUNT + k;
        if (ibound(at(g)) <= 0 || !r.has_row(g) || std::fabs(r.diagonal(g)) >= EMPTY_DIAGONAL) continue;
        const double tie = s.IOLFCPL == 0 && rhs.get(at(g)) == 0.0 ? TIE_COUPLED : TIE_OTHER;
        r.diagonal(g) = -tie;
        rhs(at(g)) -= tie * h.get(at(g));
    }
}

}  // namespace pelorin
