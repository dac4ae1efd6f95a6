// Formatted input: the reference tables of fixed-column and list-directed
// reads, and the rules of both forms (reversion, '/', short lines, repeat
// counts, null values, slashes, texts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "utilities/fortran_io.hpp"
#include "utilities/fortran_vectors.hpp"

namespace pelorin::fio {
namespace {

using test::read_tsv;
using test::unquote;

std::uint32_t bits_of(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
std::uint64_t bits_of(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

TEST(FormatRead, ReferenceTable) {
    auto rows = read_tsv("read.tsv");
    ASSERT_GT(rows.size(), 380u);
    for (const auto& r : rows) {
        ASSERT_GE(r.size(), 4u);
        const std::string& kind = r[0];
        std::string format = "(" + r[1] + ")";
        std::string input = unquote(r[2]);
        bool error = r[3] == "error";
        std::string where = kind + " " + r[1] + " of \"" + input + "\"";
        if (kind == "real4") {
            float v = -9.0f;
            Io res = read_from(input, format, v);
            if (error) {
                EXPECT_EQ(res, Io::Error) << where;
            } else {
                ASSERT_EQ(res, Io::Ok) << where;
                EXPECT_EQ(bits_of(v), bits_of(test::float_from_hex(r[3]))) << where << " gave " << v;
            }
        } else if (kind == "real8") {
            double v = -9.0;
            Io res = read_from(input, format, v);
            if (error) {
                EXPECT_EQ(res, Io::Error) << where;
            } else {
                ASSERT_EQ(res, Io::Ok) << where;
                EXPECT_EQ(bits_of(v), bits_of(test::double_from_hex(r[3]))) << where << " gave " << v;
            }
        } else {
            std::int32_t v = -9;
            Io res = read_from(input, format, v);
            if (error) {
                EXPECT_EQ(res, Io::Error) << where;
            } else {
                ASSERT_EQ(res, Io::Ok) << where;
                EXPECT_EQ(v, test::int_from_hex(r[3])) << where;
            }
        }
    }
}

TEST(FormatRead, FieldsShortLinesAndRecords) {
    std::int32_t a = -1, b = -1, c = -1;
    float x = -1;
    // Columns 1-5, 6-10, 11-20; the line stops inside the third field.
    ASSERT_EQ(read_from("    1    2   3", "(2I5,F10.0)", a, b, x), Io::Ok);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(x, 3.0f);
    // A line shorter than the first field reads as blanks, so as zero.
    ASSERT_EQ(read_from("", "(I5,I5)", a, b), Io::Ok);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    // '/' and reversion take new lines; X and T position inside a line.
    std::vector<std::int32_t> v(5, -1);
    ASSERT_EQ(read_from("1 2 3\n4 5 6\n7", "(I2,I2)", std::span<std::int32_t>(v)), Io::Ok);
    EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2, 4, 5, 7}));
    std::string t;
    ASSERT_EQ(read_from("12345\nABCDE", "(2X,I2,/,T3,A2)", a, t), Io::Ok);
    EXPECT_EQ(a, 34);
    EXPECT_EQ(t, "CD");
    ASSERT_EQ(read_from("12345\nABCDE", "(T4,I1,TL3,I2/A)", a, b, t), Io::Ok);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 23);
    EXPECT_EQ(t, "ABCDE");
    // Not enough lines: End, the values read so far kept.
    a = b = c = -1;
    EXPECT_EQ(read_from("7", "(I1/I1)", a, b), Io::End);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(read_from("x", "(I1)", a), Io::Error);
    EXPECT_EQ(read_from("1", "(F5.1)", a), Io::Error);  // an integer item under F
}

TEST(FormatRead, BlankModesAndScale) {
    float x = 0;
    ASSERT_EQ(read_from(" 1 2 ", "(BZ,F5.0)", x), Io::Ok);  // leading blanks still count for nothing
    EXPECT_EQ(x, 1020.0f);
    ASSERT_EQ(read_from(" 1 2", "(BN,F4.0)", x), Io::Ok);
    EXPECT_EQ(x, 12.0f);
    ASSERT_EQ(read_from("  15", "(1P,F4.0)", x), Io::Ok);  // without an exponent kP divides by 10**k
    EXPECT_EQ(x, 1.5f);
    ASSERT_EQ(read_from("15E1", "(1P,F4.0)", x), Io::Ok);  // with one it does nothing
    EXPECT_EQ(x, 150.0f);
}

