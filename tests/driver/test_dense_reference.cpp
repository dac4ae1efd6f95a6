/*
 * Checks the dense reference solvers on two systems small enough to solve by hand, one of cell
 * conductances, one in compressed rows.
 */
#include <gtest/gtest.h>

#include "support/dense_reference.hpp"

namespace pelorin::test {
namespace {

TEST(DenseReference, StripBetweenFixedHeadsIsLinear) {
    CellSystem s;
    s.ncol = 5;
    s.nrow = 1;
    s.nlay = 1;
    s.cond_row = {1, 1, 1, 1, 0};
    s.cond_col.assign(5, 0);
    s.cond_vert.assign(5, 0);
    s.hdiag.assign(5, 0);
    s.rhs.assign(5, 0);
    s.ibound = {-1, 1, 1, 1, -1};
    s.head = {10, 0, 0, 0, 2};
    auto h = solve_cell_system(s);
    // Four equal conductances share the drop from 10 to 2, so each cell lies 2 lower.
    EXPECT_NEAR(h[1], 8.0, 1e-12);
    EXPECT_NEAR(h[2], 6.0, 1e-12);
    EXPECT_NEAR(h[3], 4.0, 1e-12);
    EXPECT_EQ(h[4], 2.0);
}

TEST(DenseReference, CompressedRowsMatchTheDenseForm) {
    // [4 -1; -1 3] x = [3 2] -> x = (1, 1)
    std::vector<int> ia = {1, 3, 5}, ja = {1, 2, 2, 1};
    // One-based, diagonal first: row 2 holds 3, then -1 for column 1.
    std::vector<double> a = {4, -1, 3, -1}, b = {3, 2};
    auto x = solve_csr_system(2, ia, ja, a, b);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 1.0, 1e-14);
}

}  // namespace
}  // namespace pelorin::test
