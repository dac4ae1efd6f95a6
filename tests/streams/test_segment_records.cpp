// Segment record sets read and listed through the newer package's entry
// points (the reader and listing shared with the older package): where
// each record set lands, which records each layout reads, the checks
// before anything is stored, and the listing of each streambed heading.
#include <gtest/gtest.h>

#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace {

using test::Sfr2Test;

// Fixture for tests that feed record text to the segment reader and then inspect either the stored
// arrays or the listing. Each test goes through the same order: open_records builds the input, any
// arrays the test wants preset are filled, read runs the reader, and the small accessors or the
// listing checks look at the result. Rows and columns count from 1; rows 1 to 8 belong to the
// segments, and parameter rows start at 9.
class SegmentRecords : public Sfr2Test {
protected:
    // Eight segments and eight reaches (the reaches are not read here): the
    // option record, then the record sets of the test.
    void open_records(const std::string& records, const std::string& options = "8 8 0 0 1.486 0.0001 0 0",
                      bool lake_on = false) {
        define(options + "\n" + records, lake_on);
    }
    // In period mode the segment number on each record A picks the row, so the tests pass
    // first_row 1 there. In parameter mode rows fill upward from first_row, whatever segment a
    // record names. The period matters to the layouts that shorten their records after the first
    // one.
    void read(int count, int first_row, int mode, int period = 1) {
        SFR2_READ_SEGMENT_DATA(s_, p_, count, first_row, mode, period);
    }
    int outflow(int row) { return sli().OUTFLOW_SEGMENT(s_.ws)(static_cast<std::size_t>(row)); }
    int upstream(int row) { return segments().upstream(row); }
    int iprior(int row) { return segments().iprior(row); }
    // Cross-section value k of a segment row; k = 1 is the first value on the X line.
    float section(int k, int row) { return segments().section(k, row); }
    // Rating table value k of a row. The table is packed by its number of points n: flows in 1 to
    // n, depths in n + 1 to 2n, widths in 2n + 1 to 3n.
    float rating(int k, int row) { return segments().rating(k, row); }
    // How many times a segment has been defined by period records. It is indexed by segment
    // number, and reading a parameter row for that segment leaves it alone.
    int definitions(int seg) { return own(p_.SFR2_SEGMENT_DEFINITION_COUNT)(static_cast<std::size_t>(seg)); }
};

// The sets arrive as segments 3, 1, 2, so storing by reading order instead of by segment number
// would fail here. Each flow equals its segment number, which makes a swapped row show up at once.
TEST_F(SegmentRecords, PeriodRecordsLandInTheRowsOfTheirSegments) {
    open_records(
        "3 0 0 0 3.0 0.3 0.03 0.003\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n"
        "1 0 3 0 1.0 0.1 0.01 0.001\n2.0 1.0 99.0 11.0 0.6\n2.0 1.0 96.0 11.0 0.6\n"
        "2 0 3 0 2.0 0.2 0.02 0.002\n3.0 1.0 97.0 12.0 0.7\n3.0 1.0 94.0 12.0 0.7\n");
    read(3, 1, SEGMENT_PERIOD_MODE);
    for (int seg = 1; seg <= 3; ++seg) {
        EXPECT_FLOAT_EQ(segment(2, seg), static_cast<float>(seg)) << seg;
        EXPECT_EQ(definitions(seg), 1) << seg;
    }
    EXPECT_EQ(definitions(4), 0);
    EXPECT_EQ(outflow(1), 3);
    // Record B fills columns 6 to 10 and record C columns 11 to 15, in the order of the line.
    // Column 13 of segment 2 is therefore the third value of its record C, 94.0.
    EXPECT_FLOAT_EQ(segment(6, 1), 2.0f);
    EXPECT_FLOAT_EQ(segment(13, 2), 94.0f);
    EXPECT_FLOAT_EQ(segment(15, 3), 0.5f);
}

