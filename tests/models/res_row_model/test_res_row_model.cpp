// The row model R (one layer, one row, eleven columns of 10 by 10,
// transmissivity 100, column 1 fixed; the resistance from column 1 to
// column 11 is 10 x 1/100 = 0.1) with a reservoir over column 11, run by
// the program with the conjugate-gradient solver (HCLOSE 1e-6). The bed
// (conductivity 1, thickness 1, cell area 100) has the conductance
// C = 1 x 10 x 10 / 1 = 100 and its bottom at 100 - 1 = 99. Also a
// two-layer form of R for the layer options, a transient ramp of the stage,
// and the stops of the define and first period input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace res_row_model_test {

const char* FIXTURE = "tests/models/res_row_model";
const char* LEAKAGE = " RESERV. LEAKAGE";

TEST(ResRowModel, LeakageThroughTheBedWithTheBottomRule) {
    // Stage 105 over land surface 100. While h11 stays above the bed bottom
    // q = 100 (105 - h11) and h11 = h0 + 0.1 q; once h11 is below 99 the
    // leakage is 100 (105 - 99) = 600 whatever the head.
    struct Case {
        const char* name;
        const char* h0;
        double q, h11;
    };
    const Case cases[] = {
        {"head above the bed bottom", "90.0", 1500.0 / 11.0, 90.0 + 150.0 / 11.0},   // 136.364, 103.636
        {"head below the bed bottom", " 0.0", 600.0, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, {{"res.bas", "CONSTANT       90.0", std::string("CONSTANT       ") + c.h0}});
        const RunResult r = m.run("res.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<LayerRecord> heads = m.layer_records("res.hds");
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_NEAR(heads[0].values.at(10), c.h11, 1e-3);
        const std::vector<std::string> lst = m.lines("res.lst");
        const BudgetRates leak = last_budget_rates(lst, LEAKAGE);
        ASSERT_TRUE(leak.found) << joined(lst);
        EXPECT_NEAR(leak.in, c.q, 1e-3);
        EXPECT_EQ(leak.out, 0.0);
        EXPECT_NEAR(last_budget_rates(lst, "   CONSTANT HEAD").out, c.q, 1e-3);
        // The leakage record holds the flow at column 11 only.
        const std::vector<CbbRecord> records = read_cell_by_cell(m.path("res.cbb"), false, true);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[2].label, LEAKAGE);
        ASSERT_EQ(records[2].values.size(), 11u);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(records[2].values[static_cast<std::size_t>(j)], 0.0f);
        EXPECT_NEAR(records[2].values[10], c.q, 1e-3);
    }
}

TEST(ResRowModel, DefineListingStageTableAndReservoirConditions) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("res.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("res.lst");
    // One reservoir of one column at land surface 100: the table has the
    // lowest-elevation row and RES_TABLE_POINTS (2) rows of stage 100, where
    // nothing lies strictly below the stage. At stage 105 the flooded area
    // is 100 and the volume 100 x 5.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95 INPUT READ FROM UNIT 23",
               " TOTAL NUMBER OF RESERVOIRS:   1", " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40",
               " OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER",
               " RESERVOIR HEADS, AREAS, AND VOLUMES WILL BE PRINTED EACH TIME STEP",
               "     2 points will be used in constructing table of reservoir areas and volumes.",
               "       47 ELEMENTS IN X ARRAY ARE USED FOR RESERVOIRS"},
              {"0RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95 INPUT READ FROM UNIT 23"},
              {" NUMBER OF CELLS IN RESERVOIR  1:     1"},
              {" STAGE-VOLUME TABLE FOR RESERVOIR 1", "      STAGE       VOLUME         AREA",
               "   " + std::string(36, '-'), " 100.00               0.0           0.0",
               " 100.00        0.0000        0.0000", " 100.00        0.0000        0.0000", ""},
              {" RESERVOIR CONDITIONS FOR STRESS PERIOD   1, STEP   1 TIME   1.0000",
               "  RESERVOIR   HEAD         AREA        VOLUME", "  " + std::string(46, '-'),
               "       1     105.00      100.00      500.00"}}))
        << joined(lst);
}

