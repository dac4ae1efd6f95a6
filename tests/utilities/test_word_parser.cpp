#include "utilities/word_parser.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace {

class WordParserTest : public UtilitiesTest {};

struct WordCase {
    const char* text;
    int length;
    int cursor;
    int code;
    int start, end, cursor_after;
    const char* word;  // text between start and end; "" for the empty result
};

TEST_F(WordParserTest, FindsWordsAndMovesTheCursor) {
    const WordCase cases[] = {
        {"  abc,def", 20, 1, 0, 3, 5, 7, "abc"},
        {"  abc,def", 20, 7, 0, 7, 9, 11, "def"},
        {"5,,7", 20, 3, 0, 4, 4, 6, "7"},            // several delimiters count as one
        {"abc'd  x", 20, 1, 0, 1, 5, 7, "abc'd"},    // an apostrophe inside a word is ordinary
        {"'a b,c' x", 20, 1, 0, 2, 6, 8, "a b,c"},   // quoted: blanks and commas belong to it
        {"''  x", 20, 1, 0, 20, 20, 3, ""},          // two apostrophes: the empty result
        {"'abc", 10, 1, 0, 2, 9, 11, "abc     "},     // unterminated: up to L - 1
        {" , ,  ", 20, 1, 0, 20, 20, 20, ""},        // only delimiters left
        {"abc", 20, 0, 0, 20, 20, 0, ""},            // cursor below 1: unchanged
        {"abc", 20, 20, 0, 20, 20, 20, ""},          // cursor above L - 1: unchanged
        {"abcdefghij", 10, 1, 0, 1, 9, 11, "abcdefghi"},  // position L is blanked first
        {"a\tb c", 20, 1, 0, 1, 1, 3, "a"},          // a tab separates as a blank does
        {"\t\t,b\tc", 20, 1, 0, 4, 4, 6, "b"},
        {"'a\tb' c", 20, 1, 0, 2, 4, 6, "a\tb"},    // inside quotes it belongs to the word
    };
    for (const WordCase& c : cases) {
        std::string line = pad(c.text, static_cast<std::size_t>(c.length));
        int cursor = c.cursor, start = -1, end = -1, ival = 77;
        float rval = 7.5f;
        UTIL_PARSE_WORD(line, cursor, start, end, c.code, ival, rval, 6, 5);
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
        EXPECT_EQ(cursor, c.cursor_after) << c.text;
        if (*c.word) {
            EXPECT_EQ(line.substr(start - 1, end - start + 1), c.word) << c.text;
        }
        EXPECT_EQ(ival, 77);
        EXPECT_EQ(rval, 7.5f);
        EXPECT_EQ(line.back(), ' ');
    }
}

TEST_F(WordParserTest, UpperCasesInPlaceOnlyWithCodeOne) {
    std::string line = pad("wel aux 'mixed Case'", 30);
    int cursor = 1, start = 0, end = 0, ival = 0;
    float rval = 0.0f;
    UTIL_PARSE_WORD(line, cursor, start, end, 1, ival, rval, 6, 5);
    UTIL_PARSE_WORD(line, cursor, start, end, 0, ival, rval, 6, 5);
    UTIL_PARSE_WORD(line, cursor, start, end, 1, ival, rval, 6, 5);
    EXPECT_EQ(line, pad("WEL aux 'MIXED CASE'", 30));
}

