// Depth-flow relations of the eight-point section and the rating table.
#include "streams/sfr2/depth_flow.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Wetted part of one section piece at a level.
struct PieceWet {
    float area = 0.0f, perimeter = 0.0f;
    double width = 0.0;
    bool wet = false;
};

// Trims a piece to its wet stretch by finding where the water line cuts the bed, then treats that
// stretch as a trapezoid. With points (0, 2) and (10, 0) and level 1, ya becomes 10 - 10 * (-1) /
// (-2) = 5 and db = 1, so the width is 5, the area 2.5 and the perimeter sqrt(26).
PieceWet wet_part(double level, double y1, double z1, double y2, double z2) {
    double ya = y1, yb = y2, da = 0.0, db = 0.0;
    if (level <= z1 && level <= z2) return {};
    // Point 2 must lie below the level here, since both ends dry has already returned; z2 - z1 is
    // therefore not 0. The next branch mirrors this.
    if (level <= z1) {
        ya = y2 - (y2 - y1) * (z2 - level) / (z2 - z1);
        db = level - z2;
    } else if (level <= z2) {
        yb = y1 + (y2 - y1) * (level - z1) / (z2 - z1);
        da = level - z1;
    } else {
        da = level - z1;
        db = level - z2;
    }
    PieceWet w;
    if (da + db <= 0.0) return w;
    // A vertical piece has a run of 0: it adds no area or width, but its wet height still enters
    // the perimeter.
    const double run = yb - ya;
    w.area = static_cast<float>((da + db) / 2.0 * run);
    w.perimeter = static_cast<float>(std::sqrt(run * run + (da - db) * (da - db)));
    w.width = run;
    w.wet = true;
    return w;
}

// Manning flow of one subsection with area a and perimeter p.
double subsection_flow(double a, double p, double manning, double roughness, double slope, bool single) {
    // A dry subsection would otherwise divide 0 by 0 in the hydraulic radius.
    if (p <= 0.0) return 0.0;
    const double radius_term = static_cast<float>(std::pow(a / p, static_cast<double>(2.0f / 3.0f)));
    // The 4-byte quotient differs in its last digits from the 8-byte one, so the flag must stay
    // the same through a whole search for its errors to be comparable.
    const double coefficient = single ? static_cast<float>(manning / roughness) : manning / roughness;
    return coefficient * a * radius_term * std::sqrt(slope);
}

double lowest_elevation(const float* section) { return *std::min_element(section + 8, section + 16); }

}  // namespace

SectionFlow SFR2_XSEC_FLOW(double level, const float* section, float manning, float channel_roughness,
                           float bank_roughness, float slope) {
    return section_flow(level, section, manning, channel_roughness, bank_roughness, slope, RelationForm{});
}

SectionFlow section_flow(double level, const float* section, float manning, float channel_roughness,
                         float bank_roughness, float slope, const RelationForm& form) {
    SectionFlow r;
    double area = 0.0, perimeter = 0.0;
    for (int k = 1; k <= 7; ++k) {
        // Piece k joins points k and k + 1; distances sit at k - 1 and k, elevations eight places
        // further on.
        const PieceWet w = wet_part(level, section[k - 1], section[k + 7], section[k], section[k + 8]);
        if (w.wet) {
            area += w.area;
            perimeter += w.perimeter;
            r.width += w.width;
        }
        // Pieces 2, 5 and 7 each close a subsection: left bank, channel, right bank. Each is given
        // its own roughness and hydraulic radius, which is why area and perimeter restart at 0
        // while the width keeps adding up over the section.
        if (k == 2 || k == 5 || k == 7) {
            const float n = k == 5 ? channel_roughness : bank_roughness;
            r.flow += subsection_flow(area, perimeter, manning, n, slope, form.coefficient_in_single);
            r.perimeter += perimeter;
            area = perimeter = 0.0;
        }
    }
    return r;
}

SectionDepth SFR2_SECANT_DEPTH(double flow, const float* section, float slope, float manning,
                               float channel_roughness, float bank_roughness, int segment, int reach,
                               int list_unit, int& counter) {
    return section_depth(flow, section, slope, manning, channel_roughness, bank_roughness, segment, reach, list_unit,
                         counter, RelationForm{});
}