// Only a diversion's record A carries IPRIOR; a record without one keeps
// the IPRIOR stored before. The first four values must stand on the first
// line; the rest may follow on the next.
TEST_F(SegmentRecords, DiversionsCarryIprior) {
    open_records(
        "4 0 0 2 -1 0.5 0.0 0.0 0.0\n1.0 2.0 98.0 10.0 0.5\n1.5 2.5 95.0 9.0 0.4\n"
        "2 1 3 0\n5.0 0.0 0.0 0.0 0.035\n1.0 1.0 97.0 8.0\n1.0 1.0 94.0 8.0\n");
    // Preset so that the last check can tell a kept value from a zeroed one: segment 2 has
    // upstream 0, so its record carries no IPRIOR and the 9 must survive.
    segments().iprior(2) = 9;
    read(2, 1, SEGMENT_PERIOD_MODE);
    // In "4 0 0 2 -1 0.5" the upstream segment is 2, which makes -1 the IPRIOR and 0.5 the flow.
    // Taking no IPRIOR would shift -1 into the flow column.
    EXPECT_EQ(upstream(4), 2);
    EXPECT_EQ(iprior(4), -1);
    EXPECT_FLOAT_EQ(segment(2, 4), 0.5f);
    EXPECT_FLOAT_EQ(segment(10, 4), 0.5f);
    EXPECT_FLOAT_EQ(segment(15, 4), 0.4f);
    EXPECT_EQ(segment_index(1, 2), 1);
    EXPECT_EQ(outflow(2), 3);
    EXPECT_FLOAT_EQ(segment(2, 2), 5.0f);
    // The roughness of an ICALC 1 segment ends record A and lands in column 16, here from the
    // continuation line "5.0 0.0 0.0 0.0 0.035".
    EXPECT_FLOAT_EQ(segment(16, 2), 0.035f);
    EXPECT_FLOAT_EQ(segment(9, 2), 8.0f);
    EXPECT_EQ(iprior(2), 9);
}

TEST_F(SegmentRecords, RatingTablePackedByItsPoints) {
    open_records("5 4 0 0 3 1.0 0.0 0.0 0.0\n1.0 1.0 92.0\n1.0 1.0 82.0\n1 10 100\n0.1 1.0 3.0\n2 10 40\n");
    read(1, 1, SEGMENT_PERIOD_MODE);
    // With ICALC 4 the fifth value of record A is the number of points, so 3 is stored here and
    // the flow is the 1.0 after it.
    EXPECT_EQ(segment_index(2, 5), 3);
    const float expected[9] = {1, 10, 100, 0.1f, 1.0f, 3.0f, 2, 10, 40};
    for (int k = 1; k <= 9; ++k) EXPECT_FLOAT_EQ(rating(k, 5), expected[k - 1]) << k;
    // Three points fill 3 x 3 = 9 places; the tenth must stay zero, which shows that nothing is
    // written past the packed table.
    EXPECT_FLOAT_EQ(rating(10, 5), 0.0f);
}

// ISFROPT 4, ICALC 2 after the first period: records B and C hold only the
// conductivity, no section is read, the unsaturated columns stay.
TEST_F(SegmentRecords, LaterPeriodOfTheUnsaturatedLayouts) {
    open_records("2 2 0 0 0.0 0.0 0.0 0.0 0.03 0.05\n4.0\n5.0\n3 0 0 0 7.0 0.0 0.0 0.0\n1 1 1 1 1\n1 1 1 1 1\n",
                 "-8 8 0 0 1.486 0.0001 0 0 4 0 1 1");
    // The handle is held by value, yet writes through it reach the stored arrays. The values set
    // here are ones the second period must not overwrite, and they have to be in place before the
    // read.
    SegmentArrays a = segments();
    a.value(18, 2) = 0.4f;
    a.value(22, 2) = 0.3f;
    a.section(1, 2) = 11.0f;
    read(2, 1, SEGMENT_PERIOD_MODE, 2);
    EXPECT_FLOAT_EQ(segment(6, 2), 4.0f);
    EXPECT_FLOAT_EQ(segment(11, 2), 5.0f);
    // The thickness column stays zero because record B is just "4.0". Asking for more values would
    // run into the lines of the next set.
    EXPECT_FLOAT_EQ(segment(7, 2), 0.0f);
    EXPECT_FLOAT_EQ(segment(18, 2), 0.4f);
    EXPECT_FLOAT_EQ(segment(22, 2), 0.3f);
    EXPECT_FLOAT_EQ(section(1, 2), 11.0f);
    EXPECT_FLOAT_EQ(segment(2, 3), 7.0f);   // the next record set follows at once
    EXPECT_FLOAT_EQ(segment(15, 3), 1.0f);
}

