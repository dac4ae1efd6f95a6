// End-of-step output: heads and drawdowns printed and saved (binary in both
// framings, formatted), the datum adjustment, the surface and soil outputs,
// the step's closing lines and the time-marker records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/bas5_output.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "driver/flow_output.hpp"
#include "output_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

// Checks what BAS5_OUTPUT writes at the end of a time step by filling the shared model state `s_`,
// calling it, and comparing the listing on unit 6 and the saved files with exact text and bytes.
// The fixture supplies a three-cell model, and each test then changes the flags, formats, heads or
// extra nodes it is about. Save units have to be open before the call, and files are flushed
// before they are read back. Tests that loop over cases reset the units and reopen the listing on
// each pass, except the time-marker test, which needs both passes in one file. One test drives
// BAS5_OUTPUT_WITHOUT_SOLUTION, the variant for steps that solve nothing.
const std::string HEAD_LABEL = "            HEAD";

// Holds the starting state that the tests build on, plus two readers for saved files. A test that
// needs layers, overland, channel or well nodes calls make_model again with a larger shape and
// sets its own heads.
class Bas5OutputTest : public OutputTest {
protected:
    // The minimal model: one layer, one row, three columns, heads 10, 5, 0.
    void SetUp() override {
        OutputTest::SetUp();
        make_model({1, 1, 3});
        set_heads({10.0, 5.0, 0.0});
        s_.HEAD_PRINT_FORMAT = s_.DRAWDOWN_PRINT_FORMAT = 12;
        // A format of 20 blanks goes with the binary saves; the formatted tests replace it with a
        // Fortran format padded to the same width.
        s_.HEAD_SAVE_FORMAT = s_.DRAWDOWN_SAVE_FORMAT = std::string(20, ' ');
        // With this time unit a length of 1.0 is one day: the time summary below shows it as 86400
        // seconds, 1440 minutes and 24 hours.
        s_.ITMUNI = 4;
        // All three times are 1.0, so a binary header carries 0000803F twice, the little-endian
        // bytes of 1.0f. Tests that must tell the period time from the total time set them apart.
        s_.DELT = s_.PERTIM = s_.TOTIM = 1.0;
        // Switches head and drawdown output on for the step; the ioflg entries then choose what is
        // written. Their first index is the row of a layer or node group, and columns 1 to 4 mean
        // print head, print drawdown, save head, save drawdown.
        s_.IHDDFL = 1;
    }
    std::vector<unsigned char> bytes_of(const std::string& file) {
        // The units are still open when a test reads its files, so buffered output has to reach
        // the disk first.
        fio::flush_all();
        return read_bytes(dir_ / file);
    }
    // The values of the binary layer records of a raw file, header by header.
    std::vector<float> saved_values(const std::string& file) {
        const auto b = bytes_of(file);
        std::vector<float> v;
        std::size_t at = 0;
        // Each record is a 44-byte header followed by its values: step, period and two float times
        // (16 bytes), a 16-byte label, then columns, rows and layer. That puts the column count at
        // offset 32 and the row count at 36. The file must hold whole, unframed records, because
        // the length words of a framed file would shift every offset.
        while (at + 44 <= b.size()) {
            std::int32_t ncol, nrow;
            std::memcpy(&ncol, &b[at + 32], 4);
            std::memcpy(&nrow, &b[at + 36], 4);
            at += 44;
            // Steps over ncol x nrow four-byte floats, so `at` ends on the next header. For the
            // minimal model that is 44 + 3 x 4 = 56 bytes per record.
            for (int i = 0; i < ncol * nrow; ++i, at += 4) {
                float x;
                std::memcpy(&x, &b[at], 4);
                v.push_back(x);
            }
        }
        return v;
    }
};

// Expected print of heads 10, 5, 0 under print code 12. The leading "1" is the page line that
// starts the table.
const std::vector<std::string> MINIMAL_HEAD_PRINTOUT = {
    "1",
    "              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1",
    "  " + std::string(82, '-'),
    "",
    "               1           2           3",
    " " + std::string(39, '.'),
    "      1    10.00       5.000       0.000",
};

const std::string HEAD_SAVE_MESSAGE =
    " HEAD WILL BE SAVED ON UNIT  50 AT END OF TIME STEP         1, STRESS PERIOD       1";

