#pragma once
// What the sources of the fractured-well package share: the rows of the
// list, the cells and segments of a bore, the saturations it reads and the
// faded rate of a well.
#include <cstddef>

#include "boundaries/fwl4.hpp"
#include "boundaries/wl5_detail.hpp"

namespace pelorin::fwl4 {

// pi as the package's single-precision constant, and widened.
constexpr float PI_SINGLE = 3.1415927f;
constexpr double PI = static_cast<double>(PI_SINGLE);

inline View<float> list_row(SharedData& s, int i) {
    return s.ws.x_real(s.FWL_LIST_AT + (i - 1) * s.FWL_ROW_LENGTH, static_cast<std::size_t>(s.FWL_ROW_LENGTH));
}

// One row of the list, its integers truncated.
struct Well {
    int first = 0, last = 0, row = 0, column = 0;
    float bottom = 0.0f, radius = 0.0f, rate = 0.0f, storage = 0.0f;
};
inline Well well(SharedData& s, int i) {
    const View<float> r = list_row(s, i);
    return {static_cast<int>(r(1)), static_cast<int>(r(2)), static_cast<int>(r(3)), static_cast<int>(r(4)),
            r(5),                   r(6),                   r(7),                   r(8)};
}

// Plane position of the well's column and its cell in layer k.
inline int plane(const SharedData& s, const Well& w) { return (w.row - 1) * s.NCOL + w.column; }
inline std::size_t node(const SharedData& s, int k, const Well& w) {
    return static_cast<std::size_t>(wl5::cell(s, k, w.row, w.column));
}

// Top and bottom of layer k at plane position c (the period input makes
// sure every layer of a well has both).
inline float top(SharedData& s, int k, int c) {
    return s.TOP()(static_cast<std::size_t>((BCF4_TOP_SLAB(s, k) - 1) * s.NCOL * s.NROW + c));
}
inline float bottom(SharedData& s, int k, int c) {
    return s.BOTTOM()(static_cast<std::size_t>((BCF4_BOTTOM_SLAB(s, k) - 1) * s.NCOL * s.NROW + c));
}
// The bore segment in layer k: the cell's top to its bottom, in layer LEND
// down to the bore bottom.
struct Segment {
    float top = 0.0f, bottom = 0.0f;
};
inline Segment segment(SharedData& s, const Well& w, int k) {
    const int c = plane(s, w);
    return {top(s, k, c), k == w.last ? w.bottom : bottom(s, k, c)};
}

// Saturation of cell n at the new (or old) head: the flow package's
// saturation where it keeps one; else, in runs that keep none, the
// pseudo-soil saturation of the head clamped to [0, 1] over the segment.
double cell_saturation(SharedData& s, std::size_t n, const Segment& g, bool old);

// Saturation of the bore segment of cell n at the new and the old head:
// the flow package's (code 0) or the pseudo-soil curve's of the heads.
void segment_saturations(SharedData& s, std::size_t n, const Segment& g, double& S, double& S_old);

// The fading factor: 0 for x <= 0, x^(2 (1 - x)) for 0 < x < 1, 1 above.
double fading(double x);

// The rate of well w as applied at the heads of the moment: Qs, and its
// derivative by the head of the rate cell in `slope`. An injection is
// applied in full; an extraction fades out as the head of layer LEND nears
// the bore bottom (soil functions: as the saturation of layer LSTART nears 0).
// `rate_cell` is LEND, or LSTART with soil functions.
double faded_rate(SharedData& s, const Well& w, double& slope, int& rate_cell);

// The buoyancy flow of density-coupled runs down the bore from layer k to
// k + 1 with conductance C.
double bore_buoyancy(SharedData& s, const Well& w, int k, double C);

}  // namespace pelorin::fwl4
