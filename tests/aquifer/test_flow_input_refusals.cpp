// Input of the subsurface flow packages without physical meaning is refused
// where it is read: one edit of a small model per case, the refusal naming
// the file, the line, the item, the value and what is accepted, on the
// listing and the console, exit status 1, and no output file with content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace flow_input_refusals_test {

struct Case {
    const char* what;
    std::string fixture;
    std::string name_file;
    std::vector<FileEdit> edits;
    std::string refusal;   // the listing line, as the console shows it too
};

TEST(FlowInputRefusals, MeaninglessValuesAreRefusedWhereTheyAreRead) {
    const std::string strip = "tests/models/m1h_two_transmissivities";
    const std::string column = "tests/models/m6_van_genuchten_column";
    const std::vector<Case> cases = {
        // Before: heads above both fixed heads and a budget that closes, exit status 0.
        {"negative transmissivity", strip, "m1h.nam",
         {{"m1h.bcf", "10 10 10 10 10 40", "10 -100 10 10 10 40"}},
         " File m1h.bcf, line 6: TRANSMIS. ALONG ROWS OF LAYER 1 IS -100.0 AT ROW 1, COLUMN 2;"
         " IT MUST NOT BE NEGATIVE"},
        {"cell width 0", strip, "m1h.nam", {{"m1h.bcf", "CONSTANT 100.0", "CONSTANT 0.0"}},
         " File m1h.bcf, line 4: DELR IS 0.0 AT ENTRY 1; IT MUST BE ABOVE 0"},
        {"negative storage coefficient", "tests/models/tmp_strip", "storage.nam",
         {{"storage.bcf", "CONSTANT 1.0E-3", "CONSTANT -1.0E-3"}},
         " File storage.bcf, line 6: PRIMARY STORAGE COEF OF LAYER 1 IS -0.001 AT ROW 1, COLUMN 1;"
         " IT MUST NOT BE NEGATIVE"},
        {"negative wetting factor", "tests/models/bcf_wetting", "w.nam",
         {{"w.bcf", "       1.0         2", "      -1.0         2"}},
         " File w.bcf, line 1: WETTING FACTOR IS -1.0; IT MUST NOT BE NEGATIVE"},
        // Before: the run went on without soil functions.
        {"soil-function option 9", column, "m6v.nam",
         {{"m6v.bcf", "0         0         1\n43", "0         0         9\n43"}},
         " File m6v.bcf, line 1: SOIL_FUNCTION_OPTION IS 9; IT MUST BE 0, 1, 2, 3, 4, 5, 6 OR 7"},
        {"van Genuchten n of 1", column, "m6v.nam",
         {{"m6v.bcf", "CONSTANT 2.0\nCONSTANT 0.1", "CONSTANT 1.0\nCONSTANT 0.1"}},
         " File m6v.bcf, line 13: BETA PARAMETER FOR SOIL OF LAYER 1 IS 1.0 AT ROW 1, COLUMN 1;"
         " IT MUST BE ABOVE 1"},
        {"residual saturation of 1", column, "m6v.nam", {{"m6v.bcf", "CONSTANT 0.1", "CONSTANT 1.0"}},
         " File m6v.bcf, line 14: RES. SAT. FOR SOIL OF LAYER 1 IS 1.0 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1)"},
        {"negative conductance", "tests/models/gfd_strips", "m1g.nam",
         {{"m1g.gfd", "CONSTANT 1000.0", "CONSTANT -1000.0"}},
         " File m1g.gfd, line 5: CONDUCTANCE ALONG ROWS OF LAYER 1 IS -1000.0 AT ROW 1, COLUMN 1;"
         " IT MUST NOT BE NEGATIVE"},
        // Before: the layer ran as a confined one.
        {"aquifer type 4", "tests/models/gfd_strips", "m1g.nam", {{"m1g.gfd", "\n 0\n", "\n 4\n"}},
         " File m1g.gfd, line 2: AQUIFER TYPE OF LAYER 1 IS 4; IT MUST BE 0, 1, 2 OR 3"},
        {"negative barrier characteristic", "tests/models/hfb_strips", "m1.nam",
         {{"strip.hfb", "       0.1", "      -0.1"}},
         " File strip.hfb, line 3: TRANSMIS./WIDTH OF BARRIER 1 IS -0.1; IT MUST NOT BE NEGATIVE"},
        {"negative property factor", "tests/models/tmp_strip", "tmp.nam", {{"tmp.tmp", "1.0 3.0", "1.0 -3.0"}},
         " File tmp.tmp, line 5: HYD. COND. FACTOR 2 OF CELL 1 IS -3.0; IT MUST NOT BE NEGATIVE"},
        {"negative interbed storage", "tests/models/ibs_reservoir", "m5i.nam",
         {{"m5i.ibs", "CONSTANT 1.0", "CONSTANT -1.0"}},
         " File m5i.ibs, line 4: ELASTIC INTERBED STORAGE OF LAYER 1 IS -1.0 AT ROW 1, COLUMN 1;"
         " IT MUST NOT BE NEGATIVE"},
        {"negative virgin storage of a system", "tests/models/sub_interbeds", "m5s.nam",
         {{"m5s.sub", "CONSTANT 20.0", "CONSTANT -20.0"}},
         " File m5s.sub, line 5: VIRGIN INTERBED STORAGE OF LAYER 1 IS -20.0 AT ROW 1, COLUMN 1;"
         " IT MUST NOT BE NEGATIVE"},
        // Before: the bed strings moved away from their solution at every iteration.
        {"negative string relaxation", "tests/models/sub_interbeds", "m7.nam",
         {{"m7.sub", "0.0 0.0 0 0 0", "0.0 -1.0 0 0 0"}},
         " File m7.sub, line 1: SUB_DELAY_RELAXATION IS -1.0; IT MUST LIE IN [0, 2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun run(c.fixture, c.edits);
        const RunResult r = run.run(c.name_file);
        EXPECT_EQ(r.exit_status, 1);
        const std::string listing = c.name_file.substr(0, c.name_file.size() - 4) + ".lst";
        const std::vector<std::string> lines = run.lines(listing);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.refusal);
        EXPECT_NE(r.console.find(c.refusal), std::string::npos) << r.console;
        EXPECT_TRUE(written_output(run, c.fixture, listing).empty());
    }
}

