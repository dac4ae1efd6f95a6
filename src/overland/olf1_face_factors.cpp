/*
 * Computes the factors that scale the flow between two neighbouring overland nodes: conductance,
 * gradient, friction, wetted part and density. Nodes count from 1 in the overland numbering, and
 * their heads lie in HNEW behind the subsurface nodes. Some functions return their factor, while
 * others multiply it into an argument that the caller must have set beforehand. The friction
 * factor also keeps a discharge per width for each face in the package array, so a call without
 * iteration depends on what an earlier one stored there.
 */
#include "overland/olf1_face_factors.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "aquifer/soil_functions.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

// 4-byte limits, widened.
constexpr double FLAT_SLOPE = static_cast<double>(1.0e-4f);       // 9.999999747378752e-05
constexpr double FLAT_VALUE = 15000.000378931882;                 // 1.5 / FLAT_SLOPE
constexpr double FLAT_CUBE = 9.999999242136274e-13;               // FLAT_SLOPE^3
constexpr double MIN_LEVEL_CHANGE = static_cast<double>(1.0e-10f);
constexpr double MIN_HEAD_CHANGE = static_cast<double>(1.0e-6f);
constexpr double RATIO_DEPTH_SLOPE = 1.0e-11;   // smoothed depth below the band in the derivative ratio
constexpr double WETTED_LIMIT = 0.001;          // heads closer than this: no cut-off
constexpr int FRICTION_PASSES = 20;
constexpr float FRICTION_TOLERANCE = 1.0e-4f;

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Bed plus rill height of overland node k.
double base_level(SharedData& s, int k) {
    return s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(at(k)) + s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(at(k));
}

// EKRSIL(k, side), node fastest.
double side_value(SharedData& s, const OverlandPackage& p, int k, int side) {
    // EKRSIL is indexed from 0, unlike the views: with 100 nodes, node 7 on side 3 is element 206.
    return p.EKRSIL[static_cast<std::size_t>(side - 1) * static_cast<std::size_t>(s.OLF_NODE_COUNT) + at(k - 1)];
}

// The level of a node in the gradient: its base with IMPGOL 2, else the
// higher of its head and its base.
double gradient_level(SharedData& s, const OverlandPackage& p, int k) {
    const double base = base_level(s, k);
    // With IMPGOL 2 the gradient follows the ground and does not change with the heads.
    if (p.IMPGOL == 2) return base;
    return std::max(s.HNEW().get(at(s.SUBSURFACE_NODE_COUNT + k)), base);
}

// The transverse difference at a node from its two neighbours `step` away
// in the overland numbering, each usable when it exists and is not
// inactive; w_prev, w_own, w_next the widths along that direction.
double transverse_difference(SharedData& s, const OverlandPackage& p, int k, int step, bool has_prev, bool has_next,
                             double w_prev, double w_own, double w_next) {
    auto level = [&](int m) { return gradient_level(s, p, m); };
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    // The has_ flags come first so that a node on the grid edge reads no neighbour: with step 1,
    // the node after the last column is the first of the next row. Fixed nodes (below 0) count as
    // usable.
    const bool prev = has_prev && ib(at(k - step)) != 0;
    const bool next = has_next && ib(at(k + step)) != 0;
    // Each divisor is the distance between cell centres. Widths 10, 20 and 10 give 5 + 20 + 5 = 30
    // with both neighbours and (20 + 10) / 2 = 15 with one.
    if (prev && next) return (level(k + step) - level(k - step)) / (0.5 * w_prev + w_own + 0.5 * w_next);
    if (next) return 2.0 * (level(k + step) - level(k)) / (w_own + w_next);
    if (prev) return 2.0 * (level(k) - level(k - step)) / (w_own + w_prev);
    return 0.0;
}

}  // namespace

