// Input of the subsurface flow packages without physical meaning is refused
// where it is read: one edit of a small model per case, the refusal naming
// the file, the line, the item, the value and what is accepted, on the
// listing and the console, exit status 1, and no output file with content.
#include <gtest/gtest.h>

#include <algorithm>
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

// The last lines of a refused run's listing, as many as `refusal` has
// (joined by line ends), and whether the console shows the first of them.
void expect_refusal_lines(const Case& c) {
    SCOPED_TRACE(c.what);
    ProgramModelRun run(c.fixture, c.edits);
    const RunResult r = run.run(c.name_file);
    EXPECT_EQ(r.exit_status, 1);
    const std::vector<std::string> lines = run.lines(c.name_file.substr(0, c.name_file.size() - 4) + ".lst");
    const auto count = static_cast<std::size_t>(std::count(c.refusal.begin(), c.refusal.end(), '\n')) + 1;
    ASSERT_GE(lines.size(), count) << joined(lines);
    std::string tail;
    for (std::size_t i = lines.size() - count; i < lines.size(); ++i) tail += (tail.empty() ? "" : "\n") + lines[i];
    EXPECT_EQ(tail, c.refusal) << joined(lines);
    EXPECT_NE(r.console.find(c.refusal.substr(0, c.refusal.find('\n'))), std::string::npos) << r.console;
}

// The existing refusals of the subsidence input name the file and the line
// of the record they refuse, and keep their words; a message of several
// lines has the place on its first.
TEST(FlowInputRefusals, SubsidenceRefusalsNameTheirRecord) {
    const std::string fixture = "tests/models/sub_interbeds";
    const std::vector<Case> cases = {
        {"a zone without conductivity", fixture, "m7.nam", {{"m7.sub", "1.0E-3 1.0E-3 1.0E-3", "0.0 1.0E-3 1.0E-3"}},
         " File m7.sub, line 5: SUB1: ZONE   1 HAS HYDRAULIC CONDUCTIVITY OF     0.0000    : IT MUST BE ABOVE 0"},
        {"strings of one node", fixture, "m7.nam", {{"m7.sub", "1 1 10 0.0", "1 1 1 0.0"}},
         " File m7.sub, line 1: STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2."},
        // Before each of the following the message named no file and no line.
        {"no interbed system", fixture, "m7.nam", {{"m7.sub", "0 1 0 1 1 10", "0 1 0 0 1 10"}},
         " File m7.sub, line 1: NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE WERE SPECIFIED IN INPUT.\n"
         " SIMULATION ABORTED."},
        {"a delay system in layer 3 of 1", fixture, "m7.nam", {{"m7.sub", "\n 1\n", "\n 3\n"}},
         " File m7.sub, line 2: IMPROPER LAYER ASSIGNMENT FOR DELAY SYSTEM OF INTERBEDS.\n ABORTING..."},
        {"no cell with a bed", fixture, "m7.nam", {{"m7.sub", "0.0 1.0", "0.0 0.5"}},
         " File m7.sub, line 3: STOPPING-- Delay beds were not found in  array specifying numbers of delay beds (RNB)."},
        {"a restart unit not in the name file", fixture, "m7.nam", {{"m7.sub", "0.0 0.0 0 0 0", "0.0 0.0 0 0 31"}},
         " File m7.sub, line 1: SUB1: RESTART READ UNIT   31 IS NOT OPEN: NAME IT IN THE NAME FILE"},
        {"a material zone of 2 of 1", fixture, "m7.nam", {{"m7.sub", "CONSTANT 1\n", "CONSTANT 2\n"}},
         " File m7.sub, line 10: SUB1: DELAY SYSTEM   1 ROW    1 COLUMN    2 HAS MATERIAL ZONE     2: IT MUST LIE IN 1"
         " TO   1"},
        {"a save unit not in the name file", fixture, "m7.nam", {{"m7.sub", "0 0 0 0 0 50 ", "0 0 0 0 0 51 "}},
         " File m7.sub, line 11: SUB1: UNIT   51 FOR SAVING COMPACTION BY SYSTEM IS NOT OPEN: NAME IT IN THE NAME FILE"},
        {"a saved output without its unit", fixture, "m7.nam", {{"m7.sub", "0 0 0 0 0 50 ", "0 0 0 0 0  0 "}},
         " File m7.sub, line 12: SUB1: AN OUTPUT-CONTROL RECORD SAVES COMPACTION BY SYSTEM BUT ITS UNIT IS    0"},
    };
    for (const Case& c : cases) expect_refusal_lines(c);
}

