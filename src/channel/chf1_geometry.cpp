/*
 * Gives the hydraulic geometry of one channel segment at a given head: flow area, wetted
 * perimeter, top width, stored volume, and the conductances for leakage, special boundaries and
 * bank weirs. Each calculation reads the segment's properties through a ChannelRow and branches on
 * its section type; tabulated sections and water bodies are interpolated from the arrays that
 * ChannelTables points to. The boundary and leakage conductances are built from the area,
 * perimeter and top width functions, so a change in one of those carries into them. Nothing is
 * remembered between calls.
 */
#include "channel/chf1_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "overland/olf1_depth_functions.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

namespace {

constexpr double PI_AREA = 3.1415925;       // the full-pipe area's constant
constexpr double PI_PERIMETER = 3.1415927;  // the perimeter's
// A full pipe has no free surface; a tiny width instead of zero keeps the quotient A / T of the
// critical-depth boundary finite.
constexpr double PIPE_TOP_WIDTH_FULL = 1.0e-10;
// Slope of the volume multiplier of CHF1_SEGMENT_VOLUME at and below the datum, picked there by
// ISCHEMEC.
constexpr double SMOOTHING_SLOPE_COUPLED = 0.001;
constexpr double SMOOTHING_SLOPE_OTHER = 1.0e-11;
constexpr float WEIR_NEAR_BANK = 1.0e-4f;
constexpr double WEIR_MIN_DIFFERENCE = 1.0e-4;

template <class T>
View<const T> as_const(View<T> v) {
    return {v.data(), v.size()};
}

// Gives 0 for a table without points. The point counts are 0 for a table number out of range, so
// such a number ends here and the empty span is not read.
double lookup(double x, std::span<const float> xs, std::span<const float> ys, int n) {
    if (n < 1) return 0.0;
    double y = 0.0;
    UTIL_TABLE_INTERPOLATE(x, y, xs, ys, n);
    return y;
}

// Depth of the perimeter, top width and exchange: at least the rill height.
double floored_depth(double h, const ChannelRow& r, double bed) { return std::max(r(CHF_SEG_RILL), h - bed); }

// Length of the bank weir; 0 for a pipe.
double weir_length(const ChannelRow& r, const ChannelTables& t) {
    switch (r.section_type()) {
    case CHF_SECTION_PIPE: return 0.0;
    case CHF_SECTION_WATER_BODY: return t.WBODY_PERIMETER(static_cast<std::size_t>(r.table_number()));
    // Both banks count, so a segment 100 long has a weir 200 long.
    default: return 2.0 * r(CHF_SEG_LENGTH);
    }
}

// The flow area over the depth d above the boundary datum, A / d: the
// critical discharge A sqrt(g A / T) of the section is this times
// sqrt(g A / T) times d. A trapezoid and a rectangle give it in closed form.
double area_per_depth(double d, double A, const ChannelRow& r) {
    switch (r.section_type()) {
    case CHF_SECTION_TRAPEZOID:
    case CHF_SECTION_RECTANGLE:
        // Dividing by d beforehand avoids the quotient: with width 4, slopes 1 and 2 and d = 2 the
        // area is 14, and this gives 4 + 2 * 3 / 2 = 7.
        return r(CHF_SEG_BOTTOM_WIDTH) + d * (r(CHF_SEG_SIDE_SLOPE_1) + r(CHF_SEG_SIDE_SLOPE_2)) / 2.0;
    default: return A / d;
    }
}

// The head must not be negative, since the power 1.5 would give NaN; both callers return first
// when the upper head is not above the bank.
double free_weir_flow(double head_above_bank, double L, float GRAVCH, float CWEIRCH) {
    return static_cast<double>(CWEIRCH) * std::sqrt(2.0 * static_cast<double>(GRAVCH)) * (2.0 / 3.0) *
           std::pow(head_above_bank, 1.5) * L;
}

}  // namespace

ChannelRow segment_row(SharedData& s, int segment) {
    return {s.SEGPROP(), static_cast<int>(s.chf_rows()), segment};
}

