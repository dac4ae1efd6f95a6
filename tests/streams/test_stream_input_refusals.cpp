// Stream input without physical meaning is refused where it is read,
// naming the file, the line, the item, the value and what is accepted:
// one edit of a small model per case, exit status 1, nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace stream_input_refusals_test {

TEST(StreamInputRefusals, MeaninglessReachValuesOfTheReachListAreRefused) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    // One reach whose stage follows from Manning's equation.
    const std::string fixture = "tests/models/str_manning_stage";
    const Case cases[] = {
        {"negative streambed conductance", {"str.str", "     100.0      99.0", "    -100.0      99.0"},
         " File str.str, line 3: STREAMBED CONDUCTANCE OF REACH 1 IS -100.0; IT MUST NOT BE NEGATIVE"},
        // Before: a stage that is not a number.
        {"channel width 0", {"str.str", "       5.0     0.001", "       0.0     0.001"},
         " File str.str, line 4: STREAM WIDTH OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"channel slope 0", {"str.str", "     0.001      0.03", "       0.0      0.03"},
         " File str.str, line 4: STREAM SLOPE OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {c.edit}, "str.nam", "str.lst", c.refusal);
    }
}

TEST(StreamInputRefusals, MeaninglessReachValuesOfTheRoutingPackageAreRefused) {
    struct Case {
        const char* what;
        const char* fixture;
        FileEdit edit;
        std::string refusal;
    };
    // Three reaches of a wide channel with their streambed (newer form), a
    // channel and a rectangular section (older form), and one reach over an
    // unsaturated zone (newer form).
    const Case cases[] = {
        {"reach length 0", "tests/models/sfr2_manning_depth", {"s.sfr", "1 1 1 1 1 100.0 99.0", "1 1 1 1 1 0.0 99.0"},
         " File s.sfr, line 3: LENGTH IN CELL OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"streambed thickness 0", "tests/models/sfr2_manning_depth",
         {"s.sfr", "98.9 0.001 1.0 0.0", "98.9 0.001 0.0 0.0"},
         " File s.sfr, line 4: STREAMBED THICKNESS OF REACH 2 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative streambed conductivity", "tests/models/sfr2_manning_depth",
         {"s.sfr", "98.8 0.001 1.0 0.0", "98.8 0.001 1.0 -1.0"},
         " File s.sfr, line 5: STREAMBED HYD. COND. OF REACH 3 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"negative reach length, older form", "tests/models/sfr1_manning_depth",
         {"s.sfr", "1 1 1 1 1 1000.0", "1 1 1 1 1 -1000.0"},
         " File s.sfr, line 3: LENGTH IN CELL OF REACH 1 IS -1000.0; IT MUST BE ABOVE 0"},
        {"saturated water content above 1", "tests/models/sfr2_uz_front",
         {"s.sfr", "10.0 0.35 0.10", "10.0 1.5 0.10"},
         " File s.sfr, line 5: SATURATED WAT.CONT. OF REACH 1 IS 1.5; IT MUST LIE IN (0, 1]"},
        {"Brooks-Corey exponent 0", "tests/models/sfr2_uz_front", {"s.sfr", "0.10 3.5 1.0", "0.10 0.0 1.0"},
         " File s.sfr, line 5: BROOKS/COREY EPSILON OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative vertical conductivity", "tests/models/sfr2_uz_front", {"s.sfr", "0.10 3.5 1.0", "0.10 3.5 -1.0"},
         " File s.sfr, line 5: SAT. VERT. HYD. COND. OF REACH 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, {c.edit}, "s.nam", "s.lst", c.refusal);
    }
}

TEST(StreamInputRefusals, MeaninglessSegmentValuesOfTheRoutingPackageAreRefused) {
    struct Case {
        const char* what;
        const char* fixture;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    // A wide channel and a rectangular section, and a network with a
    // specified depth and a rating table (older form); a network on the
    // reach records' streambeds, a power-law segment, and the unsaturated
    // zone at the segment ends (newer form, the last two selected in the
    // name file).
    const std::string manning = "tests/models/sfr1_manning_depth", older_network = "tests/models/sfr1_network";
    const std::string newer_network = "tests/models/sfr2_network", define = "tests/models/sfr2_define";
    const FileEdit power_law = {"s.nam", "SFR -30 s.sfr", "SFR -30 s0.sfr"};
    const FileEdit segment_ends = {"s.nam", "SFR -30 s.sfr", "SFR -30 s5.sfr"};
    const Case cases[] = {
        {"negative streambed conductivity", manning.c_str(), {{"s.sfr", "1.0 1.0 101.0 5.0", "-1.0 1.0 101.0 5.0"}},
         " File s.sfr, line 7: BED HYD. COND. OF SEGMENT 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"streambed thickness 0 at the lower end", manning.c_str(),
         {{"s.sfr", "1.0 1.0 100.0 5.0", "1.0 0.0 100.0 5.0"}},
         " File s.sfr, line 8: BED THICKNESS OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        // Before: a depth from Manning's equation that is not a number.
        {"wide channel of width 0", manning.c_str(), {{"s.sfr", "1.0 1.0 101.0 5.0", "1.0 1.0 101.0 0.0"}},
         " File s.sfr, line 7: WIDTH OF STREAM OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative conductivity factor of a parameter", manning.c_str(),
         {{"s.sfr", "2 2 0 0 1.0", "2 2 1 1 1.0"},
          {"s.sfr", "1 1 2 2 1 1000.0\n",
           "1 1 2 2 1 1000.0\nP1 SFR 2.0 1\n1 1 0 0 10.0 0.0 0.0 0.0 0.03\n-1.0 1.0 101.0 5.0\n1.0 1.0 100.0 5.0\n"}},
         " File s.sfr, line 7: BED HYD. COND. FACTOR OF SEGMENT 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"negative specified depth", older_network.c_str(),
         {{"s.sfr", "1.5 1.0 100.0 12.0 2.0", "1.5 1.0 100.0 12.0 -2.0"}},
         " File s.sfr, line 9: DEPTH OF STREAM OF SEGMENT 1 IS -2.0; IT MUST NOT BE NEGATIVE"},
        // Before: a decreasing-width warning, then widths that are not numbers.
        {"rating-table width 0 after the first", older_network.c_str(), {{"s.sfr", "2.0 3.0 5.0", "2.0 0.0 5.0"}},
         " File s.sfr, line 19: WIDTH OF SEGMENT 3 AT POINT 2 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative specified width", newer_network.c_str(), {{"s.sfr", "\n10.0 1.0\n", "\n-10.0 1.0\n"}},
         " File s.sfr, line 10: WIDTH OF STREAM OF SEGMENT 1 IS -10.0; IT MUST NOT BE NEGATIVE"},
        {"depth exponent 0", define.c_str(), {power_law, {"s0.sfr", "1.0 0.5 5.0 0.3", "1.0 0.0 5.0 0.3"}},
         " File s0.sfr, line 20: FDPTH OF SEGMENT 3 IS 0.0; IT MUST BE ABOVE 0"},
        {"depth coefficient 0", define.c_str(), {power_law, {"s0.sfr", "1.0 0.5 5.0 0.3", "0.0 0.5 5.0 0.3"}},
         " File s0.sfr, line 20: CDPTH OF SEGMENT 3 IS 0.0; IT MUST BE ABOVE 0"},
        {"width coefficient 0", define.c_str(), {power_law, {"s0.sfr", "1.0 0.5 5.0 0.3", "1.0 0.5 0.0 0.3"}},
         " File s0.sfr, line 20: AWDTH OF SEGMENT 3 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative width exponent", define.c_str(), {power_law, {"s0.sfr", "1.0 0.5 5.0 0.3", "1.0 0.5 5.0 -0.5"}},
         " File s0.sfr, line 20: BWDTH OF SEGMENT 3 IS -0.5; IT MUST NOT BE NEGATIVE"},
        {"saturated water content above 1", define.c_str(),
         {segment_ends, {"s5.sfr", "10.0 0.40 0.30 3.5 0.1", "10.0 1.5 0.30 3.5 0.1"}},
         " File s5.sfr, line 7: SAT. WATER CONT. OF SEGMENT 1 IS 1.5; IT MUST LIE IN (0, 1]"},
        {"Brooks-Corey exponent 0 at the lower end", define.c_str(),
         {segment_ends, {"s5.sfr", "0.30 0.20 4.5 0.2", "0.30 0.20 0.0 0.2"}},
         " File s5.sfr, line 8: BROOKS/COREY EPS. OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative unsaturated conductivity", define.c_str(),
         {segment_ends, {"s5.sfr", "0.30 3.5 0.1", "0.30 3.5 -0.5"}},
         " File s5.sfr, line 7: UNSAT. HYD. COND. OF SEGMENT 1 IS -0.5; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, c.edits, "s.nam", "s.lst", c.refusal);
    }
}

// The checks made once a period's segments are all read (each segment
// defined once, a falling bed, sections from 0 up, roughness above 0)
// name the file and the line of the record that began the segment's data.
// Before: the message alone.
TEST(StreamInputRefusals, SegmentChecksOfThePeriodNameTheRecordOfTheSegment) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    // Segment 1 (ICALC 1) on lines 6-8, segment 2 (an eight-point section) on lines 9-13.
    const std::string fixture = "tests/models/sfr1_manning_depth";
    const Case cases[] = {
        {"bed rising along a segment", {"s.sfr", "1.0 1.0 100.0 5.0", "1.0 1.0 102.0 5.0"},
         " File s.sfr, line 6: *** ERROR ***  SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.    1   SLOPE MUST BE POSITIVE "
         "WHEN ICALC IS  1"},
        {"roughness below 0", {"s.sfr", "0.0 0.0 0.0 0.03\n", "0.0 0.0 0.0 -0.03\n"},
         " File s.sfr, line 6: *** ERROR *** ROUGHNESS COEFFICIENT WHEN ICALC = 1 IS LESS THAN OR EQUAL TO ZERO"},
        {"section point below the bed", {"s.sfr", "10.0 10.0 10.0 0.0 0.0", "10.0 10.0 -1.0 0.0 0.0"},
         " File s.sfr, line 9: *** ERROR *** STREAM SEGMENT      2 HAS A NEGATIVE Z DISTANCE FOR POINT    11 INPUT "
         "VALUE IS -0.100E+01"},
        {"segment given twice", {"s.sfr", "2 2 0 0 10.0", "1 2 0 0 10.0"},
         " File s.sfr, line 9: *** ERROR ***  DATA FOR SEGMENT     1 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {c.edit}, "s.nam", "s.lst", c.refusal);
    }
}

// Values the segment records give a meaning to at the edge of a domain
// still run: a specified width of 0 at the upper end of a segment narrows
// its stream, and a first rating-table width of 0 is reset to 1 with its
// warning.
TEST(StreamInputRefusals, SegmentValuesWithAMeaningAtTheEdgeStillRun) {
    struct Case {
        const char* what;
        const char* fixture;
        FileEdit edit;
        std::string line;   // a listing line of the run
    };
    const Case cases[] = {
        {"specified width 0", "tests/models/sfr2_network", {"s.sfr", "\n10.0 1.0\n", "\n0.0 1.0\n"},
         // The reach of segment 1 (width 5 at its middle) loses 10 instead of 20.
         "      STREAM LEAKAGE =          70.0000        STREAM LEAKAGE =          70.0000"},
        {"first rating-table width 0", "tests/models/sfr1_network", {"s.sfr", "2.0 3.0 5.0", "0.0 3.0 5.0"},
         " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 1.0 BUT MAY CAUSE INSTABILITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun run(c.fixture, {c.edit});
        const RunResult r = run.run("s.nam");
        EXPECT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lines = run.lines("s.lst");
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line;
    }
}

}  // namespace stream_input_refusals_test
}  // namespace pelorin::test