double OLF1_FACE_REL_CONDUCTANCE(SharedData& s, const OverlandPackage& p, int a, int b, int direction) {
    double ka = 0.0, kb = 0.0;
    if (s.KRSILOL == 0) {
        const DoubleView rel = p.OLF_REL_CONDUCTANCE(s);
        ka = rel.get(at(a));
        kb = rel.get(at(b));
    } else {
        // Sides 1 and 2 face the next and previous column, 3 and 4 the next and previous row.
        // Across a column face with b after a, a uses side 1 and b side 2; the pair swaps when b
        // comes first, so both values belong to the shared face.
        const int forward = direction == OLF_FACE_X ? 1 : 3;   // the side towards the next column / row
        const bool b_after_a = b > a;
        ka = side_value(s, p, a, b_after_a ? forward : forward + 1);
        kb = side_value(s, p, b, b_after_a ? forward + 1 : forward);
    }
    const DoubleView h = s.HNEW();
    const int ng = s.SUBSURFACE_NODE_COUNT;
    const double la = std::max(static_cast<double>(static_cast<float>(base_level(s, a))), h.get(at(ng + a)));
    const double lb = std::max(static_cast<double>(static_cast<float>(base_level(s, b))), h.get(at(ng + b)));
    double w = 0.0;
    UTIL_UPSTREAM_WEIGHT(p.OLF_UPSTREAM_SWITCH, la, lb, w);
    // w is the share of node b: 0 takes ka alone, 1 takes kb alone.
    return (1.0 - w) * ka + w * kb;
}

// Node b must be the next column or row after a, since the widths at j + 1 or i + 1 are read
// without a check. With 10 columns, a = 23 is row 3, column 3.
double OLF1_GRADIENT_FACTOR(SharedData& s, const OverlandPackage& p, int direction, int a, int b) {
    const int ncol = s.NCOL, nrow = s.NROW;
    const int i = (a - 1) / ncol + 1, j = a - (i - 1) * ncol;
    const View<float> delr = s.DELR(), delc = s.DELC();
    auto width_r = [&](int col, int row) { return static_cast<double>(delr(at((row - 1) * ncol + col))); };
    auto width_c = [&](int col, int row) { return static_cast<double>(delc(at((row - 1) * ncol + col))); };
    const double la = gradient_level(s, p, a), lb = gradient_level(s, p, b);
    double normal = 0.0, transverse = 0.0;
    if (direction == OLF_FACE_X) {
        normal = 2.0 * (lb - la) / (width_r(j, i) + width_r(j + 1, i));
        // Along the columns: the rows before and after, widths of column j.
        const bool has_prev = i > 1, has_next = i < nrow;
        const double wp = has_prev ? width_c(j, i - 1) : 0.0, wo = width_c(j, i);
        const double wn = has_next ? width_c(j, i + 1) : 0.0;
        transverse = 0.5 * (transverse_difference(s, p, a, ncol, has_prev, has_next, wp, wo, wn) +
                            transverse_difference(s, p, b, ncol, has_prev, has_next, wp, wo, wn));
    } else {
        normal = 2.0 * (lb - la) / (width_c(j, i) + width_c(j, i + 1));
        // Along the rows: the columns before and after, widths of row i.
        const bool has_prev = j > 1, has_next = j < ncol;
        const double wp = has_prev ? width_r(j - 1, i) : 0.0, wo = width_r(j, i);
        const double wn = has_next ? width_r(j + 1, i) : 0.0;
        transverse = 0.5 * (transverse_difference(s, p, a, 1, has_prev, has_next, wp, wo, wn) +
                            transverse_difference(s, p, b, 1, has_prev, has_next, wp, wo, wn));
    }
    // The fourth root of the squared sum is the square root of the gradient's size: 0.03 and 0.04
    // give a gradient of 0.05, o = 0.2236 and a factor of 4.47.
    const double o = std::pow(normal * normal + transverse * transverse, 0.25);
    if (o > FLAT_SLOPE) return 1.0 / o;
    // Replaces 1 / o near a flat surface, where it would grow without bound. The parabola meets it
    // at o = 1e-4 with the same value, 10000, and the same slope, and ends at 15000 for o = 0. The
    // three FLAT constants must therefore change together.
    return FLAT_VALUE - 0.5 * o * o / FLAT_CUBE;
}

void OLF1_DERIVATIVE_RATIO(double hA, double hB, double bA, double bB, double cA, double cB, double& factor) {
    double dA = 0.0, dB = 0.0;
    UTIL_SMOOTHED_DEPTH(hA, bA, RATIO_DEPTH_SLOPE, dA, cA);
    UTIL_SMOOTHED_DEPTH(hB, bB, RATIO_DEPTH_SLOPE, dB, cB);
    const double level_change = std::fabs((bB + dB) - (bA + dA));
    // Where both nodes are wet, each level equals its head and the ratio is 1. The floors prevent
    // a division by 0: equal heads and levels give 1e-10 / 1e-6 = 1e-4.
    factor *= std::max(MIN_LEVEL_CHANGE, level_change) / std::max(MIN_HEAD_CHANGE, std::fabs(hB - hA));
}

