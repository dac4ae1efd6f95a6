// Channel input without physical meaning is refused where it is read,
// naming the file, the line, the item and its segment or reach, the value
// and what is accepted: one edit of a small model per case, exit status 1,
// nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace channel_input_refusals_test {

TEST(ChannelInputRefusals, MeaninglessSegmentPropertiesAreRefused) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    // One reach of three rectangular segments, properties read segment-wise
    // as constant arrays (type on line 6, the length on line 19).
    const std::string fixture = "tests/models/chf_uniform_flow";
    const std::string options = "         0         0         0         0         0\n";
    const Case cases[] = {
        {"unlisted section type", {{"u.chf", options + "CONSTANT 1\n", options + "CONSTANT 7\n"}},
         " File u.chf, line 6: CHF X-SECTION TYPE OF SEGMENT 1 IS 7.0; IT MUST BE 0, 1, 2, 3 OR 4"},
        {"negative side slope of a trapezoid",
         {{"u.chf", "CONSTANT 1\nCONSTANT 0.0\n", "CONSTANT 0\nCONSTANT -1.0\n"}},
         " File u.chf, line 7: CHF SEGMENT SIDE1 SLOPE OF SEGMENT 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"negative bottom width", {{"u.chf", "CONSTANT 5.0\n", "CONSTANT -5.0\n"}},
         " File u.chf, line 9: CHF SEGMENT BOTTOM WIDTH OF SEGMENT 1 IS -5.0; IT MUST NOT BE NEGATIVE"},
        {"pipe radius 0", {{"u.chf", "CONSTANT 1\n", "CONSTANT 2\n"}, {"u.chf", "CONSTANT 5.0\n", "CONSTANT 0.0\n"}},
         " File u.chf, line 9: CHF PIPE RADIUS OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"Manning roughness 0", {{"u.chf", "CONSTANT 0.03\n", "CONSTANT 0.0\n"}},
         " File u.chf, line 12: CHF ROUGHNESS COEFF. OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative bed leakance", {{"u.chf", "CONSTANT 0.03\nCONSTANT 0.0\n", "CONSTANT 0.03\nCONSTANT -0.1\n"}},
         " File u.chf, line 13: CHF BED LEAKANCE K/M OF SEGMENT 1 IS -0.1; IT MUST NOT BE NEGATIVE"},
        {"segment length 0", {{"u.chf", "CONSTANT 100.0\n", "CONSTANT 0.0\n"}},
         " File u.chf, line 19: CHF SEGMENT LENGTH OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        // The same properties as one record of the reach (line 6).
        {"negative bed leakance of a reach record",
         {{"u.chf",
           options +
               "CONSTANT 1\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 5.0\nINTERNAL 1.0 (FREE) -1\n10.2 10.1 10.0\n"
               "CONSTANT 0.03\nCONSTANT 0.0\nCONSTANT 20.0\nCONSTANT 0.0\nCONSTANT 0.0\n",
           "         1         0         0         0         0\n"
           "         1         1       0.0       0.0       5.0      10.0      0.03      -1.0      20.0       0.0"
           "       0.0\n"}},
         " File u.chf, line 6: CHF BED LEAKANCE K/M OF REACH 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"unlisted section type of a reach record",
         {{"u.chf",
           options +
               "CONSTANT 1\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 5.0\nINTERNAL 1.0 (FREE) -1\n10.2 10.1 10.0\n"
               "CONSTANT 0.03\nCONSTANT 0.0\nCONSTANT 20.0\nCONSTANT 0.0\nCONSTANT 0.0\n",
           "         1         0         0         0         0\n"
           "         1         5       0.0       0.0       5.0      10.0      0.03       0.0      20.0       0.0"
           "       0.0\n"}},
         " File u.chf, line 6: CHF X-SECTION TYPE OF REACH 1 IS 5; IT MUST BE 0, 1, 2, 3 OR 4"},
        // Before: taken as decoupled without the decoupled arrays reserved.
        {"unlisted exchange scheme",
         {{"u.chf", "      9.81       0.0         0       1.0", "      9.81       0.0         5       1.0"}},
         " File u.chf, line 3: ISCHEMEC IS 5; IT MUST BE 0, 1, 2 OR 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, c.edits, "u.nam", "u.lst", c.refusal);
    }
}

// The structure states are opening fractions, 0 closed to 1 open. Before:
// a state outside them scaled (or reversed) the flow of the structure.
TEST(ChannelInputRefusals, StructureStatesOutsideClosedAndOpenAreRefused) {
    struct Case {
        const char* what;
        const char* state;
        std::string refusal;
    };
    // One Darcy structure under one rule: its state is line 8, after the
    // rules header.
    const std::string fixture = "tests/models/chf_rule_darcy";
    const std::string header = "         0      24.0        27         0         0         0         0\n";
    const Case cases[] = {
        {"negative state", "CONSTANT -0.5\n",
         " File d.chf, line 8: STRUCTURE ON/OFF STATE IS -0.5 AT ENTRY 1; IT MUST LIE IN [0, 1]"},
        {"state above open", "CONSTANT 1.5\n",
         " File d.chf, line 8: STRUCTURE ON/OFF STATE IS 1.5 AT ENTRY 1; IT MUST LIE IN [0, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {{"d.chf", header + "CONSTANT 0.0\n", header + c.state}}, "d.nam", "d.lst",
                       c.refusal);
    }
}

// The channel package's own refusals of numbers that name nothing, counts
// beyond their room and flags without a meaning name the file and the
// line of the record (for an array, its control record), like every other
// refusal. Before: the message alone, with no file or line.
TEST(ChannelInputRefusals, RefusalsOfTheChannelRecordsNameTheFileAndTheLine) {
    struct Case {
        const char* what;
        std::string fixture, base;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    const std::string uniform = "tests/models/chf_uniform_flow", darcy = "tests/models/chf_rule_darcy";
    const Case cases[] = {
        {"roughness law 7 in the option record", uniform, "u",
         {{"u.chf", "         0         0         0      9.81", "         0         0         7      9.81"}},
         " File u.chf, line 3: Roughness type is undefined"},
        {"reach starting past the segments", uniform, "u",
         {{"u.chf", "         1         1         3\n", "         1         5         3\n"}},
         " File u.chf, line 4: CHF1 REACH ENDPOINT RECORD       1: START SEGMENT(       5) IS OUTSIDE 1 TO "
         "MXSEG(       3)"},
        {"segment over no cell of the grid", uniform, "u", {{"u.chf", "\n1 2 3\n", "\n1 2 9\n"}},
         " File u.chf, line 20: CHF1 SEGMENT       3: CHF GROUNDWATER CONNECT(       9) IS OUTSIDE 1 TO "
         "SUBSURFACE CELLS(       3)"},
        {"boundary array reused in the first period", uniform, "u",
         {{"u.chf", "         1         1         0         0\n", "         1         0         0         0\n"}},
         " File u.chf, line 22: NEED TO GIVE +VE ITMPBND IN THE FIRST STRESS PERIOD"},
        {"structure number past the structures", darcy, "d", {{"d.chf", "\n1 0\n", "\n4 0\n"}},
         " File d.chf, line 25: CHF1 SEGMENT       1: STRUCTURE ID. ON CHANNEL(       4) IS OUTSIDE 0 TO "
         "NSTRUCT(       1)"},
        {"rule with an unknown averaging operator", darcy, "d", {{"d.rul", "0.5 0 0.0", "0.5 9 0.0"}},
         " File d.rul, line 3: RULE 1 AVERAGING OPERATOR 9 IS NOT ONE OF 0 TO 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, c.edits, c.base + ".nam", c.base + ".lst", c.refusal);
    }
}

}  // namespace channel_input_refusals_test
}  // namespace pelorin::test
