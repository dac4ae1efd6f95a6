/*
 * Tests the utilities that read one array behind a control record, for real, integer and double
 * arrays, by layer, as lists and in three dimensions. A test writes a small package file on unit
 * 10, calls a reader with unit 6 for its report, and then compares the values stored and, in most
 * tests, the lines listed. Successive calls go on from where the unit stands, so the order of
 * records in the input text must match the order of the calls. Unit connections, the lists of
 * opened units and the listing are shared by the calls within a test, which is why loops over
 * cases restart the listing first.
 */
#include "utilities/array_readers.hpp"

#include <bit>

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace array_readers_test {

const std::string NAME = "          BOUNDARY ARRAY";  // 24 characters
// Text headings put 11 blanks before the name, whereas the lines for constants put a single one.
// The layer number is right-aligned in four columns.
const std::string TEXT_HEADING_1 = "           " + NAME + " FOR LAYER   1";

// Builds the five lines expected ahead of values read as text. The unit is right-aligned in four
// columns: three blanks before a one-digit unit, two before a two-digit one. A three-digit unit
// would come out one column too wide, so keep test units below 100.
std::vector<std::string> text_heading(const std::string& title, int unit, const std::string& format) {
    return {" ", "", "", title, " READING ON UNIT" + std::string(unit < 10 ? 3 : 2, ' ') + std::to_string(unit) +
                                    " WITH FORMAT: " + pad(format, 20)};
}
// The two blanks before the unit are fixed here, so this matches units of two digits such as 12,
// 13 and 99.
std::vector<std::string> binary_heading(const std::string& title, int unit) {
    return {" ", "", "", title, " READING BINARY ON UNIT  " + std::to_string(unit)};
}
// OPEN/CLOSE files are expected on unit 99, and their name is shown as written in the control
// record, in a field of 80 columns.
std::vector<std::string> open_heading(const std::string& file) {
    return {" ", " OPENING FILE ON UNIT  99:", " " + pad(file, 80)};
}
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Gives a braced list a vector type. The parentheses of the call also keep its commas from being
// taken as separators between macro arguments, which bare braces inside EXPECT_EQ would not do.
std::vector<float> floats(std::initializer_list<float> v) { return v; }
// Right-aligns v in w columns, so rj(7, 3) gives two blanks and 7. The width must hold the number:
// a longer one makes the unsigned subtraction wrap round to a huge count of blanks.
std::string rj(int v, int w) {
    const std::string t = std::to_string(v);
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

// A binary layer file: the header record and one record of values.
std::string layer_file(const Bytes& values, bool framed) {
    // Two integers, two reals, a text of 16 characters and three integers make 44 bytes. The
    // closing 3, 2, 1 stay the same even where a test reads a 1 by 3 array from the file, so those
    // tests rely on the reader not holding the header against the requested shape.
    const Bytes header = Bytes().i4(1).i4(1).r4(0).r4(0).text("            HEAD").i4(3).i4(2).i4(1);
    Bytes all;
    // With framing, header and values become two separate records, each with its own marks;
    // without it the bytes simply follow one another.
    all.append(framed ? header.framed() : header).append(framed ? values.framed() : values);
    return all.as_string();
}

// Adds to the common test setup a shortcut for reading a single real layer. Tests that read
// several records from one input call the readers directly.
class ArrayReaderTest : public UtilitiesTest {
protected:
    // Writes the input as a new package file and reads one array from it, so a call starts at the
    // first line. The result is filled with -9 beforehand, a value no case expects, so an element
    // the reader leaves out shows up in the comparison.
    std::vector<float> real_2d(const std::string& input, int nrow, int ncol, int layer) {
        input_on(10, "package.txt", input);
        std::vector<float> v(static_cast<std::size_t>(nrow * ncol), -9.0f);
        UTIL_READ_REAL_ARRAY_2D(s_, v, NAME, nrow, ncol, layer, 10, 6);
        return v;
    }
};

// Checks the ways a control record can fill a layer with one value, by word and by fixed columns.
// Only a positive layer number adds the layer to the line: 0 and -1 both end after the value.
TEST_F(ArrayReaderTest, ConstantForms) {
    struct Case {
        const char* record;
        int layer;
        float value;
        const char* heading;
    } cases[] = {
        {"CONSTANT 2.5", 3, 2.5f, " =   2.500000     FOR LAYER   3"},
        {"constant", 3, 0.0f, " =   0.000000     FOR LAYER   3"},  // no value: zeros
        {"CONSTANT -1.5E3 9 9", -1, -1500.0f, " =  -1500.000    "},  // words after the value are not read
        {"EXTERNAL 0 3.5", 0, 3.5f, " =   3.500000    "},            // unit 0: the multiplier fills
        {"         0       4.0", 2, 4.0f, " =   4.000000     FOR LAYER   2"},  // fixed columns
        {"         0         4", 2, 4.0f, " =   4.000000     FOR LAYER   2"},  // whole value without point
    };
    // Six equal values are expected for the 2 by 3 layer, and exactly two listing lines, so an
    // extra heading or a printout of the array would fail too.
    for (const Case& c : cases) {
        restart_listing();
        EXPECT_EQ(real_2d(std::string(c.record) + "\n", 2, 3, c.layer), std::vector<float>(6, c.value)) << c.record;
        EXPECT_EQ(listing(), (std::vector<std::string>{" ", " " + NAME + c.heading})) << c.record;
    }
}

// The second line of values holds 3 and 99: the 3 completes row one, the 99 is dropped, and row
// two starts at 4. With multiplier 0.5 the values 1 to 6 become 0.5 to 3. The records also show
// that case, commas and quotes around the format make no difference.
TEST_F(ArrayReaderTest, InternalFreeValuesWithMultipliers) {
    struct Case {
        const char* record;
        std::vector<float> values;
    } cases[] = {
        {"INTERNAL 1.0 (FREE) -1", {1, 2, 3, 4, 5, 6}},
        {"INTERNAL 0 (FREE) -1", {1, 2, 3, 4, 5, 6}},  // multiplier 0 leaves the values as read
        {"INTERNAL -1 (free) -1", {-1, -2, -3, -4, -5, -6}},
        {"internal,0.5,'(FREE)',-3", {0.5f, 1, 1.5f, 2, 2.5f, 3}},
    };
    for (const Case& c : cases) {
        restart_listing();
        // Each row starts on a new line; a row may run over lines and the rest of its last line is skipped.
        EXPECT_EQ(real_2d(std::string(c.record) + "\n1 2\n3 99\n4,5 6\n", 2, 3, 1), c.values) << c.record;
        EXPECT_EQ(listing(), text_heading(TEXT_HEADING_1, 10, "(FREE)")) << c.record;
    }
}

TEST_F(ArrayReaderTest, MissingPrintCodePrintsWrappedAsCodeTwelve) {
    EXPECT_EQ(real_2d("INTERNAL 2.0 (FREE)\n1 2 3\n4 5 6\n", 2, 3, 0), floats({2, 4, 6, 8, 10, 12}));
    // Four columns for the row number and three fields of 12 give 40 columns, the same length as
    // the leading blank and 39 dots below.
    std::string ruler = "    " + std::string(11, ' ') + "1" + std::string(11, ' ') + "2" + std::string(11, ' ') + "3";
    EXPECT_EQ(listing(), join({text_heading("           " + NAME, 10, "(FREE)"),
                               {" ", ruler, " " + std::string(39, '.'),
                                "      1    2.000       4.000       6.000    ",
                                "      2    8.000       10.00       12.00    "}}));
}

TEST_F(ArrayReaderTest, FixedColumnRecordWithAFormat) {
    // Location, multiplier, format and print code take 10, 10, 20 and 10 columns. Location 10 is
    // the package file's own unit, so the values follow on the next lines, and 3F4.0 cuts them
    // into fields of four columns.
    const std::string record = "        10         2" + pad("(3F4.0)", 20) + "        -1";
    EXPECT_EQ(real_2d(record + "\n   1   2   3\n   4   5   6\n", 2, 3, 1), floats({2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(listing(), text_heading(TEXT_HEADING_1, 10, "(3F4.0)"));
}

TEST_F(ArrayReaderTest, ControlRecordErrors) {
    // An empty console text means that the reason is given in the listing alone. An unknown word
    // is reported with the record in upper case, while the failed number conversion below shows
    // the line as it was typed.
    EXPECT_EQ(expect_stop([&] { real_2d("constnt 5\n", 2, 3, 2); }), "");
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ", " ERROR READING ARRAY CONTROL RECORD FOR " + NAME + " FOR LAYER   2:",
                             " " + pad("CONSTNT 5", 80)}));

    restart_listing();
    EXPECT_EQ(expect_stop([&] { real_2d("INTERNAL x2 (FREE) 1\n", 2, 3, 2); }), "");
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ", " FILE UNIT  10 : ERROR CONVERTING \"x2\" TO A REAL NUMBER IN LINE:",
                             " " + pad("INTERNAL x2 (FREE) 1", 80), " File package.txt, line 1"}));

    // Failures to read a line or a value are reported on the console instead. The count covers the
    // whole array: with one row of three present, 3 of 6 values were read; with an x in second
    // place, 1 was read and value 2 is named.
    struct Case {
        const char* input;
        const char* console;
    } cases[] = {
        {"", " Error: End of the file\n File package.txt ended before its first line, while reading a line\n"},
        {"INTERNAL 1.0 (FREE) -1\n1 2 3\n",
         " Error: End of the file\n File package.txt ended after line 2, while reading values in free format\n"
         " BOUNDARY ARRAY OF LAYER 1 needs 6 values: 3 were read before the end of the file\n"},
        {"INTERNAL 1.0 (FREE) -1\n1 x 3\n4 5 6\n",
         " Error: In reading the input file\n File package.txt, line 2:\n 1 x 3\n"
         " BOUNDARY ARRAY OF LAYER 1 needs 6 values: 1 was read, and value 2 does not read: \"x\"\n"},
    };
    for (const Case& c : cases) {
        restart_listing();
        EXPECT_EQ(expect_stop([&] { real_2d(c.input, 2, 3, 1); }), c.console) << c.input;
    }
}