TEST_F(WordParserTest, ConvertsIntegersAndReals) {
    struct Case {
        const char* text;
        int code;
        int ival;
        float rval;
    } cases[] = {
        {"-42", 2, -42, 7.5f},
        {"+7", 2, 7, 7.5f},
        {"0000000000000000000000012", 2, 12, 7.5f},  // 25 characters still convert
        {" ,, ", 2, 0, 7.5f},                        // no word left: 0, no error
        {"15", 3, 77, 15.0f},                        // digits without a point: the whole value
        {"1.5e2", 3, 77, 150.0f},
        {"-2.5D-1", 3, 77, -0.25f},
        {".125", 3, 77, 0.125f},
        {"", 3, 77, 0.0f},
    };
    for (const Case& c : cases) {
        std::string line = pad(c.text, 40);
        int cursor = 1, start = 0, end = 0, ival = 77;
        float rval = 7.5f;
        UTIL_PARSE_WORD(line, cursor, start, end, c.code, ival, rval, 6, 5);
        EXPECT_EQ(ival, c.ival) << c.text;
        EXPECT_EQ(rval, c.rval) << c.text;
    }
    // A cursor out of range gives the empty word, which converts to 0.
    std::string line = pad("99", 10);
    int cursor = 0, start = 0, end = 0, ival = 5;
    float rval = 0.0f;
    UTIL_PARSE_WORD(line, cursor, start, end, 2, ival, rval, 6, 5);
    EXPECT_EQ(ival, 0);
    EXPECT_EQ(cursor, 0);
}

TEST_F(WordParserTest, ConversionErrorWritesThreeLinesAndStops) {
    struct Case {
        const char* text;
        int code;
        int input_unit;
        const char* second_line;
    } cases[] = {
        {"  abc 1", 2, 5, " FILE UNIT   5 : ERROR CONVERTING \"abc\" TO AN INTEGER IN LINE:"},
        {"1.5", 2, 12, " FILE UNIT  12 : ERROR CONVERTING \"1.5\" TO AN INTEGER IN LINE:"},
        {"1.2.3", 3, 0, " KEYBOARD INPUT : ERROR CONVERTING \"1.2.3\" TO A REAL NUMBER IN LINE:"},
        {"12345678901234567890123456", 2, -1,
         " KEYBOARD INPUT : ERROR CONVERTING \"12345678901234567890123456\" TO AN INTEGER IN LINE:"},
    };
    for (const Case& c : cases) {
        restart_listing();
        std::string line = pad(c.text, 40);
        int cursor = 1, start = 0, end = 0, ival = 0;
        float rval = 0.0f;
        const std::string console = expect_stop(
            [&] { UTIL_PARSE_WORD(line, cursor, start, end, c.code, ival, rval, 6, c.input_unit); });
        EXPECT_EQ(console, "");
        EXPECT_EQ(listing(), (std::vector<std::string>{" ", c.second_line, " " + pad(c.text, 40)})) << c.text;
    }
}

