// The pattern check, the calling order and the messages of the mat1
// library: codes and exact texts.
#include <gtest/gtest.h>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_test_support.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace checks_and_messages_test {

using namespace mat1_test;
using Lines = std::vector<std::string>;

using Mat1Checks = Mat1Test;

// Pins the return codes and exact message texts of mat1c, mat1a and mat1f for bad input, wrong
// calling order and short workspace. A test sets options in MAT1_STATE, opens a ListingCapture,
// runs a phase and compares the captured lines with text built from message and iw, several blocks
// being joined by concat. The capture has to be open before the call and read after the last one,
// since lines() closes the unit. The calling order is carried by istage: 0 before mat1i, 1 after a
// failed analysis, 2 after a good one. msglvl governs what is written.
Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Runs mat1c alone on the matrix and hands back its code. A negative nja stands for the true
// length of ja; a test passes a smaller number to claim an array that is too short.
int check(const Matrix& m, int nja = -1) {
    int ierr = 0;
    mat1c(m.neq, m.ia.data(), m.ja.data(), nja < 0 ? m.nja() : nja, ierr);
    return ierr;
}

// The reset undoes the mat1i call of the fixture. Each phase then refuses with 8 and leaves the
// stage at 0, and the messages must appear in the order of the calls. The factorisation gets the
// workspaces of the refused analysis, which the refusal keeps it from using.
TEST_F(Mat1Checks, EveryPhaseRefusesToRunBeforeMat1i) {
    mat1_reset_for_tests();
    Matrix m = tridiagonal(3, 4.0, -1.0, -1.0);
    ListingCapture out;
    EXPECT_EQ(check(m), 8);
    Analysis an = analyse(m, 1);
    EXPECT_EQ(an.ierr, 8);
    Factors f = factorise(m, an, 0);
    EXPECT_EQ(f.ierr, 8);
    EXPECT_EQ(MAT1_STATE.istage, 0);
    EXPECT_EQ(out.lines(),
              concat({message("**error** in mat1c: cannot call this routine yet", {"mat1i has not yet been called"}),
                      message("**error** in mat1a: cannot call this routine yet", {"mat1i has not yet been called"}),
                      message("**error** in mat1f: cannot call this routine yet",
                              {"either mat1a has not yet been called, or an error was detected"})}));
}

TEST_F(Mat1Checks, FactorisationAfterAFailedAnalysisOrANewMat1iIsRefused) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    const Lines refused = message("**error** in mat1f: cannot call this routine yet",
                                  {"either mat1a has not yet been called, or an error was detected"});
    {
        // Silences the failing analysis, which gets 14 integers where the ordering alone needs 3 *
        // 5 = 15. The level returns to 0 before the capture opens, because the refusal of mat1f
        // has to be seen.
        MAT1_STATE.msglvl = -2;
        Analysis failed = analyse(m, 1, {}, 3 * 5 - 1);
        ASSERT_EQ(failed.ierr, 4);
        EXPECT_EQ(MAT1_STATE.istage, 1);
        MAT1_STATE.msglvl = 0;
        ListingCapture out;
        EXPECT_EQ(factorise(m, failed, 0).ierr, 8);
        EXPECT_EQ(out.lines(), refused);
    }
    Analysis an = analyse(m, 1);
    ASSERT_EQ(an.ierr, 0);
    // A new mat1i cancels the good analysis: iwork is unchanged, yet the factorisation is refused
    // until mat1a has run again.
    mat1i();
    ListingCapture out;
    EXPECT_EQ(factorise(m, an, 0).ierr, 8);
    EXPECT_EQ(out.lines(), refused);
}

TEST_F(Mat1Checks, InvalidMessageUnitIsReportedOnUnitSix) {
    Matrix m = tridiagonal(3, 4.0, -1.0, -1.0);
    Analysis good = analyse(m, 1);
    ASSERT_EQ(good.ierr, 0);
    // The two values lie just outside the range 1 to 99 on either side.
    for (int unit : {0, 100}) {
        SCOPED_TRACE(unit);
        MAT1_STATE.idtail = unit;
        // Set back to 2 for each unit, so that the calling order gives mat1f no reason to refuse
        // and the unit number is what it reports.
        MAT1_STATE.istage = 2;
        ListingCapture out;
        EXPECT_EQ(check(m), 8);
        EXPECT_EQ(factorise(m, good, 0).ierr, 8);
        EXPECT_EQ(analyse(m, 1).ierr, 8);
        std::string tail = "invalid i/o stream:  idtail = " + iw(unit);
        EXPECT_EQ(out.lines(), concat({message("**error** in mat1c: " + tail), message("**error** in mat1f: " + tail),
                                       message("**error** in mat1a: " + tail)}));
    }
}