// One input that must stop the run, with the read call to make and the end of the listing it must
// leave.
struct SegmentStop {
    // Serves as the test name, so it must be unique and alphanumeric, and also selects the storage
    // checks: names starting with "Icalc" or containing "Above" get them. Renaming a case can
    // silently drop those checks.
    const char* name;
    std::string records;
    int count;
    int mode;
    bool lake_on;
    // Compared with the same number of lines at the very end of the listing, so earlier output is
    // free to differ.
    std::vector<std::string> last_lines;
};

// Records B and C in the full five-value form that ICALC 0 reads. They make two lines, so a set
// with its record A takes three.
const std::string SET_B_C = "1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";

std::vector<SegmentStop> segment_stops() {
    const std::string ok = "1 0 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C + "2 0 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C;
    return {
        {"OutOfRangePeriod", ok + "9 0 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 3, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 8: SEGMENT NUMBER (NSEG) OUT OF RANGE:      9 READING ENTRY      3 OF ITEM 6A"}},
        {"OutOfRangeParameter", "0 0 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 1, SEGMENT_PARAMETER_MODE, false,
         {" File model.sfr, line 2: SEGMENT NUMBER (NSEG) OUT OF RANGE:      0 READING ENTRY      1 OF ITEM 4A"}},
        {"TooFewPoints", "5 4 0 0 1 1.0 0.0 0.0 0.0\n1.0 1.0 92.0\n1.0 1.0 82.0\n1\n0.1\n2\n", 1,
         SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 2: NUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR SEGMENT      5 IS LESS THAN TWO PROGRAM STOPPING"}},
        {"TooManyPoints", "5 4 0 0 51 1.0 0.0 0.0 0.0\n1.0 1.0 92.0\n1.0 1.0 82.0\n", 1, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 2: FOR SEGMENT      5 NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND WIDTH IS    51 WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS PROGRAM STOPPING"}},
        {"IcalcAboveFour", ok + "3 5 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 3, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 8: SFR2 -- SEGMENT      3: ICALC (     5) IS OUTSIDE 0 TO 4 READING ENTRY      3 OF ITEM 6A"}},
        {"IcalcNegative", "3 -1 0 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 1, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 2: SFR2 -- SEGMENT      3: ICALC (    -1) IS OUTSIDE 0 TO 4 READING ENTRY      1 OF ITEM 6A"}},
        {"OutflowAboveNss", "3 0 9 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 1, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 2: SFR2 -- SEGMENT      3: OUTFLOW SEGMENT (     9) IS ABOVE NSS (     8) READING ENTRY      1 OF ITEM 6A"}},
        {"UpstreamAboveNss", "3 0 0 12 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 1, SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 2: SFR2 -- SEGMENT      3: UPSTREAM SEGMENT (    12) IS ABOVE NSS (     8) READING ENTRY      1 OF ITEM 6A"}},
        // With the lake package on, lake numbers reach at most NLAKES (2).
        {"OutflowLakeAboveNlakes", "3 0 -3 0 1.0 0.0 0.0 0.0\n" + SET_B_C, 1, SEGMENT_PERIOD_MODE, true,
         {" File model.sfr, line 2: SFR2 -- SEGMENT      3: OUTFLOW LAKE (     3) IS ABOVE NLAKES (     2) READING ENTRY      1 OF ITEM 6A"}},
        {"UnreadableRecord", "3 0 0 0 1.0 0.0 0.0 X\n" + SET_B_C, 1, SEGMENT_PERIOD_MODE, false,
         {"", " SFR2 -- CANNOT READ THE RECORDS OF SEGMENT      3", " READING ENTRY      1 OF ITEM 6A",
          " Error: In reading the input file", " File model.sfr, line 2:", " 3 0 0 0 1.0 0.0 0.0 X"}},
    };
}

// Adds the case parameter to the shared fixture, so the stop cases use the same input setup and
// accessors as the plain tests.
class SegmentRecordStop : public SegmentRecords, public testing::WithParamInterface<SegmentStop> {};

