/*
 * Checks printed arrays character by character: column rulers, titles, and rows of values in
 * single and double precision. The tests print to unit 6 and compare the fixture's listing with
 * lines composed from rj(), numbers() and literal text. Trailing blanks are not trimmed here, so
 * an expected row must spell out the blanks that end its number fields. A ruler's dots are as long
 * as its indent plus its longest line of columns, up to 130.
 */
#include "utilities/printers.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace printers_test {

class PrintersTest : public UtilitiesTest {};

// An integer right-aligned in w columns.
std::string rj(long v, int w) {
    // A number longer than w is returned whole; the comparison keeps the unsigned subtraction from
    // wrapping in that case.
    std::string s = std::to_string(v);
    return std::string(w > static_cast<int>(s.size()) ? w - s.size() : 0, ' ') + s;
}
// Column numbers from..to, each right-aligned in w columns.
std::string numbers(int from, int to, int w) {
    std::string s;
    for (int c = from; c <= to; ++c) s += rj(c, w);
    return s;
}
std::vector<std::string> lines_from(const std::vector<std::string>& all, std::size_t first, std::size_t n) {
    // The end is limited to the listing but first is not, so callers assert the number of lines
    // before asking for a block.
    return {all.begin() + first, all.begin() + std::min(all.size(), first + n)};
}

const std::string HEAD = "            HEAD";

TEST_F(PrintersTest, ColumnRulers) {
    // The arguments are first and last column, indent, columns to a line, width of a column, and
    // unit. The dots measure 6 + 10 x 7 = 76.
    UTIL_PRINT_COLUMN_HEADING(1, 12, 6, 10, 7, 6);
    // One line would need 3 + 20 x 12 = 243 characters, so the numbers are left out and the dots
    // end at 130.
    UTIL_PRINT_COLUMN_HEADING(1, 20, 3, 20, 12, 6);  // wider than 130: dots only
    UTIL_PRINT_COLUMN_HEADING(998, 1001, 0, 10, 5, 6);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ",
                             "       " + numbers(1, 10, 7),
                             "       " + numbers(11, 12, 7),
                             " " + std::string(76, '.'),
                             " ",
                             " " + std::string(130, '.'),
                             " ",
                             "   998  999 1000 1001",
                             " " + std::string(20, '.'),
                         }));
}

TEST_F(PrintersTest, RulerOfTwentyFiveColumnsElevenToALine) {
    // 3 + 11 x 11 = 124 stays within 130, so the numbers are printed, with breaks after columns 11
    // and 22.
    UTIL_PRINT_COLUMN_HEADING(1, 25, 3, 11, 11, 6);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ",
                             "    " + numbers(1, 11, 11),
                             "    " + numbers(12, 22, 11),
                             "    " + numbers(23, 25, 11),
                             " " + std::string(124, '.'),
                         }));
}

TEST_F(PrintersTest, WrappedRowsContinueBehindTheirIndent) {
    std::vector<float> v;
    for (int c = 1; c <= 11; ++c) v.push_back(static_cast<float>(c));
    v.push_back(1.0e6f);
    UTIL_PRINT_LAYER_WRAP(v, HEAD, 1, 1, 12, 1, 0, 12, 6);  // layer 0: no title
    // A number without an exponent ends in four blanks, the room that E+06 takes in the last
    // value, so both kinds stay aligned. Ten values fill the first line.
    std::string first = "      1  " + std::string("  1.000    ");
    for (int c = 2; c <= 9; ++c) first += "   " + std::to_string(c) + ".000    ";
    first += "   10.00    ";
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ",
                             "    " + numbers(1, 10, 12),
                             "    " + numbers(11, 12, 12),
                             " " + std::string(123, '.'),
                             first,
                             "           11.00      1.0000E+06",
                         }));
}

TEST_F(PrintersTest, CodesOutsideOneToEighteenPrintAsTwelve) {
    const std::vector<float> v = {0.5f, -2.25f, 123456.0f};
    UTIL_PRINT_LAYER_WRAP(v, HEAD, 1, 1, 3, 1, 0, 12, 6);
    // The reference comes from code 12 itself; the literal row checked below ties it to a known
    // format before other codes are compared with it.
    const std::vector<std::string> expected = listing();
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[3], "      1   0.5000      -2.250      1.2346E+05");
    for (int code : {0, -3, 19}) {
        restart_listing();
        UTIL_PRINT_LAYER_WRAP(v, HEAD, 1, 1, 3, 1, 0, code, 6);
        EXPECT_EQ(listing(), expected) << code;
    }
}

TEST_F(PrintersTest, LayerAndCrossSectionTitles) {
    const std::vector<float> v = {1.0f};
    // A positive layer is named in the title, while -1 in the next call gives the cross-section
    // wording. The dashes, 82 and 86, match the title's length after its two leading blanks.
    UTIL_PRINT_LAYER_WRAP(v, HEAD, 3, 4, 1, 1, 2, 12, 6);
    UTIL_PRINT_LAYER_STRIPS(v, HEAD, 3, 4, 1, 1, -1, 12, 6);
    const auto all = listing();
    // Two blocks of seven lines: three for the title, then a blank, the ruler, its dots and one
    // row. The second block starts at index 7.
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(lines_from(all, 0, 3),
              (std::vector<std::string>{"1", "  " + HEAD + " IN LAYER    2 AT END OF TIME STEP         3 IN STRESS PERIOD    4",
                                        "  " + std::string(82, '-')}));
    EXPECT_EQ(lines_from(all, 7, 3),
              (std::vector<std::string>{"1", "  " + HEAD + " FOR CROSS SECTION AT END OF TIME STEP         3 IN STRESS PERIOD    4",
                                        "  " + std::string(86, '-')}));
}

