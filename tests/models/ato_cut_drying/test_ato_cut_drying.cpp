// Steps that dry cells, fail and are repeated under adaptive time stepping.
// Two layers of one row of ten columns of 10 by 10: layer 1 convertible (K
// 2, specific yield 0.1, bottom 10, wetting from below and the sides at 2
// above the bottom), layer 2 confined (T 100, storage 0.001) and fixed at 15
// in column 1; leakance 0.1; every head starts at 15. A well of -400 in
// layer 2 column 10 in both periods of 1 day. The first step of each period
// is 1.0 and takes more than the ten outer iterations allowed: the attempt
// of period 1 dries layer 1 from column 10 back to column 5 and fails. The
// step is cut to 0.2 and repeated; over 0.2 days the drawdown does not reach
// the bottom of layer 1, which stays wet. Period 2 starts with columns 7 to
// 10 of layer 1 dry; its first attempt dries columns 4 to 6 and fails too.
//
// A repeat starts from the heads, the wet and dry cells and the
// conductances that the failed attempt started from, so the run is the run
// whose first steps are 0.2: the same heads byte for byte (the cells that
// stay dry at HDRY) and the same budgets.
//
// ws.nam adds a delay-interbed system to layer 2 (w.sub: one bed of 2 in
// every cell, ten nodes, K 1e-3, Sse 1e-5, Ssv 1e-4, starting and
// preconsolidation heads 15): the failed attempts also move the heads of
// the bed strings, and with a head acceleration the strings of a step's
// first iteration follow the strongly implicit solver's last head change.
// wr.nam adds a stream of one segment over layer 1, columns 1 to 4 (w.str:
// inflow 50, streambed conductance 0.5, bottom 13, top 14, stages by
// Manning's equation from the mean of a reach's inflow and its outflow of
// the routing pass before).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ato_cut_drying_test {

const char* FIXTURE = "tests/models/ato_cut_drying";
const std::string FIRST_STEP_LENGTH = "       1.0      0.01       1.0";

TEST(AtoCutDryingModel, RepeatedStepStartsFromTheWetCellsOfTheStepStart) {
    ProgramModelRun cut(FIXTURE);
    const RunResult r = cut.run("w.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = cut.lines("w.lst");
    auto failed = [](int kper) {
        return "0          ---- FAILED TO CONVERGE FOR DELT =   1.000     IN TIME STEP        1 OF STRESS PERIOD       " +
               std::to_string(kper) + "----";
    };
    auto new_delt = [](int kper) {
        return "0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       " +
               std::to_string(kper) + "----";
    };
    // The failed attempt dried columns 5 to 10 of layer 1.
    EXPECT_TRUE(has_blocks_in_order(lst, {{"  DRY(  1,  9)    DRY(  1, 10)"},
                                          {"  DRY(  1,  7)    DRY(  1,  8)"},
                                          {"  DRY(  1,  6)"},
                                          {"  DRY(  1,  5)"},
                                          {"       10 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"},
                                          {failed(1)},
                                          {new_delt(1)},
                                          {"        5 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"}}))
        << joined(lst);
    EXPECT_TRUE(has_blocks_in_order(lst, {{"  DRY(  1,  5)    DRY(  1,  6)"},
                                          {"  DRY(  1,  4)"},
                                          {"       10 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       2"},
                                          {failed(2)},
                                          {new_delt(2)}}))
        << joined(lst);
    int failures = 0;
    for (const std::string& line : lst) failures += line.find("FAILED TO CONVERGE") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failures, 2);

    // Both periods with a first step of 0.2.
    const std::string short_first_step = "       0.2      0.01       1.0";
    ProgramModelRun direct(FIXTURE, {{"w.ato", FIRST_STEP_LENGTH, short_first_step},
                                     {"w.ato", FIRST_STEP_LENGTH, short_first_step}});
    ASSERT_EQ(direct.run("w.nam").exit_status, 0);
    const std::vector<LayerRecord> heads = cut.layer_records("w.hds");
    ASSERT_GE(heads.size(), 2u);
    EXPECT_EQ(heads[0].totim, 0.2f);
    for (int j = 1; j <= 10; ++j) EXPECT_GT(heads[0].values.at(j - 1), 10.0f) << "layer 1 column " << j;
    for (const LayerRecord& h : heads) {
        if (h.kper != 2 || h.kstp != 1 || h.layer != 1) continue;
        EXPECT_EQ(h.totim, 1.2f);
        for (int j = 6; j <= 10; ++j) EXPECT_EQ(h.values.at(j - 1), -999.0f) << "layer 1 column " << j;
    }
    EXPECT_TRUE(read_bytes(cut.path("w.hds")) == read_bytes(direct.path("w.hds"))) << "w.hds";
    EXPECT_EQ(budget_table_lines(lst), budget_table_lines(direct.lines("w.lst")));
}

// A repeat starts from the string heads of the step start and from the
// solver's head changes of the step before (ws.nam), and from the flows out
// of the reaches that the last routing pass of the step before left for the
// Manning stages of the first (wr.nam); so each run is again the run whose
// first steps are 0.2: heads and subsidence byte for byte, the same budgets.
TEST(AtoCutDryingModel, RepeatedStepStartsFromThePackagesStateOfTheStepStart) {
    struct Case {
        const char* what;
        std::string name;                 // the name file, without ".nam"
        std::vector<FileEdit> edits;
        std::vector<std::string> saved;   // the files compared byte for byte
    };
    const std::string no_acceleration = "0 2 0 1 1 10 0.0 0.0 0 0 0";
    const Case cases[] = {
        {"delay beds", "ws", {}, {"ws.hds", "ws.sub1"}},
        {"delay beds, head acceleration 0.5", "ws", {{"w.sub", no_acceleration, "0 2 0 1 1 10 0.5 0.0 0 0 0"}},
         {"ws.hds", "ws.sub1"}},
        {"stream with Manning stages", "wr", {}, {"wr.hds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun cut(FIXTURE, c.edits);
        const RunResult r = cut.run(c.name + ".nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = cut.lines(c.name + ".lst");
        EXPECT_TRUE(has_blocks_in_order(lst, {{"0          ---- FAILED TO CONVERGE FOR DELT =   1.000     IN TIME STEP        1 OF STRESS PERIOD       1----"},
                                              {"0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----"}}))
            << joined(lst);

        const std::string short_first_step = "       0.2      0.01       1.0";
        std::vector<FileEdit> direct_edits = c.edits;
        direct_edits.push_back({"w.ato", FIRST_STEP_LENGTH, short_first_step});
        direct_edits.push_back({"w.ato", FIRST_STEP_LENGTH, short_first_step});
        ProgramModelRun direct(FIXTURE, direct_edits);
        ASSERT_EQ(direct.run(c.name + ".nam").exit_status, 0);
        EXPECT_EQ(cut.layer_records(c.name + ".hds").at(0).totim, 0.2f);
        for (const std::string& file : c.saved)
            EXPECT_TRUE(read_bytes(cut.path(file)) == read_bytes(direct.path(file))) << file;
        EXPECT_EQ(budget_table_lines(lst), budget_table_lines(direct.lines(c.name + ".lst")));
    }
}

}  // namespace ato_cut_drying_test
}  // namespace pelorin::test
