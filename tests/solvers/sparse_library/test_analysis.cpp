// The analysis phase of the mat1 library: red-black ordering, workspace
// layout and the factor pattern with fill levels.
#include <gtest/gtest.h>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

using namespace mat1_test;
using Lists = std::vector<std::vector<int>>;

using Mat1Analysis = Mat1Test;

// Holds the analysis to orderings, pointers and factor patterns worked out by hand or by an
// independent reference. A typical test builds a small matrix, sets options in the shared record
// MAT1_STATE, calls analyse, and reads the results both from iwork, through the list helpers, and
// from the record. A later analysis overwrites that record, so counts and lists have to be read
// before it starts. Options stay set until the test ends, which is why loops over cases write them
// anew. The last tests run the analysis out of space, where it either returns a code or ends in
// RunStop.
TEST_F(Mat1Analysis, TridiagonalFiveEquationsInNaturalVisitingOrder) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    // Equations 1, 3 and 5 turn red, 2 and 4 black. The only coupling between the blacks runs
    // through red 3, and such couplings are kept at any level, so the expected numbers are the
    // same for all three levels.
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        Analysis an = analyse(m, level);
        ASSERT_EQ(an.ierr, 0);
        const Mat1State& st = MAT1_STATE;
        EXPECT_EQ(st.istage, 2);
        EXPECT_EQ(st.neq, 5);
        EXPECT_EQ(st.nlink, 13);
        EXPECT_EQ(st.isymst, 1);
        EXPECT_EQ(st.nred, 3);
        EXPECT_EQ(st.nblack, 2);
        // The sign tells the colour: a red equation holds minus its red number, a black one its
        // black number, each counted in visiting order.
        EXPECT_EQ(ibtrb_all(an), (std::vector<int>{-1, 1, -2, 2, -3}));
        // Black equations fill the list from the front and red ones from the back, so red 1,
        // equation 1, stands last.
        EXPECT_EQ(iblatb_all(an), (std::vector<int>{2, 4, 5, 3, 1}));
        // The pointers step by nblack + 1 = 3 places, 8, 11, 14 and 17; ipdu then follows the
        // lower entries at 17 + nfill = 18.
        EXPECT_EQ(st.ipredt, 8);
        EXPECT_EQ(st.ipstl, 11);
        EXPECT_EQ(st.ipstu, 14);
        EXPECT_EQ(st.ipdl, 17);
        EXPECT_EQ(st.ipdu, 18);  // right after the single lower entry
        EXPECT_EQ(st.nfill, 1);
        EXPECT_EQ(st.nfilu, 1);
        EXPECT_EQ(lower_lists(an), (Lists{{}, {1}}));
        EXPECT_EQ(upper_lists(an), (Lists{{2}, {}}));
        // Comes to 22 integers; the real workspace on the next line comes to 5 + 8 + 15 + 2 = 30.
        EXPECT_EQ(st.liwused, 2 * 5 + 4 * 2 + 1 + 1 + 2);
        EXPECT_EQ(st.lrwreq, 5 + 4 * 2 + (2 + 1) * (2 * 2 + 1) + 1 + 1);
    }
}

TEST_F(Mat1Analysis, GivenVisitingOrderFromTheLastEquationBack) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    Analysis an = analyse(m, 0, {5, 4, 3, 2, 1});
    ASSERT_EQ(an.ierr, 0);
    // Visiting 5, 4, 3, 2, 1: 5, 3 and 1 red in that order, 4 and 2 black.
    EXPECT_EQ(ibtrb_all(an), (std::vector<int>{-3, 2, -2, 1, -1}));
    // Red 1 is now equation 5 and still takes the last place, while black 1 is equation 4 and
    // takes the first.
    EXPECT_EQ(iblatb_all(an), (std::vector<int>{4, 2, 1, 3, 5}));
    EXPECT_EQ(lower_lists(an), (Lists{{}, {1}}));
    EXPECT_EQ(upper_lists(an), (Lists{{2}, {}}));
}