TEST_F(ArrayReaderTest, ExternalUnitOpenedOnceAndReadOn) {
    // Unit 11 is not connected beforehand, so the reader has to open this file itself. Four lines
    // serve two arrays of two rows: the second call must start at line three, and opening the file
    // again would return 1 to 6 twice.
    write_text(dir_ / "model.2DR", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
    input_on(10, "package.txt", "EXTERNAL 11 1.0 (FREE) -1\nEXTERNAL 11 1.0 (FREE) -1\n");
    std::vector<float> a(6), b(6);
    UTIL_READ_REAL_ARRAY_2D(s_, a, NAME, 2, 3, 1, 10, 6);
    UTIL_READ_REAL_ARRAY_2D(s_, b, NAME, 2, 3, 1, 10, 6);
    EXPECT_EQ(a, floats({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(b, floats({7, 8, 9, 10, 11, 12}));
    // A single entry shows that the unit was recorded at its first use and not again at the
    // second.
    EXPECT_EQ(s_.UNITLIST, (std::vector<int>{11}));
    EXPECT_TRUE(fio::is_connected(11));
    EXPECT_EQ(listing(), join({text_heading(TEXT_HEADING_1, 11, "(FREE)"), text_heading(TEXT_HEADING_1, 11, "(FREE)")}));
}

TEST_F(ArrayReaderTest, ExternalOnTheInputUnitContinuesThere) {
    // The unit named is the one the control records come from, so the values are taken from the
    // next two lines and CONSTANT 8 is then found as the next record. Nothing is opened, hence the
    // empty unit list.
    input_on(10, "package.txt", "EXTERNAL 10 1.0 (FREE) -1\n1 2 3\n4 5 6\nCONSTANT 8\n");
    std::vector<float> a(6), b(6);
    UTIL_READ_REAL_ARRAY_2D(s_, a, NAME, 2, 3, 1, 10, 6);
    UTIL_READ_REAL_ARRAY_2D(s_, b, NAME, 2, 3, 1, 10, 6);
    EXPECT_EQ(a, floats({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(b, std::vector<float>(6, 8.0f));
    EXPECT_TRUE(s_.UNITLIST.empty());
}

TEST_F(ArrayReaderTest, ExternalFileMissingOrUnitReserved) {
    // A file that cannot be opened is reported on the console, whereas the refusal of a reserved
    // unit further down is looked for at the end of the listing.
    EXPECT_EQ(expect_stop([&] { real_2d("EXTERNAL 11 1.0 (FREE) -1\n", 2, 3, 1); }),
              "  ERROR OPENING --  FILE NAME: " + pad("model.2DR", 128) + "\n     UNIT # =   11  STOPPING!\n");
    restart_listing();
    expect_stop([&] { real_2d("EXTERNAL 1 1.0 (FREE) -1\n", 2, 3, 1); });  // the basic-package unit
    const auto all = listing();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.back(), "     UNIT #    1 IS NOT ALLOWED.  STOPPING!");
}

TEST_F(ArrayReaderTest, OpenCloseTextAndBinaryFiles) {
    // The blank in the name needs the quotes in the control record. The second file is named with
    // a backslash, which must lead into the folder on any platform while the heading keeps it as
    // written.
    write_text(dir_ / "my data.txt", "1 2 3\n4 5 6\n");
    std::filesystem::create_directory(dir_ / "sub");
    write_text(dir_ / "sub" / "raw.bin", layer_file(Bytes().r4(11).r4(12).r4(13).r4(21).r4(22).r4(23), false));
    input_on(10, "package.txt",
             "OPEN/CLOSE 'my data.txt' 1.0 (FREE) -1\nOPEN/CLOSE sub\\raw.bin 1.0 (BINARY) -1\n");
    std::vector<float> a(6), b(6);
    UTIL_READ_REAL_ARRAY_2D(s_, a, NAME, 2, 3, 1, 10, 6);
    // Unit 99 has to be free again after each array, because the next OPEN/CLOSE record uses the
    // same number.
    EXPECT_FALSE(fio::is_connected(99));
    UTIL_READ_REAL_ARRAY_2D(s_, b, NAME, 2, 3, 1, 10, 6);
    EXPECT_FALSE(fio::is_connected(99));
    EXPECT_EQ(a, floats({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(b, floats({11, 12, 13, 21, 22, 23}));
    EXPECT_TRUE(s_.UNITLIST.empty());
    EXPECT_EQ(listing(), join({open_heading("my data.txt"), text_heading(TEXT_HEADING_1, 99, "(FREE)"),
                               open_heading("sub\\raw.bin"), binary_heading(TEXT_HEADING_1, 99)}));
}

TEST_F(ArrayReaderTest, OpenCloseFileMustExist) {
    EXPECT_EQ(expect_stop([&] { real_2d("OPEN/CLOSE nothere.txt 1.0 (FREE) -1\n", 2, 3, 1); }),
              "  ERROR OPENING --  FILE NAME: " + pad("nothere.txt", 128) + "\n     UNIT # =   99  STOPPING!\n");
    // The failed attempt must not leave an empty file behind, which a later run would find and try
    // to read.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nothere.txt"));
}

TEST_F(ArrayReaderTest, BinaryValuesOnAnExternalUnitInBothFramings) {
    const Bytes values = Bytes().r4(11).r4(12).r4(13).r4(21).r4(22).r4(23);
    write_text(dir_ / "framed.bin", layer_file(values, true));
    write_text(dir_ / "raw.bin", layer_file(values, false));
    // Both units are connected before the call, one framed and one as a plain stream, so the
    // reader has to follow the form of the connection. In both cases it must pass over the header
    // to reach 11.
    ASSERT_TRUE(fio::open(12, "framed.bin", fio::Form::Framed, fio::Status::Old));
    ASSERT_TRUE(fio::open(13, "raw.bin", fio::Form::Stream, fio::Status::Old));
    // The fixed form reads binary for a negative location whatever the format text says.
    const std::string fixed = "       -13         1" + pad("(10F8.2)", 20) + "        -1";
    input_on(10, "package.txt", "EXTERNAL 12 2.0 (BINARY) -1\n" + fixed + "\n");
    std::vector<float> a(6), b(6);
    UTIL_READ_REAL_ARRAY_2D(s_, a, NAME, 2, 3, 0, 10, 6);
    UTIL_READ_REAL_ARRAY_2D(s_, b, NAME, 2, 3, -1, 10, 6);
    // The multiplier 2 applies to binary values as well: 11 becomes 22 and 23 becomes 46.
    EXPECT_EQ(a, floats({22, 24, 26, 42, 44, 46}));
    EXPECT_EQ(b, floats({11, 12, 13, 21, 22, 23}));
    // Without a positive layer number the binary heading of the real reader indents the name by
    // one blank, not 11. Layer -1 adds the words for a cross section, which the line for a
    // constant leaves out.
    EXPECT_EQ(listing(), join({binary_heading(" " + NAME, 12), binary_heading(" " + NAME + " FOR CROSS SECTION", 13)}));
}

TEST_F(ArrayReaderTest, BinaryExternalFileOpenedInTheStartModeForm) {
    // Must be set before the read, since the unit is not yet connected and the reader picks the
    // form when it opens the file. Units opened this way are kept in the list of binary units.
    s_.START_MODE = 2;  // framed records
    write_text(dir_ / "model.2DR", layer_file(Bytes().r4(1).r4(2).r4(3).r4(4).r4(5).r4(6), true));
    EXPECT_EQ(real_2d("EXTERNAL 14 1.0 (BINARY) -1\n", 2, 3, 1), floats({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(fio::connected_form(14), fio::Form::Framed);
    EXPECT_EQ(s_.BINARY_UNIT_LIST, (std::vector<int>{14}));
}

TEST_F(ArrayReaderTest, IntegerLayerReader) {
    // Four records are read in turn, with a constant, print code 2, print code 1 and no print
    // code. The third and fourth arrays have one row, so their sizes must match the lines that
    // follow the records.
    input_on(10, "package.txt",
             "CONSTANT 7\nINTERNAL 2 (FREE) 2\n1 2 3\n4 5 6\nINTERNAL 1 (FREE) 1\n1 2 3\n"
             "INTERNAL 1 (FREE)\n1 2 3 4 5 6 7 8 9 10 11 12\n");
    std::vector<std::int32_t> a(6), b(6), c(3), d(12);
    UTIL_READ_INT_ARRAY_2D(s_, a, NAME, 2, 3, 2, 10, 6);
    UTIL_READ_INT_ARRAY_2D(s_, b, NAME, 2, 3, 0, 10, 6);
    UTIL_READ_INT_ARRAY_2D(s_, c, NAME, 1, 3, 0, 10, 6);
    UTIL_READ_INT_ARRAY_2D(s_, d, NAME, 1, 12, 0, 10, 6);
    EXPECT_EQ(a, std::vector<std::int32_t>(6, 7));
    EXPECT_EQ(b, (std::vector<std::int32_t>{2, 4, 6, 8, 10, 12}));
    const std::string title = "           " + NAME;
    std::string ruler = "     ", row = "   1 ";
    // Expected lines for the first ten columns; columns 11 and 12 go on a continuation line, in
    // the ruler as well as in the row. A value takes 12 columns, a blank and 11 for the number.
    for (int v = 1; v <= 10; ++v) {
        ruler += rj(v, 12);
        row += " " + rj(v, 11);
    }
    // The row of dots is four plus columns times field width: 4 + 3 x 3 = 13 for code 2, 4 + 3 x 2
    // = 10 for code 1, and 4 + 10 x 12 = 124 for code 6, which counts only the ten columns of a
    // full line.
    EXPECT_EQ(listing(),
              join({{" ", " " + NAME + " =              7 FOR LAYER   2"},
                    text_heading(title, 10, "(FREE)"),
                    {" ", "       1  2  3", " " + std::string(13, '.'), "   1   2  4  6", "   2   8 10 12"},
                    text_heading(title, 10, "(FREE)"),
                    {" ", "      1 2 3", " " + std::string(10, '.'), "   1  1 2 3"},
                    text_heading(title, 10, "(FREE)"),  // no print code: code 6, ten to a line
                    {" ", ruler, "     " + rj(11, 12) + rj(12, 12), " " + std::string(124, '.'), row,
                     "     " + (" " + rj(11, 11)) + (" " + rj(12, 11))}}));
}

TEST_F(ArrayReaderTest, IntegerBinaryHeadingsIndentTheName) {
    write_text(dir_ / "raw.bin", layer_file(Bytes().r4(11).r4(12).r4(13), false));
    ASSERT_TRUE(fio::open(13, "raw.bin", fio::Form::Stream, fio::Status::Old));
    input_on(10, "package.txt", "EXTERNAL 13 1 (BINARY) -1\n");
    std::vector<std::int32_t> v(3);
    UTIL_READ_INT_ARRAY_2D(s_, v, NAME, 1, 3, 0, 10, 6);
    // No conversion from real to integer takes place: the four bytes of 11.0 are taken as an
    // integer, 1093664768, and the multiplier 1 leaves it alone.
    EXPECT_EQ(v[0], std::bit_cast<std::int32_t>(11.0f));  // the bytes as they stand
    EXPECT_EQ(listing(), binary_heading("           " + NAME, 13));
}

TEST_F(ArrayReaderTest, IntegerProductsOutsideFourBytesStop) {
    // 53687091 x 40 = 2147483640 still fits; 53687092 x 40 does not.
    input_on(10, "package.txt", "INTERNAL 40 (FREE) -1\n1 -2 53687091\n");
    std::vector<std::int32_t> v(3);
    UTIL_READ_INT_ARRAY_2D(s_, v, NAME, 1, 3, 2, 10, 6);
    EXPECT_EQ(v, (std::vector<std::int32_t>{40, -80, 2147483640}));

    // Refused at the control record, which gives the multiplier.
    const std::string overflow =
        " File package.txt, line 1: ERROR: A VALUE OF " + NAME + " FOR LAYER   2 TIMES THE MULTIPLIER ";
    // Both products just pass the upper limit of 2147483647: 53687092 x 40 is 2147483680, and
    // -2147483648 x -1 is 2147483648. The earlier values of the row fit, so one bad value is
    // enough to stop.
    struct Case {
        std::string input;
        std::string message;
    } cases[] = {
        {"INTERNAL 40 (FREE) -1\n1 2 53687092\n", overflow + "40 IS NOT A 4-BYTE INTEGER"},
        {"INTERNAL -1 (FREE) -1\n1 2 -2147483648\n", overflow + "-1 IS NOT A 4-BYTE INTEGER"},
    };
    for (const Case& c : cases) {
        restart_listing();
        input_on(10, "package.txt", c.input);
        EXPECT_EQ(expect_stop([&] { UTIL_READ_INT_ARRAY_2D(s_, v, NAME, 1, 3, 2, 10, 6); }), "") << c.input;
        EXPECT_EQ(listing().back(), c.message) << c.input;
    }

    // Binary bytes that are not integers: the bits of 0.5 times 40.
    restart_listing();
    // As an integer the bits of 0.5 are 1056964608, and 40 times that is far beyond four bytes.
    // The range check therefore has to cover binary input too. With layer 0 the message names no
    // layer.
    write_text(dir_ / "raw.bin", layer_file(Bytes().r4(0.5f).r4(1).r4(1), false));
    ASSERT_TRUE(fio::open(13, "raw.bin", fio::Form::Stream, fio::Status::Old));
    input_on(10, "package.txt", "EXTERNAL 13 40 (BINARY) -1\n");
    EXPECT_EQ(expect_stop([&] { UTIL_READ_INT_ARRAY_2D(s_, v, NAME, 1, 3, 0, 10, 6); }), "");
    EXPECT_EQ(listing().back(),
              " File package.txt, line 1: ERROR: A VALUE OF " + NAME + " TIMES THE MULTIPLIER 40 IS NOT A 4-BYTE INTEGER");
}

TEST_F(ArrayReaderTest, OneDimensionalReaders) {
    // The five records serve the five calls below in this order. A list has no rows, so its values
    // run on over line ends: 1 to 4 come from one line and 5 to 7 from the next.
    input_on(10, "package.txt",
             "INTERNAL 1.0 (FREE) 1\n1 2 3 4\n5 6 7\nINTERNAL 1.0 (FREE) 0\n0.1 0.2\nCONSTANT 0.1\n"
             "EXTERNAL -5 3\nINTERNAL 1 (FREE) 3\n1 2 3 4 5 6\n");
    std::vector<float> r(7);
    UTIL_READ_REAL_ARRAY_1D(s_, r, NAME, 7, 10, 6);
    EXPECT_EQ(r, floats({1, 2, 3, 4, 5, 6, 7}));
    std::vector<double> d(2), e(2);
    UTIL_READ_DOUBLE_ARRAY_1D(s_, DoubleView(d.data(), 2), NAME, 2, 10, 6);
    EXPECT_EQ(d, (std::vector<double>{0.1, 0.2}));  // read in 8 bytes
    UTIL_READ_DOUBLE_ARRAY_1D(s_, DoubleView(e.data(), 2), NAME, 2, 10, 6);
    // The constant passes through four bytes first, so the result is about 0.1000000015 and not
    // the 0.1 read from the list. Comparing with plain 0.1 would fail.
    EXPECT_EQ(e, (std::vector<double>(2, static_cast<double>(0.1f))));  // a 4-byte constant widened
    std::vector<std::int32_t> i(4), j(6);
    UTIL_READ_INT_ARRAY_1D(s_, i, NAME, 4, 10, 6);  // unit -5: the constant
    EXPECT_EQ(i, std::vector<std::int32_t>(4, 3));
    UTIL_READ_INT_ARRAY_1D(s_, j, NAME, 6, 10, 6);
    EXPECT_EQ(j, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    const std::string title = "           " + NAME;
    std::string five, two;
    // Lists are printed five to a line in fields of 13 columns, so the seven reals and the six
    // integers each need a second line.
    for (int v = 1; v <= 5; ++v) five += "   " + std::to_string(v) + ".0000    ";
    for (int v = 6; v <= 7; ++v) two += "   " + std::to_string(v) + ".0000    ";
    std::string ints;
    for (int v = 1; v <= 5; ++v) ints += std::string(12, ' ') + std::to_string(v);
    EXPECT_EQ(listing(), join({text_heading(title, 10, "(FREE)"), {five, two},
                               text_heading(title, 10, "(FREE)"), {"  0.10000      0.20000    "},
                               {" ", " " + NAME + " =  0.1000000    "},
                               {" ", " " + NAME + " =              3"},
                               text_heading(title, 10, "(FREE)"), {ints, std::string(12, ' ') + "6"}}));
}

TEST_F(ArrayReaderTest, IntegerListReaderMessagesAreUpperCase) {
    input_on(10, "package.txt", "INTERNAL 1 (FREE) -1\n1 2\n");
    std::vector<std::int32_t> v(3);
    EXPECT_EQ(expect_stop([&] { UTIL_READ_INT_ARRAY_1D(s_, v, NAME, 3, 10, 6); }),
              " ERROR: END OF THE FILE\n File package.txt ended after line 2, while reading values in free format\n"
              " BOUNDARY ARRAY needs 3 values: 2 were read before the end of the file\n");
    // The first failure used up the file, so this call fails earlier, at its control record. That
    // is why the message speaks of reading a line and gives no count of values.
    EXPECT_EQ(expect_stop([&] { UTIL_READ_INT_ARRAY_1D(s_, v, NAME, 3, 10, 6); }),
              " ERROR: END OF THE FILE\n File package.txt ended after line 2, while reading a line\n");
}

TEST_F(ArrayReaderTest, DoubleLayerReaderReadsEightByteValues) {
    // The value 1.0e300 is far above the largest four-byte real, so it, and its double 2.0e300,
    // can only come through if reading and multiplying are both done in eight bytes.
    write_text(dir_ / "raw8.bin", layer_file(Bytes().r8(0.1).r8(-2.0).r8(1.0e300), false));
    input_on(10, "package.txt", "INTERNAL 1.0 (FREE) 2\n0.1 2.5 -1e-5\nOPEN/CLOSE raw8.bin 2.0 (BINARY) -1\n");
    Workspaces ws;
    ws.X.assign(20, 0.0f);
    DoubleView a = ws.x_double(3, 3);  // at a 4-byte boundary
    UTIL_READ_DOUBLE_ARRAY_2D(s_, a, NAME, 1, 3, 1, 10, 6);
    EXPECT_EQ(a.get(1), 0.1);
    EXPECT_EQ(a.get(3), -1.0e-5);
    UTIL_READ_DOUBLE_ARRAY_2D(s_, a, NAME, 1, 3, 1, 10, 6);
    EXPECT_EQ(a.get(1), 0.2);
    EXPECT_EQ(a.get(2), -4.0);
    EXPECT_EQ(a.get(3), 2.0e300);
    const auto all = listing();
    ASSERT_GE(all.size(), 9u);
    // Five heading lines, a blank, the ruler and the dots come first, which puts the first row at
    // index 8. The size check above keeps this access within the list.
    EXPECT_EQ(all[8], "   1   0.100000       2.50000     -1.000000E-05");
}

TEST_F(ArrayReaderTest, ThreeDimensionalReaderReadsOneRecordPerLayer) {
    input_on(10, "package.txt", "CONSTANT 1\nCONSTANT 2\nINTERNAL 1.0 (FREE) -1\n5 6\n");
    std::vector<float> v(6);
    UTIL_READ_REAL_ARRAY_3D(s_, v, NAME, 1, 2, 3, 10, 6);
    // The layer varies slowest: elements 1 and 2 are layer 1, 3 and 4 layer 2, 5 and 6 layer 3.
    EXPECT_EQ(v, floats({1, 1, 2, 2, 5, 6}));
    // One extra blank line comes before the first layer only.
    EXPECT_EQ(listing(), join({{" ", " ", " " + NAME + " =   1.000000     FOR LAYER   1"},
                               {" ", " " + NAME + " =   2.000000     FOR LAYER   2"},
                               text_heading("           " + NAME + " FOR LAYER   3", 10, "(FREE)")}));
}

TEST_F(ArrayReaderTest, PrepassReadsOnlyThePackageFile) {
    input_on(10, "package.txt",
             "INTERNAL 1.0 (FREE) -1\n1 2 3\n4 5 6\nEXTERNAL 11 2.0 (FREE) -1\n"
             "OPEN/CLOSE nothere.txt 1.0 (FREE) -1\nOPEN/CLOSE nothere.bin 1.0 (BINARY) -1\nCONSTANT 9\n");
    ASSERT_TRUE(fio::open(20, "echo.txt", fio::Form::Formatted, fio::Status::Replace));
    std::vector<float> v(6, -1.0f);
    // The report goes to unit 20 instead of the listing. The 4 passed here does not appear in the
    // headings.
    UTIL_READ_REAL_ARRAY_PREPASS(s_, v, NAME, 2, 3, 4, 10, 20);
    EXPECT_EQ(v, floats({1, 2, 3, 4, 5, 6}));
    // This record names unit 11, whose values are not fetched. The array still holds 1 to 6 from
    // the call before, and the multiplier turns them into 2 to 12, so the result depends on the
    // order of the calls.
    UTIL_READ_REAL_ARRAY_PREPASS(s_, v, NAME, 2, 3, 4, 10, 20);
    EXPECT_EQ(v, floats({2, 4, 6, 8, 10, 12}));  // kept, and the multiplier applied
    EXPECT_FALSE(fio::is_connected(11));
    EXPECT_TRUE(s_.UNITLIST.empty());
    // Neither of the two OPEN/CLOSE files exists, yet the calls must go through: the names are
    // only echoed, and the next call finds CONSTANT 9.
    UTIL_READ_REAL_ARRAY_PREPASS(s_, v, NAME, 2, 3, 4, 10, 20);
    UTIL_READ_REAL_ARRAY_PREPASS(s_, v, NAME, 2, 3, 4, 10, 20);
    EXPECT_FALSE(fio::is_connected(99));
    UTIL_READ_REAL_ARRAY_PREPASS(s_, v, NAME, 2, 3, 4, 10, 20);
    EXPECT_EQ(v, std::vector<float>(6, 9.0f));
    // Closed first so that the lines written are complete in the file before it is read back.
    fio::close(20);
    const std::string title = "           " + NAME;
    EXPECT_EQ(read_lines(dir_ / "echo.txt"),
              join({text_heading(title, 10, "(FREE)"), text_heading(title, 11, "(FREE)"),
                    open_heading("nothere.txt"), text_heading(title, 99, "(FREE)"),
                    open_heading("nothere.bin"), binary_heading(" " + NAME, 99),
                    {" ", " " + NAME + " =   9.000000    "}}));
    EXPECT_TRUE(listing().empty());
}

}  // namespace array_readers_test
}  // namespace pelorin::test