TEST_F(Bas5OutputTest, MinimalModelHeadPrintoutAndRawRecord) {
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    s_.IHEDUN = 50;
    // Print and save are asked for together, so the listing must show the table first and the save
    // message after it.
    s_.ioflg(1, 1) = s_.ioflg(1, 3) = 1;
    BAS5_OUTPUT(s_);
    std::vector<std::string> expected = MINIMAL_HEAD_PRINTOUT;
    expected.insert(expected.end(), {"", HEAD_SAVE_MESSAGE});
    const auto lines = listing_from();
    // Stops the test if the listing is too short, since the next line takes an iterator
    // expected.size() lines past the beginning.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // The time summary and the page line follow; no steady-state line in a transient step.
    EXPECT_TRUE(has_blocks_in_order(lines, {{"          TIME SUMMARY AT END OF TIME STEP         1 IN STRESS PERIOD         1"},
                                            {"1"}}));
    EXPECT_EQ(lines.back(), "1");
    EXPECT_EQ(find_block(lines, {"               %%%%%%%% STEADY STATE FLOW %%%%%%%%"}), -1);
    // Values are stored as little-endian floats: 10.0 is 00002041 and 5.0 is 0000A040. Comparing
    // the whole file also proves that nothing follows the single record.
    EXPECT_EQ(bytes_of("heads.bin"),
              concat({hex_bytes("01000000 01000000 0000803F 0000803F"), text_bytes(HEAD_LABEL),
                      hex_bytes("03000000 01000000 01000000 00002041 0000A040 00000000")}));
}

// The sign of the print code picks the layout and its magnitude the number format: 3 and -3 both
// print 10.0, 5.0, 0.0 with one decimal, but the row starts differ.
TEST_F(Bas5OutputTest, NegativePrintCodeSelectsTheStripPrinter) {
    struct Case {
        int code;
        const char* row;  // strips of code 3 start their rows with "0"
    };
    const Case cases[] = {{3, "      1     10.0     5.0     0.0"}, {-3, "0     1     10.0     5.0     0.0"}};
    for (const Case& c : cases) {
        // Starting over with an empty listing keeps the row printed for the previous code from
        // satisfying this case.
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        s_.HEAD_PRINT_FORMAT = c.code;
        s_.ioflg(1, 1) = 1;
        BAS5_OUTPUT(s_);
        EXPECT_GE(find_block(listing_from(), {c.row}), 0) << c.code;
    }
}

// In the framed form the header and the values are two separate records, each with its byte length
// before and after it: 2C is 44 for the header, 0C is 12 for three floats.
TEST_F(Bas5OutputTest, FramedRecordsCarryTheirLengths) {
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Framed, fio::Status::Replace));
    s_.IHEDUN = 50;
    s_.ioflg(1, 3) = 1;
    BAS5_OUTPUT(s_);
    EXPECT_EQ(bytes_of("heads.bin"),
              concat({hex_bytes("2C000000 01000000 01000000 0000803F 0000803F"), text_bytes(HEAD_LABEL),
                      hex_bytes("03000000 01000000 01000000 2C000000"),
                      hex_bytes("0C000000 00002041 0000A040 00000000 0C000000")}));
}

TEST_F(Bas5OutputTest, HeadsCarryTheDatumAdjustmentAndDrawdownsDoNot) {
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    ASSERT_TRUE(fio::open(51, "ddn.bin", fio::Form::Stream, fio::Status::Replace));
    s_.IHEDUN = 50;
    s_.DRAWDOWN_SAVE_UNIT = 51;
    s_.ISTRT = 1;
    // The adjustment is added back to heads on output, inactive cells included: 10 becomes 12,
    // -999 becomes -997 and 4 becomes 6.
    s_.DATUM_ADJUSTMENT = 2.0f;
    set_heads({10.0, -999.0, 4.0});  // as read 12, inactive, 6
    s_.IBOUND()(2) = 0;
    // Drawdown is the starting head less the unadjusted head: 12 - 10 = 2 and 12 - 4 = 8. Adjusted
    // heads would have given 0 and 6. The inactive cell is not subtracted and shows its plain
    // -999.
    for (auto& v : s_.STRT()) v = 12.0f;
    for (int c = 1; c <= 4; ++c) s_.ioflg(1, c) = 1;
    BAS5_OUTPUT(s_);
    EXPECT_EQ(saved_values("heads.bin"), (std::vector<float>{12.0f, -997.0f, 6.0f}));
    EXPECT_EQ(saved_values("ddn.bin"), (std::vector<float>{2.0f, -999.0f, 8.0f}));
    const auto lines = listing_from();
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"      1    12.00      -997.0       6.000"}, {"      1    2.000      -999.0       8.000"},
                {"", " DRAWDOWN WILL BE SAVED ON UNIT  51 AT END OF TIME STEP         1, STRESS PERIOD       1"}}))
        << joined(lines);
}