TEST_F(Mat1Analysis, NaturalOrderingMakesEveryEquationBlack) {
    struct Case {
        const char* name;
        Matrix m;
        int natord;
        Lists lower, upper;
    };
    Case cases[] = {
        // Diagonals alone are ordered naturally whatever natord says.
        {"diagonal", from_rows({{{1, 2.0}}, {{2, 3.0}}, {{3, 4.0}}}), 0, {{}, {}, {}}, {{}, {}, {}}},
        // natord on a tridiagonal pattern: level 0 gives its own rows.
        {"tridiagonal", tridiagonal(4, 4.0, -1.0, -2.0), 1, {{}, {1}, {2}, {3}}, {{2}, {3}, {4}, {}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAT1_STATE.natord = c.natord;
        Analysis an = analyse(c.m, 0);
        ASSERT_EQ(an.ierr, 0);
        EXPECT_EQ(MAT1_STATE.nred, 0);
        EXPECT_EQ(MAT1_STATE.nblack, c.m.neq);
        std::vector<int> identity;
        for (int i = 1; i <= c.m.neq; ++i) identity.push_back(i);
        EXPECT_EQ(ibtrb_all(an), identity);
        EXPECT_EQ(iblatb_all(an), identity);
        EXPECT_EQ(lower_lists(an), c.lower);
        EXPECT_EQ(upper_lists(an), c.upper);
    }
}

TEST_F(Mat1Analysis, ARowOfItsDiagonalAloneIsRedAndMarksNoOtherEquation) {
    // 1 and 3 coupled both ways; 2 holds only its diagonal.
    Matrix m = from_rows({{{1, 2.0}, {3, -1.0}}, {{2, 1.0}}, {{3, 2.0}, {1, -1.0}}});
    Analysis an = analyse(m, 0);
    ASSERT_EQ(an.ierr, 0);
    // Equation 1 turns red and makes 3 black. Equation 2 has no neighbour to mark and becomes red
    // 2, which leaves 3 as black 1.
    EXPECT_EQ(ibtrb_all(an), (std::vector<int>{-1, -2, 1}));
    EXPECT_EQ(iblatb_all(an), (std::vector<int>{3, 2, 1}));
}

// An equation is red where x + y is even, as at (1,1), so grid neighbours never share a colour.
// Blacks are numbered as they are met: equations 2, 4 and 6 become 1, 2 and 3.
TEST_F(Mat1Analysis, GridIsOrderedLikeACheckerboard) {
    Matrix m = grid(5, 4, false);
    Analysis an = analyse(m, 1);
    ASSERT_EQ(an.ierr, 0);
    int black = 0;
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 5; ++x) {
            int n = (y - 1) * 5 + x;
            if ((x + y) % 2 == 0) {
                EXPECT_LT(ibtrb(an, n), 0) << n;
            } else {
                EXPECT_EQ(ibtrb(an, n), ++black) << n;
            }
        }
    }
    EXPECT_EQ(MAT1_STATE.nblack, 10);
}

TEST_F(Mat1Analysis, FillPatternMatchesTheLevelOfFillDefinition) {
    struct Case {
        const char* name;
        Matrix m;
        int natord;
        std::vector<int> lorder;
    };
    // Serves both grid shapes, as 5 by 6 and 6 by 5 each have 30 equations.
    std::vector<int> backwards;
    for (int i = 30; i >= 1; --i) backwards.push_back(i);
    Case cases[] = {
        {"grid red-black", grid(5, 6, false), 0, {}},
        {"grid red-black backwards", grid(5, 6, true), 0, backwards},
        {"grid natural", grid(5, 6, false), 1, {}},
        {"grid natural backwards", grid(6, 5, false), 1, backwards},
    };
    for (Case& c : cases) {
        for (int level : {0, 1, 2, 3, -3}) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            MAT1_STATE.natord = c.natord;
            Analysis an = analyse(c.m, level, c.lorder);
            ASSERT_EQ(an.ierr, 0);
            // The reference takes over the ordering the analysis found, so this comparison judges
            // the fill alone.
            auto expected = reference_fill(c.m, an, level);
            auto lo = lower_lists(an);
            auto up = upper_lists(an);
            int nfill = 0, nfilu = 0;
            for (int u = 1; u <= MAT1_STATE.nblack; ++u) {
                std::set<int> got;
                for (int b : lo[u - 1]) {
                    EXPECT_LT(b, u);
                    got.insert(b);
                }
                for (int b : up[u - 1]) {
                    EXPECT_GT(b, u);
                    got.insert(b);
                }
                // The set drops repeats, so its size falls below the sum of the two list lengths
                // if a column occurs twice in the row.
                EXPECT_EQ(got.size(), lo[u - 1].size() + up[u - 1].size()) << "repeated column, row " << u;
                EXPECT_EQ(got, expected[u - 1]) << "row " << u;
                EXPECT_TRUE(std::is_sorted(lo[u - 1].begin(), lo[u - 1].end())) << "row " << u;
                nfill += static_cast<int>(lo[u - 1].size());
                nfilu += static_cast<int>(up[u - 1].size());
            }
            EXPECT_EQ(MAT1_STATE.nfill, nfill);
            EXPECT_EQ(MAT1_STATE.nfilu, nfilu);
        }
    }
}

