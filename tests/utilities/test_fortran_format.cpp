// Formatted output: the reference table of single-descriptor writes and the
// rules of the layout notation (groups, reversion, ':', '/', T, P, texts).
#include <gtest/gtest.h>

#include <cstring>

#include "utilities/fortran_io.hpp"
#include "utilities/fortran_vectors.hpp"

namespace pelorin::fio {
namespace {

using test::read_tsv;
using test::unquote;

// Rows where the reference run-time departs from the correctly rounded
// result: it compares a 4-byte value with the G boundaries computed in 4-byte
// arithmetic, and 1 - 0.5E-3 rounded to 4 bytes is this very value
// (0.99949997...). Taken to 3 significant digits it is 0.999, which the
// 8-byte row of the same value shows.
struct Exception {
    const char* kind;
    const char* format;
    const char* hex;
    const char* output;
};
const Exception kExceptions[] = {
    {"real4", "G10.3", "3F7FDF3B", " 0.999    "},
};

TEST(FormatWrite, ReferenceTable) {
    auto rows = read_tsv("write.tsv");
    ASSERT_GT(rows.size(), 4000u);
    int checked = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 5u);
        const std::string& kind = r[0];
        std::string format = "(" + r[1] + ")";
        std::string expected = unquote(r[4]);
        for (const auto& x : kExceptions)
            if (kind == x.kind && r[1] == x.format && r[2] == x.hex) expected = x.output;
        std::string got;
        if (kind == "real4") got = fio::format(format, test::float_from_hex(r[2]));
        else if (kind == "real8") got = fio::format(format, test::double_from_hex(r[2]));
        else got = fio::format(format, test::int_from_hex(r[2]));
        EXPECT_EQ(got, expected) << kind << " " << r[1] << " of " << r[3] << " (" << r[2] << ")";
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(rows.size()));
}

// Values 1..n as 4-byte integers.
std::vector<std::int32_t> count_to(int n) {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

std::vector<std::string> lines_of(std::string_view format, const std::vector<std::int32_t>& v) {
    auto items = out_items(std::span<const std::int32_t>(v));
    return format_lines(format, items);
}

TEST(FormatWrite, ReversionToTheLastOutermostGroup) {
    auto v = count_to(23);
    auto lines = lines_of("(1X,10(1X,I3))", v);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "    1   2   3   4   5   6   7   8   9  10");
    // The continuation lines start at the group, without the leading 1X.
    EXPECT_EQ(lines[1], "  11  12  13  14  15  16  17  18  19  20");
    EXPECT_EQ(lines[2], "  21  22  23 ");  // the group's 1X is passed before the missing value

    auto inner = lines_of("(5X,'A',2(I2,'B'))", count_to(5));
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0], "     A 1B 2B");
    EXPECT_EQ(inner[1], " 3B 4B");
    EXPECT_EQ(inner[2], " 5B");

    // Without a group the whole format repeats.
    auto whole = lines_of("(I3,I3)", count_to(5));
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[2], "  5");

    // The reverted group keeps its repeat count; nested groups repeat inside it.
    auto nested = lines_of("(1X,'R',I2,2(1X,2(I1)))", count_to(11));
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0], " R 1 23 45");
    EXPECT_EQ(nested[1], " 67 89");
    EXPECT_EQ(nested[2], " ** ");
}

TEST(FormatWrite, WrappedRowLayoutWithColonAndSlash) {
    // The wrapped printers' layout: the row number, values, and continuation
    // lines behind an indent; ':' ends the line when the values are used up.
    const char* layout = "(1X,I3,1X,5(1X,I2),:,/,(5X,5(1X,I2)))";
    std::vector<std::int32_t> row7 = {7, 1, 2, 3, 4, 5, 6, 7};
    auto lines = lines_of(layout, row7);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "   7   1  2  3  4  5");
    EXPECT_EQ(lines[1], "       6  7 ");
    std::vector<std::int32_t> exact = {2, 1, 2, 3, 4, 5};
    auto one = lines_of(layout, exact);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "   2   1  2  3  4  5");
}