TEST_F(Bas5OutputTest, DrawdownWithoutKeptStartingHeadsWritesTheNoticeOncePerStep) {
    make_model({2, 1, 3});
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    ASSERT_TRUE(fio::open(51, "ddn.bin", fio::Form::Stream, fio::Status::Replace));
    s_.IHEDUN = 50;
    s_.DRAWDOWN_SAVE_UNIT = 51;
    // Says that the starting heads were not kept, so no drawdown can be formed.
    s_.ISTRT = 0;
    // Two layers with both the print and the save flag make four drawdown requests, which must
    // still yield a single notice. The head save in column 3 has to go on working beside it.
    set_all_ioflg(2, 1);
    set_all_ioflg(3, 1);
    set_all_ioflg(4, 1);
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    const std::vector<std::string> notice = {
        "", " CANNOT CALCULATE DRAWDOWN BECAUSE INITIAL HEAD WAS NOT KEPT AFTER THE",
        " SIMULATION STARTED.  SEE \"ISTRT\" PARAMETER IN BAS INPUT."};
    const int at = find_block(lines, notice);
    EXPECT_GE(at, 0) << joined(lines);
    // Searching again from the line after the first match shows that the notice is not repeated.
    EXPECT_EQ(find_block(lines, notice, at + 1), -1);
    EXPECT_EQ(saved_values("heads.bin").size(), 6u);  // both layers of heads
    EXPECT_TRUE(bytes_of("ddn.bin").empty());
    // Nothing was printed: no time summary, no page line.
    EXPECT_EQ(lines.back(), notice.back());
}

// The time summary, the page line and the time marker depend on something having been printed, and
// a save does not count as printing.
TEST_F(Bas5OutputTest, SaveOnlyWritesTheMessageAndTheRecordButNoSummary) {
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    // The marker is switched on and its file opened, so the empty file at the end shows that the
    // save-only step held it back, not a missing flag.
    s_.MPH_FILE_FLAG = 1;
    s_.MPH_UNIT = fio::new_internal_unit();
    ASSERT_TRUE(fio::open(s_.MPH_UNIT, "t.mph", fio::Form::Stream, fio::Status::Replace));
    s_.IHEDUN = 50;
    s_.ioflg(1, 3) = 1;
    BAS5_OUTPUT(s_);
    EXPECT_EQ(listing_from(), (std::vector<std::string>{"", HEAD_SAVE_MESSAGE}));
    EXPECT_EQ(saved_values("heads.bin").size(), 3u);
    EXPECT_TRUE(bytes_of("t.mph").empty());
}

TEST_F(Bas5OutputTest, FormattedSaveWritesTheLabelLineAndTheRows) {
    ASSERT_TRUE(fio::open(50, "heads.txt", fio::Form::Formatted, fio::Status::Replace));
    s_.IHEDUN = 50;
    // The format fills all 20 characters because the label line repeats it with its trailing
    // blanks.
    s_.HEAD_SAVE_FORMAT = "(3F8.2)             ";
    s_.HEAD_SAVE_LABEL_FLAG = 1;
    s_.DATUM_ADJUSTMENT = 2.0f;
    // Different period and total times make the order in the label line visible: 5.000000E-01
    // comes before 2.500000E+00.
    s_.PERTIM = 0.5;
    s_.TOTIM = 2.5;
    s_.ioflg(1, 3) = 1;
    // The datum adjustment of 2 applies to formatted saves too, so heads 10, 5, 0 are written as
    // 12.00, 7.00, 2.00.
    BAS5_OUTPUT(s_);
    fio::flush_all();
    EXPECT_EQ(read_lines(dir_ / "heads.txt"),
              (std::vector<std::string>{
                  "     1    1   5.000000E-01   2.500000E+00 " + HEAD_LABEL + "     3     1     1 (3F8.2)             ",
                  "   12.00    7.00    2.00"}));
}

