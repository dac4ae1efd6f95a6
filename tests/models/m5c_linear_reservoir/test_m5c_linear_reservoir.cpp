// M5c run by the program: one cell of capacity 10 draining through C = 1
// into a fixed head of 0 in implicit steps of 1: h = 10/11, then 10/11^2;
// the water released from storage in each step leaves through the fixed
// head.
#include <gtest/gtest.h>

#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M5cLinearReservoir, ImplicitStepsOfAConfinedCell) {
    ProgramModelRun m("tests/models/m5c_linear_reservoir");
    const RunResult r = m.run("m5c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto heads = m.layer_records("m5c.hds");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NEAR(heads[0].values.at(1), 9.090909, 2e-6);
    EXPECT_NEAR(heads[1].values.at(1), 8.264463, 2e-6);
    const auto tables = budget_tables(m.lines("m5c.lst"));
    ASSERT_EQ(tables.size(), 2u);
    const double released[] = {10.0 * (10.0 - 100.0 / 11.0), 10.0 * (100.0 / 11.0 - 1000.0 / 121.0)};
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step + 1);
        EXPECT_TRUE(flow_entries_lead(tables[step]));
        const BudgetTableTerm& storage = tables[step].terms[0];
        const BudgetTableTerm& ch = tables[step].terms[1];
        EXPECT_NEAR(storage.rate_in, released[step], 1e-4);
        EXPECT_EQ(storage.rate_out, 0.0);
        EXPECT_NEAR(ch.rate_out, released[step], 1e-4);
        EXPECT_EQ(ch.rate_in, 0.0);
    }
    EXPECT_NEAR(tables[1].terms[0].cumulative_in, 10.0 * (10.0 - 1000.0 / 121.0), 1e-4);
    EXPECT_NEAR(tables[1].terms[1].cumulative_out, 10.0 * (10.0 - 1000.0 / 121.0), 1e-4);
}

}  // namespace
}  // namespace pelorin::test