// The refusals of the layer codes and the options of the flow package name
// the record they refuse. Before: the same words without a file or a line.
TEST(FlowInputRefusals, FlowPackageRefusalsNameTheirRecord) {
    const std::string strip = "tests/models/m1h_two_transmissivities";   // one layer, code 0 on line 2
    const std::string layers = "tests/models/mxiter_one_layers";         // two layers, codes 0 0 on line 2
    const std::vector<Case> cases = {
        {"code 42", strip, "m1h.nam", {{"m1h.bcf", "\n 0\n", "\n42\n"}},
         " File m1h.bcf, line 2: ERROR -- LAYCON 42 OR 52 IS NOT SUPPORTED STOPPING"},
        {"a units digit of 5", strip, "m1h.nam", {{"m1h.bcf", "\n 0\n", "\n25\n"}},
         " File m1h.bcf, line 2: ERROR -- LAYER   1: INPUT LAYCON    25 HAS AN AQUIFER TYPE (UNITS DIGIT) OTHER THAN 0 TO"
         " 4 STOPPING"},
        {"code 31 without IAPART", strip, "m1h.nam",
         {{"m1h.bcf", "\n 0\n", "\n31\n"}, {"m1h.bas", "         1         0\n", "         0         0\n"}},
         " File m1h.bcf, line 2: ERROR -- IAPART MUST BE NONZERO IF LAYAVG>=30, STOPPING"},
        {"aquifer type 1 in layer 2", layers, "t.nam", {{"t.bcf", "\n 0 0\n", "\n 0 1\n"}},
         " File t.bcf, line 2: AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
        {"a pseudo-soil layer above another", layers, "t.nam", {{"t.bcf", "\n 0 0\n", "\n43 0\n"}},
         " File t.bcf, line 2: INPUT LAYCON OF EITHER 40,43,44,50,53 OR 54.  STOPPING !!"},
        {"vertical conductivity without elevations", layers, "t.nam",
         {{"t.bcf", "         1        40\n", "         1        40" + std::string(80, ' ') + "         1\n"}},
         " File t.bcf, line 2: ERROR -- VERTICAL CONDUCTIVITY INPUT NEEDS A TOP AND A BOTTOM IN EVERY LAYER (LAYCON 3 OR"
         " 4): LAYER   1 HAS LAYCON 0.  STOPPING"},
    };
    for (const Case& c : cases) expect_refusal_lines(c);
}

// The refusals of the barrier counts, cells and locations name the record
// of the count or the barrier. Before: no file and no line (the overland
// pair of one node only on the console).
TEST(FlowInputRefusals, BarrierRefusalsNameTheirRecord) {
    const std::string fixture = "tests/models/hfb_strips";   // counts, the layer's count, one barrier
    const std::vector<Case> cases = {
        {"a negative NHFB", fixture, "m1.nam", {{"strip.hfb", "         1         0\n", "        -1         0\n"}},
         " File strip.hfb, line 1: HFB1: NHFB(      -1) IS LESS THAN 0"},
        {"overland barriers without overland flow", fixture, "m1.nam",
         {{"strip.hfb", "         1         0\n", "         1         1\n"}},
         " File strip.hfb, line 1: HFB1: NHFBOL(       1) OVERLAND BARRIERS NEED THE OVERLAND FLOW PACKAGE"},
        {"more barriers than NHFB", fixture, "m1.nam", {{"strip.hfb", "\n         1\n", "\n         2\n"}},
         " File strip.hfb, line 2: HFB1 LAYER    1: BARRIER COUNT         2 MAKES MORE THAN NHFB(         1) BARRIERS"},
        {"a column outside the grid", fixture, "m1.nam",
         {{"strip.hfb", "         1         6         1", "         1        12         1"}},
         " File strip.hfb, line 3: HFB1 LAYER 1 BARRIER       1: ICOL1(      12) IS OUTSIDE 1 TO NCOL(      11)"},
        {"cells that are not neighbours", fixture, "m1.nam",
         {{"strip.hfb", "         1         6         1", "         1         7         1"}},
         " File strip.hfb, line 3: ERROR DETECTED IN LOCATION DATA OF BARRIER NO.       1"},
        {"an overland pair of one node", "tests/models/olf_barrier", "b.nam",
         {{"b.hfb", "         1         2         1         1", "         1         2         1         2"}},
         " File b.hfb, line 3: WRONG ENTRY IN HFB PACKAGE"},
    };
    for (const Case& c : cases) expect_refusal_lines(c);
}

// The refusals of the times, cells and factors of the time-varying
// properties name their record. Before: no file and no line.
TEST(FlowInputRefusals, TimeVaryingPropertyRefusalsNameTheirRecord) {
    const std::string fixture = "tests/models/tmp_strip";   // counts on lines 1 and 2, times on 3, cell 1 on 4 and 5
    const std::vector<Case> cases = {
        {"no times", fixture, "tmp.nam", {{"tmp.tmp", "         2         0\n", "         0         0\n"}},
         " File tmp.tmp, line 1: SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR TMP1 PACKAGE."},
        {"a first time of 5", fixture, "tmp.nam", {{"tmp.tmp", "0.0 10.0", "5.0 10.0"}},
         " File tmp.tmp, line 3: STARTING TIME FOR TIME-VARYING MATERIAL PROPERTIES MUST BE ZERO. ABORTING."},
        {"a time below the one before", fixture, "tmp.nam", {{"tmp.tmp", "0.0 10.0", "0.0 -5.0"}},
         " File tmp.tmp, line 3: TIMES FOR TIME-VARYING MATERIAL PROPERTIES MUST INCREASE.  ABORTING."},
        {"both faults of the times", fixture, "tmp.nam", {{"tmp.tmp", "0.0 10.0", "5.0 3.0"}},
         " File tmp.tmp, line 3: STARTING TIME FOR TIME-VARYING MATERIAL PROPERTIES MUST BE ZERO. ABORTING.\n"
         " File tmp.tmp, line 3: TIMES FOR TIME-VARYING MATERIAL PROPERTIES MUST INCREASE.  ABORTING."},
        {"a cell outside the grid", fixture, "tmp.nam", {{"tmp.tmp", "\n1 1 1\n", "\n1 1 12\n"}},
         " File tmp.tmp, line 4: TMP1 CELL       1: COLUMN(      12) IS OUTSIDE 1 TO NCOL(      11)"},
        {"a factor of 0", fixture, "tmp.nam", {{"tmp.tmp", "1.0 3.0", "1.0 0.0"}},
         " File tmp.tmp, line 5: SIMULATION ABORTING.  SCALING FACTORS IN TMP1 PACKAGE CANNOT BE ZERO"},
    };
    for (const Case& c : cases) expect_refusal_lines(c);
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