TEST_P(SegmentRecordStop, StopsBeforeTheRecordIsStored) {
    const SegmentStop& c = GetParam();
    // Parameter mode needs options that make room for rows beyond the eight segments; the read
    // then starts at row 9, the first of them.
    const std::string options = c.mode == SEGMENT_PARAMETER_MODE ? "8 8 1 2 1.486 0.0001 0 0" : "8 8 0 0 1.486 0.0001 0 0";
    open_records(c.records, options, c.lake_on);
    // Set for each case, but it counts only where the lake package is on: outflow -3 then means
    // lake 3, which is above 2.
    sli().NLAKES = 2;
    expect_stop([&] { read(c.count, c.mode == SEGMENT_PARAMETER_MODE ? 9 : 1, c.mode); });
    const auto l = lines();
    // Has to be fatal: with a shorter listing the subtraction below would step before the
    // beginning of the vector.
    ASSERT_GE(l.size(), c.last_lines.size());
    EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<long>(c.last_lines.size()), l.end()), c.last_lines)
        << listing_text();
    // The checks of record A's first values come before anything is stored.
    if (std::string(c.name).rfind("Icalc", 0) == 0 || std::string(c.name).find("Above") != std::string::npos) {
        // Each case selected by name has its bad record on segment 3, so that is the row to look
        // at. A new case with a matching name must use segment 3 too, or these checks would pass
        // without testing anything.
        EXPECT_EQ(definitions(3), 0);
        EXPECT_EQ(outflow(3), 0);
    }
}

// The case name becomes the suffix of the test name, so a failure or a test filter refers to the
// case and not to an index.
INSTANTIATE_TEST_SUITE_P(Sfr2, SegmentRecordStop, testing::ValuesIn(segment_stops()),
                         [](const auto& info) { return std::string(info.param.name); });

// Negative outflow and upstream numbers stand for lakes. With the lake package off they are stored
// as read, with no check against NLAKES, where the same kind of number stops the run when the
// package is on.
TEST_F(SegmentRecords, LakeNumbersAreInertWhileTheLakePackageIsOff) {
    open_records("3 0 -7 -4 1.0 0.0 0.0 0.0\n" + SET_B_C);
    read(1, 1, SEGMENT_PERIOD_MODE);
    EXPECT_EQ(outflow(3), -7);
    EXPECT_EQ(upstream(3), -4);
}

// ---------------------------------------------------------------- listings

const std::vector<std::string> SEGMENT_TITLE = {
    "                     INPUT DATA FOR EACH STREAM SEGMENT",
    " ---------------------------------------------------------------------------------------------",
    "",
    " SEGMENT    SEG.     INFLOW   OVERLAND   STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY",
    "    NO.    LENGTH     RATE     RUNOFF      ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.",
    ""};

// Upper column line of heading A, shared by the standard listing, the later-period listing and,
// with more columns appended, the unsaturated ones. The listing is compared as exact text, so the
// spacing counts.
const std::string A_TITLE_1 =
    " SEGMENT     BED HYD. COND.      BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     DEPTH OF STREAM"
    "    STREAM ROUGHNESS";
const std::string A_TITLE_2 =
    "    No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER"
    "   CHANNEL      BANK";

// Wraps the two column lines of a heading in the fixed frame around them: two blank lines, the
// title, a blank line, then a blank line after the columns. The layouts differ only in the two
// lines passed in.
std::vector<std::string> streambed_heading(const std::string& first, const std::string& second) {
    return {"", "", "         STREAMBED PROPERTIES AND STREAM DIMENSIONS", "", first, second, ""};
}

