/*
 * Checks the numerical helpers of the Newton solver on systems small enough to verify directly:
 * the scan for the largest head change, the block copy, the masked norm, and the incomplete LU
 * factor and solve. ScanFixture lays out the head records in the X workspace; its tests write
 * changes, scan once and read the records of iteration 2 back. Tridiagonal holds a matrix whose
 * incomplete factor is exact, so its solve can be compared with a reference solution. The last
 * test multiplies the factors of a larger grid matrix back together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basic/slots.hpp"
#include "newton_fixture.hpp"
#include "support/dense_reference.hpp"

namespace pelorin::test {
namespace {

// A 2 x 2 x 1 grid with 4 overland nodes and 2 channel nodes (10 nodes),
// the head records for MXITER 3 laid out in X, iteration 2 scanned.
struct ScanFixture {
    SharedData s;
    static constexpr int N = 10, COLUMNS = 2;
    int values_at = 1;

    ScanFixture() {
        s.NCOL = s.NROW = 2;
        s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = 4;
        s.OLF_NODE_COUNT = 4;
        s.MXCHN = 2;
        s.TOTAL_NODE_COUNT = N;
        s.MXITER = 3;
        s.KITER = 2;
        Workspaces& ws = s.ws;
        s.IBOUND_AT = ws.reserve_x(N);
        values_at = ws.reserve_x_double(N * COLUMNS);
        s.HPREV_AT = ws.reserve_x_double(N);
        s.ITER_MAX_HEAD_CHANGE_AT = ws.reserve_x(3);
        // Three indices for each of 3 iterations; the overland record below needs two (row and
        // column) and the channel record one.
        s.ITER_MAX_CHANGE_CELL_AT = ws.reserve_x(9);
        s.OLF_ITER_MAX_CHANGE_AT = ws.reserve_x(3);
        s.OLF_ITER_MAX_CHANGE_NODE_AT = ws.reserve_x(6);
        s.CHF_ITER_MAX_CHANGE_AT = ws.reserve_x(3);
        s.CHF_ITER_MAX_CHANGE_NODE_AT = ws.reserve_x(3);
        s.OLF_RECORD_LENGTH = s.CHF_RECORD_LENGTH = 3;
        // X gets its size after the last reservation, since X_NEXT_FREE is final only then. The
        // accessors used below reach into X, so none may be used before this line.
        ws.X.assign(ws.X_NEXT_FREE + 10, 0.0f);
        for (auto& b : s.IBOUND()) b = 1;
        // The full row range takes in all three domains: cells 1 to 4, overland nodes 5 to 8 and
        // channel nodes 9 and 10.
        s.NR_FIRST_ROW() = 1;
        s.NR_LAST_ROW() = N;
    }
    DoubleView values() { return s.ws.x_double(values_at, N * COLUMNS); }
    // Sets the change of node k in column c (the previous value stays 0).
    void change(int k, double d, int c = 1) { values()(static_cast<std::size_t>(c - 1) * N + k) = d; }
    int scan(float closure, int column = 1) {
        // The scan is expected to give 0, 1 or 2, so a flag that it never sets shows up as -1.
        int flag = -1;
        UTIL_NR_MAX_HEAD_CHANGE(s, values(), s.HPREV(), head_change_records(s), closure, flag, column);
        return flag;
    }
    // Layer, row and column of iteration 2: with three entries per iteration they start at 3 * (2
    // - 1) + 1 = 4.
    std::vector<int> cell() {
        auto c = s.ITER_MAX_CHANGE_CELL();
        return {c(4), c(5), c(6)};
    }
    // Row and column of iteration 2: with two entries per iteration they start at 2 * (2 - 1) + 1
    // = 3.
    std::vector<int> olf_node() {
        auto c = s.OLF_ITER_MAX_CHANGE_NODE();
        return {c(3), c(4)};
    }
};

// Cells 1 and 4 change by the same amount in size. The later one is recorded with its sign, so
// -0.5 at layer 1, row 2, column 2. Channel nodes are numbered within their own domain: node 10
// becomes 10 - 8 = 2.
TEST(ChangeScan, LaterOfEqualChangesWinsInEveryDomain) {
    ScanFixture f;
    f.change(1, 0.5);
    f.change(2, 9.0);  // an inactive cell does not count
    f.s.IBOUND()(2) = 0;
    f.change(4, -0.5);
    f.change(5, 0.25);   // overland row 1, column 1
    f.change(7, -0.25);  // overland row 2, column 1
    f.change(9, 0.125);
    f.change(10, -0.125);
    // The 9.0 of cell 2 would exceed the closure of 1, so flag 1 also shows that the inactive cell
    // was skipped.
    EXPECT_EQ(f.scan(1.0f), 1);
    EXPECT_EQ(f.s.ITER_MAX_HEAD_CHANGE()(2), -0.5f);
    EXPECT_EQ(f.cell(), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(f.s.OLF_ITER_MAX_CHANGE()(2), -0.25f);
    EXPECT_EQ(f.olf_node(), (std::vector<int>{2, 1}));
    EXPECT_EQ(f.s.CHF_ITER_MAX_CHANGE()(2), -0.125f);
    EXPECT_EQ(f.s.CHF_ITER_MAX_CHANGE_NODE()(2), 2);
}

// Flag 1 means converged, with a change equal to the closure still accepted, and 0 means not
// converged. Flag 2 reports a change above 1e15 or not finite, and it wins even where the closure
// of 1e20 would accept 2e15.
TEST(ChangeScan, ConvergenceFlagFromTheLargestChangeOfAllDomains) {
    // The cases widen this float to double, so the equal case matches exactly. The next double
    // above it would round back to the same float, so the comparison has to be made in double.
    const float closure = 1.0e-3f;
    const struct {
        const char* name;
        int node;
        double change;
        float closure;
        int flag;
    } cases[] = {
        {"grid change equal to the closure", 3, static_cast<double>(closure), closure, 1},
        {"grid change just above the closure", 3, std::nextafter(static_cast<double>(closure), 1.0), closure, 0},
        {"channel change above the closure", 10, 2.0e-3, closure, 0},
        {"change above 1e15 with a larger closure", 6, 2.0e15, 1.0e20f, 2},
        {"change not finite", 2, std::numeric_limits<double>::quiet_NaN(), 1.0e20f, 2},
        {"infinite overland change", 8, -std::numeric_limits<double>::infinity(), 1.0e20f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture f;
        f.change(c.node, c.change);
        EXPECT_EQ(f.scan(c.closure), c.flag);
    }
}

TEST(ChangeScan, FirstNonFiniteChangeIsRecorded) {
    ScanFixture f;
    f.change(2, std::numeric_limits<double>::quiet_NaN());
    // This change is large enough for flag 2 by itself, but it must not replace the NaN already
    // recorded for cell 2.
    f.change(3, 1.0e30);
    EXPECT_EQ(f.scan(1.0f), 2);
    EXPECT_TRUE(std::isnan(f.s.ITER_MAX_HEAD_CHANGE()(2)));
    EXPECT_EQ(f.cell(), (std::vector<int>{1, 1, 2}));
}

TEST(ChangeScan, RowRangeSelectsTheDomains) {
    ScanFixture surface_only;
    surface_only.s.NR_FIRST_ROW() = 5;
    surface_only.change(1, 3.0);  // a grid change outside the range
    surface_only.change(6, 0.5);
    // A leftover value, to show that the scan clears the grid record of this iteration even when
    // no cell is in range.
    surface_only.s.ITER_MAX_HEAD_CHANGE()(2) = 77.0f;
    // The 3.0 of cell 1 would fail the closure of 1, so flag 1 shows that rows before the first
    // one are ignored.
    EXPECT_EQ(surface_only.scan(1.0f), 1);
    EXPECT_EQ(surface_only.s.ITER_MAX_HEAD_CHANGE()(2), 0.0f);
    EXPECT_EQ(surface_only.cell(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(surface_only.s.OLF_ITER_MAX_CHANGE()(2), 0.5f);

    ScanFixture grid_only;
    grid_only.s.NR_LAST_ROW() = 4;
    grid_only.change(6, 5.0);  // a surface change outside the range
    grid_only.s.OLF_ITER_MAX_CHANGE()(2) = 77.0f;
    EXPECT_EQ(grid_only.scan(1.0f), 1);
    // Unlike the grid record, the overland record is left untouched when its domain lies outside
    // the range.
    EXPECT_EQ(grid_only.s.OLF_ITER_MAX_CHANGE()(2), 77.0f);
}

TEST(ChangeScan, ColumnOfTheValuesArray) {
    ScanFixture f;
    f.change(3, 4.0, 1);
    f.change(2, 0.5, 2);
    // Column 2 starts 10 values after column 1, so its node 2 is element 12. Reading column 1 by
    // mistake would find 4.0 and give flag 0.
    EXPECT_EQ(f.scan(1.0f, 2), 1);
    EXPECT_EQ(f.s.ITER_MAX_HEAD_CHANGE()(2), 0.5f);
    EXPECT_EQ(f.cell(), (std::vector<int>{1, 1, 2}));
}

TEST(SparseUtilities, CopyOfABlockOfRowsAndColumns) {
    Workspaces ws;
    ws.X.assign(24, 0.0f);
    DoubleView a = ws.x_double(1, 6), b = ws.x_double(13, 6);  // 3 rows x 2 columns each
    for (int i = 1; i <= 6; ++i) a(i) = i;
    // Rows 2 to 3 of column 2 are copied. Columns are stored one after the other with 3 rows each,
    // so these are elements 3 + 2 = 5 and 3 + 3 = 6; the rest of b stays 0.
    UTIL_COPY_2D_DOUBLE(a, b, 3, 2, 3, 2, 2);
    EXPECT_EQ((std::vector<double>{b(1), b(2), b(3), b(4), b(5), b(6)}),
              (std::vector<double>{0, 0, 0, 0, 5, 6}));
    UTIL_COPY_2D_DOUBLE(a, b, 3, 3, 2, 1, 2);  // first row above the last: nothing
    UTIL_COPY_2D_DOUBLE(a, b, 3, 1, 3, 2, 1);  // last column below the first: nothing
    EXPECT_EQ(b.get(1), 0.0);
    EXPECT_EQ(b.get(4), 0.0);
}

TEST(SparseUtilities, MaskedNorm) {
    Workspaces ws;
    ws.X.assign(6, 0.0f);
    DoubleView v = ws.x_double(1, 3);
    v(1) = 3.0;
    v(2) = 4.0;
    v(3) = 12.0;
    const std::vector<std::int32_t> mask = {1, 1, 0};
    // The masked 12 is left out, so the norm is sqrt(9 + 16) = 5. The next call has its first row
    // above its last, and the empty range gives 0.
    EXPECT_EQ(UTIL_NR_MASKED_NORM(v, one_based(mask), 1, 3), 5.0);
    EXPECT_EQ(UTIL_NR_MASKED_NORM(v, one_based(mask), 2, 1), 0.0);
}

// The tridiagonal matrix [4 -1 0; -1 4 -1; 0 -1 4] in the row layout of the
// global system.
struct Tridiagonal {
    std::vector<std::int32_t> ia = {1, 3, 6, 8};
    // Each row stores its diagonal first, then its other columns. Row 2 takes entries ia(2) = 3 to
    // ia(3) - 1 = 5, with columns 2, 1 and 3.
    std::vector<std::int32_t> ja = {1, 2, 2, 1, 3, 3, 2};
    std::vector<double> a = {4, -1, 4, -1, -1, 4, -1};
    // Starts at -5 so that entries the factor fails to overwrite show. Rows that are masked or
    // outside the range are expected as 0, so they have to be cleared too.
    std::vector<double> lu = std::vector<double>(7, -5.0);
    std::vector<std::int32_t> mask = {1, 1, 1};
    void factor(int first = 1, int last = 3) {
        UTIL_NR_ILU_FACTOR(one_based(std::as_const(a)), one_based(lu), one_based(std::as_const(ja)),
                           one_based(std::as_const(ia)), 7, one_based(std::as_const(mask)), first, last);
    }
};

// The diagonal place holds the reciprocal pivot, lower entries stay unscaled, and upper entries
// are multiplied by that reciprocal. Row 1 gives 1 / 4 = 0.25 and -0.25; row 2 has the pivot 4 -
// (-1)(-0.25) = 3.75, stored as 1 / 3.75. When only rows 2 and 3 are factored, row 1 contributes
// nothing and the pivot of row 2 stays 4.
TEST(IncompleteFactor, TridiagonalFactorByHand) {
    struct Case {
        const char* name;
        std::vector<double> a;
        std::vector<std::int32_t> mask;
        int first, last;
        std::vector<double> lu;
    };
    const double d2 = 4.0 - 0.25, d3 = 4.0 - 1.0 / d2;
    const Case cases[] = {
        {"whole matrix", {4, -1, 4, -1, -1, 4, -1}, {1, 1, 1}, 1, 3,
         {0.25, -0.25, 1.0 / d2, -1.0, -1.0 / d2, 1.0 / d3, -1.0}},
        // A vanishing pivot stores 1 in place of its reciprocal.
        {"zero pivot", {0, -1, 4, -1, -1, 4, -1}, {1, 1, 1}, 1, 3,
         {1.0, -1.0, 1.0 / 3.0, -1.0, -1.0 / 3.0, 1.0 / (4.0 - 1.0 / 3.0), -1.0}},
        // A masked row keeps a zero factor, so its upper entries count 0 below.
        {"masked middle row", {4, -1, 4, -1, -1, 4, -1}, {1, 0, 1}, 1, 3, {0.25, -0.25, 0, 0, 0, 0.25, -1.0}},
        {"rows 2 and 3 only", {4, -1, 4, -1, -1, 4, -1}, {1, 1, 1}, 2, 3,
         {0, 0, 0.25, -1.0, -0.25, 1.0 / (4.0 - 0.25), -1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tridiagonal t;
        t.a = c.a;
        t.mask = c.mask;
        t.factor(c.first, c.last);
        ASSERT_EQ(t.lu.size(), c.lu.size());
        for (std::size_t p = 0; p < c.lu.size(); ++p) EXPECT_NEAR(t.lu[p], c.lu[p], 1e-15) << p;
    }
}

// Eliminating a tridiagonal matrix creates no entries outside its pattern, so nothing is dropped
// and the incomplete factor is the full one. One solve must then agree with the reference up to
// rounding.
TEST(IncompleteFactor, SolveWithAFactorWithoutFillIsExact) {
    Tridiagonal t;
    t.factor();
    Workspaces ws;
    ws.X.assign(12, 0.0f);
    DoubleView y = ws.x_double(1, 3), in = ws.x_double(7, 3);
    const std::vector<double> b = {1.0, -2.0, 0.5};
    for (int i = 1; i <= 3; ++i) y(i) = b[i - 1];
    // y is passed both as right-hand side and as solution, so the solve has to work in place.
    UTIL_NR_ILU_SOLVE(one_based(std::as_const(t.lu)), y, y, one_based(std::as_const(t.ia)),
                      one_based(std::as_const(t.ja)), one_based(std::as_const(t.mask)), 1, 3);
    const std::vector<int> ia(t.ia.begin(), t.ia.end()), ja(t.ja.begin(), t.ja.end());
    const std::vector<double> x = solve_csr_system(3, ia, ja, t.a, b);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(y.get(i), x[i - 1], 1e-14) << i;

    // From a right-hand side of its own: the same solution, the input kept.
    for (int i = 1; i <= 3; ++i) {
        in(i) = b[i - 1];
        // A start value unlike the solution shows that y is overwritten and not used as input.
        y(i) = -7.0;
    }
    UTIL_NR_ILU_SOLVE(one_based(std::as_const(t.lu)), in, y, one_based(std::as_const(t.ia)),
                      one_based(std::as_const(t.ja)), one_based(std::as_const(t.mask)), 1, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(y.get(i), x[i - 1], 1e-14) << i;
        EXPECT_EQ(in.get(i), b[i - 1]) << i;
    }

    // Only the solve sees this mask; the factor is still that of the whole matrix. The masked row
    // must return 0 although its right-hand side is -2.
    t.mask = {1, 0, 1};
    for (int i = 1; i <= 3; ++i) y(i) = b[i - 1];
    UTIL_NR_ILU_SOLVE(one_based(std::as_const(t.lu)), y, y, one_based(std::as_const(t.ia)),
                      one_based(std::as_const(t.ja)), one_based(std::as_const(t.mask)), 1, 3);
    EXPECT_EQ(y.get(2), 0.0);
}

// Incomplete LU without fill reproduces the matrix on its pattern: with L
// the multipliers and pivots and U~ the unit upper factor, (L U~)(i,j) =
// a(i,j) for every stored (i,j). Checked on the grid rows of a 4 x 3 x 2
// model with unequal conductances.
TEST(IncompleteFactor, ProductOfTheFactorsMatchesTheMatrixOnItsPattern) {
    CellModel m = uniform_model("grid", 4, 3, 2, 0.0f, 0.0);
    GlobalSystemFixture f(m);
    f.s.iunit(slots::PG4) = 1;  // PG4, the solver that factors into NR_LU
    f.build();
    const int n = m.cells();
    for (int c = 1; c <= n; ++c) {
        // Zero in the last of the 4 columns, which has no neighbour further along the row.
        f.s.COND_ROW()(c) = c % 4 == 0 ? 0.0f : 1.0f + 0.1f * c;
        f.s.COND_COL()(c) = 0.5f + 0.05f * c;
        // Cells 13 to 24 form the second layer, with nothing below them to connect to.
        f.s.COND_VERT()(c) = c > 12 ? 0.0f : 0.2f + 0.01f * c;
        f.s.HDIAG()(c) = -0.01f * c;
    }
    // Loads the conductances set above into NR_A, so it has to run before the factor.
    UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);
    std::vector<std::int32_t> mask(n, 1);
    UTIL_NR_ILU_FACTOR(one_based(std::as_const(f.s.NR_A)), one_based(f.s.NR_LU),
                       one_based(std::as_const(f.s.NR_JA)), one_based(std::as_const(f.s.NR_IA)), f.s.NR_NNZ,
                       one_based(std::as_const(mask)), 1, n);
    // Dense L and U~ from the factor.
    std::vector<std::vector<double>> L(n + 1, std::vector<double>(n + 1, 0.0)), U = L;
    for (int i = 1; i <= n; ++i) {
        const int d = f.s.NR_IA[i - 1];
        // The factor stores the reciprocal of the pivot, so it is inverted to get the diagonal of
        // L. U~ has a unit diagonal that is not stored.
        L[i][i] = 1.0 / f.s.NR_LU[d - 1];
        U[i][i] = 1.0;
        // Starts after the diagonal, which is the first entry of its row; the column then decides
        // between L and U~.
        for (int p = d + 1; p < f.s.NR_IA[i]; ++p) {
            const int j = f.s.NR_JA[p - 1];
            (j < i ? L[i][j] : U[i][j]) = f.s.NR_LU[p - 1];
        }
    }
    // Only stored entries are compared: elsewhere the product may be nonzero, because the factor
    // drops fill outside the pattern.
    for (int i = 1; i <= n; ++i)
        for (int p = f.s.NR_IA[i - 1]; p < f.s.NR_IA[i]; ++p) {
            const int j = f.s.NR_JA[p - 1];
            double product = 0.0;
            for (int k = 1; k <= n; ++k) product += L[i][k] * U[k][j];
            EXPECT_NEAR(product, f.s.NR_A[p - 1], 1e-12) << i << "," << j;
        }
}

}  // namespace
}  // namespace pelorin::test
