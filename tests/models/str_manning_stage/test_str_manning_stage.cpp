// One reach of inflow 10 over an inactive column, its stage from Manning's
// equation (n 0.03, width 5, slope 0.001, constant 1.0): after the step the
// stage is the bed top 100 plus the wide-channel depth
// (n Q / (w sqrt S))^0.6 = 1.46856, as the reach table prints it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_str_manning_stage_test {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(StrManningStage, StageInTheReachTable) {
    ProgramModelRun m("tests/models/str_manning_stage");
    const RunResult r = m.run("str.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("str.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0" + blanks(12) + "LAYER" + blanks(6) + "ROW" + blanks(5) + "COLUMN" + blanks(5) + "STREAM" +
                   blanks(4) + "REACH" + blanks(6) + "FLOW INTO" + blanks(4) + "FLOW INTO" + blanks(6) +
                   "FLOW OUT OF" + blanks(5) + "HEAD IN",
               blanks(43) + "NUMBER" + blanks(3) + "NUMBER" + blanks(4) + "STREAM REACH" + blanks(4) + "AQUIFER" +
                   blanks(6) + "STREAM REACH" + blanks(5) + "STREAM",
               "", "",
               blanks(6) + "         1         1         1         1         1" + blanks(8) + " 10.0    " +
                   blanks(5) + " 0.00    " + blanks(7) + " 10.0    " + blanks(4) + "   101.47"}}))
        << joined(lst);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, 0.0);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::abs(tables[0].rate_percent), 0.01);
}

}  // namespace test_str_manning_stage_test
}  // namespace pelorin::test
