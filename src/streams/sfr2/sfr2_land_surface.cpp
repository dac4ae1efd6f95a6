// Diversion streambeds laid along the land surface (all arithmetic 4-byte).
#include <string>

#include "aquifer/bcf4.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {
namespace {

constexpr float SLOPE_FLOOR = 1.0e-7f;
constexpr float SLOPE_SET = 1.0e-6f;

struct LandSurface {
    SharedData& s;
    View<float> top;
    int slab = 0;
    // TOP of layer 1 at the cell of reach l.
    float at(ReachArrays& r, int l) const { return top(bcf4_slab_cell(s, slab, r.cell(2, l), r.cell(3, l))); }
};

LandSurface land_surface(SharedData& s) {
    const int slab = BCF4_TOP_SLAB(s, 1);
    if (slab < 1)
        stop_with_listing(s, "no land surface",
                          "(1X,/1X,'SFR2 -- DIVERSION STREAMBEDS ALONG THE LAND SURFACE NEED THE TOP ELEVATION "
                          "OF LAYER 1, WHICH ITS LAYER TYPE DOES NOT HAVE')");
    return {s, s.TOP(), slab};
}

bool is_diversion(SegmentArrays& a, int segment) { return a.upstream(segment) >= 1; }

// Column 13 of every diversion from a segment becomes the depth of its
// lower bed top below the land surface at its last reach. The replacement
// acts on the stored value each time.
void lower_ends_to_depths(const LandSurface& g, SegmentArrays& a, ReachArrays& r) {
    for (int l = 1; l <= r.count; ++l) {
        const int seg = r.segment(l);
        const bool last_of_segment = l == r.count || r.segment(l + 1) != seg;
        if (last_of_segment && is_diversion(a, seg)) a.value(13, seg) = g.at(r, l) - a.value(13, seg);
    }
}

void lay_beds(const LandSurface& g, SegmentArrays& a, ReachArrays& r, int m, int first, int last) {
    const float L = a.value(1, m);
    const float upper_depth = g.at(r, first) - a.value(8, m);
    const float lower_depth = a.value(13, m);
    const float t_up = a.value(7, m), t_down = a.value(12, m);
    const int icalc = a.code(1, m);
    float upstream = 0.0f;
    for (int l = first; l <= last; ++l) {
        const float length = r.value(1, l);
        const float x = upstream + length / 2.0f;
        const float depth = upper_depth - (upper_depth - lower_depth) / L * x;
        const float top = g.at(r, l) - depth;
        const float thickness = t_up - (t_up - t_down) / L * x;
        r.value(3, l) = top;
        r.value(4, l) = top - thickness;
        if (icalc == 0) {
            r.value(15, l) = top + r.value(7, l);
        } else if (icalc >= 1 && icalc <= 4) {
            r.value(15, l) = top;
        }
        upstream += length;
    }
}

void set_slopes(SharedData& s, const LandSurface& g, SegmentArrays& a, ReachArrays& r, int m, int first,
                int last) {
    for (int l = first; l <= last; ++l) {
        if (l < 2 || l > r.count - 1) continue;   // the ends of the reach table keep their slopes
        const float z_before = r.value(3, l - 1), z_after = r.value(3, l + 1);
        const float l_before = r.value(1, l - 1), length = r.value(1, l), l_after = r.value(1, l + 1);
        const int number = r.cell(5, l);
        float slope = (z_before - z_after) / (l_before / 2.0f + length + l_after / 2.0f);
        if (number == 1) slope = (a.value(8, m) - z_after) / (length + l_after / 2.0f);
        if (r.cell(5, l + 1) < number)
            slope = (z_before - (g.at(r, l) - a.value(13, m))) / (l_before / 2.0f + length);
        if (slope < SLOPE_FLOOR) {
            write_listing(s,
                          "(1X,'SLOPE FOR SEGMENT AND REACH ',1X,I5,1X,I5,'IS LESS THAN 1.0E-07: SETTING SLOPE TO ',"
                          "'1.0E-06 ')",
                          m, number);
            slope = SLOPE_SET;
        }
        r.value(2, l) = slope;
    }
}

}  // namespace

void SFR2_LAND_SURFACE_DIVERSIONS(SharedData& s, Sfr2Package& p) {
    const LandSurface g = land_surface(s);
    SegmentArrays a = sfr2_segment_arrays(s, p);
    ReachArrays r = sfr2_reach_arrays(s);
    lower_ends_to_depths(g, a, r);
    // Each pass covers the reaches of its own segment only, also where
    // several diversions draw from one segment.
    int first = 1;
    while (first <= r.count) {
        const int m = r.segment(first);
        int last = first;
        while (last < r.count && r.segment(last + 1) == m) ++last;
        if (is_diversion(a, m)) {
            lay_beds(g, a, r, m, first, last);
            set_slopes(s, g, a, r, m, first, last);
        }
        first = last + 1;
    }
    write_listing(s, "(//)");
}

}  // namespace pelorin
