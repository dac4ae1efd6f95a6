// The factorisation phase of the mat1 library: rescaling, elimination of the
// red equations and the incomplete factors, checked against dense products
// formed in the test.
#include <gtest/gtest.h>

#include <cmath>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace {

using namespace mat1_test;

using Mat1Factorisation = Mat1Test;

// Compares the factors with dense algebra done in the test. A matrix goes through analyse and
// factorise; the product (I + L)(P + U) must then equal the rescaled matrix after its red
// equations are eliminated, in full or on the kept pattern. dsav, dd and factor_pattern find their
// data through MAT1_STATE, so they describe the latest analysis and must be used before another
// one. Success moves istage to 3, while an error leaves it at 2, so the same analysis can be
// factorised again. Later tests cover scaling, doubtful pivots, workspace sizes and non-finite
// values.
double dsav(const Factors& f, int i) { return f.rwork[MAT1_STATE.ipdsav - 1 + i - 1]; }
// Holds the reciprocal of the pivot, with dsmall added before the division: a pivot of 4 is stored
// as 1 / (4 + dsmall). Both the pointer and u count from 1, hence the two subtractions.
double dd(const Factors& f, int u) { return f.rwork[MAT1_STATE.ipdd - 1 + u - 1]; }

// The pattern positions of the factors of black row u: its diagonal and
// the columns of its lower and upper lists.
std::vector<std::set<int>> factor_pattern(const Analysis& an) {
    auto lo = lower_lists(an);
    auto up = upper_lists(an);
    std::vector<std::set<int>> p(MAT1_STATE.nblack);
    for (int u = 1; u <= MAT1_STATE.nblack; ++u) {
        p[u - 1].insert(u);
        p[u - 1].insert(lo[u - 1].begin(), lo[u - 1].end());
        p[u - 1].insert(up[u - 1].begin(), up[u - 1].end());
    }
    return p;
}