// Drawdowns saved in the three forms: start heads 12, 7, 3 less heads 10,
// (inactive) -999, 0.5 give 2, -999 (the inactive cell keeps its head), 2.5.
TEST_F(Bas5OutputTest, DrawdownSavesInEveryFormByteForByte) {
    const std::string DRAWDOWN_LABEL = "        DRAWDOWN";
    const std::string HEADER = "01000000 01000000 0000803F 0000803F";   // step 1, period 1, times 1.0
    const std::string SHAPE = "03000000 01000000 01000000";            // 3 columns, 1 row, layer 1
    const std::string VALUES = "00000040 00C079C4 00002040";           // 2.0, -999.0, 2.5
    struct Case {
        const char* name;
        fio::Form form;
        const char* save_format;
        int label_flag;
        std::vector<unsigned char> bytes;
    };
    // The same drawdowns pass through each form. Raw and framed differ by the length words alone,
    // and the two formatted cases differ by the label line alone, which follows the label flag.
    const Case cases[] = {
        {"raw", fio::Form::Stream, "", 0,
         concat({hex_bytes(HEADER), text_bytes(DRAWDOWN_LABEL), hex_bytes(SHAPE), hex_bytes(VALUES)})},
        {"framed", fio::Form::Framed, "", 0,
         concat({hex_bytes("2C000000 " + HEADER), text_bytes(DRAWDOWN_LABEL), hex_bytes(SHAPE + " 2C000000"),
                 hex_bytes("0C000000 " + VALUES + " 0C000000")})},
        {"formatted with label line", fio::Form::Formatted, "(3F8.2)", 1,
         text_bytes("     1    1   1.000000E+00   1.000000E+00 " + DRAWDOWN_LABEL +
                    "     3     1     1 (3F8.2)             \n    2.00 -999.00    2.50\n")},
        {"formatted rows only", fio::Form::Formatted, "(3F8.2)", 0, text_bytes("    2.00 -999.00    2.50\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        ASSERT_TRUE(fio::open(51, "ddn.out", c.form, fio::Status::Replace));
        s_.DRAWDOWN_SAVE_UNIT = 51;
        s_.DRAWDOWN_SAVE_FORMAT = c.save_format;
        // Pads the format to its fixed 20 characters; the expected label line counts on the 13
        // blanks after "(3F8.2)".
        s_.DRAWDOWN_SAVE_FORMAT.resize(20, ' ');
        s_.DRAWDOWN_SAVE_LABEL_FLAG = c.label_flag;
        s_.ISTRT = 1;
        set_heads({10.0, -999.0, 0.5});
        // Marks cell 2 inactive. Without this the subtraction would give 7 - (-999) = 1006 instead
        // of the kept -999.
        s_.IBOUND()(2) = 0;
        const float start[] = {12.0f, 7.0f, 3.0f};
        for (int i = 1; i <= 3; ++i) s_.STRT()(i) = start[i - 1];
        s_.ioflg(1, 4) = 1;
        BAS5_OUTPUT(s_);
        EXPECT_EQ(bytes_of("ddn.out"), c.bytes);
        // The whole listing is compared: in each form a save produces a blank line and its message
        // and no time summary.
        EXPECT_EQ(listing_from(),
                  (std::vector<std::string>{
                      "", " DRAWDOWN WILL BE SAVED ON UNIT  51 AT END OF TIME STEP         1, STRESS PERIOD       1"}));
    }
}

TEST_F(Bas5OutputTest, NonConvergedStepWritesItsNoteAndOnlyThatWhenNothingIsAsked) {
    // The convergence note is written even though no head output is asked for. It does not count
    // as printed output either, so neither a time summary nor a time marker follows.
    s_.CONVERGED_FLAG = 0;
    s_.IHDDFL = 0;
    s_.MPH_FILE_FLAG = 1;
    s_.MPH_UNIT = fio::new_internal_unit();
    ASSERT_TRUE(fio::open(s_.MPH_UNIT, "t.mph", fio::Form::Stream, fio::Status::Replace));
    BAS5_OUTPUT(s_);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "", "           ****FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1****"}));
    EXPECT_TRUE(bytes_of("t.mph").empty());
}

