// The lake of one cell of the lake fixture (A = 10000, C = 1000;
// precipitation 0.01 and evaporation 0.004 per unit area, runoff 50,
// withdrawal 20) receives a stream segment that carries 30 without
// streambed losses: the lake passes P A - E A + R - W + 30 = 120 to the
// aquifer, whose head a general-head boundary of G = 1e4 holds near 102,
// so h = 102 + 120 / G and the stage is h + 120 / C = 102.132.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sfr2_lake_inflow_test {

TEST(Sfr2LakeInflow, SegmentOutflowReachesTheLake) {
    ProgramModelRun run("tests/models/sfr2_lake_inflow");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = run.lines("lake.lst");
    const int head = find_block(lst, {" LAKE     STAGE     PRECIP       EVAP       RUNOFF"});
    ASSERT_NE(head, -1) << joined(lst);
    const std::string row = lst[static_cast<std::size_t>(head + 1)];
    EXPECT_NEAR(std::stod(row.substr(5, 10)), 102.0 + 120.0 / 1e4 + 120.0 / 1000.0, 1e-4) << row;
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
    const BudgetTableTerm* seepage = tables[0].term("   LAKE  SEEPAGE");
    ASSERT_NE(seepage, nullptr);
    EXPECT_NEAR(seepage->rate_in, 120.0, 5e-3);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, 0.0);
    EXPECT_EQ(stream->rate_out, 0.0);
}

}  // namespace test_sfr2_lake_inflow_test
}  // namespace pelorin::test