// The existing refusals of the subsidence input name the file and the line
// of the record they refuse, and keep their words.
TEST(FlowInputRefusals, SubsidenceRefusalsNameTheirRecord) {
    const std::vector<Case> cases = {
        {"a zone without conductivity", "tests/models/sub_interbeds", "m7.nam",
         {{"m7.sub", "1.0E-3 1.0E-3 1.0E-3", "0.0 1.0E-3 1.0E-3"}},
         " File m7.sub, line 5: SUB1: ZONE   1 HAS HYDRAULIC CONDUCTIVITY OF     0.0000    : IT MUST BE ABOVE 0"},
        {"strings of one node", "tests/models/sub_interbeds", "m7.nam", {{"m7.sub", "1 1 10 0.0", "1 1 1 0.0"}},
         " File m7.sub, line 1: STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun run(c.fixture, c.edits);
        EXPECT_EQ(run.run(c.name_file).exit_status, 1);
        const std::vector<std::string> lines = run.lines(c.name_file.substr(0, c.name_file.size() - 4) + ".lst");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.refusal);
    }
}

// A bed thickness of 0 where beds lie keeps its three lines, the first
// naming the thickness array's control record.
TEST(FlowInputRefusals, BedThicknessRefusalNamesItsArray) {
    ProgramModelRun run("tests/models/sub_interbeds", {{"m7.sub", "CONSTANT 2.0", "CONSTANT 0.0"}});
    EXPECT_EQ(run.run("m7.nam").exit_status, 1);
    const std::vector<std::string> lines = run.lines("m7.lst");
    const std::vector<std::string> message = {
        " File m7.sub, line 9: A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE DELAY INTERBEDS OCCUR.",
        " MAKE SURE THAT DZ IS GREATER THAN 0.0 AT ALL CELLS WHERE RNB",
        " IS 1.0 OR MORE. SIMULATION ABORTING"};
    EXPECT_GE(find_block(lines, message), 0) << joined(lines);
}

}  // namespace flow_input_refusals_test
}  // namespace pelorin::test
