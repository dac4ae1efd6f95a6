/*
 * Writes a small loaded flow system to Matrix Market text and reads it back, comparing lines,
 * coefficients and right-hand side exactly. The values read are then solved densely, which shows
 * that the two files carry the whole system.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newton_fixture.hpp"
#include "support/dense_reference.hpp"
#include "support/matrix_market.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace {

// Three cells in a row, fixed heads 10 and 2 at the ends, conductance 1.
TEST(MatrixMarketExport, GlobalSystemRoundTripsExactly) {
    CellModel m = uniform_model("three cells", 3, 1, 1, 1.0f, 0.0);
    m.ibound = {-1, 1, -1};
    m.start_head = {10.0, 0.0, 2.0};
    GlobalSystemFixture f(m);
    f.build();
    formulate_model(f.s, m);
    UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);

    TempDir dir("matrix_market");
    const std::string a_path = (dir / "a.mtx").string(), b_path = (dir / "b.mtx").string();
    write_matrix_market(a_path, 3, f.s.NR_IA, f.s.NR_JA, f.s.NR_A);
    std::vector<double> rhs(3);
    for (int k = 1; k <= 3; ++k) rhs[k - 1] = f.s.NR_RHS().get(k);
    write_matrix_market_vector(b_path, rhs);

    // Three diagonals and four neighbour links make the 7 entries; each row starts with its
    // diagonal, so row 2 runs 2, 1, 3.
    EXPECT_EQ(read_lines(a_path), (std::vector<std::string>{
                                      "%%MatrixMarket matrix coordinate real general",
                                      "% global system: row k reads sum of a(k,j) h(j) = b(k)",
                                      "3 3 7",
                                      "1 1 1.0000000200408773e+20",
                                      "1 2 1",
                                      "2 2 -2",
                                      "2 1 1",
                                      "2 3 1",
                                      "3 3 1.0000000200408773e+20",
                                      "3 2 1",
                                  }));
    const MatrixMarketMatrix a = read_matrix_market(a_path);
    EXPECT_EQ(a.rows, 3);
    // Exact equality needs enough digits in the text and the entry order kept.
    EXPECT_EQ(a.value, f.s.NR_A);
    const std::vector<double> b = read_matrix_market_vector(b_path);
    EXPECT_EQ(b, rhs);
    // The file alone gives the heads.
    std::vector<double> dense(9, 0.0);
    // Indices are 1-based: entry (2,3) lands at (2-1)*3 + 3-1 = 5, row by row.
    for (std::size_t e = 0; e < a.value.size(); ++e) dense[(a.row[e] - 1) * 3 + a.column[e] - 1] += a.value[e];
    const std::vector<double> h = dense_solve(dense, b);
    // The huge diagonal swamps the link to cell 2: its term shifts this head by only about 6/1e20.
    EXPECT_NEAR(h[0], 10.0, 1e-12);
    // Row 2 gives 10 - 2h + 2 = 0, so h = 6.
    EXPECT_NEAR(h[1], 6.0, 1e-12);
    EXPECT_NEAR(h[2], 2.0, 1e-12);
}

}  // namespace
}  // namespace pelorin::test