// With no fill dropped the incomplete factorisation is a complete one, so the product must equal
// the reduced matrix everywhere and not just on a pattern. The modified variant belongs here too,
// since without dropped fill it has nothing to move into the pivots.
TEST_F(Mat1Factorisation, ExactFillGivesTheReducedMatrixAsFactorProduct) {
    std::vector<int> backwards;
    for (int i = 20; i >= 1; --i) backwards.push_back(i);
    // Rows 1..6 with couplings one way only here and there.
    Matrix asym = from_rows({{{1, 5.0}, {2, -1.0}, {4, -2.0}},
                             {{2, 6.0}, {3, -1.5}},
                             {{3, 4.0}, {2, -0.5}, {6, -1.0}},
                             {{4, 7.0}, {1, -1.0}, {5, -2.5}},
                             {{5, 5.5}, {6, -1.0}, {2, -0.7}},
                             {{6, 4.5}, {3, -2.0}, {5, -0.3}}});
    struct Case {
        const char* name;
        Matrix m;
        int natord, iscale, isym, imodf;
        std::vector<int> lorder;
    };
    Case cases[] = {
        {"grid red-black, scaled", grid(4, 4, false), 0, 1, 0, 0, {}},
        {"grid natural, scaled", grid(4, 5, false), 1, 1, 0, 0, {}},
        {"grid red-black backwards, unscaled", grid(5, 4, false), 0, 0, 0, 0, backwards},
        {"symmetric grid, symmetric scaling", grid(5, 4, true), 0, 1, 1, 0, backwards},
        {"modified factorisation", grid(4, 4, false), 1, 1, 0, 1, {}},
        {"asymmetric pattern", asym, 0, 1, 0, 0, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAT1_STATE.natord = c.natord;
        MAT1_STATE.iscale = c.iscale;
        MAT1_STATE.imodf = c.imodf;
        // Taking neq as the level keeps all fill, because a fill level counts the equations passed
        // between two others and stays below neq.
        Analysis an = analyse(c.m, c.m.neq, c.lorder);
        ASSERT_EQ(an.ierr, 0);
        Factors f = factorise(c.m, an, c.isym);
        ASSERT_EQ(f.ierr, 0);
        EXPECT_EQ(MAT1_STATE.istage, 3);
        // The reference starts from the unscaled input, scales it by itself and eliminates the red
        // equations densely, using nothing of the library but the ordering.
        Dense s = reduced(rescaled(to_dense(c.m), c.iscale != 0, c.isym != 0), an);
        EXPECT_LT(relative_difference(factor_product(an, f), s), 1e-12);
    }
}

// Eliminating a tridiagonal matrix in its own order creates no fill, so level 0 is already exact.
// There are no red equations either, and the product is compared with the scaled matrix directly.
// The unequal off-diagonals, -1.2 and -0.8, would reveal lower and upper entries that were
// swapped.
TEST_F(Mat1Factorisation, NaturalOrderingAtLevelZeroFactorsATridiagonalMatrixExactly) {
    Matrix m = tridiagonal(6, 3.0, -1.2, -0.8);
    for (int iscale : {0, 1}) {
        SCOPED_TRACE(iscale);
        MAT1_STATE.natord = 1;
        MAT1_STATE.iscale = iscale;
        Analysis an = analyse(m, 0);
        Factors f = factorise(m, an, 0);
        ASSERT_EQ(f.ierr, 0);
        Dense scaled = rescaled(to_dense(m), iscale != 0, false);
        EXPECT_LT(relative_difference(factor_product(an, f), scaled), 1e-12);
    }
}

TEST_F(Mat1Factorisation, IncompleteFactorsMatchTheReducedMatrixOnTheirPattern) {
    // Level 0 drops fill: the product equals S on the factor pattern only.
    // The modified factorisation moves the dropped fill into the pivots, so
    // off the diagonal it still matches S there and every row sum is S's.
    for (int natord : {0, 1}) {
        for (int imodf : {0, 1}) {
            SCOPED_TRACE("natord " + std::to_string(natord) + " imodf " + std::to_string(imodf));
            Matrix m = grid(5, 5, false);
            MAT1_STATE.natord = natord;
            MAT1_STATE.iscale = 1;
            MAT1_STATE.imodf = imodf;
            Analysis an = analyse(m, 0);
            Factors f = factorise(m, an, 0);
            ASSERT_EQ(f.ierr, 0);
            Dense s = reduced(rescaled(to_dense(m), true, false), an);
            Dense p = factor_product(an, f);
            auto pattern = factor_pattern(an);
            bool dropped = false;
            double worst_row_sum = 0.0;
            for (int u = 1; u <= s.n; ++u) {
                double sum_s = 0.0, sum_p = 0.0;
                for (int v = 1; v <= s.n; ++v) {
                    sum_s += s(u, v);
                    sum_p += p(u, v);
                    bool on_pattern = pattern[u - 1].count(v) > 0;
                    // At level 0 the reduced matrix is zero off the pattern, as direct couplings
                    // and those through a red equation are kept. A nonzero product there is
                    // therefore fill that was dropped.
                    if (!on_pattern && std::fabs(p(u, v)) > 1e-12) dropped = true;
                    // The diagonal is left out for the modified variant, whose pivots have taken
                    // up the dropped fill and differ from S on purpose.
                    if (on_pattern && !(imodf == 1 && u == v)) {
                        EXPECT_NEAR(p(u, v), s(u, v), 1e-12) << u << "," << v;
                    }
                }
                worst_row_sum = std::max(worst_row_sum, std::fabs(sum_p - sum_s));
            }
            EXPECT_TRUE(dropped) << "the case must drop fill to tell the variants apart";
            if (imodf == 1) {
                EXPECT_LT(worst_row_sum, 1e-12);
            } else {
                // The plain variant has to miss the row sums clearly; otherwise the tight bound
                // for the modified one would prove nothing.
                EXPECT_GT(worst_row_sum, 1e-6);
            }
        }
    }
}

TEST_F(Mat1Factorisation, RescalingByTheDiagonal) {
    Matrix m = tridiagonal(4, 4.0, -1.0, -1.0);
    struct Case {
        int iscale, isym;
        double s;  // every scale factor
    };
    // With a diagonal of 4 the row scale is 1/4 and the symmetric scale 1/sqrt(4) = 0.5. Applied
    // to rows and columns, 0.5 * 0.5 gives the same 0.25. These are powers of two, so the
    // comparisons can be exact.
    Case cases[] = {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 0.25}, {1, 1, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("iscale " + std::to_string(c.iscale) + " isym " + std::to_string(c.isym));
        MAT1_STATE.iscale = c.iscale;
        Analysis an = analyse(m, 1);
        Factors f = factorise(m, an, c.isym);
        ASSERT_EQ(f.ierr, 0);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(dsav(f, i), c.s);
        // Rows scaled, and columns too when symmetric: D A D stays symmetric.
        double factor = c.isym ? c.s * c.s : c.s;
        for (size_t k = 0; k < m.a.size(); ++k) EXPECT_EQ(f.a[k], m.a[k] * factor) << k;
    }
}

TEST_F(Mat1Factorisation, SymmetricScalingKeepsASymmetricMatrixSymmetric) {
    Matrix m = grid(4, 3, true);
    MAT1_STATE.iscale = 1;
    Analysis an = analyse(m, 1);
    Factors f = factorise(m, an, 1);
    ASSERT_EQ(f.ierr, 0);
    // The rescaled values fit the pattern of m because mat1f keeps the order of the entries.
    Matrix scaled = m;
    scaled.a = f.a;
    Dense d = to_dense(scaled);
    for (int i = 1; i <= d.n; ++i) {
        EXPECT_NEAR(d(i, i), 1.0, 1e-15);
        // Rows, then columns: the two halves agree to rounding.
        for (int j = 1; j <= d.n; ++j) EXPECT_NEAR(d(i, j), d(j, i), 4e-16 * std::fabs(d(i, j))) << i << "," << j;
    }
}

TEST_F(Mat1Factorisation, SymmetricMatrixWithANegativeDiagonal) {
    // With diagonals alone the ordering is natural, so the negative entry in row 2 takes part in
    // no elimination and is met by the scaling step.
    Matrix m = from_rows({{{1, 4.0}}, {{2, -4.0}}, {{3, 4.0}}});
    MAT1_STATE.iscale = 1;
    {
        Analysis an = analyse(m, 1);
        ListingCapture out;
        Factors f = factorise(m, an, 1);
        EXPECT_EQ(f.ierr, 6);
        EXPECT_EQ(MAT1_STATE.istage, 2);
        // The value in the text is the reciprocal, 1 / -4 = -0.25, and not the entry itself.
        EXPECT_EQ(out.lines(), (std::vector<std::string>{
                                   "", "",
                                   " ***error*** in mat1f(sc): symmetric matrix must be positive definite",
                                   "   negative diagonal entry    -2.5000000000D-01 at row        2"}));
    }
    {
        // Silent: no message, no error, and the row keeps the negative
        // reciprocal without a root.
        MAT1_STATE.msglvl = -2;
        Analysis an = analyse(m, 1);
        ListingCapture out;
        Factors f = factorise(m, an, 1);
        EXPECT_EQ(f.ierr, 0);
        EXPECT_EQ(dsav(f, 2), -0.25);
        EXPECT_EQ(dsav(f, 1), 0.5);
        EXPECT_TRUE(out.lines().empty());
    }
}

// Scaling is off here, as the pivot of row 4 staying 4 shows. The -3 therefore gets as far as the
// numerical factorisation, which puts 1 in its place and warns, whereas the scaling step in the
// test above ends with code 6.
TEST_F(Mat1Factorisation, NegativePivotOfASymmetricMatrixIsReplacedByOne) {
    Matrix m = from_rows({{{1, 1.0}}, {{2, 2.0}}, {{3, 3.0}}, {{4, 4.0}}, {{5, -3.0}}});
    Analysis an = analyse(m, 1);
    ListingCapture out;
    Factors f = factorise(m, an, 1);
    EXPECT_EQ(f.ierr, 0);
    EXPECT_EQ(dd(f, 5), 1.0 / (1.0 + MAT1_STATE.dsmall));
    EXPECT_EQ(dd(f, 4), 1.0 / (4.0 + MAT1_STATE.dsmall));
    EXPECT_EQ(out.lines(), (std::vector<std::string>{
                               " **warning** in mat1f(nf): -ve diagonal for s.p.d. matrix: dd(     5)= -3.00D+00"}));
}

TEST_F(Mat1Factorisation, VanishingPivotIsReplacedByTheRowScaleWithAWarning) {
    // Natural order, no scaling: after row 1 the pivot of row 2 cancels to 0
    // exactly, and row 3 divides by it. Unguarded, dd(2) would be 1/dsmall and
    // the multiplier of row 3 near overflow.
    Matrix m = from_rows({{{1, 1.0}, {2, 1.0}, {3, 1.0}},
                          {{1, 1.0}, {2, 1.0}, {3, 1.0}},
                          {{1, 1.0}, {2, 2.0}, {3, 2.0}}});
    MAT1_STATE.natord = 1;
    Analysis an = analyse(m, 3);
    ListingCapture out;
    Factors f = factorise(m, an, 0);
    EXPECT_EQ(f.ierr, 0);
    EXPECT_EQ(MAT1_STATE.istage, 3);
    EXPECT_EQ(dd(f, 2), 1.0 / (1.0 + MAT1_STATE.dsmall));
    for (double v : f.rwork) EXPECT_TRUE(std::isfinite(v));
    // The factors are exact but for the pivot that took the value 1.
    Dense s = reduced(to_dense(m), an);
    // On the diagonal of row 2 the product gives 1 * 1 + 1 = 2 where the matrix has 1, so the
    // reference is raised by the same 1.
    s(2, 2) += 1.0;
    EXPECT_LT(relative_difference(factor_product(an, f), s), 1e-12);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{
                               " **warning** in mat1f(nf): vanishing pivot: dd(     2)=  0.00D+00 replaced by  1.00D+00"}));
}