double OLF1_DW_FRICTION_FACTOR(SharedData& s, OverlandPackage& p, int a, int b, int direction, double S,
                               bool iterate, double& factor) {
    const DoubleView rx = p.OLF_ROUGHNESS_X(s);
    const float kbar = static_cast<float>(0.5 * (rx.get(at(a)) + rx.get(at(b))));
    const double resistance = static_cast<double>(kbar) * static_cast<double>(p.OLF_VISCOSITY);
    const View<float> dw = p.OLF_DW_FACTOR(s);
    // The value is kept under node a and the direction, so a face must be passed with the same a
    // each time to find its own discharge again.
    float& stored = dw(at((direction - 1) * s.OLF_NODE_COUNT + a));
    auto multiplier = [&](float q) { return std::sqrt(static_cast<double>(q) / resistance); };
    double F = 0.0;
    if (!iterate) {
        F = multiplier(stored);
    } else {
        const double width = direction == OLF_FACE_X ? static_cast<double>(s.DELC()(at(a)))
                                                     : static_cast<double>(s.DELR()(at(a)));
        const int ng = s.SUBSURFACE_NODE_COUNT;
        const double dh = s.HNEW().get(at(ng + a)) - s.HNEW().get(at(ng + b));
        float q = stored;
        int passes = FRICTION_PASSES + 1;
        for (int pass = 1; pass <= FRICTION_PASSES; ++pass) {
            F = multiplier(q);
            // F grows with the root of q, so each pass halves the distance to the solution on a
            // logarithmic scale. The stored q of the previous call shortens the search but does
            // not set the result.
            const double x = S * F / width * dh;
            const float q_new = static_cast<float>(std::max(static_cast<double>(p.OLF_DW_MIN_DISCHARGE), std::fabs(x)));
            // Converged on the relative change alone: an absolute test of
            // 1e-4 would end the passes at once from the floor of 1e-10 for
            // every discharge per width below about 1e-2.
            const float change = std::fabs(q_new - q);
            q = q_new;
            if (change / q_new < FRICTION_TOLERANCE) {
                passes = pass;
                break;
            }
        }
        // The last q is stored whether or not the passes converged; passes is still 21 if none
        // did.
        stored = q;
        if (passes >= FRICTION_PASSES) fio::check_write(fio::write_list(0, std::string("FCAL IT EXCEED"), passes));
    }
    factor *= F;
    return F;
}

double OLF1_WETTED_FRACTION(double level, double hP, double hQ) {
    if (std::fabs(hQ - hP) < WETTED_LIMIT) return 1.0;
    // With level 2, hP 5 and hQ 1 the drop is cut off at 2, giving 3 / 4 = 0.75. Once hQ is at or
    // above level the result is 1.
    return std::fabs((std::max(level, hQ) - hP) / (hQ - hP));
}

void OLF1_DENSITY_FACTOR(SharedData& s, int gA, int gB, double a1, double b1, double a2, double b2,
                         double& coefficient) {
    const View<float> table = s.DENSITY_SPECIES_REF();
    const double wa = a1 * a2, wb = b1 * b2;
    double density = 0.0, viscosity = 0.0;
    for (int k = 1; k <= s.NDENS; ++k) {
        const float c0 = table(at(3 * k - 2)), rho = table(at(3 * k - 1)), mu = table(at(3 * k));
        // The weights are products, so a zero in either factor drops that node; they must not both
        // vanish. Weights 1 and 3 with concentrations 4 and 8 give 28 / 4 = 7.
        const double c = (s.conc(gA, k) * wa + s.conc(gB, k) * wb) / (wa + wb);
        density += s.RFRESH + static_cast<double>((rho - s.RFRESH) / c0) * c;
        if (s.KEFFECT == 2) viscosity += s.EMUO + static_cast<double>((mu - s.EMUO) / c0) * c;
    }
    // The sums hold one full density or viscosity per species, hence the division by NDENS, which
    // must be at least 1. A mean density of 1005 over a fresh 1000 raises the coefficient by
    // 1.005, while a higher viscosity lowers it.
    coefficient *= (density / s.NDENS) / s.RFRESH;
    if (s.KEFFECT == 2) coefficient *= s.EMUO / (viscosity / s.NDENS);
}

}  // namespace pelorin