// Joins two blocks of lines into one that must appear without a gap. The first is taken by value,
// so shared constants such as SEGMENT_TITLE are not changed.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One segment for each ICALC from 0 to 4, so one listing shows all the blocks: the segment table,
// streambed, cross sections, power relation and rating table.
TEST_F(SegmentRecords, ListingOfTheStandardLayouts) {
    open_records(
        "1 0 2 0 10.0 1.0 0.5 0.25\n1.0 2.0 100.0 10.0 0.5\n1.5 2.5 90.0 12.0 0.6\n"
        "2 1 3 0 0.0 0.0 0.0 0.0 0.035\n1.0 1.0 95.0 8.0\n1.0 1.0 85.0 9.0\n"
        "3 2 4 1 -2 0.5 0.0 0.0 0.0 0.03 0.05\n1.0 1.0 94.0\n1.0 1.0 84.0\n0 1 2 3 4 5 6 7\n2 1 0.5 0 0 0.5 1 2\n"
        "4 3 5 0 0.0 0.0 0.0 0.0 1.0 0.5 5.0 0.3\n1.0 1.0 93.0\n1.0 1.0 83.0\n"
        "5 4 0 0 2 0.0 0.0 0.0 0.0\n1.0 1.0 92.0\n1.0 1.0 82.0\n1 10\n0.1 1.0\n2 10\n");
    read(5, 1, SEGMENT_PERIOD_MODE);
    // The reaches are not read here, so no length has been summed up; it is set by hand, and the
    // other segments list as zero.
    sli().segment_value(s_.ws, 1, 1) = 300.0f;
    // The last three arguments are the number of rows, the first row and the period.
    SFR2_PRINT_SEGMENTS(s_, p_, 5, 1, 1);
    const std::vector<std::string> table = with(
        SEGMENT_TITLE,
        {"      1  3.000E+02 1.000E+01 1.000E+00 5.000E-01 2.500E-01    0        2        0        0",
         "      2  0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00    1        3        0        0",
         "      3  0.000E+00 5.000E-01 0.000E+00 0.000E+00 0.000E+00    2        4        1       -2",
         "      4  0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00    3        5        0        0",
         "      5  0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00    4        0        0        0"});
    // Values that an ICALC does not read are left blank, not printed as zero: segment 2 has no
    // depth, and segments 3 to 5 have neither width nor depth. Segment 3 has both channel and bank
    // roughness.
    const std::vector<std::string> beds = with(
        streambed_heading(A_TITLE_1, A_TITLE_2),
        {"     1  1.000E+00 1.500E+00 2.000E+00 2.500E+00 1.000E+02 9.000E+01 1.000E+01 1.200E+01 5.000E-01 "
         "6.000E-01",
         "     2  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.500E+01 8.500E+01 8.000E+00 9.000E+00"
         "                     3.500E-02",
         "     3  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.400E+01 8.400E+01"
         "                                         3.000E-02 5.000E-02",
         "     4  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.300E+01 8.300E+01",
         "     5  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.200E+01 8.200E+01"});
    const std::vector<std::string> sections = {
        "",
        "  EIGHT POINT CROSS SECTION DATA FOR SEGMENTS WITH ICALC = 2",
        "    X VALUES X VALUES START FROM LEFT SIDE LOOKING DOWNSTREAM",
        "",
        "     SEGMENT NO.        X1        X2        X3        X4        X5        X6        X7        X8",
        "            3      0.000E+00 1.000E+00 2.000E+00 3.000E+00 4.000E+00 5.000E+00 6.000E+00 7.000E+00",
        "",
        "    Z VALUES ARE RELATIVE TO STREAMBED ELEVATION",
        "",
        "     SEGMENT NO.          Z1        Z2        Z3        Z4        Z5        Z6        Z7        Z8",
        "            3      2.000E+00 1.000E+00 5.000E-01 0.000E+00 0.000E+00 5.000E-01 1.000E+00 2.000E+00"};
    const std::vector<std::string> power = {
        "",
        " STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH",
        " STREAMFLOW RELATION WITH WIDTH IS BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH",
        "",
        " SEGMENT NO.      CDPTH     FDPTH    AWDTH     BWDTH",
        "",
        "          4 1.000E+00 5.000E-01 5.000E+00 3.000E-01"};
    // The record gives flows, depths and widths on separate lines, while the listing turns them
    // into one line per point: "1 10", "0.1 1.0", "2 10" become (1, 0.1, 2) and (10, 1, 10).
    const std::vector<std::string> rating = {
        "",
        " STREAMFLOW RELATION WITH DEPTH AND WIDTH IS BASED ON TABULATED VALUES",
        "",
        "  SEGMENT NO.   STREAMFLOW       DEPTH       WIDTH",
        "",
        "          5     1.0000E+00   1.0000E-01   2.0000E+00",
        "          5     1.0000E+01   1.0000E+00   1.0000E+01"};
    const auto l = lines();
    // The table is located alone first, so a missing table fails separately from a fault in the
    // later blocks. The whole sequence must then start at the same line, which proves the blocks
    // follow each other directly, and the check on the last line proves nothing comes after them.
    const int at = test::find_block(l, table);
    ASSERT_GE(at, 0) << listing_text();
    EXPECT_EQ(test::find_block(l, with(with(with(with(table, beds), sections), power), rating)), at)
        << listing_text();
    EXPECT_EQ(l.back(), rating.back());
}

