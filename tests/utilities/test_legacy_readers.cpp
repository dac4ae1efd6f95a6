/*
 * Drives IARRAY, RARRAY and DARRAY through one table of control records and compares the array,
 * listing, console and stop with the expected ones. The location in the first record on unit 11
 * picks the form: 0 is a constant, 100 to 103 read on from the same unit, another positive number
 * reads rows from that unit, and a negative one reads unformatted data. Before each case the
 * external units are reopened and the input is replaced, so cases do not depend on each other's
 * file positions. A separate test covers UTIL_OPEN_ARRAY_FILE.
 */
#include "utilities/legacy_readers.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace legacy_readers_test {

// The expected headings spell this number out as READ ON UNIT 11, so a change here needs those
// texts changed too.
constexpr int IN = 11;
constexpr int OUT = 6;
const std::string NAME = "      LEGACY TEST ARRAY ";  // 24 characters
// Stop messages print the name without its trailing blank but keep the leading ones; headings use
// the full 24 characters.
const std::string SHORT_NAME = "      LEGACY TEST ARRAY";

// A text wider than the field comes back whole. The comparison is needed because the subtraction
// is unsigned and would wrap round to a huge count.
std::string right(const std::string& s, std::size_t w) {
    return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}
// A control record: location, constant, format text, print code in their columns.
std::string control(int location, const std::string& constant, const std::string& format, int print_code) {
    // The location ends in column 10, the constant in column 20, the format text starts in column
    // 21 and the print code ends in column 50. An empty constant leaves ten blanks, which the
    // readers take as no scaling.
    return right(std::to_string(location), 10) + right(constant, 10) + pad(format, 20) +
           right(std::to_string(print_code), 10) + "\n";
}
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// A heading is an empty line, the name with its text, and a rule of dashes at the same indent. The
// dash count is the length of name plus text: 24 and 35 characters for the block format without a
// layer make 59. It is passed in rather than computed, so a changed text needs its count changed.
std::vector<std::string> header(int indent, const std::string& text, int dashes) {
    return {"", blanks(indent) + NAME + text, blanks(indent) + std::string(static_cast<std::size_t>(dashes), '-')};
}
// Lets a case append lines to a header. Both operand types belong to std, so argument-dependent
// lookup would not find this operator; it has to be declared ahead of the table in an enclosing
// namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Unformatted files the external-unit cases read: unit 13 framed records
// (a header record, then 2 x 2 4-byte integers), unit 14 raw binary (a
// 44-byte layer-array header, then 2 x 2 8-byte reals).
Bytes framed_file() {
    Bytes header, data;
    header.i4(1).i4(1).text("ANY LABEL");
    // Four integers in one record: a 1 x 2 array takes the first two, a 2 x 2 array takes them
    // all, and a 1 x 5 array runs out and is a read error.
    data.i4(3).i4(-1).i4(8).i4(0);
    return Bytes().append(header.framed()).append(data.framed());
}
std::vector<unsigned char> raw_file() {
    // The length matters: skipping any other number of bytes would take the reals from the wrong
    // offset, and the four expected values would not come out.
    std::vector<unsigned char> b(44, 0);
    for (double v : {0.5, -1.25, 3.0, 1e10}) {
        unsigned char tmp[8];
        // Copies the bytes as they lie in memory, so the file is in the byte order of the machine
        // that runs the test.
        std::memcpy(tmp, &v, 8);
        b.insert(b.end(), tmp, tmp + 8);
    }
    return b;
}

enum class Reader { Int, Real, Double };

// One input with everything the run must leave behind. Values are not compared when the run stops,
// so those cases leave them empty.
struct LegacyCase {
    const char* what;
    Reader reader;
    // Layer 0 means no layer: the heading or constant line then has no FOR LAYER part.
    int nrow, ncol, layer;
    std::string input;                 // the file on the input unit
    std::vector<double> values;        // the array afterwards (before: all -9)
    std::vector<std::string> listing;  // compared without trailing blanks
    // Empty for runs that finish. Block, zone and range stops are written here only, while a
    // failed read appears in the listing as well.
    std::vector<std::string> console;
    bool stops;
};