// Presents one side of a structure in the same form as a segment row, so that the geometry
// functions here serve both.
ChannelRow structure_side_row(ChannelPackage& p, int row) {
    return {DoubleView(p.STRCHNL.values.data(), p.STRCHNL.values.size()), p.STRCHNL.n1, row};
}

// Holds views and pointers, not copies: the package must outlive this object, and the arrays must
// stay where they are while it is used.
ChannelTables::ChannelTables(SharedData& s, const ChannelPackage& p)
    : MXPT_T(p.MXPT_T), SECTION_NPTS(as_const(p.SECTION_NPTS(s))), SECTION_LEAK_INDEX(as_const(p.SECTION_LEAK_INDEX(s))),
      WBODY_NPTS(as_const(p.WBODY_NPTS(s))), WBODY_LEAK_INDEX(as_const(p.WBODY_LEAK_INDEX(s))),
      SECTION_DEPTH(as_const(p.SECTION_DEPTH(s))), SECTION_AREA(as_const(p.SECTION_AREA(s))),
      SECTION_PERIMETER(as_const(p.SECTION_PERIMETER(s))), SECTION_TOP_WIDTH(as_const(p.SECTION_TOP_WIDTH(s))),
      SECTION_LEAKANCE(as_const(p.SECTION_LEAKANCE(s))), WBODY_DEPTH(as_const(p.WBODY_DEPTH(s))),
      WBODY_AREA(as_const(p.WBODY_AREA(s))), WBODY_LEAKANCE(as_const(p.WBODY_LEAKANCE(s))),
      WBODY_PERIMETER(as_const(p.WBODY_PERIMETER(s))), BCQHR(&p.BCQHR), NIPTSBC(&p.NIPTSBC) {}

std::span<const float> ChannelTables::section(View<const float> column, int t) const {
    const std::size_t first = static_cast<std::size_t>(t - 1) * static_cast<std::size_t>(MXPT_T);
    // Table t takes MXPT_T consecutive entries: with MXPT_T = 20, table 3 is entries 40 to 59
    // counted from 0. A number below 1 or a slice past the end gives an empty span.
    if (t < 1 || first + static_cast<std::size_t>(MXPT_T) > column.size()) return {};
    return {column.data() + first, static_cast<std::size_t>(MXPT_T)};
}
int ChannelTables::section_points(int t) const {
    return t >= 1 && static_cast<std::size_t>(t) <= SECTION_NPTS.size() ? SECTION_NPTS(static_cast<std::size_t>(t)) : 0;
}
int ChannelTables::body_points(int w) const {
    return w >= 1 && static_cast<std::size_t>(w) <= WBODY_NPTS.size() ? WBODY_NPTS(static_cast<std::size_t>(w)) : 0;
}

// Depth is counted from the datum z that the caller chooses, not from the bed. Water bodies fall
// to the default and give 0, because CHF1_SEGMENT_VOLUME integrates their tables itself.
double CHF1_FLOW_AREA(double h, const ChannelRow& r, double z, const ChannelTables& t) {
    const double d = h - z;
    if (d <= 0.0) return 0.0;
    // The bottom width column holds the radius when the section is a pipe.
    const double w = r(CHF_SEG_BOTTOM_WIDTH), R = w;
    switch (r.section_type()) {
    case CHF_SECTION_TRAPEZOID: return w * d + d * d * (r(CHF_SEG_SIDE_SLOPE_1) + r(CHF_SEG_SIDE_SLOPE_2)) / 2.0;
    case CHF_SECTION_RECTANGLE: return w * d;
    case CHF_SECTION_PIPE: {
        // Below mid-height the area is the circular sector less its triangle: R = 1 and d = 0.5
        // give b = 0.5 and 1.047 - 0.433 = 0.614.
        if (d < R) {
            const double b = R - d;
            return R * R * std::acos(b / R) - b * std::sqrt(R * R - b * b);
        }
        // Capping the depth at the crown keeps the square root real and holds the area at that of
        // the full pipe under any higher head.
        const double e = std::min(d, 2.0 * R) - R;
        return (PI_AREA - std::acos(e / R)) * R * R + e * std::sqrt(R * R - e * e);
    }
    case CHF_SECTION_TABULATED: {
        const int k = r.table_number();
        return lookup(d, t.section(t.SECTION_DEPTH, k), t.section(t.SECTION_AREA, k), t.section_points(k));
    }
    default: return 0.0;
    }
}