// Before mat1i the calling order is what gets reported, even though idtail is out of range as
// well. The message goes to 99, the nearest valid unit to 150, and not to unit 6 as in the test
// above.
TEST_F(Mat1Checks, OutOfOrderMessageGoesToTheClampedUnit) {
    mat1_reset_for_tests();
    MAT1_STATE.idtail = 150;
    Matrix m = tridiagonal(3, 4.0, -1.0, -1.0);
    ListingCapture unit99(99);
    EXPECT_EQ(check(m), 8);
    EXPECT_EQ(unit99.lines(),
              message("**error** in mat1c: cannot call this routine yet", {"mat1i has not yet been called"}));
}

TEST_F(Mat1Checks, MessagesGoToUnitIdtail) {
    MAT1_STATE.idtail = 7;
    ListingCapture listing(6), messages(7);
    // The diagonal given twice in row 1 is accepted, so the one error is the column beyond neq in
    // row 2.
    Matrix m = from_rows({{{1, 1.0}, {1, 1.0}}, {{2, 1.0}, {3, 1.0}}});  // column 3 of 2
    EXPECT_EQ(check(m), 6);
    EXPECT_TRUE(listing.lines().empty());
    // Two empty lines, the heading, one further line and the closing total.
    EXPECT_EQ(messages.lines().size(), 5u);
}