TEST_F(Bas5OutputTest, BudgetStepOfTheMinimalRunEndsWithSteadyLineSummaryMarkerAndPage) {
    s_.IHDDFL = 0;
    s_.IBUDFL = 1;
    s_.ISS = 1;
    s_.MPH_FILE_FLAG = 1;
    s_.MPH_UNIT = fio::new_internal_unit();
    ASSERT_TRUE(fio::open(s_.MPH_UNIT, "t.mph", fio::Form::Stream, fio::Status::Replace));
    ASSERT_TRUE(fio::open(101, "user101.bin", fio::Form::Stream, fio::Status::Replace));  // a user's unit 101
    // The budget phase is opened before terms are added to it. Equal inflow and outflow of 5.0
    // then give the discrepancy of 0.00 expected below.
    BUDGET_BEGIN_PHASE(s_);
    BUDGET_ADD_TERM(s_, "         STORAGE", 0.0, 0.0);
    BUDGET_ADD_TERM(s_, "   CONSTANT HEAD", 5.0, 5.0);
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    const std::string row = "  86400.00      1440.000      24.00000      1.000000     2.7378509E-03";
    // The second block fixes the closing order as consecutive lines: budget, steady-state line,
    // time summary, page line, with four blank lines on either side of the steady-state line.
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"1", "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"},
                {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00", "", "", "", "",
                 "               %%%%%%%% STEADY STATE FLOW %%%%%%%%", "", "", "", "",
                 "          TIME SUMMARY AT END OF TIME STEP         1 IN STRESS PERIOD         1",
                 "                    SECONDS       MINUTES        HOURS         DAYS          YEARS",
                 "                    " + std::string(67, '-'), "   TIME STEP LENGTH" + row,
                 " STRESS PERIOD TIME" + row, "         TOTAL TIME" + row, "1"}}))
        << joined(lines);
    EXPECT_EQ(lines.back(), "1");
    // A marker is 16 bytes: step and period as integers, then a time as a double, where 1.0 ends
    // in 0000F03F.
    EXPECT_EQ(bytes_of("t.mph"), hex_bytes("01000000 01000000 00000000 0000F03F"));
    // The marker must go to the internal unit in MPH_UNIT and leave a file that a user has opened
    // on unit 101 untouched.
    EXPECT_TRUE(bytes_of("user101.bin").empty());
}

TEST_F(Bas5OutputTest, TimeMarkerOnlyWhenTheFlagAskedForIt) {
    s_.MPH_UNIT = fio::new_internal_unit();
    ASSERT_TRUE(fio::open(s_.MPH_UNIT, "t.mph", fio::Form::Stream, fio::Status::Replace));
    // Heads are printed in both passes, so the marker flag is what decides whether a marker is
    // written.
    s_.ioflg(1, 1) = 1;
    for (const int flag : {0, 1}) {
        s_.MPH_FILE_FLAG = flag;
        // Flag 0 runs as step 2 and flag 1 as step 3. The file must hold one marker, for step 3.
        s_.KSTP = 2 + flag;
        // Differs from the total time, which stays 1.0, and so shows that the marker carries the
        // period time: 0.25 ends in 0000D03F.
        s_.PERTIM = 0.25;
        BAS5_OUTPUT(s_);
    }
    EXPECT_EQ(bytes_of("t.mph"), hex_bytes("03000000 01000000 00000000 0000D03F"));
}

TEST_F(Bas5OutputTest, CrossSectionPrintsAndSavesTheSectionOnceAndOverlandHeadsAsOneRow) {
    make_model({2, 1, 3, 0, 3});
    s_.IXSEC_FLAG = 1;
    // Nodes 1 to 6 are the two layers of three columns; 7 to 9 are the overland nodes that follow
    // them.
    set_heads({1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    s_.IHEDUN = 50;
    s_.ioflg(1, 1) = s_.ioflg(1, 3) = 1;  // row 1 serves every layer and the overland heads
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    // The section is one table whose rows are the layers, followed by its save message; the
    // overland heads then get a table and message of their own.
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"1", "              HEAD FOR CROSS SECTION AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                {"      1    1.000       2.000       3.000", "      2    4.000       5.000       6.000"},
                {"", HEAD_SAVE_MESSAGE},
                {"1", "          OLF HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                {"      1    7.000       8.000       9.000"},
                {"", " OVERLAND FLOW HEAD WILL BE SAVED ON UNIT  50 AT END OF TIME STEP         1, STRESS PERIOD       1"}}))
        << joined(lines);
    EXPECT_EQ(find_block(lines, {"              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"}), -1);
    // The section is a single record with 3 columns, 2 rows (the layers) and layer number -1,
    // stored as FFFFFFFF. The overland record has 1 row, layer 1 and its own label.
    EXPECT_EQ(bytes_of("heads.bin"),
              concat({hex_bytes("01000000 01000000 0000803F 0000803F"), text_bytes(HEAD_LABEL),
                      hex_bytes("03000000 02000000 FFFFFFFF"),
                      hex_bytes("0000803F 00000040 00004040 00008040 0000A040 0000C040"),
                      hex_bytes("01000000 01000000 0000803F 0000803F"), text_bytes("        OLF HEAD"),
                      hex_bytes("03000000 01000000 01000000 0000E040 00000041 00001041")}));
}