TEST_F(SegmentRecords, ListingOfTheModifiedLayouts) {
    // With ISFROPT 1 records B and C carry just width and depth for ICALC 0 and width alone for
    // ICALC 1. The ICALC 3 segment has no B or C at all and ends the input with its record A.
    open_records("1 0 2 0 1.0 0.0 0.0 0.0\n10.0 0.5\n12.0 0.6\n2 1 0 0 1.0 0.0 0.0 0.0 0.035\n8.0\n9.0\n"
                 "3 3 0 0 1.0 0.0 0.0 0.0 1.0 0.5 5.0 0.3\n",
                 "-8 8 0 0 1.486 0.0001 0 0 1");
    read(3, 1, SEGMENT_PERIOD_MODE);
    SFR2_PRINT_SEGMENTS(s_, p_, 3, 1, 1);
    // The blank line straight after segment 2 is part of the block: segment 3 has no streambed
    // values here and gets no row, only its line in the power relation.
    EXPECT_TRUE(listed({streambed_heading(" SEGMENT     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS",
                                          "    No.     UPPER     LOWER     UPPER     LOWER     CHANNEL      BANK"),
                        {"     1  1.000E+01 1.200E+01 5.000E-01 6.000E-01",
                         "     2    8.000E+00 9.000E+00                      3.500E-02", ""},
                        {" STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH"}}))
        << listing_text();
}

const std::string UNSAT_TITLE_1 = A_TITLE_1 + "    SAT. WATER CONT.    INT. WATER CONT.    BROOKS/COREY EPS.";
const std::string UNSAT_TITLE_2 = A_TITLE_2 + "     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER";

TEST_F(SegmentRecords, ListingOfTheUnsaturatedLayouts) {
    // After the width, records B and C each hold three unsaturated values. B gives the upper and C
    // the lower of each pair, so 0.40 and 0.35 stand side by side in the listing, then 0.30 and
    // 0.25, then 3.5 and 4.5.
    open_records("1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0 1.0 98.0 10.0 0.40 0.30 3.5\n2.0 1.5 94.0 12.0 0.35 0.25 4.5\n",
                 "-8 8 0 0 1.486 0.0001 0 0 4 0 1 1");
    read(1, 1, SEGMENT_PERIOD_MODE);
    SFR2_PRINT_SEGMENTS(s_, p_, 1, 1, 1);
    EXPECT_TRUE(listed({with(streambed_heading(UNSAT_TITLE_1, UNSAT_TITLE_2),
                             {"     1  1.000E+00 2.000E+00 1.000E+00 1.500E+00 9.800E+01 9.400E+01 1.000E+01 1.200E+01"
                              "                     3.000E-02           4.000E-01 3.500E-01 3.000E-01 2.500E-01 "
                              "3.500E+00 4.500E+00"})}))
        << listing_text();
}

TEST_F(SegmentRecords, ListingWithTheUnsaturatedConductivity) {
    // ISFROPT 5 adds a fourth unsaturated value, 0.7 and 0.8, listed in the last two columns. In
    // the first period ICALC 2 also reads its two section lines.
    open_records("1 2 0 0 1.0 0.0 0.0 0.0 0.03 0.05\n1.0 1.0 98.0 0.40 0.30 3.5 0.7\n2.0 1.5 94.0 0.35 0.25 4.5 0.8\n"
                 "0 1 2 3 4 5 6 7\n2 1 0.5 0 0 0.5 1 2\n",
                 "-8 8 0 0 1.486 0.0001 0 0 5 0 1 1");
    read(1, 1, SEGMENT_PERIOD_MODE);
    SFR2_PRINT_SEGMENTS(s_, p_, 1, 1, 1);
    // The upper line is spelled out because it has one space fewer before BROOKS/COREY than
    // UNSAT_TITLE_1; the lower line can be extended as it is.
    EXPECT_TRUE(listed({with(streambed_heading(A_TITLE_1 + "    SAT. WATER CONT.    INT. WATER CONT.   BROOKS/COREY EPS."
                                                           "   UNSAT. HYD. COND.",
                                               UNSAT_TITLE_2 + "     UPPER     LOWER"),
                             {"     1  1.000E+00 2.000E+00 1.000E+00 1.500E+00 9.800E+01 9.400E+01"
                              "                                         3.000E-02 5.000E-02 4.000E-01 3.500E-01 "
                              "3.000E-01 2.500E-01 3.500E+00 4.500E+00 7.000E-01 8.000E-01"})}))
        << listing_text();
}