TEST_F(Mat1Factorisation, ZeroDiagonalOfARedEquation) {
    // Tridiagonal 3: 1 and 3 red, 2 black; equation 1 has a zero diagonal.
    Matrix m = from_rows({{{1, 0.0}, {2, -1.0}}, {{1, -1.0}, {2, 4.0}, {3, -1.0}}, {{2, -2.0}, {3, 4.0}}});
    {
        Analysis an = analyse(m, 1);
        ListingCapture out;
        Factors f = factorise(m, an, 0);
        EXPECT_EQ(f.ierr, 16);
        EXPECT_EQ(MAT1_STATE.istage, 2);
        auto pad = [](std::string s) { return s + std::string(39 - s.size(), ' '); };
        // Row 2 is black 1. Its entry for column 1 is the third of ja, and the entry of row 1 for
        // column 2 is the second.
        EXPECT_EQ(out.lines(), (std::vector<std::string>{
                                   "", "", " **error** in mat1f(nf): zero diagonal",
                                   pad("  at row,index" + iw(2) + iw(3)) + "(iblac = " + iw(1) + " )",
                                   "  column,index" + iw(1) + iw(2),
                                   pad("  error at iddf = " + iw(2)) + "(iblcc=" + iw(1) + " )"}));
    }
    {
        // Silent: the term of the zero red pivot is skipped.
        MAT1_STATE.msglvl = -2;
        Analysis an = analyse(m, 1);
        Factors f = factorise(m, an, 0);
        EXPECT_EQ(f.ierr, 0);
        // Only red 3 contributes, which gives 4 - 2 / 4 = 3.5; the term through red 1 would have
        // divided by zero.
        EXPECT_DOUBLE_EQ(1.0 / dd(f, 1), 4.0 - (-1.0) * (-2.0) / 4.0);
    }
}

