#include "utilities/helpers.hpp"

#include <algorithm>
#include <cassert>

namespace pelorin {

void UTIL_TABLE_INTERPOLATE(double x, double& y, std::span<const float> xs, std::span<const float> ys, int n) {
    assert(n >= 1 && xs.size() >= std::size_t(n) && ys.size() >= std::size_t(n));
    if (n == 1) {
        y = ys[0];
        return;
    }
    const double c = std::max(static_cast<double>(xs[0]), std::min(x, static_cast<double>(xs[n - 1])));
    // 1-based bisection: lo and hi end on neighbouring rows with xs(lo) <= c.
    int lo = 1;
    int hi = n;
    int mid = (n + 1) / 2;
    while (hi - lo != 1) {
        if (xs[mid - 1] > c) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    const float dx = xs[lo] - xs[lo - 1];
    const float dy = ys[lo] - ys[lo - 1];
    y = (c - xs[lo - 1]) / dx * dy + ys[lo - 1];
}

}  // namespace pelorin
