/*
 * Computes what passes between two channel nodes, either as a conductance to be multiplied by a
 * head difference or as a flow. Neighbouring segments and channel structures are first turned into
 * a pair of sides and then share one diffusion-wave law, the product of a friction, a gradient and
 * a conveyance term. The other structure kinds read rating tables, or fade a given discharge out
 * as the end it draws from runs dry. Nothing is stored here between calls. The friction factor
 * goes back to the caller, so a connection's first-iteration call must come before the calls that
 * reuse it.
 */
#include "channel/chf1_conductance.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "channel/chf1_input.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

constexpr double MIN_DIFFERENCE = 1.0e-4;      // least |head difference| of the gradient
constexpr double GRADIENT_KNEE = 1.0e-4;       // below this sqrt slope the gradient term is a parabola
// This and the curvature make the parabola meet 1/sigma at the knee in value and slope: at sigma =
// 1e-4 both give 10000 (15000 - 1e-8 / 2e-12) with slope -1e8. Changing one of the three constants
// alone puts a jump or a kink in G.
constexpr double GRADIENT_AT_ZERO = 15000.0;
constexpr double GRADIENT_CURVATURE = 2.0e-12;
constexpr double MIN_PERIMETER = 1.0e-4;
// Keeps the friction term from becoming 0/0 when the bottom width of both sides is zero.
constexpr double WIDTH_MARGIN = 1.0e-10;
constexpr double WATER_BODY_LENGTH = 1.0e-10;
constexpr int FRICTION_PASSES = 20;
constexpr double FRICTION_TOLERANCE = 1.0e-4;
constexpr float SOURCE_BAND = 0.1f;            // depth over which a Q-T or Darcy source fades out

// One side of a conductance: the row its geometry is taken from, its own
// row, datum, bed, roughness, width and length.
struct Side {
    // The two rows differ only for a water body, which borrows its neighbour's section but keeps
    // its own obstruction height.
    ChannelRow geometry, own;
    // Areas and depths are measured from z (bed plus rill height), wetted perimeters from b (bed
    // alone).
    double z = 0.0, b = 0.0;
    float u = 0.0f;
    double w = 0.0, L = 0.0;
};

Side side_of(const ChannelRow& r) {
    Side s{r, r};
    s.z = r(CHF_SEG_BED) + r(CHF_SEG_RILL);
    s.b = r(CHF_SEG_BED);
    s.u = static_cast<float>(r(CHF_SEG_ROUGHNESS));
    s.w = r(CHF_SEG_BOTTOM_WIDTH) + WIDTH_MARGIN;
    s.L = r(CHF_SEG_LENGTH);
    return s;
}

// Share of the conveyance left among obstructions: 0 at the datum, 1 once they are submerged, and
// x^(2(1-x)) between. At a quarter of the height this is 0.25^1.5 = 0.125, and at full height it
// reaches 1 without a jump.
double obstruction_factor(double depth, const ChannelRow& own) {
    const double x = depth / own(CHF_SEG_OBSTRUCTION);
    if (x > 1.0) return 1.0;
    if (x <= 0.0) return 0.0;
    return std::pow(x, 2.0 * (1.0 - x));
}