TEST_F(Bas5OutputTest, ChannelFlagsFollowTheOverlandRowWhenOverlandFlowIsOn) {
    struct Case {
        int olf_nodes;
        int channel_row;  // NLAY 1
    };
    // The channel row comes after the one layer row and, if there are overland nodes, after the
    // overland row: 1 + 1 = 2 without them, 1 + 1 + 1 = 3 with them.
    for (const Case c : {Case{0, 2}, Case{3, 3}}) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        make_model({1, 1, 3, 0, c.olf_nodes, 2});
        s_.HEAD_PRINT_FORMAT = 12;
        s_.DATUM_ADJUSTMENT = 1.0f;
        if (c.olf_nodes == 0)
            set_heads({1, 1, 1, 3, 4});
        else
            set_heads({1, 1, 1, 2, 2, 2, 3, 4});  // channel nodes after the overland nodes
        s_.ioflg(c.channel_row, 1) = 1;
        BAS5_OUTPUT(s_);
        const auto lines = listing_from();
        // Channel heads 3 and 4 print as 4 and 5 with the adjustment of 1. Reading the overland
        // nodes by mistake would print 3 instead.
        EXPECT_TRUE(has_blocks_in_order(
            lines, {{"          CHF HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                    {"      1    4.000       5.000"}}))
            << joined(lines);
        EXPECT_EQ(find_block(lines, {"            HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"}), -1);
        EXPECT_EQ(find_block(lines, {"OLF HEAD"}), -1);
    }
}

TEST_F(Bas5OutputTest, RealSoilFunctionsTurnDrawdownFlagsIntoSaturations) {
    ASSERT_TRUE(fio::open(51, "sat.bin", fio::Form::Stream, fio::Status::Replace));
    // With this code set, the drawdown flags, unit and print format serve the saturations. No
    // drawdown is formed, so the notice about starting heads must not appear.
    s_.SOIL_FUNCTION_CODE = 1;
    s_.DRAWDOWN_SAVE_UNIT = 51;
    s_.DRAWDOWN_PRINT_FORMAT = 4;
    // These fractions are exact in binary, so they survive the change from double to float and can
    // be compared for equality.
    const double sat[] = {0.5, 0.25, 1.0};
    for (int i = 1; i <= 3; ++i) s_.SATURATION().set(i, sat[i - 1]);
    s_.ioflg(1, 2) = s_.ioflg(1, 4) = 1;
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"1", "  ACTIVE PHASE SAT IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                {"      1     0.50    0.25    1.00"},
                {"", " SATURATION WILL BE SAVED ON UNIT 51 AT END OF TIME STEP          1, STRESS PERIOD     1"}}))
        << joined(lines);
    EXPECT_EQ(saved_values("sat.bin"), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(find_block(lines, {"CANNOT CALCULATE DRAWDOWN BECAUSE INITIAL HEAD WAS NOT KEPT AFTER THE"}), -1);
}

TEST_F(Bas5OutputTest, OverlandDepthUnderTheDrawdownFlagsOfTheOverlandRow) {
    make_model({1, 1, 3, 0, 3});
    s_.OLF_STATIC_BLOCK_AT = s_.ws.reserve_x_double(6 * 3);
    // The resize follows the reservation so that X is long enough for the new block before any bed
    // or head value is set.
    s_.ws.X.resize(static_cast<std::size_t>(s_.ws.X_NEXT_FREE + 10), 0.0f);
    const double bed[] = {1.0, 2.0, 3.0}, heads[] = {1.5, 2.0, 2.25};
    for (std::size_t k = 1; k <= 3; ++k) {
        s_.OLF_STATIC_PLANE(1).set(k, bed[k - 1]);
        // Overland heads sit after the three grid cells, at positions 4 to 6.
        s_.HNEW().set(3 + k, heads[k - 1]);
    }
    ASSERT_TRUE(fio::open(52, "depth.bin", fio::Form::Stream, fio::Status::Replace));
    s_.SOIL_FUNCTION_CODE = 1;
    s_.DRAWDOWN_SAVE_UNIT = 52;
    s_.ioflg(2, 2) = s_.ioflg(2, 4) = 1;   // row NLAY + 1: print and save
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"  OLF DEPTH OF FLO IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                {"", " OLF FLOW DEPTH WILL BE SAVED ON UNIT 52 AT END OF TIME STEP          1, STRESS PERIOD     1"}}))
        << joined(lines);
    // HNEW minus the bed of each overland node.
    EXPECT_EQ(saved_values("depth.bin"), (std::vector<float>{0.5f, 0.0f, -0.75f}));
}

// The channel depth is assembled in the channel output buffer from the bed
// elevations in column 5 of the segment table (two segments: LDSEG 2, so
// column 5 starts at value 4 x 2 + 1).
TEST_F(Bas5OutputTest, ChannelDepthUnderTheDrawdownFlagsOfTheChannelRow) {
    make_model({1, 1, 3, 0, 0, 2});
    s_.MXCHN_DIM = 2;
    // Eleven columns for two segments make 22 values, stored column by column, so the two beds lie
    // next to each other at 9 and 10.
    s_.CHF_SEGPROP_AT = s_.ws.reserve_x_double(11 * 2);
    s_.CHF_OUT_BUFFER_AT = s_.ws.reserve_x(2);
    s_.CHF_ARRAYS_RESERVED = 1;
    s_.ws.X.resize(static_cast<std::size_t>(s_.ws.X_NEXT_FREE + 10), 0.0f);
    DoubleView table = s_.SEGPROP();
    // A bed read from the wrong column would give 4.75 - 100 = -95.25, which cannot be mistaken
    // for the expected 0.75.
    for (std::size_t i = 1; i <= table.size(); ++i) table.set(i, 100.0);   // every other column far away
    table.set(9, 4.0);
    table.set(10, 6.5);
    s_.HNEW().set(4, 4.75);
    s_.HNEW().set(5, 6.0);
    ASSERT_TRUE(fio::open(53, "chdepth.bin", fio::Form::Stream, fio::Status::Replace));
    s_.SOIL_FUNCTION_CODE = 1;
    s_.DRAWDOWN_SAVE_UNIT = 53;
    s_.ioflg(2, 2) = s_.ioflg(2, 4) = 1;   // the channel row NLAY + 1 without overland flow
    BAS5_OUTPUT(s_);
    const auto lines = listing_from();
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"  CHF DEPTH OF FLO IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                {"", " CHF FLOW DEPTH WILL BE SAVED ON UNIT 53 AT END OF TIME STEP          1, STRESS PERIOD     1"}}))
        << joined(lines);
    EXPECT_EQ(saved_values("chdepth.bin"), (std::vector<float>{0.75f, -0.5f}));
    // The depths, 4.75 - 4 = 0.75 and 6 - 6.5 = -0.5, remain in the output buffer after the save.
    EXPECT_EQ(s_.CHF_OUT_BUFFER()(1), 0.75f);
    EXPECT_EQ(s_.CHF_OUT_BUFFER()(2), -0.5f);
}

TEST_F(Bas5OutputTest, LaterSteadyStepWithoutSolutionRepeatsTheSolvedStepsOutput) {
    // Step 1 of a steady period solved flow and filled the table.
    s_.ISS = 1;
    s_.NSTP = 3;
    BUDGET_BEGIN_PHASE(s_);
    BUDGET_ADD_TERM(s_, "   CONSTANT HEAD", 5.0, 5.0);
    // Keeps a copy of the solved step's table, to show later that repeating the output does not
    // add to the cumulative volumes.
    const std::vector<BudgetEntry> kept = s_.BUDGET_TABLE;
    s_.ioflg(1, 1) = 1;
    // Steps 2 and 3 solve nothing; only step 3 (the last) asks for output.
    s_.KSTP = 2;
    // With both step switches off nothing is written, although the head print flag of layer 1 is
    // still set.
    s_.IHDDFL = s_.IBUDFL = 0;
    BAS5_OUTPUT_WITHOUT_SOLUTION(s_);
    EXPECT_TRUE(listing().empty());
    s_.KSTP = 3;
    s_.PERTIM = s_.TOTIM = 3.0;
    s_.IHDDFL = s_.IBUDFL = 1;
    BAS5_OUTPUT_WITHOUT_SOLUTION(s_);
    const auto lines = listing_from();
    // The titles carry step 3, while the heads and budget are those of the solved step. The volume
    // stays at 5.0000 and is not accumulated again.
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"              HEAD IN LAYER    1 AT END OF TIME STEP         3 IN STRESS PERIOD    1"},
                {"      1    10.00       5.000       0.000"},
                {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       3 IN STRESS PERIOD       1"},
                {"       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           5.0000"},
                {"               %%%%%%%% STEADY STATE FLOW %%%%%%%%"}, {"1"}}))
        << joined(lines);
    ASSERT_EQ(s_.BUDGET_TABLE.size(), 1u);
    EXPECT_EQ(s_.BUDGET_TABLE[0].cumulative_in, kept[0].cumulative_in);
    // After one added term the count stands at 2, one past the last entry, and the repeated output
    // must leave it there.
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 2);
    // In a transient period the driver's steps all solve: nothing here.
    const std::size_t at = listing().size();
    // The output switches stay on, so the change to a transient period is what silences the call.
    s_.ISS = 0;
    BAS5_OUTPUT_WITHOUT_SOLUTION(s_);
    EXPECT_EQ(listing().size(), at);
}

