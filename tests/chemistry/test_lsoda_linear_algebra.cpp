// The integrator's linear algebra: dense and banded LU with pivoting, the
// weighted matrix norms, and the iteration matrix P = I - h*l_0*J formed
// from a Jacobian routine or by differences.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chemistry/lsoda.hpp"
#include "chemistry/lsoda_linear_algebra.hpp"

namespace pelorin::test {
namespace {

// Column-major copy of a matrix given row by row.
std::vector<double> columns_of(const std::vector<std::vector<double>>& rows) {
    const int n = static_cast<int>(rows.size());
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i + j * n] = rows[i][j];
    return a;
}

// Band storage (leading dimension 2*ml + mu + 1) of a matrix given row by row.
std::vector<double> band_of(const std::vector<std::vector<double>>& rows, int ml, int mu) {
    const int n = static_cast<int>(rows.size());
    const int lda = 2 * ml + mu + 1, m = ml + mu + 1;
    std::vector<double> abd(static_cast<size_t>(lda) * n, 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = std::max(1, i - ml); j <= std::min(n, i + mu); ++j)
            abd[(i - j + m - 1) + (j - 1) * lda] = rows[i - 1][j - 1];
    return abd;
}

TEST(LsodaLinearAlgebra, DenseSolveWithRowExchanges) {
    // a(1,1) = 0: the first step must exchange rows. b = A x for x = (1, -2, 3, 0.5).
    std::vector<double> a = columns_of({{0, 2, 1, 4}, {1, 1, 0, 2}, {3, 0, 2, 1}, {2, 4, 1, 0}});
    std::vector<double> b = {1.0, 0.0, 9.5, -3.0};
    int ipvt[4];
    int info = -1;
    LSODA_LU_FACTOR(a.data(), 4, 4, ipvt, info);
    ASSERT_EQ(info, 0);
    EXPECT_EQ(ipvt[0], 3);
    LSODA_LU_SOLVE(a.data(), 4, 4, ipvt, b.data());
    const double x[4] = {1.0, -2.0, 3.0, 0.5};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-14) << i;
}