TEST(FormatWrite, FormatWithoutValuesStopsAtTheFirstDataDescriptor) {
    EXPECT_EQ(format("(1X,'OPENING',I4,':')"), " OPENING");
    EXPECT_EQ(format("(1X,'A',:,'B')"), " A");
    // Slashes give empty lines; 1X alone is a line of one blank.
    auto lines = format_lines("(1X/1X,'T'//)", {});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], " T");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(format_lines("(3/)", {}).size(), 4u);
}

TEST(FormatWrite, TextsAndBlanks) {
    EXPECT_EQ(format("(1X,'IT''S',2X,\"A \"\"Q\"\"\")"), " IT'S  A \"Q\"");
    EXPECT_EQ(format("('1',A)", "TITLE"), "1TITLE");       // no carriage control
    EXPECT_EQ(format("(I3,2X)", 5), "  5  ");             // trailing blanks are kept
    EXPECT_EQ(format("(3HABC,1X,A)", "x"), "ABC x");       // Hollerith text keeps its case
    EXPECT_EQ(format("( 1x , i3 )", 42), "  42");          // blanks and case in the format
    EXPECT_EQ(format("1X,I3", 42), "  42");                // no outer parentheses
}

TEST(FormatWrite, Tabs) {
    EXPECT_EQ(format("(T5,'X',T1,'AB')"), "AB  X");
    EXPECT_EQ(format("('ABCDE',TL3,'x',TR1,'y')"), "ABxDy");
    EXPECT_EQ(format("('AB',T6,I2)", 7), "AB    7");
}

