// The conduit input read by the program: one forced layer (averaging code
// 40, type 0: a top and a bottom, conductances kept, so that it may carry a
// conduit layer), one row of three 100 by 100 cells (TOP 20, BOTTOM 0),
// time unit seconds, no stress period. c.cfp holds three nodes, one per cell, joined by two tubes
// (mode 1); l.cfp one conduit layer (mode 2, naming output-control and
// recharge units it does not need); b.cfp both blocks (mode 3). The pipe
// read ends with the network step, whose check finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/line_words.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_input_test {

const char* FIXTURE = "tests/models/cfp_input";
const std::string DASHES(33, '-');
const std::vector<std::string> NETWORK_CHECK = {
    "PROCESSING AND CHECKING CONDUIT-NETWORK", "TESTING THE CONDUIT NETWORK:", "   NO ERRORS DETECTED           `:)",
    "   NO WARNINGS             `:)", "BEGINNING CFPM1 SUBROUTINE DETERM_TUB"};
const std::string END = "                    ********** END OF SIMULATION **********";

const std::vector<std::string> PIPE_BLOCK = {
    DASHES,
    "CFP MODE 1 IS ACTIVE (PIPES)",
    DASHES,
    "    NUMBER OF NODES IS       3 NUMBER OF TUBES IS       2",
    "     NUMBER OF LAYERS IS    1",
    "GRAVITATIONAL CONSTANT (G) COMPUTED",
};
const std::vector<std::string> NODE_TABLE = {
    "",
    " NBR-ARRAY:",
    "         1      1     1     1      2     0     0     0     0     0      1     0     0     0     0     0",
    "         2      2     1     1      1     3     0     0     0     0      1     2     0     0     0     0",
    "         3      3     1     1      2     0     0     0     0     0      2     0     0     0     0     0",
    "NBR ARRAY READ",
};
const std::vector<std::string> LAYER_BLOCK = {
    DASHES,
    "CFP MODE 2 IS ACTIVE (LAYERS)",
    DASHES,
    "THERE ARE   1 PREFERENTIAL FLOW LAYER(S)",
    "PREFERENTIAL FLOW LAYER NUMBER(S):",
};

TEST(CfpInput, PipeAndBothBlocksAreReadThroughTheNetworkStep) {
    struct Case {
        const char* name_file;
        bool layers;
    };
    for (const Case& k : {Case{"c.nam", false}, Case{"b.nam", true}}) {
        SCOPED_TRACE(k.name_file);
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run(k.name_file);
        EXPECT_EQ(r.exit_status, 0) << r.console;
        const std::string listing = std::string(k.name_file).substr(0, 1) + ".lst";
        const std::vector<std::string> lst = m.lines(listing);
        std::vector<std::vector<std::string>> blocks = {
            {"                      TOP =   20.00000     FOR LAYER   1", "",
             "CFP -- CONDUIT FLOW PROCESS, VERSION 1,    11/07 INPUT READ FROM UNIT 21", ""},
            PIPE_BLOCK,
            NODE_TABLE,
            {"FINISHED READING NEWTON RAPHSON ITERATION CONTROLS", "READING NODE AND TUBE DATA",
             "READING NODE FIXED HEADS AND IBOUNDS", "NODE          FIXED HEAD AND/OR IBOUND"},
            {"READING EXCHANGE COEFFICIENTS", "NODE          EXCHANGE COEFFICIENT"},
        };
        if (k.layers) blocks.push_back(LAYER_BLOCK);
        blocks.push_back(NETWORK_CHECK);
        blocks.push_back({END});
        EXPECT_TRUE(has_blocks_in_order(lst, blocks)) << joined(lst);
        EXPECT_EQ(find_block(lst, {"CFP MODE 2 IS ACTIVE (LAYERS)"}) >= 0, k.layers);
        EXPECT_EQ(r.console.find("NOT NEEDED"), std::string::npos) << r.console;
    }
}