// The diffusion-wave law of two sides over the length `length` (the mean
// length of two segments, or the summed sides of a channel structure).
double diffusion_law(const ChannelPackage& p, const ChannelTables& t, const Side& a, const Side& b, double length,
                     double delta, double w, double H1, double H2, ConductanceParts& parts) {
    const double dr = std::fabs(delta) >= MIN_DIFFERENCE ? delta : (delta < 0.0 ? -MIN_DIFFERENCE : MIN_DIFFERENCE);
    const double C1 = OLF1_FRICTION_COEFF(a.u, p.GRAVCH, p.IRFTYPC);
    const double C2 = OLF1_FRICTION_COEFF(b.u, p.GRAVCH, p.IRFTYPC);
    // Harmonic mean of the two coefficients weighted by plan area L w, divided by the length. With
    // equal areas, C1 = 10 and C2 = 30 give 15, so the rougher side dominates.
    parts.F = C1 * C2 * (a.L * a.w + b.L * b.w) / (C1 * b.L * b.w + C2 * a.L * a.w) / length;

    // IMPGCH 2 uses the datum difference instead of the head difference. It has no floor and may
    // be zero, in which case the parabola below gives the finite value 15000.
    const double g = p.IMPGCH == 2 ? std::fabs(b.z - a.z) : std::fabs(dr);
    const double sigma = std::sqrt(g / length);
    parts.G = sigma > GRADIENT_KNEE ? 1.0 / sigma : GRADIENT_AT_ZERO - sigma * sigma / GRADIENT_CURVATURE;

    const double zmax = std::max(a.z, b.z);
    const bool second_higher = a.z <= b.z;
    auto area_perimeter = [&](const Side& x, double H, bool higher, double& A, double& P, double& d) {
        A = std::max(0.0, CHF1_FLOW_AREA(H, x.geometry, x.z, t));
        P = CHF1_WETTED_PERIMETER(H, x.geometry, x.b, p.IPRSMN, t);
        d = H - x.z;
        // With KRSILCH set, the higher datum acts as a sill and only water above it conveys. For
        // datums 10 and 12, a head of 13 on the lower side counts a depth of 1, not 3.
        if (p.KRSILCH != 0) {
            d = H - zmax;
            if (!higher) {
                // The difference turns negative for a head below the sill, hence the floor at
                // zero.
                A = std::max(0.0, CHF1_FLOW_AREA(H, x.geometry, x.z, t) - CHF1_FLOW_AREA(zmax, x.geometry, x.z, t));
                P = CHF1_WETTED_PERIMETER(H, x.geometry, x.b, p.IPRSMN, t) -
                    CHF1_WETTED_PERIMETER(zmax, x.geometry, x.b, p.IPRSMN, t);
            }
        }
        // Must follow the sill subtraction, which can leave a zero or negative perimeter, and A /
        // P is raised to a power below.
        P = std::max(MIN_PERIMETER, P);
    };
    double A1 = 0.0, P1 = 0.0, d1 = 0.0, A2 = 0.0, P2 = 0.0, d2 = 0.0;
    area_perimeter(a, H1, !second_higher, A1, P1, d1);
    area_perimeter(b, H2, second_higher, A2, P2, d2);
    const double o1 = p.IOBKRCH >= 1 ? obstruction_factor(d1, a.own) : 1.0;
    const double o2 = p.IOBKRCH >= 1 ? obstruction_factor(d2, b.own) : 1.0;
    const double x = OLF1_DEPTH_EXPONENT(p.IRFTYPC);
    // Each side contributes area times a power of its hydraulic radius. A weight of 1 takes the
    // second side alone, 0 the first alone.
    parts.Kr = (1.0 - w) * A1 * std::pow(A1 / P1, x) * o1 + w * A2 * std::pow(A2 / P2, x) * o2;
    return parts.F * parts.G * parts.Kr;
}

double table_lookup(double x, const float* xs, const float* ys, int n) {
    if (n < 1) return 0.0;
    double y = 0.0;
    UTIL_TABLE_INTERPOLATE(x, y, std::span<const float>(xs, static_cast<std::size_t>(n)),
                           std::span<const float>(ys, static_cast<std::size_t>(n)), n);
    return y;
}

// The grid lookup of a packed N1 x N2 discharge slice (the first-axis index
// fastest): first axis at x with n_first points, second at y.
double grid_lookup(double x, double y, const float* first, int n_first, const float* second, int n_second,
                   const float* slice) {
    if (n_first < 1 || n_second < 1) return 0.0;
    double q = 0.0;
    const auto nf = static_cast<std::size_t>(n_first), ns = static_cast<std::size_t>(n_second);
    UTIL_BILINEAR_TABLE(n_first, n_second, x, y, std::span<const float>(first, nf), std::span<const float>(second, ns),
                        std::span<const float>(slice, nf * ns), q);
    return q;
}

double faded(double datum, double head, float q) {
    double f = 0.0;
    UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(datum), head, f, SOURCE_BAND, q);
    return f;
}

}  // namespace