// A word that names no finite number (an infinity, a NaN, a value beyond
// the 4-byte range) is a conversion error whose message says so after the
// line, then gives the file and line; the silent form returns 0.
TEST_F(WordParserTest, RealThatIsNotFiniteIsAConversionErrorThatSaysSo) {
    struct Case {
        const char* word;
        const char* reason;
    } cases[] = {
        {"1e39", " The value \"1e39\" is not a finite number: it is beyond the range of a 4-byte real"},
        {"-3.5D+40", " The value \"-3.5D+40\" is not a finite number: it is beyond the range of a 4-byte real"},
        {"INF", " The value \"INF\" is not a finite number"},
        {"nan", " The value \"nan\" is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        restart_listing();
        input_on(12, "in.txt", std::string("CONSTANT ") + c.word + "\n");
        std::string line;
        ASSERT_EQ(fio::read_line(12, line), fio::Io::Ok);
        line = pad(line, 40);
        int cursor = 10, start = 0, end = 0, ival = 0;
        float rval = 7.5f;
        expect_stop([&] { UTIL_PARSE_WORD(line, cursor, start, end, 3, ival, rval, 6, 12); });
        EXPECT_EQ(listing(), (std::vector<std::string>{
                                 " ", std::string(" FILE UNIT  12 : ERROR CONVERTING \"") + c.word +
                                          "\" TO A REAL NUMBER IN LINE:",
                                 " " + line, c.reason, " File in.txt, line 1"}));
        EXPECT_EQ(rval, 7.5f);
        cursor = 10;
        UTIL_PARSE_WORD(line, cursor, start, end, 3, ival, rval, -1, 12);
        EXPECT_EQ(rval, 0.0f);
        EXPECT_EQ(line.back(), 'E');
    }
}

TEST_F(WordParserTest, ConversionErrorGoesToTheConsoleWithListingUnitZero) {
    std::string line = pad("x1", 12);
    int cursor = 1, start = 0, end = 0, ival = 0;
    float rval = 0.0f;
    const std::string console =
        expect_stop([&] { UTIL_PARSE_WORD(line, cursor, start, end, 3, ival, rval, 0, 0); });
    EXPECT_EQ(console, " \n KEYBOARD INPUT : ERROR CONVERTING \"x1\" TO A REAL NUMBER IN LINE:\n " +
                           pad("x1", 12) + "\n");
}

TEST_F(WordParserTest, NegativeListingUnitFailsSilently) {
    std::string line = pad("HEAD PRINT", 20);
    int cursor = 1, start = 0, end = 0, ival = 9;
    float rval = 9.0f;
    const std::string console =
        console_of([&] { UTIL_PARSE_WORD(line, cursor, start, end, 2, ival, rval, -1, 5); });
    EXPECT_EQ(console, "");
    EXPECT_EQ(ival, 0);
    EXPECT_EQ(rval, 0.0f);
    EXPECT_EQ(line.back(), 'E');
    EXPECT_EQ(cursor, 6);
    EXPECT_TRUE(listing().empty());
}

TEST_F(WordParserTest, LineReaderSkipsAndEchoesComments) {
    const std::string long_comment = "#" + std::string(100, 'x');
    input_on(10, "input.txt", "# first comment   \n" + long_comment + "\n #data\ndata 2\n#late\n");
    std::string line;
    UTIL_READ_LINE_SKIP_COMMENTS(10, 6, line, 200);
    EXPECT_EQ(line, pad(" #data", 200));
    UTIL_READ_LINE_SKIP_COMMENTS(10, 0, line, 50);  // no comment in between
    EXPECT_EQ(line, pad("data 2", 50));
    EXPECT_EQ(listing(), (std::vector<std::string>{" # first comment", " #" + std::string(78, 'x')}));
    // A listing unit of 0 echoes no comment; a short buffer is cut. The end of
    // the file is said with the file and what was read, on the console and in
    // the listing.
    const std::string console = expect_stop([&] { UTIL_READ_LINE_SKIP_COMMENTS(10, 0, line, 4); });
    EXPECT_EQ(console, " Error: End of the file\n File input.txt ended after line 5, while reading a line\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{" # first comment", " #" + std::string(78, 'x'),
                                                   " Error: End of the file",
                                                   " File input.txt ended after line 5, while reading a line"}));
}

TEST_F(WordParserTest, TextHelpers) {
    std::string t = "Run1.wel-Z";
    UTIL_UPCASE(t);
    EXPECT_EQ(t, "RUN1.WEL-Z");
    t = "ABcdEF";
    UTIL_CHANGE_CASE(t, 4, 1);
    EXPECT_EQ(t, "abcdEF");
    UTIL_CHANGE_CASE(t, 3, 0);
    EXPECT_EQ(t, "ABCdEF");
    UTIL_CHANGE_CASE(t, 0, 1);
    EXPECT_EQ(t, "ABCdEF");
    UTIL_CHANGE_CASE(t, 99, 1);  // n beyond the text: the whole text
    EXPECT_EQ(t, "abcdef");

    EXPECT_EQ(UTIL_LAST_NONBLANK("ab c  "), 4);
    EXPECT_EQ(UTIL_LAST_NONBLANK("    "), 0);
    EXPECT_EQ(UTIL_LAST_NONBLANK(""), 0);

    t = "  ab cd";
    UTIL_FIRST_WORD(t);
    EXPECT_EQ(t, "ab     ");
    t = "        ";
    UTIL_FIRST_WORD(t);
    EXPECT_EQ(t, "ERROR   ");
    t = "word";
    UTIL_FIRST_WORD(t);
    EXPECT_EQ(t, "word");
}

}  // namespace
}  // namespace pelorin::test