TEST(FormatRead, ValuesOutOfRange) {
    // Beyond the 4-byte range a value is no finite number: the read fails
    // and the item keeps its value. Below it, zero with the sign.
    float x = 1;
    ASSERT_EQ(read_from("1E50", "(F10.0)", x), Io::Error);
    EXPECT_EQ(x, 1.0f);
    ASSERT_EQ(read_from("-1E-50", "(F10.0)", x), Io::Ok);
    EXPECT_EQ(x, 0.0f);
    EXPECT_TRUE(std::signbit(x));
    // A long mantissa with a negative exponent can still be too large: 1E60 * 1E-20.
    std::string big = "1" + std::string(60, '0') + "D-20";
    x = 1;
    ASSERT_EQ(read_from(big, "*", x), Io::Error);
    EXPECT_EQ(x, 1.0f);
    double d = 0;
    ASSERT_EQ(read_from(big, "*", d), Io::Ok);
    EXPECT_EQ(d, 1e40);
}

// A tab in a numeric or logical field of a fixed-column read, and a real
// value that is not finite (written as INF or NAN, or beyond the range of
// its item's width) in either form of read, fail the read with the reason;
// the item keeps its value. A tab is a character of a text field, and a
// blank in a list-directed read.
TEST(FormatRead, TabsAndValuesThatAreNotFinite) {
    const std::string tab =
        "A tab was found in this fixed-column record: its fields are counted in columns, so write blanks, not tabs";
    struct Case {
        const char* format;
        const char* input;
        char kind;  // i: integer, r: 4-byte real, d: 8-byte real, l: logical
        Io result;
        double value;        // read when Ok
        std::string reason;  // read_failure_reason() when not Ok
    };
    const Case cases[] = {
        {"(I5)", "1\t2", 'i', Io::Error, 0, tab},
        {"(2I3)", " 12\t3", 'i', Io::Error, 0, tab},  // the tab in the second field
        {"(F10.0)", " 2.5\t", 'r', Io::Error, 0, tab},
        {"(L3)", "T\t", 'l', Io::Error, 0, tab},
        {"*", "\t2.5\t,", 'r', Io::Ok, 2.5, ""},
        {"(F10.0)", "1E39", 'r', Io::Error, 0,
         "The value \"1E39\" is not a finite number: it is beyond the range of a 4-byte real"},
        {"(F10.0)", "1E39", 'd', Io::Ok, 1e39, ""},
        {"(D10.0)", "  -1D309", 'd', Io::Error, 0,
         "The value \"-1D309\" is not a finite number: it is beyond the range of an 8-byte real"},
        {"*", "1e309", 'd', Io::Error, 0,
         "The value \"1e309\" is not a finite number: it is beyond the range of an 8-byte real"},
        {"*", "INF", 'r', Io::Error, 0, "The value \"INF\" is not a finite number"},
        {"*", "-Infinity", 'd', Io::Error, 0, "The value \"-Infinity\" is not a finite number"},
        {"(F10.0)", "NaN", 'r', Io::Error, 0, "The value \"NaN\" is not a finite number"},
        {"(E10.3)", " 3.4E38", 'r', Io::Ok, 3.4e38f, ""},  // the largest decades still read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " of \"" + c.input + "\"");
        std::int32_t i[2] = {-9, -9};
        float r = -9.0f;
        double d = -9.0;
        bool l = false;
        Io result = Io::Ok;
        switch (c.kind) {
        case 'i': result = read_from(c.input, c.format, std::span<std::int32_t>(i)); break;
        case 'r': result = read_from(c.input, c.format, r); break;
        case 'd': result = read_from(c.input, c.format, d); break;
        default: result = read_from(c.input, c.format, l); break;
        }
        EXPECT_EQ(result, c.result);
        if (c.result == Io::Ok) {
            if (c.kind == 'r') {
                EXPECT_EQ(r, static_cast<float>(c.value));
            } else if (c.kind == 'd') {
                EXPECT_EQ(d, c.value);
            }
            continue;
        }
        EXPECT_EQ(read_failure_reason(), c.reason);
        EXPECT_EQ(r, -9.0f);
        EXPECT_EQ(d, -9.0);
    }
    // A tab is a character of a text field.
    std::string text;
    ASSERT_EQ(read_from("a\tb", "(A4)", text), Io::Ok);
    EXPECT_EQ(text, "a\tb ");
}