double CHF1_SEGMENT_CONDUCTANCE(const ChannelPackage& p, const ChannelTables& t, DoubleView table, int ld, int s1,
                                int s2, double w, double delta, double H1, double H2, float& f, bool first_iteration,
                                ConductanceParts& parts) {
    const ChannelRow r1{table, ld, s1}, r2{table, ld, s2};
    const bool body1 = r1.section_type() == CHF_SECTION_WATER_BODY, body2 = r2.section_type() == CHF_SECTION_WATER_BODY;
    // A water body borrows its section from its neighbour, so a pair of them would have no section
    // to use.
    if (body1 && body2) {
        chf1::console_text("TWO SURFACE WATER BODIES ADJESCENT TO EACH OTHER");
        chf1::console_text("NEED STRUCTURE INBETWEEN TO GOVERN FLOW");
        stop_run(EXIT_INPUT_ERROR, "two adjacent water bodies");
    }
    Side a = side_of(r1), b = side_of(r2);
    // A water body takes the section, roughness, width and (when higher) the
    // datum of the segment it borders, and adds no length.
    auto borrow = [](Side& body, const Side& other) {
        // The tiny length leaves about half the neighbour's length as the flow distance: 100
        // beside a water body gives 50. It also removes the body's weight from the friction mean.
        body.L = WATER_BODY_LENGTH;
        body.geometry = other.geometry;
        body.u = other.u;
        body.w = other.w;
        if (body.z < other.z) {
            body.z = other.z;
            body.b = other.b;
        }
    };
    if (body1) borrow(a, b);
    if (body2) borrow(b, a);
    const double C = diffusion_law(p, t, a, b, (a.L + b.L) / 2.0, delta, w, H1, H2, parts);
    if (p.IRFTYPC != OLF_LAW_DARCY_WEISBACH_COMPUTED) return C;

    const float n_mean = static_cast<float>((r1(CHF_SEG_ROUGHNESS) + r2(CHF_SEG_ROUGHNESS)) / 2.0);
    const float w_mean = static_cast<float>((r1(CHF_SEG_BOTTOM_WIDTH) + r2(CHF_SEG_BOTTOM_WIDTH)) / 2.0);
    auto factor = [&](float friction) {
        return std::sqrt((static_cast<double>(friction) / n_mean) / static_cast<double>(p.VISCCH));
    };
    // Later iterations only apply the stored factor, so the friction stays fixed while the heads
    // change.
    if (!first_iteration) return C * factor(f);
    double k = factor(f);
    int pass = 1;
    // Fixed-point iteration: the factor gives a flow per unit width, whose magnitude, floored at
    // CHF_F_START, is the next f. It ends on an absolute or relative change below the tolerance.
    // The k returned belongs to the f before the last update, while the caller keeps the updated
    // one.
    for (; pass <= FRICTION_PASSES; ++pass) {
        k = factor(f);
        const double next = std::max(static_cast<double>(p.CHF_F_START), std::fabs(C * k / w_mean * (H1 - H2)));
        const double change = std::fabs(next - static_cast<double>(f));
        f = static_cast<float>(next);
        if (change < FRICTION_TOLERANCE || change / next < FRICTION_TOLERANCE) break;
    }
    if (pass >= FRICTION_PASSES) chf1::console("FCAL IT EXCEED", std::min(pass, FRICTION_PASSES + 1));
    return C * k;
}