// Blocks give first row, last row, first column, last column and value. "1 2 1 2 5.0" fills rows 1
// to 2 of columns 1 to 2, and "2 1 1 1 9.0" has its rows reversed and fills nothing. Cells outside
// the blocks keep their -9, but the multiplier still reaches them: with 3, the block value 4
// becomes 12 and an untouched cell -27. In the overflow case 53687092 times 40 is 2147483680,
// which is 33 above the largest 4-byte integer.
const std::vector<LegacyCase>& legacy_cases() {
    // With the zone values 10, 20 and 30, the zone numbers 1 0 3 2 give 10, 0, 30, 20. Real zone
    // numbers are cut, not rounded: 1.9, 2.0 and 0.3 become 1, 2 and 0, and after doubling the
    // values are 3, 5 and 0. Block and zone stops name the line read last, the range stop names
    // the control record. Under (3F4.1) the field "  15" has no decimal point and reads as 1.5.
    static const std::vector<LegacyCase> cases = {
        {"location 0 with a layer prints the constant line and reads nothing more", Reader::Int, 1, 2, 3,
         control(0, "7", "(ANYTHING)", 1) + "not read\n", {7, 7},
         {blanks(39) + NAME + " =              7 FOR LAYER    3"}, {}, false},
        {"a real constant without a layer", Reader::Real, 1, 2, 0, control(0, "2.5", "", 0), {2.5, 2.5},
         {blanks(39) + NAME + " =   2.500000"}, {}, false},
        {"an 8-byte constant with a layer", Reader::Double, 1, 1, 2, control(0, "25", "", 0), {25},
         {blanks(39) + NAME + " =   25.00000     FOR LAYER  2"}, {}, false},

        {"location 100: rows with the format text; a constant of 2 doubles them", Reader::Int, 2, 3, 1,
         control(100, "2", "(3I4)", 0) + "   1   2   3\n   4   5   6\n", {2, 4, 6, 8, 10, 12},
         header(21, " FOR LAYER  1 READ ON UNIT 11 USING FORMAT: \"(3I4)               \"", 90), {}, false},
        {"location 100 without a layer; a constant of 0 leaves the values unscaled", Reader::Real, 1, 3, 0,
         control(100, "0", "(3F4.1)", -1) + "  15 2.5 -1.\n", {1.5, 2.5, -1},
         header(27, " READ ON UNIT 11 USING FORMAT: \"(3F4.1)             \"", 77), {}, false},

        {"location 101: blocks fill their rectangles; a reversed one fills nothing", Reader::Real, 3, 4, 0,
         control(101, "", "", -1) + "3\n1 2 1 2 5.0\n2 1 1 1 9.0\n3, 3, 4, 4, 1.5\n",
         {5, 5, -9, -9, 5, 5, -9, -9, -9, -9, -9, 1.5}, header(35, " READ ON UNIT 11 USING BLOCK FORMAT", 59), {},
         false},
        {"location 101 with a layer: integer blocks, multiplied", Reader::Int, 2, 2, 4,
         control(101, "3", "", 0) + "1\n2 2 1 2 4\n", {-27, -27, 12, 12},
         header(29, " FOR LAYER  4 READ ON UNIT 11 USING BLOCK FORMAT", 72), {}, false},
        {"integer blocks whose product leaves the 4-byte range stop", Reader::Int, 1, 2, 4,
         control(101, "40", "", 0) + "1\n1 1 1 2 53687092\n", {},
         header(29, " FOR LAYER  4 READ ON UNIT 11 USING BLOCK FORMAT", 72),
         {" File legacy.txt, line 1: ERROR: A VALUE OF " + SHORT_NAME + " TIMES THE MULTIPLIER         40",
          " IS NOT A 4-BYTE INTEGER -- STOP EXECUTION (IARRAY)"},
         true},
        {"a block reaching past the last row stops", Reader::Real, 3, 4, 0,
         control(101, "", "", -1) + "2\n1 1 1 1 1.0\n1 4 2 2 2.0\n", {},
         header(35, " READ ON UNIT 11 USING BLOCK FORMAT", 59),
         {" File legacy.txt, line 4: ERROR: BLOCK    2 OF " + SHORT_NAME + " (ROWS     1 TO     4, COLUMNS     2 TO     2)",
          " LIES OUTSIDE THE ARRAY OF     3 ROWS AND     4 COLUMNS -- STOP EXECUTION (RARRAY)"},
         true},
        {"a block starting at column 0 stops", Reader::Int, 2, 2, 0, control(101, "", "", 0) + "1\n1 1 0 2 5\n", {},
         header(35, " READ ON UNIT 11 USING BLOCK FORMAT", 59),
         {" File legacy.txt, line 3: ERROR: BLOCK    1 OF " + SHORT_NAME + " (ROWS     1 TO     1, COLUMNS     0 TO     2)",
          " LIES OUTSIDE THE ARRAY OF     2 ROWS AND     2 COLUMNS -- STOP EXECUTION (IARRAY)"},
         true},

        {"location 102: zone values by zone number; zone 0 gives 0", Reader::Int, 1, 4, 2,
         control(102, "", "(4I2)", 0) + "3\n10 20\n30\n 1 0 3 2\n", {10, 0, 30, 20},
         header(29, " FOR LAYER  2 READ ON UNIT 11 USING ZONAL FORMAT", 72), {}, false},
        {"real zone numbers lose their fractions; the values print through the array printer", Reader::Real, 1, 3, 0,
         control(102, "2", "(3F4.1)", 3) + "2\n1.5 2.5\n 1.9 2.0 0.3\n", {3, 5, 0},
         header(35, " READ ON UNIT 11 USING ZONAL FORMAT", 59) +
             std::vector<std::string>{"", "              1       2       3", " " + std::string(30, '.'),
                                      "      1      3.0     5.0     0.0"},
         {}, false},
        {"a zone number above the zone count stops", Reader::Int, 1, 3, 0,
         control(102, "", "(3I2)", 0) + "3\n1 2 3\n 1 4 2\n", {},
         header(35, " READ ON UNIT 11 USING ZONAL FORMAT", 59),
         {" File legacy.txt, line 4: ERROR: ZONE NUMBER 4 AT ROW     1, COLUMN     2 OF " + SHORT_NAME,
          " IS NOT BETWEEN 0 AND THE NUMBER OF ZONES   3 -- STOP EXECUTION (IARRAY)"},
         true},
        {"a negative 8-byte zone number stops", Reader::Double, 1, 2, 0,
         control(102, "", "(2F5.1)", 0) + "1\n7.0\n  1.0 -1.0\n", {},
         header(35, " READ ON UNIT 11 USING ZONAL FORMAT", 59),
         {" File legacy.txt, line 4: ERROR: ZONE NUMBER -1.00000 AT ROW     1, COLUMN     2 OF " + SHORT_NAME,
          " IS NOT BETWEEN 0 AND THE NUMBER OF ZONES   1 -- STOP EXECUTION (DARRAY)"},
         true},
        {"201 zones exceed the integer reader's zone table", Reader::Int, 1, 1, 0,
         control(102, "", "(I2)", 0) + "201\n", {}, header(35, " READ ON UNIT 11 USING ZONAL FORMAT", 59),
         {" File legacy.txt, line 2: ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED",
          " INCREASE DIMENSION OF [NZMAX] IN SUBROUTINE [IARRAY]",
          " THE MAXIMUM NUMBER OF ZONES IS 200"},
         true},
        {"201 zones exceed the real readers' zone table", Reader::Double, 1, 1, 1,
         control(102, "", "(F2.0)", 0) + "201\n", {},
         header(29, " FOR LAYER  1 READ ON UNIT 11 USING ZONAL FORMAT", 72),
         {" File legacy.txt, line 2: ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED",
          " INCREASE DIMENSION OF [NZMAX] IN SUBROUTINE [RARRAY]",
          " THE MAXIMUM NUMBER OF ZONES IS 200"},
         true},
        {"200 zones are accepted", Reader::Int, 1, 1, 0,
         control(102, "", "(I3)", 0) + "200\n" + [] {
             // Writes the zone values 2, 4, up to 400 on one line, then an array holding only zone
             // 200, which must give 400. This is the largest count the table takes; the cases
             // above show 201 stopping.
             std::string s;
             for (int z = 1; z <= 200; ++z) s += std::to_string(z * 2) + " ";
             return s + "\n200\n";
         }(),
         {400}, header(35, " READ ON UNIT 11 USING ZONAL FORMAT", 59), {}, false},

        {"location 103: the whole array in free form", Reader::Double, 2, 2, 0,
         control(103, "0.5", "", 0) + "1.5, 2*3\n4\n", {0.75, 1.5, 1.5, 2.0},
         header(35, " READ ON UNIT 11 USING FREE FORMAT", 58), {}, false},
        {"location 103 with a layer", Reader::Int, 1, 3, 5, control(103, "", "", 0) + "1 2\n3\n", {1, 2, 3},
         header(29, " FOR LAYER  5 READ ON UNIT 11 USING FREE FORMAT", 71), {}, false},

        {"another positive location reads rows from that unit", Reader::Real, 2, 2, 1,
         control(12, "", "(2F5.0)", -1), {1, 2, 3, 4},
         header(21, " FOR LAYER  1 READ ON UNIT 12 USING FORMAT: \"(2F5.0)             \"", 90), {}, false},
        {"a negative location reads a framed record after skipping one", Reader::Int, 2, 2, 0,
         control(-13, "", "", 0), {3, -1, 8, 0}, header(40, " READ UNFORMATTED ON UNIT 13", 52), {}, false},
        {"a framed record longer than the array fills the array only", Reader::Int, 1, 2, 0, control(-13, "", "", 0),
         {3, -1}, header(40, " READ UNFORMATTED ON UNIT 13", 52), {}, false},
        {"a framed record shorter than the array is a read error", Reader::Int, 1, 5, 0, control(-13, "", "", 0), {},
         header(40, " READ UNFORMATTED ON UNIT 13", 52) +
             std::vector<std::string>{" Error: In reading the input file",
                                      " File framed.dat, record 2, while reading a binary record"},
         {" Error: In reading the input file", " File framed.dat, record 2, while reading a binary record"}, true},
        {"a negative location on a raw binary unit skips the 44-byte header", Reader::Double, 2, 2, 2,
         control(-14, "2", "", 0), {1.0, -2.5, 6.0, 2e10},
         header(33, " FOR LAYER  2 READ UNFORMATTED ON UNIT 14", 65), {}, false},
        {"a unit that is not connected cannot be opened: the run stops", Reader::Real, 1, 1, 0,
         control(15, "", "(F5.0)", 0), {}, header(27, " READ ON UNIT 15 USING FORMAT: \"(F5.0)              \"", 77),
         {" Error: File Cannot Be Found or Opened =>"}, true},
        {"a short read stops through the file layer", Reader::Int, 2, 3, 0, control(100, "", "(3I4)", 0) + "   1   2   3\n",
         {},
         header(27, " READ ON UNIT 11 USING FORMAT: \"(3I4)               \"", 77) +
             std::vector<std::string>{" Error: End of the file",
                                      " File legacy.txt ended after line 2, while reading a record of format (3I4)"},
         {" Error: End of the file", " File legacy.txt ended after line 2, while reading a record of format (3I4)"},
         true},
    };
    return cases;
}