double CHF1_WETTED_PERIMETER(double h, const ChannelRow& r, double bed, int IPRSMN, const ChannelTables& t) {
    const double y = floored_depth(h, r, bed);
    const double w = r(CHF_SEG_BOTTOM_WIDTH), R = w;
    switch (r.section_type()) {
    case CHF_SECTION_TRAPEZOID: {
        const double s1 = r(CHF_SEG_SIDE_SLOPE_1), s2 = r(CHF_SEG_SIDE_SLOPE_2);
        return w + y * (std::sqrt(s1 * s1 + 1.0) + std::sqrt(s2 * s2 + 1.0));
    }
    // Only the bottom counts, so the perimeter of a rectangle does not change with head.
    case CHF_SECTION_RECTANGLE: return w;
    case CHF_SECTION_PIPE:
        if (y < R) return 2.0 * R * std::acos((R - y) / R);
        if (y <= 2.0 * R) return 2.0 * R * (PI_PERIMETER - std::acos((y - R) / R));
        // With IPRSMN set, the perimeter goes on growing above the crown by two vertical walls: R
        // = 0.5 and y = 1.4 give 3.14 + 2 * 0.4 = 3.94. Otherwise it stays at the full circle.
        return 2.0 * R * PI_PERIMETER + (IPRSMN != 0 ? 2.0 * (y - 2.0 * R) : 0.0);
    case CHF_SECTION_TABULATED: {
        const int k = r.table_number();
        return lookup(y, t.section(t.SECTION_DEPTH, k), t.section(t.SECTION_PERIMETER, k), t.section_points(k));
    }
    default: return 0.0;
    }
}

double CHF1_TOP_WIDTH(double h, const ChannelRow& r, const ChannelTables& t) {
    const double y = floored_depth(h, r, r(CHF_SEG_BED));
    const double w = r(CHF_SEG_BOTTOM_WIDTH), R = w;
    switch (r.section_type()) {
    case CHF_SECTION_TRAPEZOID: return w + y * (r(CHF_SEG_SIDE_SLOPE_1) + r(CHF_SEG_SIDE_SLOPE_2));
    case CHF_SECTION_RECTANGLE: return w;
    case CHF_SECTION_PIPE: {
        if (y >= 2.0 * R) return PIPE_TOP_WIDTH_FULL;
        // b turns negative above mid-height but is squared, so one formula serves both halves: R =
        // 1 gives 1.73 at y = 0.5 and at y = 1.5.
        const double b = R - std::max(0.0, y);
        return 2.0 * std::sqrt(R * R - b * b);
    }
    case CHF_SECTION_TABULATED: {
        const int k = r.table_number();
        return lookup(y, t.section(t.SECTION_DEPTH, k), t.section(t.SECTION_TOP_WIDTH, k), t.section_points(k));
    }
    default: return 0.0;
    }
}

