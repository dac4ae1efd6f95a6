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
    EXPECT_GE(find_block(console, {"Bad temperature input!"}), 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    EXPECT_EQ(find_block(lst, {"NBR ARRAY READ"}), -1);
}

TEST(CfpInput, ConduitDataWithoutPhysicalMeaningIsRefusedWhenReadTable) {
    // Each edit of c.cfp ends the read with exit status 1 and a listing line
    // naming the node or tube and the value; the pipes are never solved.
    const std::string node2 = "2 2 1 1  1 3 0 0 0 0  1 2 0 0 0 0";
    const std::string node3 = "3 3 1 1  2 0 0 0 0 0  2 0 0 0 0 0";
    const std::string tube1 = "1 0.5 1.0 0.01 2000.0 4000.0";
    const std::string tube2 = "2 0.4 1.5 -0.02 2100.0 4100.0";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::string line;   // the listing line that names the fault
        bool after_network = false;   // refused once the network step has run
    };
    const Case cases[] = {
        {"diameter 0", {{"c.cfp", tube1, "1 0.0 1.0 0.01 2000.0 4000.0"}},
         " CFP INPUT ERROR: TUBE DATA, LINE 1: TUBE 1: DIAMETER 0.00000 IS NOT ABOVE 0"},
        {"negative diameter", {{"c.cfp", tube2, "2 -0.4 1.5 -0.02 2100.0 4100.0"}},
         " CFP INPUT ERROR: TUBE DATA, LINE 2: TUBE 2: DIAMETER -0.400000 IS NOT ABOVE 0"},
        {"tortuosity 0", {{"c.cfp", tube2, "2 0.4 0.0 -0.02 2100.0 4100.0"}},
         " CFP INPUT ERROR: TUBE DATA, LINE 2: TUBE 2: TORTUOSITY 0.00000 IS NOT ABOVE 0"},
        {"negative tortuosity", {{"c.cfp", tube1, "1 0.5 -1.0 0.01 2000.0 4000.0"}},
         " CFP INPUT ERROR: TUBE DATA, LINE 1: TUBE 1: TORTUOSITY -1.00000 IS NOT ABOVE 0"},
        {"a tube from a node to itself",
         {{"c.cfp", node3, "3 3 1 1  2 3 3 0 0 0  2 3 3 0 0 0"},
          {"c.cfp", "3 2 1\n", "3 3 1\n"},
          {"c.cfp", tube2, tube2 + "\n3 0.4 1.0 0.0 2000.0 4000.0"}},
         " CFP INPUT ERROR: NODE TABLE, LINE 3: TUBE 3 JOINS NODE 3 TO ITSELF"},
        {"a negative neighbour", {{"c.cfp", node2, "2 2 1 1  1 3 -1 0 0 0  1 2 0 0 0 0"}},
         "   NODE LINE 2 COLUMN 7: NEGATIVE NEIGHBOUR NR. -1"},
        {"no connection to a head", {{"c.cfp", "1 10.0\n2 20.0\n3 30.0", "1 0.0\n2 0.0\n3 0.0"}},
         " CFP INPUT ERROR: EXCHANGE COEFFICIENTS: NODES 1, 2 AND 3 FORM A PART OF THE NETWORK WITHOUT A FIXED HEAD "
         "WHOSE EXCHANGE COEFFICIENTS ARE ALL 0: NOTHING JOINS IT TO A HEAD, SO ITS NODE HEADS HAVE NO SOLUTION",
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE, k.edits);
        const RunResult r = m.run("c.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::vector<std::string> lst = m.lines("c.lst");
        bool named = false;
        for (const std::string& line : lst) named = named || words_of(line) == words_of(k.line);
        EXPECT_TRUE(named) << joined(lst);
        if (!k.after_network) EXPECT_EQ(find_block(lst, {"BEGINNING CFPM1 LENGTH_CAL SUBROUTINE"}), -1);
        EXPECT_EQ(find_block(lst, {" LAMINAR PRECALCULATION"}), -1);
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