TEST_F(PrintersTest, StripsOfTwentyFiveColumnsWithCodeOne) {
    std::vector<float> v;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 25; ++c) v.push_back(static_cast<float>(c));
    UTIL_PRINT_LAYER_STRIPS(v, HEAD, 1, 1, 25, 2, 1, 1, 6);
    const auto all = listing();
    // With eleven columns to a strip, 25 columns split into 11, 11 and 3, and each strip takes 3 +
    // 3 + 2 = 8 lines.
    ASSERT_EQ(all.size(), 24u);  // three strips of title, ruler and two rows
    for (int strip = 0; strip < 3; ++strip) EXPECT_EQ(all[strip * 8], "1");
    EXPECT_EQ(all[4], "    " + numbers(1, 11, 11));
    EXPECT_EQ(all[5], " " + std::string(124, '.'));
    std::string row1 = "      1    1.00    ";
    for (int c = 2; c <= 9; ++c) row1 += "   " + std::to_string(c) + ".00    ";
    row1 += "   10.0       11.0    ";
    EXPECT_EQ(all[6], row1);
    // The third strip starts at index 16 and its column numbers follow four lines later. Three
    // columns give 3 + 3 x 11 = 36 dots.
    EXPECT_EQ(lines_from(all, 20, 4), (std::vector<std::string>{
                                          "    " + numbers(23, 25, 11),
                                          " " + std::string(36, '.'),
                                          "      1    23.0       24.0       25.0    ",
                                          "      2    23.0       24.0       25.0    ",
                                      }));
}

TEST_F(PrintersTest, CodeThreeStartsStripRowsWithZero) {
    const std::vector<float> v = {1.26f, -3.5f};
    UTIL_PRINT_LAYER_STRIPS(v, HEAD, 1, 1, 2, 1, 0, 3, 6);
    UTIL_PRINT_LAYER_WRAP(v, HEAD, 1, 1, 2, 1, 0, 3, 6);
    const std::vector<std::string> ruler = {" ", "       " + numbers(1, 2, 8), " " + std::string(22, '.')};
    std::vector<std::string> expected = ruler;
    // The 0 takes the place of the row's first blank. The wrapped row of the same code, expected
    // below, keeps the blank and is otherwise identical.
    expected.push_back("0     1      1.3    -3.5");
    expected.insert(expected.end(), ruler.begin(), ruler.end());
    expected.push_back("      1      1.3    -3.5");
    EXPECT_EQ(listing(), expected);
}

TEST_F(PrintersTest, CodesFourteenToEighteenPrintSevenToAStripLine) {
    const std::vector<float> v(8, 2.0f);
    // Eight columns split into strips of 7 and 1. The ruler is spaced 12 apart although a value
    // takes 7, so the dots measure 3 + 7 x 12 = 87 and then 3 + 12 = 15.
    UTIL_PRINT_LAYER_STRIPS(v, HEAD, 1, 1, 8, 1, 0, 14, 6);
    std::string row = "      1 ";
    for (int c = 0; c < 7; ++c) row += "    2.0";
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ", "    " + numbers(1, 7, 12), " " + std::string(87, '.'), row,
                             " ", "    " + numbers(8, 8, 12), " " + std::string(15, '.'), "      1     2.0",
                         }));
    // Wrapped, the same code prints ten to a line under a ruler 7 apart.
    restart_listing();
    UTIL_PRINT_LAYER_WRAP(v, HEAD, 1, 1, 8, 1, 0, 14, 6);
    row = "      1 ";
    for (int c = 0; c < 8; ++c) row += "    2.0";
    EXPECT_EQ(listing(), (std::vector<std::string>{" ", "       " + numbers(1, 8, 7), " " + std::string(62, '.'), row}));
}

TEST_F(PrintersTest, DoublePrintersUseNarrowRowsAndTitles) {
    std::vector<double> v = {0.1, 2.5, -1.0e-5};
    DoubleView view(v.data(), v.size());
    // This printer writes no title; its output is the body that the two layer printers repeat
    // under theirs.
    UTIL_PRINT_DOUBLE_ARRAY_2D(view, HEAD, 2, 3, 3, 1, 1, 2, 6);
    UTIL_PRINT_DOUBLE_LAYER_WRAP(view, HEAD, 2, 3, 3, 1, 1, 2, 6);
    UTIL_PRINT_DOUBLE_LAYER_WRAP(view, HEAD, 2, 3, 3, 1, -1, 2, 6);
    // Row numbers take 4 characters here and the ruler has no indent, so three columns of 14 give
    // 42 dots.
    const std::vector<std::string> body = {" ", " " + numbers(1, 3, 14), " " + std::string(42, '.'),
                                           "   1   0.100000       2.50000     -1.000000E-05"};
    std::vector<std::string> expected = body;
    expected.push_back("1");
    expected.push_back("  " + HEAD + " IN LAYER  1 AT END OF TIME STEP       2 IN STRESS PERIOD       3");
    expected.push_back("  " + std::string(71, '-'));
    expected.insert(expected.end(), body.begin(), body.end());
    expected.push_back("1");
    expected.push_back("  " + HEAD + " FOR CROSS SECTION AT END OF TIME STEP       2 IN STRESS PERIOD       3");
    expected.push_back("  " + std::string(77, '-'));
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(listing(), expected);
}

}  // namespace printers_test
}  // namespace pelorin::test