// Two wells, layers 1-2 and layer 2, at column 2 of a two-layer row: their
// three nodes follow the overland nodes. The well heads follow the flags of
// the IOFLG row after the layer rows and the overland row (when on); they
// print as a (layer, well) table, 0 where a well has no node, and are saved
// as one record of the three nodes, all with the datum adjustment.
TEST_F(Bas5OutputTest, WellNodeHeadsFollowTheRowAfterTheLayerAndSurfaceRows) {
    struct Case {
        int olf_nodes;
        int well_row;
    };
    for (const Case c : {Case{0, 3}, Case{2, 4}}) {
        SCOPED_TRACE(c.olf_nodes);
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        ASSERT_TRUE(fio::open(30, (dir_ / "w.hds").string(), fio::Form::Stream, fio::Status::Replace));
        make_model({2, 1, 2, 0, c.olf_nodes, 0, 3});
        s_.iunit(slots::WL5) = 40;
        s_.MXFWEL5 = 2;
        s_.WL5_VALUES_PER_WELL = 8;
        // Each well takes eight values, starting with its first and last layer: 1 and 2 for the
        // first well, 2 and 2 for the second.
        s_.FWEL5 = {1, 2, 1, 2, 0, 0.1f, 0, 0, 2, 2, 1, 2, 0, 0.1f, 0, 0};
        // Running end positions in the well node list: the first well owns nodes 1 and 2, the
        // second node 3.
        s_.LENDFWL5 = {2, 3};
        s_.WL5_NODE_TOTAL = 3;
        s_.IHEDUN = 30;
        s_.HEAD_PRINT_FORMAT = 12;
        s_.DATUM_ADJUSTMENT = 1.0f;
        // Counts the nodes before the wells, the 2 x 2 grid cells and any overland nodes, so
        // adding i = 1 gives the first well node.
        const int first_well_node = 4 + c.olf_nodes;
        for (int i = 1; i <= 3; ++i) s_.HNEW().set(static_cast<std::size_t>(first_well_node + i), 10.0 + i);
        s_.ioflg(c.well_row, 1) = 1;
        s_.ioflg(c.well_row, 3) = 1;
        BAS5_OUTPUT(s_);
        const auto lines = listing_from();
        // Each printed row is a well and each column a layer. Heads 11, 12, 13 become 12, 13, 14
        // with the adjustment; the second well has no node in layer 1 and shows 0.000 there,
        // without the adjustment.
        EXPECT_TRUE(has_blocks_in_order(
            lines, {{"         FWL5 HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                    {"      1    12.00       13.00", "      2    0.000       14.00"},
                    {"", " HEAD WILL BE SAVED ON UNIT  30 AT END OF TIME STEP         1, STRESS PERIOD       1"}}))
            << joined(lines);
        EXPECT_EQ(find_block(lines, {"          OLF HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"}),
                  -1);
        // The record holds the three real nodes in list order, so the 0 that fills the printed
        // table is not saved.
        EXPECT_EQ(saved_values("w.hds"), (std::vector<float>{12.0f, 13.0f, 14.0f}));
        const auto b = bytes_of("w.hds");
        // Makes sure a full header is there before its label (bytes 16 to 31) and shape (bytes 32
        // to 43) are cut out.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::vector<unsigned char>(b.begin() + 16, b.begin() + 32), text_bytes("       FWL5 HEAD"));
        EXPECT_EQ(std::vector<unsigned char>(b.begin() + 32, b.begin() + 44),
                  hex_bytes("03000000 01000000 01000000"));
    }
}

}  // namespace
}  // namespace pelorin::test