// Returns the volume above z, smoothed over the interval c, which must not be zero. The area
// handed back is not smoothed.
double CHF1_SEGMENT_VOLUME(double h, const ChannelRow& r, double c, double z, const ChannelTables& t, int ISCHEMEC,
                           double& area) {
    const double e = ISCHEMEC != 0 ? SMOOTHING_SLOPE_COUPLED : SMOOTHING_SLOPE_OTHER;
    double V0 = 0.0;
    if (r.section_type() != CHF_SECTION_WATER_BODY) {
        area = CHF1_FLOW_AREA(h, r, z, t);
        V0 = r(CHF_SEG_LENGTH) * area;
    } else {
        const int w = r.table_number(), n = t.body_points(w);
        const std::span<const float> d = t.body(t.WBODY_DEPTH, w), a = t.body(t.WBODY_AREA, w);
        const double D = h - z;
        if (n < 1) {
            area = 0.0;
        } else {
            // From depth 0 to the first table depth the body holds its first area.
            V0 = static_cast<double>(a[0]) * static_cast<double>(d[0]);
            // k ends as the 1-based number of the last table depth below D, or 1. The loop does
            // not stop early, so the table depths must ascend.
            int k = 1;
            for (int i = 1; i <= n - 1; ++i) {
                const double di = d[static_cast<std::size_t>(i - 1)], dn = d[static_cast<std::size_t>(i)];
                if (D > dn) {
                    V0 += (static_cast<double>(a[static_cast<std::size_t>(i - 1)]) + a[static_cast<std::size_t>(i)]) /
                          2.0 * (dn - di);
                    ++k;
                }
            }
            const double aD = lookup(D, d, a, n);
            // This is the mean area of the last, partial slice, not the area at D. With depths 0,
            // 1, 3, areas 10, 20, 40 and D = 2, the full slice adds 15; an interpolated area of 30
            // then gives a mean of 25 and a volume of 40.
            area = (aD + static_cast<double>(a[static_cast<std::size_t>(k - 1)])) / 2.0;
            V0 += area * (D - static_cast<double>(d[static_cast<std::size_t>(k - 1)]));
        }
    }
    // The cubic meets the line e * l at l = 0 in value and slope, and reaches 1 with zero slope at
    // l = 1, so the volume has no kink from the multiplier at either end for a Newton-type or
    // other iteration to meet.
    const double l = (h - z) / c;
    double m = 1.0;
    if (l <= 0.0)
        m = e * l;
    else if (l <= 1.0)
        m = (e - 2.0) * l * l * l + (3.0 - 2.0 * e) * l * l + e * l;
    return V0 * m;
}

double CHF1_SECTION_PROPERTY(double h, const ChannelRow& r, const ChannelTables& t) {
    const double bed = r(CHF_SEG_BED), factor = r(CHF_SEG_CONDUCTANCE);
    switch (r.section_type()) {
    // The perimeter of a rectangle is constant, so the factor is used without it.
    case CHF_SECTION_RECTANGLE: return factor;
    case CHF_SECTION_TRAPEZOID:
    case CHF_SECTION_PIPE: return factor * CHF1_WETTED_PERIMETER(h, r, bed, 0, t);
    case CHF_SECTION_TABULATED: {
        const int k = r.table_number(), n = t.section_points(k);
        // Testing n first also guards the index, since n is 0 for a table number out of range. A
        // leakance table replaces the segment's constant factor, and the length then has to be
        // multiplied in here.
        if (n > 0 && t.SECTION_LEAK_INDEX(static_cast<std::size_t>(k)) != 0) {
            const double y = floored_depth(h, r, bed);
            const double leakance = lookup(y, t.section(t.SECTION_DEPTH, k), t.section(t.SECTION_LEAKANCE, k), n);
            return leakance * r(CHF_SEG_LENGTH) * CHF1_WETTED_PERIMETER(h, r, bed, 0, t);
        }
        return factor * CHF1_WETTED_PERIMETER(h, r, bed, 0, t);
    }
    case CHF_SECTION_WATER_BODY: {
        const int w = r.table_number(), n = t.body_points(w);
        const double y = floored_depth(h, r, bed);
        const double a = lookup(y, t.body(t.WBODY_DEPTH, w), t.body(t.WBODY_AREA, w), n);
        if (n > 0 && t.WBODY_LEAK_INDEX(static_cast<std::size_t>(w)) != 0)
            return lookup(y, t.body(t.WBODY_DEPTH, w), t.body(t.WBODY_LEAKANCE, w), n) * a;
        return a * factor;
    }
    default: return 0.0;
    }
}

