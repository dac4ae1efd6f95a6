#pragma once
// What the three sources of the multi-node-well package share: the reading
// of the well table, node numbering and the cell values a well uses.
#include <cstddef>

#include "aquifer/bcf4.hpp"
#include "boundaries/wl5.hpp"

namespace pelorin::wl5 {

constexpr double PI = static_cast<double>(3.1415927f);
constexpr int VALUE_RATE = 7, VALUE_APPLIED_RATE = 9;

inline float& value(SharedData& s, int w, int v) {
    return s.FWEL5[static_cast<std::size_t>((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)];
}
inline float value(const SharedData& s, int w, int v) {
    return s.FWEL5[static_cast<std::size_t>((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)];
}

// One well of the table, its integers truncated.
struct Well {
    int first = 0, last = 0, row = 0, column = 0;
    float bottom = 0.0f, radius = 0.0f, rate = 0.0f, storage = 0.0f;
};
inline Well well(const SharedData& s, int w) {
    return {static_cast<int>(value(s, w, 1)), static_cast<int>(value(s, w, 2)), static_cast<int>(value(s, w, 3)),
            static_cast<int>(value(s, w, 4)), value(s, w, 5), value(s, w, 6), value(s, w, VALUE_RATE),
            value(s, w, 8)};
}

// Global node of the node of layer k of well w.
inline int node(const SharedData& s, int w, int k, const Well& x) {
    return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN + s.LENDFWL5[static_cast<std::size_t>(w - 1)] -
           (x.last - k);
}
// Subsurface node of cell (column, row, k).
inline int cell(const SharedData& s, int k, int row, int column) {
    return ((k - 1) * s.NROW + (row - 1)) * s.NCOL + column;
}

// Top and bottom of cell (column, row, k); false when the flow package keeps
// either of them for no such layer.
inline bool top_bottom(SharedData& s, int k, int row, int column, float& top, float& bottom) {
    const int t = BCF4_TOP_SLAB(s, k), b = BCF4_BOTTOM_SLAB(s, k);
    if (t < 1 || b < 1) return false;
    top = s.TOP()(static_cast<std::size_t>(bcf4_slab_cell(s, t, row, column)));
    bottom = s.BOTTOM()(static_cast<std::size_t>(bcf4_slab_cell(s, b, row, column)));
    return true;
}
inline float top_of(SharedData& s, int k, int row, int column) {
    float t = 0.0f, b = 0.0f;
    top_bottom(s, k, row, column, t, b);
    return t;
}
inline float bottom_of(SharedData& s, int k, int row, int column) {
    float t = 0.0f, b = 0.0f;
    top_bottom(s, k, row, column, t, b);
    return b;
}
// The bore interval of layer k: the cell's top down to its bottom, in layer
// LEND down to the well bottom.
inline void bore_interval(SharedData& s, const Well& x, int k, float& top, float& bottom) {
    top_bottom(s, k, x.row, x.column, top, bottom);
    if (k == x.last) bottom = x.bottom;
}

// The two ends of one connection of a well with their heads and the
// intervals of their relative permeabilities: a bore connection from the
// node of layer k to the node below (bore intervals), or the connection from
// the node of layer k to its cell (both over the cell).
struct Link {
    int i = 0, j = 0;
    double hi = 0.0, hj = 0.0;
    float ti = 0.0f, bi = 0.0f, tj = 0.0f, bj = 0.0f;
};
inline Link bore_link(SharedData& s, int w, int k, const Well& x) {
    Link l;
    l.i = node(s, w, k, x);
    l.j = node(s, w, k + 1, x);
    l.hi = s.HNEW().get(static_cast<std::size_t>(l.i));
    l.hj = s.HNEW().get(static_cast<std::size_t>(l.j));
    bore_interval(s, x, k, l.ti, l.bi);
    bore_interval(s, x, k + 1, l.tj, l.bj);
    return l;
}
inline Link cell_link(SharedData& s, int w, int k, const Well& x) {
    Link l;
    l.i = node(s, w, k, x);
    l.j = cell(s, k, x.row, x.column);
    l.hi = s.HNEW().get(static_cast<std::size_t>(l.i));
    l.hj = s.HNEW().get(static_cast<std::size_t>(l.j));
    top_bottom(s, k, x.row, x.column, l.ti, l.bi);
    l.tj = l.ti;
    l.bj = l.bi;
    return l;
}
// Whether the cell of layer k of the well takes part (IBOUND not 0).
inline bool cell_active(SharedData& s, int k, const Well& x) {
    return s.IBOUND()(static_cast<std::size_t>(cell(s, k, x.row, x.column))) != 0;
}

}  // namespace pelorin::wl5