TEST_F(Mat1Checks, PatternErrorsWithTheirTextsAndCodes) {
    const std::string invalid = "**error** in mat1c: invalid sparsity pattern";
    struct Case {
        const char* name;
        Matrix m;
        int code;
        Lines lines;
    };
    Matrix seven;
    // Eight equal pointers give seven pairs that do not increase. Five are written out, the total
    // counts all seven, and ja is left unchecked because its rows cannot be told apart.
    seven.neq = 7;
    seven.ia.assign(8, 1);
    seven.ja = {1};
    Lines seven_lines;
    for (int i = 1; i <= 5; ++i) {
        // For i = 1 the text names ia(2) and ia(1), both 1; each index is seven columns wide, each
        // value eight.
        Lines one = message(invalid, {"ia(" + iw(i + 1, 7) + ")=" + iw(1) + "  must exceed  ia(" + iw(i, 7) +
                                      ")=" + iw(1)});
        seven_lines.insert(seven_lines.end(), one.begin(), one.end());
    }
    seven_lines.push_back("  Total of       7 errors in IA array (JA unchecked)");
    Matrix first_pointer = tridiagonal(2, 4.0, -1.0, -1.0);
    // The pointers still increase from 0 to 2 to 4, so the first one is the single error.
    first_pointer.ia = {0, 2, 4};

    // Code 8 marks an unusable argument, 6 an unusable pattern, and 2 an asymmetry, which writes
    // nothing at this message level. Naming an off-diagonal column twice is an error, while a
    // repeated diagonal passes with 0.
    Case cases[] = {
        {"neq 0", Matrix{0, {1}, {}, {}}, 8,
         message("**error** in mat1c: negative number of equations: neq = " + iw(0))},
        {"seven non-increasing pointers", seven, 6, seven_lines},
        {"first pointer", first_pointer, 6,
         concat({message(invalid, {"ia(1) = " + iw(0) + " must be positive"}),
                 Lines{"  Total of       1 errors in IA array (JA unchecked)"}})},
        {"duplicate column", from_rows({{{1, 1.0}, {2, 1.0}, {2, 1.0}}, {{2, 1.0}, {1, 1.0}}}), 6,
         concat({message("**error** in mat1c: invalid sparsity pattern at row " + iw(1, 7),
                         {"duplicate pointers to column " + iw(2, 7) + "  at ja(" + iw(2, 7) + ")   and  ja(" +
                          iw(3, 7) + ")"}),
                 Lines{"  Total of       1 errors in JA array"}})},
        {"column out of range", from_rows({{{1, 1.0}, {5, 1.0}}, {{2, 1.0}}}), 6,
         concat({message("**error** in mat1c: invalid sparsity pattern at row " + iw(1, 7),
                         {"ja(" + iw(2, 7) + ")=" + iw(5) + " must lie between 1 and" + iw(2)}),
                 Lines{"  Total of       1 errors in JA array"}})},
        {"missing diagonal", from_rows({{{2, 1.0}}, {{2, 1.0}, {1, 1.0}}}), 6,
         concat({message(invalid, {"no diagonal entry in row " + iw(1, 7)}),
                 Lines{"  Total of       1 errors in JA array"}})},
        {"repeated diagonal", from_rows({{{1, 1.0}, {1, 1.0}, {2, 1.0}}, {{2, 1.0}, {1, 1.0}}}), 0, {}},
        {"asymmetric", from_rows({{{1, 1.0}, {2, 1.0}, {3, 1.0}}, {{2, 1.0}}, {{3, 1.0}}}), 2, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened inside the loop, so that each case is compared with its own lines only.
        ListingCapture out;
        EXPECT_EQ(check(c.m), c.code);
        EXPECT_EQ(out.lines(), c.lines);
    }
}

TEST_F(Mat1Checks, OnlyTheFirstFiveErrorsAreWritten) {
    // Six rows without their diagonal.
    std::vector<std::vector<Entry>> rows;
    // Each row names its two neighbours on a ring of six: row 1 has columns 2 and 6, row 6 has 1
    // and 5. Columns are in range, unrepeated and symmetric, which leaves the absent diagonal as
    // the one error per row.
    for (int i = 1; i <= 6; ++i) rows.push_back({{i % 6 + 1, 1.0}, {(i + 4) % 6 + 1, 1.0}});
    ListingCapture out;
    EXPECT_EQ(check(from_rows(rows)), 6);
    Lines lines = out.lines();
    // Five messages of four lines each, two of them empty, and the total, which still counts the
    // sixth error.
    ASSERT_EQ(lines.size(), 5u * 4u + 1u);
    EXPECT_EQ(lines.back(), "  Total of       6 errors in JA array");
}

// Entries (1,2) and (1,3) have no partner, which makes two. The code is 2 with or without
// statistics; only the line of text depends on msglvl.
TEST_F(Mat1Checks, AsymmetriesAreTotalledOnlyWithStatistics) {
    Matrix m = from_rows({{{1, 1.0}, {2, 1.0}, {3, 1.0}}, {{2, 1.0}}, {{3, 1.0}}});
    MAT1_STATE.msglvl = 1;
    ListingCapture out;
    EXPECT_EQ(check(m), 2);
    EXPECT_EQ(out.lines(), Lines{"  Total of       2 asymmetries in sparsity pattern"});
}

TEST_F(Mat1Checks, DimensionOfJaTooSmall) {
    Matrix m = tridiagonal(3, 4.0, -1.0, -1.0);
    ListingCapture out;
    // The pattern has 3 + 2 * 2 = 7 entries, so a claimed length of 6 is one short.
    EXPECT_EQ(check(m, 6), 8);
    EXPECT_EQ(out.lines(), message("**error** in mat1c: dimension of ja array",
                                   {"nja=" + iw(6) + "      must be at least ia(neq+1)-1=" + iw(7)}));
}

TEST_F(Mat1Checks, InvalidAccelerationBecomesOrthomin) {
    Matrix m = tridiagonal(3, 4.0, -1.0, -1.0);
    MAT1_STATE.iaccel = 0;
    EXPECT_EQ(check(m), 0);
    MAT1_STATE.iaccel = 5;
    ListingCapture out;
    EXPECT_EQ(check(m), 8);
    // The invalid value is replaced by 1, yet the call still returns 8. A second check would now
    // pass, so the analysis below needs the 5 put in again.
    EXPECT_EQ(MAT1_STATE.iaccel, 1);
    EXPECT_EQ(out.lines(), message("**error** in mat1c: invalid value for iaccel  ORTHOMIN used "));
    // The analysis ends with the code of the check.
    MAT1_STATE.iaccel = 5;
    // Unit 6 is free for a second capture because lines() has closed the first.
    ListingCapture again;
    EXPECT_EQ(analyse(m, 1).ierr, 8);
    EXPECT_EQ(MAT1_STATE.istage, 1);
    EXPECT_EQ(again.lines(), message("**error** in mat1c: invalid value for iaccel  ORTHOMIN used "));
}

TEST_F(Mat1Checks, SilentLevelWritesNoErrorButKeepsTheCode) {
    MAT1_STATE.msglvl = -2;
    ListingCapture out;
    EXPECT_EQ(check(from_rows({{{2, 1.0}}, {{2, 1.0}, {1, 1.0}}})), 6);
    mat1_reset_for_tests();
    // The level is set once more because the reset comes after the first setting. The capture
    // stays open across both calls and must end up empty.
    MAT1_STATE.msglvl = -2;
    EXPECT_EQ(check(tridiagonal(2, 1.0, 1.0, 1.0)), 8);
    EXPECT_TRUE(out.lines().empty());
}

TEST_F(Mat1Checks, IntegerWorkspaceOfTheAnalysis) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    struct Case {
        int liwork, need;
    };
    // 3*neq for the ordering; 2*neq + 4*nblack + 2 before any fill.
    Case cases[] = {{14, 15}, {15, 20}};
    // With 15 integers the ordering succeeds, and only then is nblack = 2 known, which raises the
    // need to 2 * 5 + 4 * 2 + 2 = 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.liwork);
        ListingCapture out;
        EXPECT_EQ(analyse(m, 1, {}, c.liwork).ierr, 4);
        EXPECT_EQ(out.lines(), message("**insufficient integer workspace in mat1a**",
                                       {"required at least:" + iw(c.need) + "       available:" + iw(c.liwork)}));
    }
}