// Returns discharge per unit of depth above zd, so the outflow is the result times (h - zd). zd is
// set before the dry return and is valid even when the result is 0.
double CHF1_BOUNDARY_CONDUCTANCE(double h, double slope, const ChannelRow& r, float GRAVCH, int type, int IRFTYPC,
                                 const ChannelTables& t, int table, double& zd) {
    zd = r(CHF_SEG_BED) + r(CHF_SEG_RILL);
    if (h <= zd) return 0.0;
    switch (type) {
    case CHF_BC_ZERO_DEPTH_GRADIENT: {
        const double C = OLF1_FRICTION_COEFF(static_cast<float>(r(CHF_SEG_ROUGHNESS)), GRAVCH, IRFTYPC);
        const double x = OLF1_DEPTH_EXPONENT(IRFTYPC);
        const double A = std::max(0.0, CHF1_FLOW_AREA(h, r, zd, t));
        const double P = CHF1_WETTED_PERIMETER(h, r, r(CHF_SEG_BED), 0, t);
        // The friction-law discharge divided by depth; the return above for h <= zd keeps the
        // divisor positive.
        return C * A * std::pow(A / P, x) * std::sqrt(slope) / (h - zd);
    }
    case CHF_BC_CRITICAL_DEPTH: {
        const double A = std::max(0.0, CHF1_FLOW_AREA(h, r, zd, t));
        const double T = CHF1_TOP_WIDTH(h, r, t);
        // For a rectangle 4 wide at depth 1 with gravity 9.81 this is sqrt(9.81) * 4 = 12.5.
        return std::sqrt(static_cast<double>(GRAVCH) * A / T) * area_per_depth(h - zd, A, r);
    }
    case CHF_BC_TABULATED: {
        if (t.BCQHR == nullptr || table < 1 || table > t.BCQHR->n2) return 0.0;
        const ChannelTable<float>& q = *t.BCQHR;
        const int n = (*t.NIPTSBC)[static_cast<std::size_t>(table - 1)];
        const std::span<const float> depth(&q(1, table, 1), static_cast<std::size_t>(q.n1));
        const std::span<const float> per_depth(&q(1, table, 2), static_cast<std::size_t>(q.n1));
        // The table already holds discharge per depth, so the value is not divided again.
        return lookup(std::max(0.0, h - zd), depth, per_depth, n);
    }
    default: return 0.0;
    }
}

double CHF1_WEIR_FLOW(double h_c, double h_o, const ChannelRow& r, float GRAVCH, float CWEIRCH,
                      const ChannelTables& t) {
    const double L = weir_length(r, t), zb = r(CHF_SEG_BANK);
    const double h_u = std::max(h_c, h_o), h_d = std::min(h_c, h_o);
    if (L == 0.0 || h_u <= zb) return 0.0;
    double Q = free_weir_flow(h_u - zb, L, GRAVCH, CWEIRCH);
    // Water above the bank on the lower side reduces the flow: bank 10 and heads 12 and 11 give a
    // factor of sqrt(1 / 2) = 0.71, and equal heads give 0.
    if (h_d > zb) Q *= std::sqrt((h_u - h_d) / (h_u - zb));
    // Positive means flow from the h_c side to the h_o side.
    return h_c >= h_o ? Q : -Q;
}

// The caller passes the heads already ordered, upper first, with delta as their difference. K
// times delta then equals the size of CHF1_WEIR_FLOW, except where delta is under its floor or the
// upper head is close to the bank.
double CHF1_WEIR_CONDUCTANCE(double h_u, double h_d, const ChannelRow& r, float GRAVCH, double delta, float CWEIRCH,
                             const ChannelTables& t) {
    const double L = weir_length(r, t), zb = r(CHF_SEG_BANK);
    if (L == 0.0 || h_u <= zb) return 0.0;
    double K = free_weir_flow(h_u - zb, 1.0, GRAVCH, CWEIRCH) / std::max(WEIR_MIN_DIFFERENCE, delta) * L;
    // Within 1.0e-4 of the bank the submergence factor is left out, as its divisor would be tiny
    // there.
    if (h_d > zb && !(std::fabs(static_cast<float>(h_u - zb)) < WEIR_NEAR_BANK)) K *= std::sqrt(delta / (h_u - zb));
    return K;
}

}  // namespace pelorin