TEST(FormatWrite, ScaleFactorPersists) {
    // 1P holds for the rest of the format, reversion included.
    std::vector<float> v = {0.05f, 1234.5f, 2.0f};
    auto lines = format_lines("(1X,1PE10.2,(1X,E10.2))", out_items(std::span<const float>(v)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "   5.00E-02   1.23E+03");
    EXPECT_EQ(lines[1], "   2.00E+00");
    // 0P ends it; on F a scale factor multiplies by 10**k as in Fortran.
    EXPECT_EQ(format("(1PE10.2,0PE10.2)", 5.0, 5.0), "  5.00E+00  0.50E+01");
    EXPECT_EQ(format("(1PE9.2,F6.2)", 1.0, 1.5), " 1.00E+00 15.00");
    EXPECT_EQ(format("(1P,G12.4)", 1.0e6), "  1.0000E+06");
    EXPECT_EQ(format("(1PG12.4)", 12.5), "   12.50    ");  // no effect on the fixed branch
}

TEST(FormatWrite, AsterisksWhenTheValueDoesNotFit) {
    EXPECT_EQ(format("(F5.1)", 12345.0f), "*****");
    EXPECT_EQ(format("(I3)", -100), "***");
    EXPECT_EQ(format("(E8.4)", 1.0), "********");
    EXPECT_EQ(format("(E10.3)", 1.0e-100), " 0.100E-99");
    EXPECT_EQ(format("(E10.3)", 1.0e-101), " 0.100-100");  // three-digit exponent drops the letter
    EXPECT_EQ(format("(E9.3)", 1.0e200), "0.100+201");
    EXPECT_EQ(format("(E11.3E3)", 1.0e200), " 0.100E+201");
    EXPECT_EQ(format("(E9.2E1)", 1.0e10), "*********");
    EXPECT_EQ(format("(F4.3)", 0.5), ".500");              // leading zero dropped when too narrow
    EXPECT_EQ(format("(E7.1)", -0.5), "-.5E+00");          // the zero goes first,
    EXPECT_EQ(format("(E6.1)", -0.5), "******");           // then the field
    EXPECT_EQ(format("(E2000.1500)", 0.0), std::string(2000, '*'));  // beyond the editor's digit limit
}

TEST(FormatWrite, OtherDescriptors) {
    EXPECT_EQ(format("(I5.3)", 7), "  007");
    EXPECT_EQ(format("(I3.0)", 0), "   ");
    EXPECT_EQ(format("(SP,I4,SS,I4)", 5, 5), "  +5   5");
    EXPECT_EQ(format("(SP,F6.2)", 1.5), " +1.50");
    EXPECT_EQ(format("(ES12.4)", 1234.5), "  1.2345E+03");  // 1234.5 ties to even
    EXPECT_EQ(format("(ES10.3)", 0.0), " 0.000E+00");
    EXPECT_EQ(format("(D10.3)", 5.0), " 0.500D+01");
    EXPECT_EQ(format("(L3,L2)", true, false), "  T F");
    EXPECT_EQ(format("(A3,'|',A5,'|',A)", "ABCDE", "AB", "xyz"), "ABC|   AB|xyz");
    EXPECT_EQ(format("(G5.1,G4.1)", 3, "xy"), "    3  xy");  // G on an integer and a text
    EXPECT_EQ(format("(G12.3E3)", 1.0e-5), "  0.100E-004");
    EXPECT_EQ(format("(G12.3E3)", 1.0), "   1.00     ");
    EXPECT_EQ(format("(I0,'|',F0.2)", -42, 3.14159), "-42|3.14");
    EXPECT_EQ(format("(F8.2,F8.2)", 1.0 / 0.0, -1.0 / 0.0), "Infinity    -Inf");
    std::string s = "LABEL";
    EXPECT_EQ(format("(1X,A,I3)", s, 1), " LABEL  1");
}

TEST(FormatWrite, ErrorsFailTheWrite) {
    EXPECT_TRUE(format_lines("(I5)", out_items(1.5)).empty());         // a real under I
    EXPECT_TRUE(format_lines("(F5.1)", out_items(1)).empty());         // an integer under F
    EXPECT_TRUE(format_lines("(1X,I5", out_items(1)).empty());         // unbalanced
    EXPECT_TRUE(format_lines("(1X,'A')", out_items(1)).empty());       // values but no data descriptor
    EXPECT_TRUE(format_lines("(Q5)", out_items(1)).empty());
    EXPECT_FALSE(write(6, "(I5,", 1));
    // Hollerith counts longer than the text, up to counts beyond any integer,
    // make an invalid format (for writes and reads alike), never a crash.
    for (const char* f : {"(5HAB)", "(99999999999999999999HAB)", "(1X,184467440737095516160H)"}) {
        EXPECT_TRUE(format_lines(f, out_items(1)).empty()) << f;
        std::int32_t v = 0;
        EXPECT_EQ(read_from("AB", f, v), Io::Error) << f;
    }
}

TEST(ListWrite, WidthsAndSeparation) {
    EXPECT_EQ(list_line(out_items(" TOTAL =", 3)), "  TOTAL =           3");
    EXPECT_EQ(list_line(out_items(1, -2)), "            1          -2");
    EXPECT_EQ(list_line(out_items("A", "B")), " AB");
    EXPECT_EQ(list_line(out_items(1.0f)), "    1.00000000    ");
    EXPECT_EQ(list_line(out_items(0.0f)), "    0.00000000    ");
    EXPECT_EQ(list_line(out_items(-2.5f)), "   -2.50000000    ");
    EXPECT_EQ(list_line(out_items(1.0e10f)), "    1.00000000E+10");
    EXPECT_EQ(list_line(out_items(0.05f)), "    5.00000007E-02");
    EXPECT_EQ(list_line(out_items(1.0)), "    1.0000000000000000     ");
    EXPECT_EQ(list_line(out_items(0.1)), "   0.10000000000000001     ");
    EXPECT_EQ(list_line(out_items(-1.0e-300)), "   -1.0000000000000000E-300");
    EXPECT_EQ(list_line(out_items(true, "X")), "  TX");
}

}  // namespace
}  // namespace pelorin::fio