TEST_F(Mat1Analysis, LevelMinusThreeGivesThePatternOfLevelOne) {
    Matrix m = grid(6, 6, false);
    // Natural ordering leaves no red equations, whose couplings would be kept at any level. Level
    // 0 then holds just the matrix's own couplings, and the last check can tell it from level 1.
    MAT1_STATE.natord = 1;
    Analysis one = analyse(m, 1);
    Lists lo1 = lower_lists(one), up1 = upper_lists(one);
    Analysis minus = analyse(m, -3);
    EXPECT_EQ(lower_lists(minus), lo1);
    EXPECT_EQ(upper_lists(minus), up1);
    Analysis zero = analyse(m, 0);
    EXPECT_NE(lower_lists(zero), lo1);  // level 1 does add fill on this grid
}

// For an asymmetric pattern mat1c by itself returns 2. The analysis records the finding as isymst
// 0 and still ends with code 0 at stage 2, ready for the factorisation.
TEST_F(Mat1Analysis, AsymmetricPatternIsRecordedAndAccepted) {
    // (1,2) without (2,1).
    Matrix m = from_rows({{{1, 2.0}, {2, -1.0}}, {{2, 2.0}}, {{3, 2.0}, {2, -1.0}}});
    Analysis an = analyse(m, 1);
    EXPECT_EQ(an.ierr, 0);
    EXPECT_EQ(MAT1_STATE.isymst, 0);
    EXPECT_EQ(MAT1_STATE.istage, 2);
}

TEST_F(Mat1Analysis, EntryCodeMinusOneSkipsThePatternCheck) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    Analysis an = analyse(m, 0, {}, 0, 0, -1);
    EXPECT_EQ(an.ierr, 0);
    EXPECT_EQ(MAT1_STATE.isymst, -1);
    // With tracing the check runs all the same.
    MAT1_STATE.itrace = 1;
    ListingCapture out;
    Analysis traced = analyse(m, 0, {}, 0, 0, -1);
    EXPECT_EQ(traced.ierr, 0);
    EXPECT_EQ(MAT1_STATE.isymst, 1);
}

TEST_F(Mat1Analysis, FillListsThatOutgrowTheWorkspaceGiveCodeFour) {
    // The 2-D grid in natural order at level 2 needs more fill than fits.
    Matrix m = grid(4, 4, false);
    MAT1_STATE.natord = 1;
    Analysis big = analyse(m, 2);
    ASSERT_EQ(big.ierr, 0);
    // With 16 equations, all black, this is 98 plus two integers per entry of the longer factor
    // list. It must be worked out before the next analysis rewrites nfill and nfilu.
    int need = 2 * 16 + 4 * 16 + 2 + 2 * std::max(MAT1_STATE.nfill, MAT1_STATE.nfilu);
    Analysis enough = analyse(m, 2, {}, need);
    EXPECT_EQ(enough.ierr, 0);
    EXPECT_EQ(MAT1_STATE.istage, 2);
    ListingCapture out;
    // Two integers less is one list entry short. The code is 4 and the stage stays at 1, so a
    // factorisation would be refused.
    Analysis small = analyse(m, 2, {}, need - 2);
    EXPECT_EQ(small.ierr, 4);
    EXPECT_EQ(MAT1_STATE.istage, 1);
    auto lines = out.lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], " **insufficient integer workspace in mat1a(sf)**");
    EXPECT_EQ(lines[3].substr(0, 38), "  forming factorization at black point");
}

TEST_F(Mat1Analysis, TooFewLevelPlacesStopTheRun) {
    // nlev 1: the second entry of a list has no place for its level.
    struct Case {
        const char* name;
        Matrix m;
        const char* text;
    };
    Case cases[] = {
        // Natural tridiagonal: row 1 upper 2, row 2 lower 1, then upper 3.
        {"direct upper", tridiagonal(4, 4.0, -1.0, -1.0), "no fill level space"},
        // Rows 2 and 3 each couple to equation 1 only.
        {"direct lower", from_rows({{{1, 2.0}}, {{2, 2.0}, {1, -1.0}}, {{3, 2.0}, {1, -1.0}}}),
         " no fill level space"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAT1_STATE.natord = 1;
        ListingCapture out;
        // Caught by hand rather than with EXPECT_THROW, because the exit status inside RunStop is
        // checked too.
        try {
            analyse(c.m, 0, {}, 0, 1);
            ADD_FAILURE() << "the run goes on";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.status(), EXIT_INPUT_ERROR);
        }
        EXPECT_EQ(out.lines(), (std::vector<std::string>{c.text}));
    }
}

}  // namespace
}  // namespace pelorin