TEST(ResRowModel, StageTableOverColumnsOfDifferentLandSurface) {
    // Columns 9, 10 and 11 at 100, 102 and 104; two points: stage 102
    // floods column 9 (area 100, volume 100 x 2), stage 104 columns 9 and
    // 10 (area 200, volume 100 x 4 + 100 x 2).
    ProgramModelRun m(FIXTURE, {{"res.res", "0 0 0 0 0 0 0 0 0 0 1", "0 0 0 0 0 0 0 0 1 1 1"},
                                {"res.res", "CONSTANT     100.0", "INTERNAL 1.0 (FREE) -1\n0 0 0 0 0 0 0 0 100 102 104"}});
    const RunResult r = m.run("res.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("res.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{" NUMBER OF CELLS IN RESERVOIR  1:     3"},
              {" STAGE-VOLUME TABLE FOR RESERVOIR 1", "      STAGE       VOLUME         AREA",
               "   " + std::string(36, '-'), " 100.00               0.0           0.0",
               " 102.00        200.00        100.00", " 104.00        600.00        200.00", ""}}))
        << joined(lst);
}

TEST(ResRowModel, StageRampsOverThePeriodAndEqualLandFloodsNothing) {
    {
        // Start 100, end 110, two equal steps: stages 105 and 110 at the ends
        // of the steps. No table points: the table keeps its first row.
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run("tr.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("tr.lst");
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{"  Table of reservoir areas and volumes will not be calculated."},
                  {" STAGE-VOLUME TABLE FOR RESERVOIR 1", "      STAGE       VOLUME         AREA",
                   "   " + std::string(36, '-'), " 100.00               0.0           0.0",
                   " RESERVOIR CONDITIONS FOR STRESS PERIOD   1, STEP   1 TIME   1.0000"},
                  {"       1     105.00      100.00      500.00"},
                  {" RESERVOIR CONDITIONS FOR STRESS PERIOD   1, STEP   2 TIME   2.0000"},
                  {"       1     110.00      100.00      1000.0"}}))
            << joined(lst);
    }
    {
        // A stage equal to the land surface: no leakage, no area, no volume.
        ProgramModelRun m(FIXTURE, {{"res.res", "     105.0     105.0", "     100.0     100.0"}});
        const RunResult r = m.run("res.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("res.lst");
        EXPECT_GE(find_block(lst, {"       1     100.00      0.0000      0.0000"}), 0) << joined(lst);
        const BudgetRates leak = last_budget_rates(lst, LEAKAGE);
        EXPECT_TRUE(leak.found);
        EXPECT_EQ(leak.in, 0.0);
        EXPECT_EQ(leak.out, 0.0);
        EXPECT_NEAR(m.layer_records("res.hds").at(0).values.at(10), 90.0, 1e-4);
    }
}

TEST(ResRowModel, LayerOptionsChooseTheConnectedCell) {
    // R in two layers, both fixed at 90 in column 1, vertical conductance
    // 100. A connected cell L of column 11 takes q = 100 (105 - h(L, 11));
    // a column that is not connected takes nothing.
    const FileEdit option2 = {"two.res", "        40         3", "        40         2"};
    const FileEdit layer2 = {"two.res", "0 0 0 0 0 0 0 0 0 0 1\n", "0 0 0 0 0 0 0 0 0 0 1\nCONSTANT 2\n"};
    const FileEdit layer2_inactive = {"two.bas", "-1 1 1 1 1 1 1 1 1 1 1\n    -999.0", "-1 1 1 1 1 1 1 1 1 1 0\n    -999.0"};
    struct Case {
        const char* name;
        const char* name_file;
        std::vector<FileEdit> edits;
        int layer;   // 0: not connected
    };
    const Case cases[] = {
        {"option 1: layer 1", "two.nam", {{"two.res", "        40         3", "        40         1"}}, 1},
        {"option 3: the highest active cell", "two.nam", {}, 1},
        // The specified head makes layer 1 of column 11 a fixed cell after
        // the reservoir's first period input (which counts it as active).
        {"option 3: a fixed cell above the active layer 2", "twochd.nam", {}, 0},
        {"option 2: the given layer", "two.nam", {option2, layer2}, 2},
        {"option 2: the given layer inactive", "two.nam", {option2, layer2, layer2_inactive}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run(c.name_file);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("two.lst");
        // The count of the first period input looks at layer 1 only.
        EXPECT_GE(find_block(lst, {" NUMBER OF CELLS IN RESERVOIR  1:     1"}), 0);
        const BudgetRates leak = last_budget_rates(lst, LEAKAGE);
        ASSERT_TRUE(leak.found) << joined(lst);
        EXPECT_EQ(leak.out, 0.0);
        if (c.layer == 0) {
            EXPECT_EQ(leak.in, 0.0);
            continue;
        }
        const std::vector<LayerRecord> heads = m.layer_records("two.hds");
        ASSERT_EQ(heads.size(), 2u);
        const double h = heads[static_cast<std::size_t>(c.layer - 1)].values.at(10);
        EXPECT_GT(leak.in, 100.0);
        EXPECT_NEAR(leak.in, 100.0 * (105.0 - h), 1e-2);
        // The record puts the flow at the connected cell.
        const std::vector<CbbRecord> records = read_cell_by_cell(m.path("two.cbb"), false, true);
        ASSERT_FALSE(records.empty());
        const CbbRecord& leakage = records.back();
        EXPECT_EQ(leakage.label, LEAKAGE);
        ASSERT_EQ(leakage.values.size(), 22u);
        for (int layer = 1; layer <= 2; ++layer)
            EXPECT_NEAR(leakage.values[static_cast<std::size_t>(11 * layer - 1)], layer == c.layer ? leak.in : 0.0, 1e-2);
    }
}

TEST(ResRowModel, FlowUnitNotNamedInTheNameFileIsOpened) {
    // Unit 41 is no data file of the name file: the package opens it under
    // the base name ("res.CRS"). A compact-budget run still writes the
    // reservoir's full-array record.
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact budget" : "full records");
        std::vector<FileEdit> edits = {{"res.res", "         1        40", "         1        41"}};
        if (compact) edits.push_back({"res.oc", "HEAD SAVE UNIT 30\n", "HEAD SAVE UNIT 30\nCOMPACT BUDGET\n"});
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run("res.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("res.lst");
        EXPECT_GE(find_block(lst, {" CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 41"}), 0);
        const std::vector<CbbRecord> records = read_cell_by_cell(m.path("res.CRS"), false, true);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].label, LEAKAGE);
        EXPECT_EQ(records[0].nlay, 1);
        ASSERT_EQ(records[0].values.size(), 11u);
        EXPECT_NEAR(records[0].values[10], 1500.0 / 11.0, 1e-3);
    }
}

