// Alternating-diagonal numbering of the cell equations for the direct
// solver. A cell at (column j, row i, layer k) lies on the diagonal plane
// d = j + i + k; its six neighbours lie on the planes d - 1 and d + 1. The
// cells of the odd planes are numbered first (the upper part), those of the
// even planes after them (the lower part). Within a plane the outer index
// descends, the middle index descends and the inner index ascends; the
// smallest grid extent is the outer loop and the second smallest the middle
// one, which keeps the band of the reduced system near their product.
#include <algorithm>

#include "solvers/de45.hpp"

namespace pelorin {

namespace {

// Which grid dimension is the outer, middle and inner loop of an ordering.
enum Dimension { COLUMN, ROW, LAYER };
struct Nesting {
    Dimension outer, middle, inner;
};

Nesting nesting_of(int ordering) {
    switch (ordering) {
        case 1:
            return {LAYER, ROW, COLUMN};
        case 2:
            return {LAYER, COLUMN, ROW};
        case 3:
            return {ROW, LAYER, COLUMN};
        case 4:
            return {ROW, COLUMN, LAYER};
        case 5:
            return {COLUMN, LAYER, ROW};
        default:
            return {COLUMN, ROW, LAYER};
    }
}

int extent(Dimension d, int ncol, int nrow, int nlay) { return d == COLUMN ? ncol : d == ROW ? nrow : nlay; }

}  // namespace

De45Ordering de45_choose_ordering(int ncol, int nrow, int nlay) {
    De45Ordering o;
    if (nlay <= ncol && nlay <= nrow)
        o.ordering = ncol >= nrow ? 1 : 2;
    else if (nrow <= ncol && nrow <= nlay)
        o.ordering = ncol >= nlay ? 3 : 4;
    else
        o.ordering = nrow >= nlay ? 5 : 6;
    const Nesting n = nesting_of(o.ordering);
    const int outer = extent(n.outer, ncol, nrow, nlay);
    const int middle = extent(n.middle, ncol, nrow, nlay);
    o.stencil_size = outer == 1 ? 5 : 7;
    o.default_mxbw = outer * middle + 1;
    return o;
}

const std::array<int, 6>& de45_neighbour_order(int ordering) {
    static const std::array<std::array<int, 6>, 6> orders = {{
        {FACE_WEST, FACE_NORTH, FACE_UP, FACE_DOWN, FACE_SOUTH, FACE_EAST},
        {FACE_NORTH, FACE_WEST, FACE_UP, FACE_DOWN, FACE_EAST, FACE_SOUTH},
        {FACE_WEST, FACE_UP, FACE_NORTH, FACE_SOUTH, FACE_DOWN, FACE_EAST},
        {FACE_UP, FACE_WEST, FACE_NORTH, FACE_SOUTH, FACE_EAST, FACE_DOWN},
        {FACE_NORTH, FACE_UP, FACE_WEST, FACE_EAST, FACE_DOWN, FACE_SOUTH},
        {FACE_UP, FACE_NORTH, FACE_WEST, FACE_EAST, FACE_SOUTH, FACE_DOWN},
    }};
    return orders[std::clamp(ordering, 1, 6) - 1];
}

void DE45_ORDER_EQUATIONS(SharedData& s, De45Package& p) {
    const int ncol = s.NCOL, nrow = s.NROW, nlay = s.NLAY;
    const int cells = ncol * nrow * nlay;
    auto eq = s.ws.x_int(p.DE45_EQUATION_NUMBER_AT, cells);
    auto ibound = s.IBOUND();
    std::fill(eq.begin(), eq.end(), 0);

    const Nesting n = nesting_of(p.DE45_ORDERING);
    const int O = extent(n.outer, ncol, nrow, nlay);
    const int Mi = extent(n.middle, ncol, nrow, nlay);
    const int In = extent(n.inner, ncol, nrow, nlay);
    const int S = ncol + nrow + nlay;

    int q = 0;
    auto number_planes = [&](int first_plane) {
        for (int d = first_plane; d <= S; d += 2) {
            for (int o = std::min(d - 2, O); o >= std::max(d - Mi - In, 1); --o) {
                for (int m = std::min(d - o - 1, Mi); m >= std::max(d - o - In, 1); --m) {
                    int index[3];
                    index[n.outer] = o;
                    index[n.middle] = m;
                    index[n.inner] = d - o - m;
                    const int cell = s.node(index[LAYER], index[ROW], index[COLUMN]);
                    if (ibound(cell) > 0) eq(cell) = ++q;
                }
            }
        }
    };
    number_planes(3);
    p.DE45_UPPER_COUNT = q;
    number_planes(4);
    p.DE45_LOWER_COUNT = q - p.DE45_UPPER_COUNT;
    p.DE45_EQUATION_COUNT = q;
}

}  // namespace pelorin