TEST_F(Mat1Factorisation, ChecksOfTheCallKeepTheLargestCode) {
    Matrix m = grid(3, 3, false);
    Analysis an = analyse(m, 1);
    ASSERT_EQ(an.ierr, 0);
    const Mat1State& st = MAT1_STATE;
    // The sizes are worked out from the record right after the analysis. The integer need ends
    // with nblack places behind the upper entries.
    int ineed = st.ipdu + st.nfilu - 1 + st.nblack;
    // The 3 by 3 grid has 5 red and 4 black equations, and the blacks are all coupled through the
    // reds, so nfill = nfilu = 6. That makes 9 + 12 + 8 = 29 reals.
    int rneed = st.neq + st.nfill + st.nfilu + 2 * st.nblack;
    {
        // Changed neq alone, then with too little integer workspace as well.
        ListingCapture out;
        int ierr = 0;
        std::vector<double> a = m.a, rwork(1000);
        mat1f(m.neq + 1, m.ia.data(), m.ja.data(), m.nja(), an.iwork.data(), an.liwork(), a.data(),
              rwork.data(), 1000, 0, ierr);
        EXPECT_EQ(ierr, 8);
        mat1f(m.neq + 1, m.ia.data(), m.ja.data(), m.nja(), an.iwork.data(), ineed - 1, a.data(),
              rwork.data(), 1000, 0, ierr);
        // Both complaints are written in this call, and the code is still 8.
        EXPECT_EQ(ierr, 8);
        EXPECT_EQ(a, m.a);  // nothing touched
        auto changed = message("**error** in mat1f: changed number of equations",
                               {"neq = " + iw(10) + "        was (in mat1a)" + iw(9)});
        auto workspace = message("**insufficient integer workspace in mat1f**",
                                 {"required at least:" + iw(ineed) + "       available" + iw(ineed - 1)});
        std::vector<std::string> expected = changed;
        expected.insert(expected.end(), changed.begin(), changed.end());
        expected.insert(expected.end(), workspace.begin(), workspace.end());
        EXPECT_EQ(out.lines(), expected);
    }
    {
        ListingCapture out;
        Factors f = factorise(m, an, 0, rneed - 1);
        EXPECT_EQ(f.ierr, 5);
        // Still at stage 2, which is why the next block can factorise with the same analysis and
        // only more workspace.
        EXPECT_EQ(MAT1_STATE.istage, 2);
        EXPECT_EQ(out.lines(), message("**insufficient real workspace in mat1f**",
                                       {"required at least:" + iw(rneed) + "       available" + iw(rneed - 1)}));
    }
    {
        // Enough for the factors, not for the solution phase: a warning.
        int solve_need = st.neq + 4 * st.nblack + st.nfill + st.nfilu + (2 * st.nblack + 1) * 3;
        ListingCapture out;
        // The 29 reals are enough to reach stage 3, but the solution phase would need 9 + 16 + 12
        // + 27 = 64. Code 3 is thus a warning and the factors are complete; with 64 reals it
        // disappears.
        Factors f = factorise(m, an, 0, rneed);
        EXPECT_EQ(f.ierr, 3);
        EXPECT_EQ(MAT1_STATE.istage, 3);
        EXPECT_EQ(out.lines(), message("**real workspace will be insufficient in mat1s**",
                                       {"required at least:" + iw(solve_need) + "       available" + iw(rneed)}));
        Factors enough = factorise(m, an, 0, solve_need);
        EXPECT_EQ(enough.ierr, 0);
    }
}

