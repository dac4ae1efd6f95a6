// Wetting and drying run by the program: two layers of five columns, layer
// 1 convertible (K 1, bottom 10, WETDRY -2: wets from below once the head
// there reaches 12), layer 2 confined (T 100) and fixed at 15 in column 1,
// leakance 0.1; every head starts at 15. Period 1 (steady) pumps 500 from
// layer 2 column 5: the drawdown of 5 per face takes the heads of columns 3
// to 5 below the bottom of layer 1, whose cells there dry. Period 2 has no
// well: layer 2 returns to 15 at once, and the dry cells wet in the first
// iteration that is a multiple of the wetting interval, if the step has not
// closed before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

const std::string HEADING = " CELL CONVERSIONS FOR ITERATION=    2  LAYER= 1  TIME STEP=       1  STRESS PERIOD=       ";

TEST(BcfWettingModel, TopCellsDryUnderTheWellAndRewetByTheInterval) {
    struct Case {
        const char* interval;
        bool rewets;   // the step closes in two iterations
    } cases[] = {{"2", true}, {"3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        ProgramModelRun m("tests/models/bcf_wetting",
                          {{"w.bcf", "       1.0         2", std::string("       1.0         ") + c.interval}});
        const RunResult r = m.run("w.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("w.lst");
        EXPECT_GE(find_block(lst, {"", HEADING + "1      (ROW,COL)", "  DRY(  1,  3)    DRY(  1,  4)    DRY(  1,  5)"}), 0)
            << joined(lst);
        const int wet = find_block(lst, {"", HEADING + "2      (ROW,COL)", "  WET(  1,  3)    WET(  1,  4)    WET(  1,  5)"});
        EXPECT_EQ(wet >= 0, c.rewets) << joined(lst);
        for (const std::string& line : lst)
            if (line.find("WET(") != std::string::npos) EXPECT_TRUE(c.rewets) << line;

        // Layers 1 and 2 of period 1, then of period 2.
        const auto heads = m.layer_records("w.hds");
        ASSERT_EQ(heads.size(), 4u);
        for (int j = 1; j <= 5; ++j) {
            const float period1 = heads[0].values.at(j - 1);
            const float period2 = heads[2].values.at(j - 1);
            if (j >= 3) {
                EXPECT_EQ(period1, -999.0f) << "column " << j;   // the head of a dry cell
                EXPECT_LT(heads[1].values.at(j - 1), 10.0f) << "column " << j;
            } else {
                EXPECT_GT(period1, 10.0f) << "column " << j;
            }
            if (c.rewets || j < 3)
                EXPECT_NEAR(period2, 15.0f, 1e-4f) << "column " << j;
            else
                EXPECT_EQ(period2, -999.0f) << "column " << j;
            EXPECT_NEAR(heads[3].values.at(j - 1), 15.0f, 1e-4f) << "column " << j;
        }
        // The well's 500 comes from the fixed cell.
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_TRUE(flow_entries_lead(tables[0]));
        EXPECT_NEAR(tables[0].terms[1].rate_in, 500.0, 0.05);
        EXPECT_NEAR(tables[1].terms[1].rate_in, 0.0, 1e-3);

        // One row, two layers, steady: no storage and no front-face record.
        const auto records = read_cell_by_cell(m.path("w.cbb"), false, true);
        ASSERT_EQ(records.size(), 6u);
        const char* labels[] = {"   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW LOWER FACE "};
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].label, labels[i % 3]) << "record " << i;
            EXPECT_EQ(records[i].kper, static_cast<int>(i / 3) + 1);
            EXPECT_EQ(records[i].values.size(), 10u);
        }
        // Period 1: no flow from a dry cell down into layer 2.
        for (int j = 3; j <= 5; ++j) EXPECT_EQ(records[2].values.at(j - 1), 0.0f) << "column " << j;
        EXPECT_GT(records[2].values.at(1), 0.0f);   // column 2 drains downward
    }
}

// A fixed cell of layer 1 whose head (9) lies below the bottom (10): the
// first formulation stops the run with exit status 1 and names the cell.
TEST(BcfWettingModel, ConstantHeadCellThatGoesDryStopsTheRun) {
    ProgramModelRun m("tests/models/bcf_wetting",
                      {{"w.bas", "         1         0\nCONSTANT 1\n", "         1         0\nINTERNAL 1 (FREE) -1\n1 1 1 1 -1\n"},
                       {"w.bas", "    -999.0       0.0\nCONSTANT 15.0\n",
                        "    -999.0       0.0\nINTERNAL 1.0 (FREE) -1\n15.0 15.0 15.0 15.0 9.0\n"}});
    const RunResult r = m.run("w.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.lines("w.lst");
    EXPECT_GE(find_block(lst, {"", " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED",
                               " LAYER=    1   ROW=    1   COLUMN=    5   ITERATION=       1   TIME STEP=       1"
                               "   STRESS PERIOD=       1"}),
              0)
        << joined(lst);
    EXPECT_TRUE(budget_tables(lst).empty());
}

}  // namespace
}  // namespace pelorin::test