TEST(LsodaLinearAlgebra, ZeroPivotsAreReportedAndTheOtherColumnsEliminated) {
    struct Case {
        std::string name;
        std::vector<std::vector<double>> rows;
        int info;
        std::vector<int> pivots;
        std::vector<double> factors;  // column-major result, empty: not checked
    };
    const std::vector<Case> cases = {
        // Column 2 is zero: step 1 still pivots on 4 and updates column 3.
        {"zero middle column", {{2, 0, 1}, {4, 0, 3}, {1, 0, 5}}, 2, {2, 2, 3},
         {4, -0.5, -0.25, 0, 0, 0, 3, -0.5, 4.25}},
        {"zero last column", {{1, 0}, {2, 0}}, 2, {2, 2}, {2, -0.5, 0, 0}},
        {"zero first and last columns: the last is reported", {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, 3, {1, 3, 3}, {}},
        {"n = 1, zero", {{0}}, 1, {1}, {0}},
        {"n = 1, non-zero", {{3}}, 0, {1}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.rows.size());
        std::vector<double> a = columns_of(c.rows);
        std::vector<int> ipvt(n, 0);
        int info = -1;
        LSODA_LU_FACTOR(a.data(), n, n, ipvt.data(), info);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(ipvt, c.pivots);
        if (!c.factors.empty()) {
            EXPECT_EQ(a, c.factors);
        }
    }
    double a = 3.0, b = 6.0;
    int ipvt = 0, info = -1;
    LSODA_LU_FACTOR(&a, 1, 1, &ipvt, info);
    LSODA_LU_SOLVE(&a, 1, 1, &ipvt, &b);
    EXPECT_EQ(b, 2.0);
}

TEST(LsodaLinearAlgebra, BandedSolveMatchesTheKnownSolutionAndTheDenseSolver) {
    // ml = 1, mu = 2; the sub-diagonal dominates, so every step exchanges rows
    // and fills in above the band. b = A x for x = (1, -1, 2, -2, 3, -3).
    const std::vector<std::vector<double>> rows = {
        {1, 4, 2, 0, 0, 0}, {5, 1, 3, 1, 0, 0}, {0, 6, 2, 1, 2, 0},
        {0, 0, 7, 1, 2, 3}, {0, 0, 0, 8, 1, 2}, {0, 0, 0, 0, 9, 1}};
    const std::vector<double> b = {1, 8, 2, 9, -19, 24};
    const double x[6] = {1, -1, 2, -2, 3, -3};
    const int ml = 1, mu = 2, n = 6;
    std::vector<double> abd = band_of(rows, ml, mu);
    std::vector<double> band_x = b;
    int ipvt[6];
    int info = -1;
    LSODA_BAND_LU_FACTOR(abd.data(), 2 * ml + mu + 1, n, ml, mu, ipvt, info);
    ASSERT_EQ(info, 0);
    LSODA_BAND_LU_SOLVE(abd.data(), 2 * ml + mu + 1, n, ml, mu, ipvt, band_x.data());

    std::vector<double> a = columns_of(rows);
    std::vector<double> dense_x = b;
    int dpvt[6];
    LSODA_LU_FACTOR(a.data(), n, n, dpvt, info);
    LSODA_LU_SOLVE(a.data(), n, n, dpvt, dense_x.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(band_x[i], x[i], 1e-13) << i;
        EXPECT_NEAR(band_x[i], dense_x[i], 1e-13) << i;
    }
}

TEST(LsodaLinearAlgebra, WeightedMatrixNormsByHand) {
    // w(i) * sum_j |a(i,j)| / w(j).
    const std::vector<double> a2 = columns_of({{1, -2}, {3, 4}});
    const double w2[2] = {2.0, 0.5};
    EXPECT_DOUBLE_EQ(LSODA_MATRIX_NORM(2, a2.data(), w2), 9.0);  // rows: 2*(0.5+4), 0.5*(1.5+8)

    const std::vector<std::vector<double>> tri = {{1, 2, 0}, {-3, 4, 5}, {0, 6, -7}};
    const double w3[3] = {1.0, 2.0, 0.5};
    const std::vector<double> a3 = columns_of(tri);
    EXPECT_DOUBLE_EQ(LSODA_MATRIX_NORM(3, a3.data(), w3), 30.0);  // row 2: 2*(3+2+10)
    const std::vector<double> band = band_of(tri, 1, 1);
    EXPECT_DOUBLE_EQ(LSODA_BAND_MATRIX_NORM(3, band.data() + 1, 4, 1, 1, w3), 30.0);
}

// A state as the step leaves it before forming the iteration matrix:
// h*l_0 = hl, at t = 0, with the given iteration type.
LSODA_STATE matrix_state(int n, int miter, double hl, int ml = 0, int mu = 0) {
    LSODA_STATE s;
    s.n = n;
    s.miter = miter;
    s.jtyp = miter;
    s.ml = ml;
    s.mu = mu;
    s.h = hl;
    s.el[0] = 1.0;
    s.uround = std::numeric_limits<double>::epsilon();
    return s;
}

struct LinearRate {
    std::vector<std::vector<double>> a;
    int calls = 0;
    std::vector<std::vector<double>> seen;
    void operator()(const int& n, double, const double* y, double* ydot) {
        ++calls;
        seen.emplace_back(y, y + n);
        for (int i = 0; i < n; ++i) {
            ydot[i] = 0.0;
            for (int j = 0; j < n; ++j) ydot[i] += a[i][j] * y[j];
        }
    }
};

TEST(LsodaIterationMatrix, ZeroRateNormGivesUnitFloorOfTheIncrements) {
    // f = 0 at y: r_0 = 1, so the increment of component j is
    // max(sqrt(u)*|y(j)|, error weight of j).
    LSODA_STATE s = matrix_state(2, 2, 0.5);
    LinearRate f{{{0, 0}, {0, 0}}, 0, {}};
    double y[2] = {0.0, 1e12};
    const double yh[2] = {0.0, 1e12};
    const double ewt[2] = {1e6, 1e-3};  // reciprocal weights: error weights 1e-6 and 1000
    const double savf[2] = {0.0, 0.0};
    double ftem[2];
    std::vector<double> wm(2 + 4, 0.0);
    wm[0] = std::sqrt(std::numeric_limits<double>::epsilon());
    int ipvt[2];
    LSODA_PREPARE_JACOBIAN(s, y, yh, 2, ewt, ftem, savf, wm.data(), ipvt, f, {});
    ASSERT_EQ(f.calls, 2);
    EXPECT_EQ(f.seen[0][0], 1e-6);                                    // error weight wins at y = 0
    EXPECT_NEAR(f.seen[1][1] - 1e12, 1e12 * 1.4901161193847656e-8, 1e-3);  // sqrt(u)*|y| wins
    EXPECT_EQ(f.seen[0][1], 1e12);
    EXPECT_EQ(f.seen[1][0], 0.0);
    EXPECT_EQ(y[0], 0.0);  // y restored
    EXPECT_EQ(y[1], 1e12);
    EXPECT_EQ(s.nfe, 2);
    EXPECT_EQ(s.nje, 1);
    EXPECT_EQ(s.ier, 0);
}

TEST(LsodaIterationMatrix, EveryJacobianTypeSolvesWithTheSameMatrix) {
    // f = A y with A tridiagonal; P = I - hl*A, hl = 0.5. The solve of P x = b
    // is compared with x from the hand-made dense P.
    const std::vector<std::vector<double>> a = {
        {-2, 1, 0, 0, 0}, {1, -3, 1, 0, 0}, {0, 2, -4, 1, 0}, {0, 0, 1, -2, 1}, {0, 0, 0, 3, -5}};
    const int n = 5;
    const double hl = 0.5;
    std::vector<std::vector<double>> p_rows(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) p_rows[i][j] = (i == j ? 1.0 : 0.0) - hl * a[i][j];
    const std::vector<double> b = {1, -1, 2, 0.5, 3};
    std::vector<double> expected = b;
    {
        std::vector<double> p = columns_of(p_rows);
        int ipvt[5], info = -1;
        LSODA_LU_FACTOR(p.data(), n, n, ipvt, info);
        LSODA_LU_SOLVE(p.data(), n, n, ipvt, expected.data());
    }
    auto jacobian = [&a](const int& count, double, const double*, int ml, int mu, double* pd, int nrowpd) {
        for (int i = 1; i <= count; ++i)
            for (int j = 1; j <= count; ++j) {
                if (a[i - 1][j - 1] == 0.0) continue;
                const int row = (ml == 0 && mu == 0) ? i : i - j + mu + 1;
                EXPECT_EQ(pd[(row - 1) + (j - 1) * nrowpd], 0.0);  // cleared before the call
                pd[(row - 1) + (j - 1) * nrowpd] = a[i - 1][j - 1];
            }
    };
    struct Case {
        int jt;
        int rate_calls;  // per matrix
        double tol;
    };
    for (const Case& c : {Case{1, 0, 1e-14}, Case{2, n, 1e-7}, Case{4, 0, 1e-14}, Case{5, 3, 1e-7}}) {
        SCOPED_TRACE("jt " + std::to_string(c.jt));
        const bool banded = c.jt > 2;
        LSODA_STATE s = matrix_state(n, c.jt, hl, banded ? 1 : 0, banded ? 1 : 0);
        LinearRate f{a, 0, {}};
        std::vector<double> y = {1, 2, -1, 0.5, 3};
        const std::vector<double> yh = y;
        std::vector<double> savf(n);
        f(n, 0.0, y.data(), savf.data());
        f.calls = 0;
        const std::vector<double> ewt(n, 1.0);
        std::vector<double> ftem(n);
        std::vector<double> wm(2 + n * n, 0.0);
        wm[0] = std::sqrt(std::numeric_limits<double>::epsilon());
        int ipvt[5];
        LSODA_PREPARE_JACOBIAN(s, y.data(), yh.data(), n, ewt.data(), ftem.data(), savf.data(), wm.data(), ipvt,
                               f, jacobian);
        EXPECT_EQ(f.calls, c.rate_calls);
        EXPECT_EQ(s.nfe, c.rate_calls);
        EXPECT_EQ(y, yh);
        EXPECT_NEAR(s.pdnorm, 8.0, 8.0 * c.tol);  // largest row sum of |A| (row 5), unit weights
        std::vector<double> x = b;
        LSODA_CORRECTOR_SOLVE(s, wm.data(), ipvt, x.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], c.tol) << i;
    }
}

TEST(LsodaIterationMatrix, DiagonalBandTakesOneRateCall) {
    // ml = mu = 0: every column is perturbed in one call; P = diag(1 + hl*k).
    const int n = 4;
    LSODA_STATE s = matrix_state(n, 5, 0.25);
    const double k[4] = {1.0, 10.0, 100.0, 1000.0};
    int calls = 0;
    auto f = [&](const int& count, double, const double* y, double* ydot) {
        ++calls;
        for (int i = 0; i < count; ++i) ydot[i] = -k[i] * y[i];
    };
    std::vector<double> y = {1, 1, 1, 1}, savf(n);
    f(n, 0.0, y.data(), savf.data());
    calls = 0;
    const std::vector<double> yh = y, ewt(n, 1e4);
    std::vector<double> ftem(n), wm(2 + n, 0.0);
    wm[0] = std::sqrt(std::numeric_limits<double>::epsilon());
    int ipvt[4];
    LSODA_PREPARE_JACOBIAN(s, y.data(), yh.data(), n, ewt.data(), ftem.data(), savf.data(), wm.data(), ipvt, f, {});
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(wm[2 + i], 1.0 + 0.25 * k[i], 1e-6 * k[i]) << i;
}

}  // namespace
}  // namespace pelorin::test