TEST_F(Mat1Factorisation, SymmetryClaimAgainstAnAsymmetricPattern) {
    Matrix m = from_rows({{{1, 2.0}, {2, -1.0}}, {{2, 2.0}}, {{3, 2.0}, {2, -1.0}}});
    Analysis an = analyse(m, 1);
    ASSERT_EQ(MAT1_STATE.isymst, 0);
    ListingCapture out;
    // Calling the matrix symmetric contradicts the isymst 0 recorded by the analysis. Below, where
    // the check is skipped, isymst is -1 and there is nothing to contradict the claim.
    Factors f = factorise(m, an, 1);
    EXPECT_EQ(f.ierr, 6);
    EXPECT_EQ(out.lines(), message("**error** in mat1f: matrix cannot be symmetric",
                                   {"previously found not to be structurally symmetric"}));
    // Not examined (check skipped): accepted.
    Analysis skipped = analyse(m, 1, {}, 0, 0, -1);
    Factors g = factorise(m, skipped, 1);
    EXPECT_EQ(g.ierr, 0);
}

TEST_F(Mat1Factorisation, NonFiniteValueIsNeverASuccess) {
    Matrix m = tridiagonal(4, 4.0, -1.0, -1.0);
    // Index 5 is entry 6 when counted from 1, the first entry of row 3 after the 2 of row 1 and
    // the 3 of row 2. The message counts from 1.
    m.a[5] = std::nan("");
    MAT1_STATE.iscale = 1;
    Analysis an = analyse(m, 1);
    ListingCapture out;
    Factors f = factorise(m, an, 0);
    EXPECT_EQ(f.ierr, 6);
    // The stage must not reach 3, so factors containing the bad value are not taken for finished
    // ones.
    EXPECT_EQ(MAT1_STATE.istage, 2);
    EXPECT_EQ(out.lines(), message("**error** in mat1f: non-finite value in the factorization",
                                   {"first found in a at entry" + iw(6)}));
}

TEST_F(Mat1Factorisation, NewValuesOnTheSamePatternNeedOnlyANewFactorisation) {
    Matrix m = grid(4, 4, false);
    MAT1_STATE.iscale = 1;
    // The analysis depends on the pattern alone and serves both factorisations. Level 16 equals
    // neq and keeps all fill, so the second product can be compared in full.
    Analysis an = analyse(m, 16);
    Factors first = factorise(m, an, 0);
    ASSERT_EQ(first.ierr, 0);
    // factorise leaves m unscaled, so these are changes to the original values. A common factor of
    // 1.5 cancels when rows are divided by their diagonal; it is the change to the first diagonal
    // entry that makes the second scaled matrix differ from the first.
    for (double& v : m.a) v *= 1.5;
    m.a[0] += 3.0;
    Factors second = factorise(m, an, 0);
    ASSERT_EQ(second.ierr, 0);
    Dense s = reduced(rescaled(to_dense(m), true, false), an);
    EXPECT_LT(relative_difference(factor_product(an, second), s), 1e-12);
}

}  // namespace
}  // namespace pelorin
