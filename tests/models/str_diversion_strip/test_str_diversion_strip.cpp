// Four reaches in a row over cells whose heads general-head boundaries of
// conductance 1e8 pin at 0, below every streambed bottom (at 0 the 4-byte
// heads still resolve the 1e-8 that the boundaries need to take the water): segment 1 (reaches 1 and 2, inflow
// 10) and segment 2 (reaches 1 and 2) diverted from it with a demand of 3.
// Each reach loses c (stage - bed bottom) = 1. By hand: flows into the
// reaches 10, 9, 3, 2; out of them 9, 8, 2, 1, where reach 2's outflow is
// recorded after the diversion (5); segment outflows 5 and 1, and the
// stream leaks 4 into the aquifer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_str_diversion_strip_test {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string reach_row(int column, int seg, int number, const std::string& in, const std::string& out) {
    char cells[64];
    std::snprintf(cells, sizeof cells, "%10d%10d%10d%10d%10d", 1, 1, column, seg, number);
    return blanks(6) + cells + blanks(8) + in + blanks(5) + " 1.00    " + blanks(8) + out;
}

TEST(StrDiversionStrip, HandRoutingInTheBudgetAndTheReachTable) {
    ProgramModelRun m("tests/models/str_diversion_strip");
    const RunResult r = m.run("str.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("str.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr) << joined(lst);
    EXPECT_NEAR(stream->rate_in, 4.0, 1e-4);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::abs(tables[0].rate_percent), 0.01);
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0" + blanks(12) + "LAYER" + blanks(6) + "ROW" + blanks(5) + "COLUMN" + blanks(5) + "STREAM" +
                   blanks(4) + "REACH" + blanks(6) + "FLOW INTO" + blanks(4) + "FLOW INTO" + blanks(6) + "FLOW OUT OF",
               blanks(43) + "NUMBER" + blanks(3) + "NUMBER" + blanks(4) + "STREAM REACH" + blanks(4) + "AQUIFER" +
                   blanks(6) + "STREAM REACH",
               "", "", reach_row(1, 1, 1, " 10.0    ", " 9.00"), reach_row(2, 1, 2, " 9.00    ", " 5.00"),
               reach_row(3, 2, 1, " 3.00    ", " 2.00"), reach_row(4, 2, 2, " 2.00    ", " 1.00")}}))
        << joined(lst);
}

// The records of the leakage and flow-out units: the full three-dimensional
// form, also when output control asks for compact budget records, and the
// leakage of each reach in its cell.
TEST(StrDiversionStrip, LeakageAndFlowOutRecords) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact budget" : "full budget");
        std::vector<FileEdit> edits = {{"str.str", "        -1         0", "        50        51"}};
        if (compact) edits.push_back({"str.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1"});
        ProgramModelRun m("tests/models/str_diversion_strip", edits);
        const RunResult r = m.run("str.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto leakage = read_cell_by_cell(m.path("str.cb1"), false, true);
        ASSERT_EQ(leakage.size(), 1u);
        EXPECT_EQ(leakage[0].label, "  STREAM LEAKAGE");
        EXPECT_EQ(leakage[0].nlay, 1);
        EXPECT_EQ(leakage[0].values, (std::vector<float>{1, 1, 1, 1}));
        const auto out = read_cell_by_cell(m.path("str.cb2"), false, true);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].label, "STREAM FLOW OUT ");
        EXPECT_EQ(out[0].nlay, 1);
        EXPECT_EQ(out[0].values, (std::vector<float>{9, 5, 2, 1}));
        // No reach table while the leakage is saved.
        for (const std::string& line : m.lines("str.lst")) EXPECT_EQ(line.find("FLOW OUT OF"), std::string::npos);
    }
}

}  // namespace test_str_diversion_strip_test
}  // namespace pelorin::test