SectionDepth section_depth(double flow, const float* section, float slope, float manning, float channel_roughness,
                           float bank_roughness, int segment, int reach, int list_unit, int& counter,
                           const RelationForm& form) {
    const double zmin = lowest_elevation(section);
    const float tolerance = 1.0e-6f;
    // Positive while the section carries less than the wanted flow, so a too shallow depth gives a
    // positive error and a too large depth a negative one.
    auto error_at = [&](double depth) {
        return flow - section_flow(zmin + depth, section, manning, channel_roughness, bank_roughness, slope, form).flow;
    };
    SectionDepth r;
    // Wide-channel estimate from the distance between points 3 and 6. For a width of 10, manning
    // 1, slope 0.0001, roughness 0.03 and flow 3, the denominator is 0.1 and d0 = 0.9^0.6, about
    // 0.939; the second estimate is then about 1.033.
    const double denominator =
        static_cast<double>((section[5] - section[2]) * manning) * std::sqrt(static_cast<double>(slope));
    double d0 = 0.0;
    if (denominator > 0.0) d0 = std::pow(channel_roughness * flow / denominator, form.first_guess_exponent);
    // The negated test also catches a NaN, which a negative flow gives under the fractional
    // exponent.
    if (!(d0 > 0.0)) {
        counter = 0;
        return r;
    }
    double e0 = error_at(d0);
    double d1 = form.second_estimate_factor * d0;
    double e1 = error_at(d1);
    // Secant point, or the midpoint of a wide bracket or of equal errors.
    auto estimate = [&]() {
        // Opposite error signs bracket the root. If one depth is more than twice the other,
        // halving is preferred to the secant: depths 1 and 3 give 2.
        if (e0 * e1 < 0.0 && (d0 > 2.0 * d1 || d1 > 2.0 * d0)) return (d0 + d1) / 2.0;
        // Equal errors would make the secant's divisor 0.
        if (e1 == e0) return (d0 + d1) / 2.0;
        return d1 - (d1 - d0) * e1 / (e1 - e0);
    };
    double d2 = estimate();
    // For a very small flow both starting depths can already lie within the tolerance of the
    // estimate, and the search is skipped.
    if (std::fabs(d2 - d0) < tolerance && std::fabs(d2 - d1) < tolerance) {
        d2 = (d0 + d1) / 2.0;
    } else {
        counter = 1;
        while (true) {
            d2 = estimate();
            // Tested against the old bounds, before d2 replaces one of them; afterwards one
            // difference would be 0 and the search would always stop. The counter condition forces
            // at least three passes.
            const bool last = counter > 2 && (std::fabs(d2 - d0) < tolerance || std::fabs(d2 - d1) < tolerance ||
                                              std::fabs(e1 - e0) < 1.0e-4);
            const double e2 = error_at(d2);
            // With a bracket, d2 replaces the end whose error has its sign, so the root stays
            // enclosed. Without one, the older depth with the smaller error is kept as d0 and d2
            // becomes d1.
            if (e1 * e2 < 0.0 && e0 * e1 < 0.0) {
                d0 = d2;
                e0 = e2;
            } else if (e0 * e1 < 0.0) {
                d1 = d2;
                e1 = e2;
            } else {
                if (std::fabs(e1) < std::fabs(e0)) {
                    d0 = d1;
                    e0 = e1;
                }
                d1 = d2;
                e1 = e2;
            }
            ++counter;
            // Tested before `last`, so the warning is also written when the search closes on the
            // pass that reaches the limit.
            if (counter > 100) {
                fio::check_write(fio::write(list_unit, form.secant_failure_format, segment, reach, d2, d0, d1));
                break;
            }
            if (last) break;
        }
    }
    // The search keeps only flow errors, so perimeter and width are evaluated once more at the
    // final depth.
    const SectionFlow at = section_flow(zmin + d2, section, manning, channel_roughness, bank_roughness, slope, form);
    r.depth = d2;
    r.perimeter = at.perimeter;
    r.width = at.width;
    return r;
}

