#pragma once
// Small shared helpers used by many packages.
#include <cstdint>
#include <span>

namespace pelorin {

// Listing table of the largest head change of the subsurface cells in each
// iteration 1..n, five to a line, with its layer, row and column (three
// location values per iteration).
void UTIL_PRINT_MAX_HEAD_CHANGES(std::span<const float> changes, std::span<const std::int32_t> locations, int n,
                                 int list_unit);

// Linear interpolation in a table of n rows: x is clamped to the first and
// last abscissa, the row interval is found by bisection, and y is the
// ordinate interpolated in that interval. A one-row table gives its single
// ordinate. The abscissae must be strictly ascending and n at least 1. The
// two table differences are 4-byte, the rest of the arithmetic 8-byte.
void UTIL_TABLE_INTERPOLATE(double x, double& y, std::span<const float> abscissae,
                            std::span<const float> ordinates, int n);

}  // namespace pelorin