TEST(FormatRead, CharacterFields) {
    std::string s;
    ASSERT_EQ(read_from("  HEAD  x", "(A6)", s), Io::Ok);
    EXPECT_EQ(s, "  HEAD");
    ASSERT_EQ(read_from("ABCDEFGH", "(A8)", Chars{s, 3}), Io::Ok);  // rightmost 3
    EXPECT_EQ(s, "FGH");
    ASSERT_EQ(read_from("AB", "(A2)", Chars{s, 4}), Io::Ok);  // padded to the declared length
    EXPECT_EQ(s, "AB  ");
    ASSERT_EQ(read_from("ABCDEFGH", "(A)", Chars{s, 3}), Io::Ok);  // A alone: the declared length
    EXPECT_EQ(s, "ABC");
    ASSERT_EQ(read_from("ABC DEF  ", "(A)", s), Io::Ok);  // undeclared: the rest of the line
    EXPECT_EQ(s, "ABC DEF  ");
    ASSERT_EQ(read_from("ab\r", "(A)", s), Io::Ok);  // a trailing carriage return is not data
    EXPECT_EQ(s, "ab");
    bool flag = false;
    ASSERT_EQ(read_from("  .TRUE.", "(L8)", flag), Io::Ok);
    EXPECT_TRUE(flag);
}

// Fields that reach far beyond the end of their line read as if the line
// were padded with blanks, without the padding being formed where it cannot
// matter: a format of huge widths on a short line is read at once.
TEST(FormatRead, FieldsFarWiderThanTheLine) {
    struct Case {
        const char* line;
        const char* format;
        std::int32_t first, second, third;
    };
    const Case ints[] = {
        {"  3", "(4712I48364710)", 3, 0, 0},           // one wide field over the line, two beyond it
        {"5", "(I1000000000,I3,I3)", 5, 0, 0},
        {" 12", "(BZ,I6,I2,I2)", 12000, 0, 0},          // blanks as zeros: the padding counts
        {"12345678", "(I2,I1000000000,I1)", 12, 345678, 0},
    };
    for (const Case& c : ints) {
        std::int32_t a = -1, b = -1, d = -1;
        ASSERT_EQ(read_from(c.line, c.format, a, b, d), Io::Ok) << c.format;
        EXPECT_EQ(a, c.first) << c.format;
        EXPECT_EQ(b, c.second) << c.format;
        EXPECT_EQ(d, c.third) << c.format;
    }
    float x = -1.0f;
    ASSERT_EQ(read_from("  15", "(F1000000000.2)", x), Io::Ok);  // two implied decimals
    EXPECT_FLOAT_EQ(x, 0.15f);
    ASSERT_EQ(read_from("  15", "(BZ,F8.2)", x), Io::Ok);  // "  150000": 1500.00
    EXPECT_FLOAT_EQ(x, 1500.0f);
    bool flag = false;
    ASSERT_EQ(read_from("  T", "(L1000000000)", flag), Io::Ok);
    EXPECT_TRUE(flag);
    EXPECT_EQ(read_from("", "(L1000000000)", flag), Io::Error);  // a blank logical field
    std::string s;
    ASSERT_EQ(read_from("ABCDEFGH", "(A10)", Chars{s, 3}), Io::Ok);  // rightmost 3 of "ABCDEFGH  "
    EXPECT_EQ(s, "H  ");
    ASSERT_EQ(read_from("ABCDEFGH", "(A1000000000)", Chars{s, 3}), Io::Ok);
    EXPECT_EQ(s, "   ");
}

