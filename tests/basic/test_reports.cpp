/*
 * Checks, line by line, the text of two reports on iteration changes. The step summary goes to
 * stdout, so its tests capture that stream, flush the Fortran-style units and split the text into
 * lines that are then checked by index. The surface head change table goes to a unit number, so
 * its tests open unit 6 on a file in a temporary folder, close it and read the file back. The unit
 * table is shared between tests, which is why the file tests reset it at both ends.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "basic/reports.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

// Blank lines are kept as empty strings, so an index in the result is the line's place in the
// output. A final newline adds no extra entry: "a\n\n" gives "a" and "".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Console output of one step summary.
std::vector<std::string> summary_lines(const IterationChanges& changes, int olf_nodes, int mxchn,
                                       int wl5_unit, int mode) {
    testing::internal::CaptureStdout();
    // The callee takes the WL5 unit before the two surface sizes, while this helper takes it after
    // them. All are plain ints, so a swapped pair would compile without a warning.
    UTIL_PRINT_STEP_SUMMARY(1, 10.0f, 50, 1, 1.0, 1.0, 1.0, 1, changes, wl5_unit, olf_nodes, mxchn,
                            mode);
    // Text still buffered in the units has to reach stdout before the capture ends, or it would be
    // missing from the returned lines.
    fio::flush_all();
    return split_lines(testing::internal::GetCapturedStdout());
}

// One iteration with one change per domain, and the heading and value line expected for the domain
// that wins.
struct TieCase {
    const char* name;
    float cell, olf, chf;
    const char* first_heading;  // after the leading list blank
    const char* value_line;
};

TEST(StepSummary, LargestDomainWithTiesToTheFirst) {
    // The positions take three numbers per iteration for a cell, two for an overland node and one
    // for a channel. The numbers 1 to 6 are all different, so the printed ones show which domain
    // was chosen.
    const std::vector<std::int32_t> cell_at = {1, 2, 3};
    const std::vector<std::int32_t> olf_at = {4, 5};
    const std::vector<std::int32_t> chf_at = {6};
    const TieCase cases[] = {
        // |0.5| = |-0.5|: the cells come first.
        {"cells tie overland", 0.5f, -0.5f, 0.0f, " Flow Iter      Max Head",
         "      1       5.000000E-01       1       2        3"},
        // |-2| = |2| above the cells: the overland comes before the channels.
        {"overland ties channels", 1.0f, -2.0f, 2.0f, " Flow Iter      Max Head       OLF      OLF",
         "      1      -2.000000E+00       4        5"},
        {"channels largest", 1.0f, 0.5f, -3.0f, " Flow Iter      Max Head       Channel",
         "      1      -3.000000E+00        6"},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> g = {c.cell}, o = {c.olf}, ch = {c.chf};
        IterationChanges changes{g, cell_at, o, olf_at, ch, chf_at, {}, {}};
        // Non-zero surface sizes (10 and 3) bring the overland and channel changes into the
        // comparison.
        auto lines = summary_lines(changes, 10, 3, 0, STEP_SUMMARY_FLOW);
        ASSERT_EQ(lines.size(), 14u);
        EXPECT_EQ(lines[11], c.first_heading);
        EXPECT_EQ(lines[13], c.value_line);
    }
}

TEST(StepSummary, FlowHeadingLayout) {
    const std::vector<float> g = {0.25f};
    const std::vector<std::int32_t> at = {1, 1, 1};
    // With both surface sizes zero and their lists empty, the heading names no domain and the
    // three numbers are layer, row and column.
    auto lines = summary_lines({g, at, {}, {}, {}, {}, {}, {}}, 0, 0, 0, STEP_SUMMARY_FLOW);
    ASSERT_EQ(lines.size(), 14u);
    for (int k : {0, 1, 2, 4, 6, 10}) EXPECT_EQ(lines[k], "") << k;
    EXPECT_EQ(lines[3], " STRESS PERIOD =      1           TIME LENGTH = 1.000000E+01");
    EXPECT_EQ(lines[5].rfind(" MAXIMUM NUMBER OF FLOW ITERATIONS = ", 0), 0u);
    // Takes the last two non-blank characters, so the test fixes the limit of 50 but not the width
    // of the blanks around it.
    EXPECT_EQ(lines[5].substr(lines[5].find_last_not_of(' ') - 1, 2), "50");
    EXPECT_EQ(lines[7], " TIME STEP     TIME STEP      STRESS PERIOD");
    EXPECT_EQ(lines[8], "  NUMBER          SIZE            TIME          TOTAL TIME");
    EXPECT_EQ(lines[9], "      1       1.000000E+00     1.000000E+00    1.000000E+00");
    EXPECT_EQ(lines[11], " Flow Iter      Max Head");
    EXPECT_EQ(lines[12], "  Number         Change        Layer    Row    Column");
    EXPECT_EQ(lines[13], "      1       2.500000E-01       1       1        1");
}

// The transport summary has 18 lines against 14 for flow. The four extra lines come before the
// table, which moves the iteration heading from index 11 to 15.
TEST(StepSummary, TransportModeNamesConcentrationsAndOtherModesWriteOneEmptyLine) {
    const std::vector<float> g = {0.25f};
    const std::vector<std::int32_t> at = {1, 1, 1};
    IterationChanges changes{g, at, {}, {}, {}, {}, {}, {}};
    testing::internal::CaptureStdout();
    UTIL_PRINT_STEP_SUMMARY(1, 10.0f, 20, 1, 1.0, 1.0, 1.0, 1, changes, 0, 0, 0,
                            STEP_SUMMARY_TRANSPORT, {2, 5, 1, 3});
    fio::flush_all();
    auto lines = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[5], "TRANSPORT OUTER ITERATION =  2 OUT OF A MAXIMUM OF  5");
    EXPECT_EQ(lines[7], "SPECIES =  1 OUT OF A MAXIMUM OF  3");
    EXPECT_EQ(lines[15], " Tran Iter      Max Conc");

    testing::internal::CaptureStdout();
    UTIL_PRINT_STEP_SUMMARY(1, 10.0f, 20, 1, 1.0, 1.0, 1.0, 1, changes, 0, 0, 0, 2);
    fio::flush_all();
    // The raw text is compared here, because split lines could not tell "\n" from an unfinished
    // line of the same content in longer output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
}

// Each domain takes ten lines: six of heading, then a value line and a position line for
// iterations 1 to 5 and again for 6 and 7. Two domains make the 20 expected lines.
TEST(SurfaceHeadChange, SevenIterationsGiveRunsOfFiveAndTwo) {
    TempDir dir("reports");
    fio::reset_for_tests();
    ASSERT_TRUE(fio::open(6, (dir / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
    const std::vector<float> olf = {1.5f, -0.25f, 2.0f, 3.0f, 4.0f, 0.5f, -1.0f};
    // Two numbers per iteration, row then column, so iteration k reads entries 2k-1 and 2k; the
    // seventh prints 13 and 14.
    const std::vector<std::int32_t> olf_at = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The first value is below 0.1, where the general form changes to an exponent: 0.001 prints as
    // 0.1000E-02, while -0.25 above stays -0.2500.
    const std::vector<float> chf = {0.001f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f};
    const std::vector<std::int32_t> chf_at = {1, 2, 3, 4, 5, 6, 7};
    UTIL_PRINT_SURFACE_HEAD_CHANGE(olf, olf_at, chf, chf_at, 7, 50, 6, 2, 4);
    // Closing the unit completes the file before it is read back.
    fio::close(6);
    auto lines = read_lines(dir / "list.txt");
    const std::string dashes = " " + std::string(70, '-');
    const std::vector<std::string> expected = {
        "",
        " MAXIMUM HEAD CHANGE IN OLF FOR EACH ITERATION:",
        "",
        "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE",
        "   ROW,   COL    ROW,   COL    ROW,   COL    ROW,   COL    ROW,   COL  ",
        dashes,
        "      1.500       -0.2500         2.000         3.000         4.000",
        "  (   ,  1,  2) (   ,  3,  4) (   ,  5,  6) (   ,  7,  8) (   ,  9, 10)",
        "     0.5000        -1.000",
        "  (   , 11, 12) (   , 13, 14)",
        "",
        " MAXIMUM HEAD CHANGE IN CHF FOR EACH ITERATION:",
        "",
        "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE",
        "  SEGMENT NO.   SEGMENT NO.   SEGMENT NO.   SEGMENT NO.   SEGMENT NO.  ",
        dashes,
        "     0.1000E-02     1.500         1.500         1.500         1.500",
        "  ( ,      1, ) ( ,      2, ) ( ,      3, ) ( ,      4, ) ( ,      5, )",
        "      1.500         1.500",
        "  ( ,      6, ) ( ,      7, )",
    };
    // Stops the test on a different line count, since the loop below indexes both lists by the
    // same k.
    ASSERT_EQ(lines.size(), expected.size());
    // The value lines end in the blanks of the general form; the blank-only
    // item lines may hold their blank or not. Compare without trailing blanks.
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(rtrim(lines[k]), rtrim(expected[k])) << "line " << k + 1;
    fio::reset_for_tests();
}

// The lists hold a value and the iteration count is 1, so it is the two zero sizes at the end of
// the call that suppress the report, blank lines and headings included.
TEST(SurfaceHeadChange, NothingWithoutSurfaceDomains) {
    TempDir dir("reports");
    fio::reset_for_tests();
    ASSERT_TRUE(fio::open(6, (dir / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
    const std::vector<float> v = {1.0f};
    const std::vector<std::int32_t> at = {1, 1};
    UTIL_PRINT_SURFACE_HEAD_CHANGE(v, at, v, at, 1, 1, 6, 0, 0);
    fio::close(6);
    EXPECT_TRUE(read_lines(dir / "list.txt").empty());
    fio::reset_for_tests();
}

}  // namespace
}  // namespace pelorin::test