// Conduit layers alone: the warnings of the two unused companion files and
// a normal end of the run (there is no stress period).
TEST(CfpInput, LayerModeWarnsOfUnusedCompanionFilesAndRunsOn) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("l.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> console = trimmed_lines_of(r.console);
    EXPECT_TRUE(has_blocks_in_order(console, {{"CRCH PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE",
                                               "REMOVE OR COMMENT OUT CRCH IN NAME FILE", "",
                                               "COC PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE",
                                               "REMOVE OR COMMENT OUT COC IN NAME FILE", " ... SIMULATION BEGINS ..."}}))
        << r.console;
    const std::vector<std::string> lst = m.lines("l.lst");
    EXPECT_TRUE(has_blocks_in_order(lst, {LAYER_BLOCK, {END}}))
        << joined(lst);
    EXPECT_EQ(find_block(lst, {"CFP MODE 1 IS ACTIVE (PIPES)"}), -1);
}

TEST(CfpInput, BadTemperatureStopsTheRun) {
    ProgramModelRun m(FIXTURE, {{"c.cfp", "20.0\n", "100.1\n"}});
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const std::vector<std::string> console = trimmed_lines_of(r.console);
    EXPECT_GE(find_block(console, {" File c.cfp, line 7: Bad temperature input!"}), 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    EXPECT_EQ(find_block(lst, {"NBR ARRAY READ"}), -1);
}

TEST(CfpInput, ConduitDataWithoutPhysicalMeaningIsRefusedWhenReadTable) {
    // Each edit ends the run with exit status 1 and one line, on the listing
    // and on the console, naming the file and the line of the record, the
    // item and what it accepts; the pipes are never solved. c.cfp: three
    // nodes and two tubes; l.cfp: one conduit layer; the conduit recharge
    // file of the coupled row in tests/models/cfp_recharge_routing (p.nam,
    // three periods), read at the start of each period.
    const std::string node2 = "2 2 1 1  1 3 0 0 0 0  1 2 0 0 0 0";
    const std::string node3 = "3 3 1 1  2 0 0 0 0 0  2 0 0 0 0 0";
    const std::string tube1 = "1 0.5 1.0 0.01 2000.0 4000.0";
    const std::string tube2 = "2 0.4 1.5 -0.02 2100.0 4100.0";
    const std::string pipes = " File c.cfp, line ";
    const std::string layers = " File l.cfp, line 12: ";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::string line;   // the line that names the fault
        const char* name_file = "c.nam";
        bool after_network = false;   // refused once the network step has run
        const char* fixture = FIXTURE;
    };
    const char* ROUTING = "tests/models/cfp_recharge_routing";
    const Case cases[] = {
        {"diameter 0", {{"c.cfp", tube1, "1 0.0 1.0 0.01 2000.0 4000.0"}},
         pipes + "30: DIAMETER OF TUBE 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative diameter", {{"c.cfp", tube2, "2 -0.4 1.5 -0.02 2100.0 4100.0"}},
         pipes + "31: DIAMETER OF TUBE 2 IS -0.4; IT MUST BE ABOVE 0"},
        {"tortuosity 0", {{"c.cfp", tube2, "2 0.4 0.0 -0.02 2100.0 4100.0"}},
         pipes + "31: TORTUOSITY OF TUBE 2 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative tortuosity", {{"c.cfp", tube1, "1 0.5 -1.0 0.01 2000.0 4000.0"}},
         pipes + "30: TORTUOSITY OF TUBE 1 IS -1.0; IT MUST BE ABOVE 0"},
        {"a roughness height of 1 on a tube of 0.02", {{"c.cfp", tube1, "1 0.02 1.0 1.0 2000.0 4000.0"}},
         pipes + "30: ROUGHNESS OF TUBE 1 OVER ITS DIAMETER IS 50.0; IT MUST LIE IN [0, 3.71)"},
        {"a relative roughness of 1e30", {{"c.cfp", tube2, "2 0.4 1.5 -1e30 2100.0 4100.0"}},
         pipes + "31: ROUGHNESS OF TUBE 2 OVER ITS DIAMETER IS 1E+30; IT MUST LIE IN [0, 3.71)"},
        {"a relative roughness of 3.71", {{"c.cfp", tube2, "2 0.4 1.5 -3.71 2100.0 4100.0"}},
         pipes + "31: ROUGHNESS OF TUBE 2 OVER ITS DIAMETER IS 3.71; IT MUST LIE IN [0, 3.71)"},
        {"a negative lower critical Reynolds number", {{"c.cfp", tube1, "1 0.5 1.0 0.01 -1.0 4000.0"}},
         pipes + "30: LOWER CRITICAL REYNOLDS NUMBER OF TUBE 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"an infinite upper critical Reynolds number", {{"c.cfp", tube1, "1 0.5 1.0 0.01 2000.0 1e309"}},
         pipes + "30:"},
        {"a tube number that is not finite", {{"c.cfp", tube2, "1e309 0.4 1.5 -0.02 2100.0 4100.0"}},
         pipes + "31:"},
        {"an elevation that is not finite", {{"c.cfp", "2 9.0", "2 1e309"}},
         pipes + "16:"},
        {"a fixed head that is not finite", {{"c.cfp", "2 -1.0", "2 -1e309"}},
         pipes + "34:"},
        {"a tube from a node to itself",
         {{"c.cfp", node3, "3 3 1 1  2 3 3 0 0 0  2 3 3 0 0 0"},
          {"c.cfp", "3 2 1\n", "3 3 1\n"},
          {"c.cfp", tube2, tube2 + "\n3 0.4 1.0 0.0 2000.0 4000.0"}},
         pipes + "11: TUBE 3 JOINS NODE 3 TO ITSELF"},
        {"a node outside the grid", {{"c.cfp", node3, "3 4 1 1  2 0 0 0 0 0  2 0 0 0 0 0"}},
         pipes + "11: COLUMN 4 OF NODE 3 IS OUTSIDE 1 TO NCOL (3)"},
        {"a negative neighbour", {{"c.cfp", node2, "2 2 1 1  1 3 -1 0 0 0  1 2 0 0 0 0"}},
         pipes + "10: NODE 2, COLUMN 7: NEGATIVE NEIGHBOUR NR. -1"},
        // The stops of the counts, units, temperatures and elevations keep
        // their own texts after the place of the record: the mode record
        // gives LENUNIT and asks for the pipes that need both units.
        {"a layer count other than NLAY", {{"c.cfp", "3 2 1\n", "3 2 2\n"}},
         pipes + "5: THE NUMBER OF LAYERS IN KESTRAN AND CFP FILE IS NOT THE SAME PROGRAM STOPS"},
        {"a length unit 0", {{"c.cfp", "1 0 0 2", "1 0 0 0"}},
         pipes + "2: ERROR IN DIS FILE, ITMUNI AND LENUNIT CANNOT BE UNDEFINED WHEN CFP IS ACTIVE"},
        {"a time unit 0", {{"c.bas", "         3         0         1\n", "         3         0         0\n"}},
         pipes + "2: ERROR IN DIS FILE, ITMUNI AND LENUNIT CANNOT BE UNDEFINED WHEN CFP IS ACTIVE"},
        {"a pipe temperature above 100", {{"c.cfp", "20.0\n", "100.1\n"}}, pipes + "7: Bad temperature input!"},
        {"a layer temperature below 0", {{"l.cfp", "10.0\n", "-0.1\n"}}, " File l.cfp, line 9: Bad temperature input!",
         "l.nam"},
        {"a node above the top of its cell", {{"c.cfp", "3 10.0", "3 25.0"}},
         pipes + "17: error, geohight of node 3 is greater than the elevation of the top of the surrounding model "
                 "cell 3 1 1"},
        {"a negative node count", {{"c.cfp", "3 2 1\n", "-3 2 1\n"}},
         pipes + "5: MXNODE IS -3; IT MUST NOT BE NEGATIVE"},
        {"an unknown length unit", {{"c.cfp", "1 0 0 2", "1 0 0 4"}}, pipes + "2: LENUNIT IS 4; IT MUST BE 1, 2 OR 3"},
        {"a negative criterion", {{"c.cfp", "CRITERION\n0.001", "CRITERION\n-0.001"}},
         pipes + "21: NEWTON-RAPHSON CRITERION IS -0.001; IT MUST BE ABOVE 0"},
        {"no iteration", {{"c.cfp", "ITERATIONS\n100", "ITERATIONS\n0"}},
         pipes + "23: NEWTON-RAPHSON ITERATION LIMIT IS 0; IT MUST BE 1 OR MORE"},
        {"relaxation 0", {{"c.cfp", "RELAXATION\n1.0", "RELAXATION\n0.0"}},
         pipes + "25: NEWTON-RAPHSON RELAXATION IS 0.0; IT MUST LIE IN (0, 2]"},
        {"relaxation above 2", {{"c.cfp", "RELAXATION\n1.0", "RELAXATION\n2.5"}},
         pipes + "25: NEWTON-RAPHSON RELAXATION IS 2.5; IT MUST LIE IN (0, 2]"},
        {"a negative exchange coefficient", {{"c.cfp", "2 20.0", "2 -20.0"}},
         pipes + "38: EXCHANGE COEFFICIENT OF NODE 2 IS -20.0; IT MUST NOT BE NEGATIVE"},
        {"no connection to a head", {{"c.cfp", "1 10.0\n2 20.0\n3 30.0", "1 0.0\n2 0.0\n3 0.0"}},
         pipes + "37: NODES 1, 2 AND 3 FORM A PART OF THE NETWORK WITHOUT A FIXED HEAD WHOSE EXCHANGE COEFFICIENTS "
                 "ARE ALL 0: NOTHING JOINS IT TO A HEAD, SO ITS NODE HEADS HAVE NO SOLUTION",
         "c.nam", true},
        {"void diameter 0", {{"l.cfp", "0.05 10.0 100.0", "0.0 10.0 100.0"}},
         layers + "MEAN VOID DIAMETER OF CONDUIT LAYER 1 IS 0.0; IT MUST BE ABOVE 0", "l.nam"},
        {"a negative lower critical Reynolds number of a layer", {{"l.cfp", "0.05 10.0 100.0", "0.05 -10.0 100.0"}},
         layers + "LOWER CRITICAL REYNOLDS NUMBER OF CONDUIT LAYER 1 IS -10.0; IT MUST BE ABOVE 0", "l.nam"},
        {"upper critical Reynolds number 0 of a layer", {{"l.cfp", "0.05 10.0 100.0", "0.05 10.0 0.0"}},
         layers + "UPPER CRITICAL REYNOLDS NUMBER OF CONDUIT LAYER 1 IS 0.0; IT MUST BE ABOVE 0", "l.nam"},
        {"a negative recharge fraction", {{"p.cfr", "1 0.4", "1 -0.4"}},
         " File p.cfr, line 3: CONDUIT RECHARGE FRACTION OF NODE 1 IS -0.4; IT MUST LIE IN [0, 1]", "p.nam", true,
         ROUTING},
        {"a recharge fraction above 1 in period 2", {{"p.cfr", "2 0.5", "2 1.5"}},
         " File p.cfr, line 8: CONDUIT RECHARGE FRACTION OF NODE 2 IS 1.5; IT MUST LIE IN [0, 1]", "p.nam", true,
         ROUTING},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(k.fixture, k.edits);
        const RunResult r = m.run(k.name_file);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::vector<std::string> lst = m.lines(std::string(k.name_file).substr(0, 1) + ".lst");
        // The first line of the listing, and of the console, that says it.
        const auto said = [&](const std::vector<std::string>& lines) {
            const auto at = std::find_if(lines.begin(), lines.end(),
                                         [&](const std::string& l) { return words_of(l) == words_of(k.line); });
            return at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
        };
        const int refusal = said(lst);
        EXPECT_GE(refusal, 0) << joined(lst);
        EXPECT_GE(said(trimmed_lines_of(r.console)), 0) << r.console;
        if (!k.after_network) EXPECT_EQ(find_block(lst, {"BEGINNING CFPM1 LENGTH_CAL SUBROUTINE"}), -1);
        // Nothing solved after the refusal.
        EXPECT_EQ(find_block(std::vector<std::string>(lst.begin() + std::max(refusal, 0), lst.end()),
                             {" LAMINAR PRECALCULATION"}),
                  -1);
    }
}