TEST(ListRead, ReferenceTable) {
    auto rows = read_tsv("list-read.tsv");
    int numeric = 0;
    for (const auto& r : rows) {
        if (r.size() < 5) continue;  // the character cases are below
        std::string input = unquote(r[0]);
        std::vector<float> a(4, -9.0f);
        Io res = read_from(input, "*", std::span<float>(a));
        bool end = r.size() > 5 && r[5].find("error") != std::string::npos;
        EXPECT_EQ(res, end ? Io::End : Io::Ok) << input;
        for (int i = 0; i < 4; ++i) {
            float expected = std::stof(r[1 + i]);
            EXPECT_EQ(a[i], expected) << input << " item " << i + 1;
        }
        ++numeric;
    }
    EXPECT_EQ(numeric, 16);
    std::string w1, w2;
    ASSERT_EQ(read_from("TR 5", "*", w1), Io::Ok);
    EXPECT_EQ(w1, "TR");
    ASSERT_EQ(read_from("'a b' c", "*", w1, w2), Io::Ok);
    EXPECT_EQ(w1, "a b");
    EXPECT_EQ(w2, "c");
}

TEST(ListRead, AcrossLinesAndTheRestDiscarded) {
    std::int32_t n = 0;
    std::vector<double> v(3, -1.0);
    // Values go on over line ends; the rest of the last line read is dropped.
    ASSERT_EQ(read_from("2\n1.5,\n\n  2.5 3.5 99 99\nnext", "(FREE)", n, std::span<double>(v)), Io::Ok);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(v, (std::vector<double>{1.5, 2.5, 3.5}));
    // A comma at the start is a null value; a line end after a comma is not.
    std::vector<std::int32_t> k(3, -1);
    ASSERT_EQ(read_from(",4,\n5", "*", std::span<std::int32_t>(k)), Io::Ok);
    EXPECT_EQ(k, (std::vector<std::int32_t>{-1, 4, 5}));
    // r* nulls, r*value over the end of the items, and a slash.
    std::vector<std::int32_t> m(4, -1);
    ASSERT_EQ(read_from("2* 6*3", "*", std::span<std::int32_t>(m)), Io::Ok);
    EXPECT_EQ(m, (std::vector<std::int32_t>{-1, -1, 3, 3}));
    m.assign(4, -1);
    ASSERT_EQ(read_from("1 /2 3\n4", "*", std::span<std::int32_t>(m)), Io::Ok);
    EXPECT_EQ(m, (std::vector<std::int32_t>{1, -1, -1, -1}));
    // Integers given in real form are an error; the earlier values stay.
    m.assign(4, -1);
    EXPECT_EQ(read_from("7 1.5 2 3", "*", std::span<std::int32_t>(m)), Io::Error);
    EXPECT_EQ(m[0], 7);
    EXPECT_EQ(m[1], -1);
    EXPECT_EQ(read_from("", "*", n), Io::End);
    EXPECT_EQ(read_from("abc", "*", n), Io::Error);
}

TEST(ListRead, CharacterItems) {
    std::string a, b, c;
    // Quotes of either kind, doubled quotes inside, bare words ending at a
    // comma or slash, and a declared length.
    ASSERT_EQ(read_from("\"x, y\",'it''s' bare,rest", "*", a, b, Chars{c, 6}), Io::Ok);
    EXPECT_EQ(a, "x, y");
    EXPECT_EQ(b, "it's");
    EXPECT_EQ(c, "bare  ");
    ASSERT_EQ(read_from("abc/def", "*", a, b), Io::Ok);
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "it's");  // unchanged after the slash
    ASSERT_EQ(read_from("'long\nline' 2*z", "*", a, b, c), Io::Ok);  // a quoted text goes on over a line end
    EXPECT_EQ(a, "longline");
    EXPECT_EQ(b, "z");
    EXPECT_EQ(c, "z");
    std::int32_t n = 0;
    float x = 0;
    bool t = false;
    ASSERT_EQ(read_from("FILE.DAT 3 2.5E-1 .T.", "*", a, n, x, t), Io::Ok);
    EXPECT_EQ(a, "FILE.DAT");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, 0.25f);
    EXPECT_TRUE(t);
}

}  // namespace
}  // namespace pelorin::fio