class LegacyReadersTest : public UtilitiesTest {
protected:
    // Binary mode keeps the bytes as given. A failed ASSERT returns from this method, so the null
    // file is not written to.
    void write_file(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void connect_external_units() {
        // Cases leave these units at different positions, so they are closed and opened again from
        // the start. Unit 11 is released as well, ready for the next input.
        for (int u : {11, 12, 13, 14}) fio::close(u);
        write_text(dir_ / "rows.txt", "   1.   2.\n   3.   4.\n");
        ASSERT_TRUE(fio::open(12, "rows.txt", fio::Form::Formatted, fio::Status::Old));
        write_file("framed.dat", framed_file().bytes());
        ASSERT_TRUE(fio::open(13, "framed.dat", fio::Form::Framed, fio::Status::Old));
        write_file("raw.dat", raw_file());
        // The form decides what a negative location skips: one whole record on the framed unit 13,
        // 44 bytes on this stream unit.
        ASSERT_TRUE(fio::open(14, "raw.dat", fio::Form::Stream, fio::Status::Old));
    }
};

// Applied to both sides of a comparison, so expected lines need not repeat the padding; the open
// error, for instance, ends at "=>" in the table.
std::vector<std::string> trimmed_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(rtrim(line));
    return out;
}
// A final newline adds no empty entry, but empty lines inside the text are kept: "a\n\nb" gives
// three entries, the second one empty. Empty text gives none.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Runs one reader on an array of -9 values and returns them as doubles.
std::vector<double> run_reader(Reader reader, int nrow, int ncol, int layer) {
    // The reader fills a vector of its own element type. Conversion to double loses nothing for
    // 4-byte integers and floats, so one table of doubles can be compared exactly for the three
    // readers.
    const std::size_t n = static_cast<std::size_t>(nrow * ncol);
    std::vector<double> result;
    if (reader == Reader::Int) {
        std::vector<std::int32_t> a(n, -9);
        IARRAY(a, NAME, nrow, ncol, layer, IN, OUT);
        result.assign(a.begin(), a.end());
    } else if (reader == Reader::Real) {
        std::vector<float> a(n, -9.0f);
        RARRAY(a, NAME, nrow, ncol, layer, IN, OUT);
        result.assign(a.begin(), a.end());
    } else {
        std::vector<double> a(n, -9.0);
        // The view covers the vector's own storage, so the results land in a.
        DARRAY(DoubleView(a.data(), n), NAME, nrow, ncol, layer, IN, OUT);
        result = a;
    }
    return result;
}