double CHF1_STRUCTURE_FLOW(ChannelPackage& p, const ChannelTables& t, int kind, int index, double H1, double H2,
                           double delta, double zmax, double w, double datum1, double datum2,
                           const StructureClock& clock) {
    const int m = index;
    switch (kind) {
    // The table gives a magnitude for the higher head above the crest, and the sign follows the
    // heads. H1 = 5, H2 = 7 and a crest of 4 look up a depth of 3 and return a negative flow.
    case CHF_STRUCTURE_QH: {
        const double D = std::max(H1, H2) - zmax;
        if (D <= 0.0) return 0.0;
        const double Q = table_lookup(D, &p.QHREL(1, m, 1), &p.QHREL(1, m, 2), p.NQH[static_cast<std::size_t>(m - 1)]);
        return H1 > H2 ? Q : -Q;
    }
    case CHF_STRUCTURE_QH1H2: {
        const int n1 = p.NQH1H2(m, 1), n2 = p.NQH1H2(m, 2);
        // The head difference is the first axis, so point list 2 and its count n2 come first and
        // the slice must be packed with that index fastest. The sign of the flow comes from the
        // table.
        return grid_lookup(H1 - H2, H1 - zmax, &p.H1H2PTS(1, m, 2), n2, &p.H1H2PTS(1, m, 1), n1, &p.QH12(1, 1, m));
    }
    case CHF_STRUCTURE_QHUHD: {
        const bool first_up = H1 > H2;
        // The crest cancels in x, which is the absolute head difference. H1 = 3, H2 = 8 and a
        // crest of 2 give HU = 6 and x = 5, and the flow is negated below.
        const double HU = std::max(H1, H2) - zmax, x = HU - (std::min(H1, H2) - zmax);
        const int nu = p.NQHUHD(m, 1), nd = p.NQHUHD(m, 2);
        const double Q = grid_lookup(x, HU, &p.HUHDPTS(1, m, 2), nd, &p.HUHDPTS(1, m, 1), nu, &p.QHUD(1, 1, m));
        return first_up ? Q : -Q;
    }
    // Two independent rating curves, one per end, are added, so any reversal of flow must be in
    // the tabulated values.
    case CHF_STRUCTURE_Q1H1Q2H2: {
        const double Q1 = table_lookup(H1 - zmax, &p.Q1H1REL(1, m, 1), &p.Q1H1REL(1, m, 2), p.NQ1H1Q2H2(m, 1));
        const double Q2 = table_lookup(H2 - zmax, &p.Q2H2REL(1, m, 1), &p.Q2H2REL(1, m, 2), p.NQ1H1Q2H2(m, 2));
        return Q1 + Q2;
    }
    case CHF_STRUCTURE_CHANNEL: {
        const Side a = side_of(structure_side_row(p, 2 * m - 1)), b = side_of(structure_side_row(p, 2 * m));
        // No friction iteration here: the computed Darcy-Weisbach law keeps
        // its plain coefficient.
        ConductanceParts parts;
        // The sides' lengths are summed, not averaged as for segments: 20 and 30 give 50 here.
        return diffusion_law(p, t, a, b, a.L + b.L, delta, w, H1, H2, parts);
    }
    case CHF_STRUCTURE_QT: {
        const int n = p.NQT[static_cast<std::size_t>(m - 1)];
        if (n < 1) return 0.0;
        // The first tabulated discharge serves steady periods and single-entry tables.
        float q = p.QT(1, m, 2);
        if (clock.ISS == 0 && n > 1) {
            std::vector<double> times(static_cast<std::size_t>(n));
            for (int i = 1; i <= n; ++i) times[static_cast<std::size_t>(i - 1)] = p.QT(i, m, 1);
            float result = 0.0f;
            double next_time = 0.0;
            UTIL_TIME_TABLE_INTERPOLATE(0, DoubleView(times.data(), times.size()),
                                        std::span<const float>(&p.QT(1, m, 2), static_cast<std::size_t>(n)),
                                        std::span<float>(&result, 1), n, 1, clock.TOTIM, clock.TMIN, clock.DELT, 2,
                                        next_time);
            q = result;
        }
        // The sign tells which end is drained, and that end's depth fades the discharge: node 1
        // for zero or positive q, node 2 for negative.
        return q >= 0.0f ? faded(datum1, H1, q) : faded(datum2, H2, q);
    }
    case CHF_STRUCTURE_DARCY: {
        const bool first_up = H1 >= H2;
        // QDAR is faded by the end with the higher head, a tie going to node 1, and the caller
        // treats the result as a conductance.
        return faded(first_up ? datum1 : datum2, first_up ? H1 : H2, p.QDAR[static_cast<std::size_t>(m - 1)]);
    }
    default: return 0.0;
    }
}

}  // namespace pelorin