namespace {

// log10-log10 interpolation of y over x between two table points.
double log_line(double x, double x_lo, double x_hi, double y_lo, double y_hi) {
    // A power law through both points: x from 1 to 100 and y from 2 to 8 give 4 at x = 10. All
    // values must be above 0 and the two x must differ.
    const double slope = (std::log10(y_hi) - std::log10(y_lo)) / (std::log10(x_hi) - std::log10(x_lo));
    return std::pow(10.0, std::log10(y_lo) + slope * (std::log10(x) - std::log10(x_lo)));
}

// Upper point of the interval holding x among the n values keyed by key(i):
// the first i >= 2 with x <= key(i), or n beyond the last.
template <class Key>
int upper_point(double x, int n, Key key) {
    // Starting at 2 leaves a lower point for the caller's hi - 1, so the table needs at least two
    // points, with ascending keys.
    for (int i = 2; i <= n; ++i)
        if (x <= key(i)) return i;
    return n;
}

}  // namespace

TableValue SFR2_TABLE_FLOW_FROM_DEPTH(double depth, const float* table, int points) {
    const int n = points;
    auto flow = [&](int i) -> double { return table[i - 1]; };
    auto depth_at = [&](int i) -> double { return table[n + i - 1]; };
    auto width = [&](int i) -> double { return table[2 * n + i - 1]; };
    TableValue r;
    // The straight line also keeps a depth of 0 away from the logarithms. With 10 as first flow,
    // 0.5 as first depth and 6 as first width, depth 0.2 gives flow 4 and width 2.4.
    if (depth <= depth_at(1)) {
        r.value = flow(1) / depth_at(1) * depth;
        r.width = width(1) / flow(1) * r.value;
        return r;
    }
    const int hi = upper_point(depth, n, depth_at), lo = hi - 1;
    r.value = log_line(depth, depth_at(lo), depth_at(hi), flow(lo), flow(hi));
    r.width = log_line(depth, depth_at(lo), depth_at(hi), width(lo), width(hi));
    return r;
}

TableValue SFR2_TABLE_DEPTH_WIDTH(double flow, const float* table, int points) {
    const int n = points;
    auto flow_at = [&](int i) -> double { return table[i - 1]; };
    auto depth = [&](int i) -> double { return table[n + i - 1]; };
    auto width = [&](int i) -> double { return table[2 * n + i - 1]; };
    TableValue r;
    // Undoes the line of the depth lookup: with the same first point, flow 4 returns depth 0.2 and
    // width 2.4.
    if (flow <= flow_at(1)) {
        r.value = depth(1) / flow_at(1) * flow;
        r.width = width(1) / flow_at(1) * flow;
        return r;
    }
    const int hi = upper_point(flow, n, flow_at), lo = hi - 1;
    r.value = log_line(flow, flow_at(lo), flow_at(hi), depth(lo), depth(hi));
    r.width = log_line(flow, flow_at(lo), flow_at(hi), width(lo), width(hi));
    return r;
}

namespace {

// Refused at the record that began the segment's data.
[[noreturn]] void stop_relation_value(const SegmentPeriodForm& f, const SegmentArrays& a, int segment,
                                      const std::string& entry, float value, int icalc) {
    refuse_input_layout(f.list_unit, a.place(segment),
                        "(1X,/1X,A,' -- SEGMENT ',I6,': ',A,' (',1P,E12.4,') MUST BE ABOVE 0 FOR ICALC ',"
                        "I1,' -- PROGRAM STOPPING')",
                        std::string(f.package), segment, entry, value, icalc);
}

}  // namespace

void check_relation_data(const SegmentPeriodForm& f, SegmentArrays& a) {
    for (int s = 1; s <= f.nss; ++s) {
        const int icalc = a.code(1, s);
        auto positive = [&](int column, const char* entry) {
            // Written as a negated comparison so that a NaN is refused too.
            if (!(a.value(column, s) > 0.0f)) stop_relation_value(f, a, s, entry, a.value(column, s), icalc);
        };
        if (icalc == 1) {
            positive(9, "WIDTH1");
            positive(14, "WIDTH2");
        } else if (icalc == 3) {
            positive(9, "CDPTH");
            positive(10, "FDPTH");
            positive(14, "AWDTH");
        } else if (icalc == 4) {
            const int n = a.code(2, s);
            // Widths follow the n flows and n depths, so n = 5 checks places 11 to 15. A width of
            // 0 or less has no logarithm for the interpolation between points.
            for (int k = 1; k <= n; ++k) {
                const float w = a.rating(2 * n + k, s);
                if (!(w > 0.0f)) stop_relation_value(f, a, s, "TABLE WIDTH " + std::to_string(k), w, icalc);
            }
        }
    }
}

}  // namespace pelorin