// After the first period, ISFROPT 4 and 5 list under heading A only what
// that period's records gave.
TEST_F(SegmentRecords, ListingOfALaterPeriod) {
    open_records("1 1 0 0 1.0 0.0 0.0 0.0 0.03\n4.0\n5.0\n2 2 0 0 1.0 0.0 0.0 0.0 0.03 0.05\n6.0\n7.0\n",
                 "-8 8 0 0 1.486 0.0001 0 0 5 0 1 1");
    // Both the read and the print need period 2: the first to accept the single-value B and C
    // lines, the second to choose heading A without the unsaturated columns.
    read(2, 1, SEGMENT_PERIOD_MODE, 2);
    SFR2_PRINT_SEGMENTS(s_, p_, 2, 1, 2);
    EXPECT_TRUE(listed({with(streambed_heading(A_TITLE_1, A_TITLE_2),
                             {"     1  4.000E+00 5.000E+00" + std::string(60, ' ') + " 3.000E-02",
                              "     2  6.000E+00 7.000E+00" + std::string(80, ' ') + " 3.000E-02 5.000E-02", ""})}))
        << listing_text();
}

// Parameter rows: from row NSS + 1, each with its target segment and that
// segment's length; listed with the target numbers under heading P.
TEST_F(SegmentRecords, ParameterRowsTakeTheirTargetSegments) {
    open_records("4 0 0 0 1.0 0.0 0.0 0.0\n0.5 1.0 98.0 10.0 0.5\n0.6 1.0 95.0 10.0 0.5\n"
                 "7 1 0 0 2.0 0.0 0.0 0.0 0.04\n0.7 1.0 97.0 9.0\n0.8 1.0 94.0 9.0\n",
                 "8 8 1 2 1.486 0.0001 0 0");
    // The lengths must be set before the read, because the reader copies the target segment's
    // length into the parameter row.
    sli().segment_value(s_.ws, 1, 4) = 120.0f;
    sli().segment_value(s_.ws, 1, 7) = 70.0f;
    read(2, 9, SEGMENT_PARAMETER_MODE);
    // Index column 3 of a parameter row keeps the segment it applies to: rows 9 and 10 point at
    // segments 4 and 7.
    EXPECT_EQ(segment_index(3, 9), 4);
    EXPECT_EQ(segment_index(3, 10), 7);
    EXPECT_FLOAT_EQ(segment(1, 9), 120.0f);
    EXPECT_FLOAT_EQ(segment(1, 10), 70.0f);
    EXPECT_FLOAT_EQ(segment(6, 10), 0.7f);
    EXPECT_EQ(definitions(4), 0);
    EXPECT_FLOAT_EQ(segment(2, 4), 0.0f);   // the segment's own row is untouched
    SFR2_PRINT_SEGMENTS(s_, p_, 2, 9, 1);
    // The first column shows targets 4 and 7, not rows 9 and 10, and the conductivity column is
    // headed as a factor.
    EXPECT_TRUE(listed({{"      4  1.200E+02 1.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0",
                         "      7  7.000E+01 2.000E+00 0.000E+00 0.000E+00 0.000E+00    1        0        0        0"},
                        with(streambed_heading(" SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS     ELEV.-TOP OF BED"
                                               "     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS",
                                               A_TITLE_2),
                             {"     4  5.000E-01 6.000E-01 1.000E+00 1.000E+00 9.800E+01 9.500E+01 1.000E+01 1.000E+01 "
                              "5.000E-01 5.000E-01",
                              "     7  7.000E-01 8.000E-01 1.000E+00 1.000E+00 9.700E+01 9.400E+01 9.000E+00 9.000E+00"
                              "                     4.000E-02"})}))
        << listing_text();
}

}  // namespace
}  // namespace pelorin