TEST_F(LegacyReadersTest, TableOfLegacyForms) {
    for (const LegacyCase& c : legacy_cases()) {
        // Adds the case's description to a failure message, since the whole table runs in one
        // test.
        SCOPED_TRACE(c.what);
        restart_listing();
        connect_external_units();
        input_on(IN, "legacy.txt", c.input);
        std::vector<double> values;
        bool stopped = false;
        // Capturing starts just before the call, which keeps output of the setup out of the
        // compared console text.
        testing::internal::CaptureStdout();
        try {
            values = run_reader(c.reader, c.nrow, c.ncol, c.layer);
        } catch (const RunStop& stop) {
            stopped = true;
            EXPECT_EQ(stop.status(), 1);
        }
        // Units may still hold buffered output, so it is pushed out before the captured console
        // and the listing are read.
        fio::flush_all();
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stopped, c.stops);
        if (!c.stops) {
            EXPECT_EQ(values, c.values);
        }
        EXPECT_EQ(trimmed_lines(listing()), trimmed_lines(c.listing));
        EXPECT_EQ(trimmed_lines(split_lines(console)), trimmed_lines(c.console));
    }
}

// The sign of the first argument picks the form: 15 opens unit 15 formatted, -16 opens unit 16
// with framed records. The second argument is the status: 1 needs an existing file, 0 takes
// either, -1 needs a name not yet in use.
TEST_F(LegacyReadersTest, OpeningAnArrayFile) {
    write_text(dir_ / "values.txt", "  42\n");
    // The name comes padded to 80 characters, and the blanks must not become part of the path.
    UTIL_OPEN_ARRAY_FILE(15, 1, pad("values.txt", 80));
    std::int32_t v = 0;
    ASSERT_EQ(fio::read(15, "(I4)", v), fio::Io::Ok);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(fio::connected_form(15), fio::Form::Formatted);

    UTIL_OPEN_ARRAY_FILE(-16, 0, "made.dat");  // unknown status: created, unformatted records
    EXPECT_EQ(fio::connected_form(16), fio::Form::Framed);

    // The message pads a short name to 80 characters, whether or not the caller did.
    EXPECT_EQ(expect_stop([] { UTIL_OPEN_ARRAY_FILE(17, 1, "missing.txt"); }),
              " Error: File Cannot Be Found or Opened =>" + pad("missing.txt", 80) + "\n");
    EXPECT_EQ(expect_stop([] { UTIL_OPEN_ARRAY_FILE(-18, -1, "values.txt"); }),
              " Error: File Cannot Be Found or Opened =>" + pad("values.txt", 80) + "\n");  // NEW on an existing file
    // Unit 0 is refused with a message of its own, although the file exists and the status fits.
    EXPECT_EQ(expect_stop([] { UTIL_OPEN_ARRAY_FILE(0, 1, "values.txt"); }),
              "\n ERROR: FILE CANNOT BE OPENED ON UNIT 0.\n");
}

}  // namespace legacy_readers_test
}  // namespace pelorin::test