TEST_F(Mat1Checks, InvalidOrderingInputStopsTheRun) {
    Matrix m = tridiagonal(4, 4.0, -1.0, -1.0);
    struct Case {
        const char* name;
        std::vector<int> lorder;  // empty: nlorder 0
        bool before_mat1i;
        const char* text;
    };
    Case cases[] = {
        {"nlorder 0 before mat1i", {}, true, "invalid dimension for lorder"},
        {"repeated value", {1, 2, 2, 4}, false, "error in ordering vector"},
        {"value 0", {1, 0, 3, 4}, false, "error in ordering vector"},
        {"value beyond neq", {1, 2, 3, 5}, false, "error in ordering vector"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stop leaves the analysis half way, so every case starts from a reset record. Where
        // mat1i is left out, the stop over nlorder still comes, and not the refusal with code 8.
        mat1_reset_for_tests();
        if (!c.before_mat1i) mat1i();
        std::vector<int> iwork(200), ilevw(200);
        // With nlorder 0 the vector keeps one element, so that data() points at real storage.
        // mat1a is called directly because analyse turns an empty lorder into natural order.
        std::vector<int> lorder = c.lorder.empty() ? std::vector<int>{1} : c.lorder;
        int nlorder = c.lorder.empty() ? 0 : static_cast<int>(lorder.size());
        int ierr = 0;
        ListingCapture out;
        EXPECT_THROW(mat1a(m.neq, m.ia.data(), m.ja.data(), m.nja(), iwork.data(), 200, lorder.data(), nlorder,
                           ierr, 1, 100, ilevw.data()),
                     RunStop);
        EXPECT_EQ(out.lines(), Lines{c.text});
    }
}

TEST_F(Mat1Checks, StatisticsOfTheAnalysis) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    MAT1_STATE.msglvl = 1;
    ListingCapture out;
    ASSERT_EQ(analyse(m, 1).ierr, 0);
    // Pads the text to 39 characters so that the numbers start in column 40. The text must not be
    // longer, or the unsigned subtraction would wrap round.
    auto at40 = [](std::string s) { return s + std::string(39 - s.size(), ' '); };
    EXPECT_EQ(out.lines(), (Lines{at40(" red-black ordering: nblack,nred = ") + iw(2) + iw(3),
                                  at40(" fill in LU factors: nfill,nfilu = ") + iw(1) + iw(1)}));
}

TEST_F(Mat1Checks, TraceWritesABannerPerStep) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    MAT1_STATE.itrace = 1;
    ListingCapture out;
    Analysis an = analyse(m, 1);
    ASSERT_EQ(an.ierr, 0);
    ASSERT_EQ(factorise(m, an, 0).ierr, 0);
    Lines lines = out.lines();
    std::vector<std::string> banners = {"mat1a - analyze sparsity",       "mat1c - check sparsity",
                                        "mat1pt - assign pointers",       "mat1sf - symbolic factorization",
                                        "mat1f - factorization phase",    "mat1sc - rescale matrix",
                                        "mat1nf - numerical factorization"};
    size_t at = 0;
    for (const std::string& b : banners) {
        while (at < lines.size() && test::rtrim(lines[at]) != " " + b) ++at;
        EXPECT_LT(at, lines.size()) << b << " missing or out of order";
    }
}

}  // namespace checks_and_messages_test
}  // namespace pelorin