TEST(CfpInput, NodeElevationsAgainstTheCellsWithADatumAdjustmentTable) {
    // A datum adjustment of 100 with every elevation given 100 higher (top
    // 120, bottom 100, nodes 108, 109 and z3) passes or fails the check of
    // the node elevations against their cells as the model given in the
    // shifted datum (top 20, bottom 0, nodes 8, 9 and z3 - 100).
    struct Case {
        const char* name;
        bool datum;
        const char* node3;   // elevation record of node 3
        bool passes;
    };
    const Case cases[] = {
        {"datum 100, node 3 in its cell", true, "3 110.0", true},
        {"shifted by hand, node 3 in its cell", false, "3 10.0", true},
        {"datum 100, node 3 above its cell", true, "3 125.0", false},
        {"shifted by hand, node 3 above its cell", false, "3 25.0", false},
        {"datum 100, node 3 below its cell", true, "3 95.0", false},
        {"shifted by hand, node 3 below its cell", false, "3 -5.0", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<FileEdit> edits = {{"c.cfp", "3 10.0", k.node3}};
        if (k.datum) {
            edits.push_back({"c.bas", "    -999.0       0.0", "    -999.0     100.0"});
            edits.push_back({"c.bas", "CONSTANT       10.0", "CONSTANT      110.0"});
            edits.push_back({"c.bcf", "CONSTANT 0.0\nCONSTANT 20.0", "CONSTANT 100.0\nCONSTANT 120.0"});
            edits.push_back({"c.cfp", "1 8.0\n2 9.0", "1 108.0\n2 109.0"});
        }
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run("c.nam");
        EXPECT_EQ(r.exit_status, k.passes ? 0 : 1) << r.console;
        const std::vector<std::string> lst = m.lines("c.lst");
        EXPECT_EQ(find_block(lst, {"BEGINNING CFPM1 LENGTH_CAL SUBROUTINE"}) >= 0, k.passes) << joined(lst);

        // The echo of the elevations and the z of the node coordinates show
        // each model's own input.
        const double given[3] = {k.datum ? 108.0 : 8.0, k.datum ? 109.0 : 9.0, std::stod(words_of(k.node3)[1])};
        const int echo = find_block(lst, {" NODE ELEVATIONS:"});
        const int xyz = find_block(lst, {" NODE   COLUMN    ROW    LAY      X         Y            Z"});
        ASSERT_GE(echo, 0) << joined(lst);
        ASSERT_GE(xyz, 0) << joined(lst);
        ASSERT_GE(lst.size(), static_cast<std::size_t>(std::max(echo, xyz) + 4));
        for (int n = 1; n <= 3; ++n) {
            const std::vector<std::string> e = words_of(lst[static_cast<std::size_t>(echo + n)]);
            const std::vector<std::string> z = words_of(lst[static_cast<std::size_t>(xyz + n)]);
            ASSERT_EQ(e.size(), 2u) << lst[static_cast<std::size_t>(echo + n)];
            ASSERT_EQ(z.size(), 7u) << lst[static_cast<std::size_t>(xyz + n)];
            EXPECT_EQ(e[0], std::to_string(n));
            EXPECT_EQ(std::stod(e[1]), given[n - 1]) << lst[static_cast<std::size_t>(echo + n)];
            EXPECT_EQ(z[0], std::to_string(n));
            EXPECT_EQ(std::stod(z[6]), given[n - 1]) << lst[static_cast<std::size_t>(xyz + n)];
        }
    }
}

}  // namespace cfp_input_test
}  // namespace pelorin::test