TEST(ResRowModel, DefineAndFirstPeriodInputStops) {
    struct Case {
        const char* name;
        const char* name_file;
        std::vector<FileEdit> edits;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"no reservoirs", "res.nam", {{"res.res", "         1        40", "         0        40"}},
         {" File res.res, line 1: ABORTING, NUMBER OF RESERVOIRS LESS THAN 1..."}},
        {"illegal layer option", "res.nam", {{"res.res", "        40         1", "        40         4"}},
         {" File res.res, line 1: ILLEGAL OPTION CODE. SIMULATION ABORTING"}},
        // Column 1 is fixed: layer 1 is not active there, the column loses
        // its reservoir and the reservoir has no cell left.
        {"no active cell", "res.nam", {{"res.res", "0 0 0 0 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 0 0 0 0"}},
         {" File res.res, line 2: NO ACTIVE CELLS FOUND FOR RESERVOIR  1.  ABORTING..."}},
        {"option 2 layer outside the grid",
         "two.nam",
         {{"two.res", "        40         3", "        40         2"},
          {"two.res", "0 0 0 0 0 0 0 0 0 0 1\n", "0 0 0 0 0 0 0 0 0 0 1\nCONSTANT 3\n"}},
         {" File two.res, line 4: RES1 RESERVOIR LAYER INDEX AT ROW     1, COLUMN    11: LAYER(       3) IS OUTSIDE 1 TO NLAY(       2)"}},
        // The bed thickness divides the bed conductivity.
        {"bed thickness 0", "res.nam", {{"res.res", "CONSTANT       1.0\nCONSTANT       1.0\n", "CONSTANT       1.0\nCONSTANT       0.0\n"}},
         {" File res.res, line 6: RES1 RESERVOIR BED THICKNESS AT ROW     1, COLUMN    11 IS   0.000000    : IT MUST BE GREATER THAN 0.  "
              "STOPPING!"}},
        {"bed thickness negative", "res.nam", {{"res.res", "CONSTANT       1.0\nCONSTANT       1.0\n", "CONSTANT       1.0\nCONSTANT      -0.5\n"}},
         {" File res.res, line 6: RES1 RESERVOIR BED THICKNESS AT ROW     1, COLUMN    11 IS -0.5000000    : IT MUST BE GREATER THAN 0.  "
              "STOPPING!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run(c.name_file);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::string listing = std::string(c.name_file).substr(0, 3) + ".lst";
        const std::vector<std::string> lst = m.lines(listing);
        EXPECT_GE(find_block(lst, c.message), 0) << joined(lst);
    }
}

}  // namespace res_row_model_test
}  // namespace pelorin::test
