// One rectangular segment (5 wide, 100 long, bed 9) fed 50 m3/s over the
// first of two cells of 100 by 10 (area 1000), beneath an inactive overland
// node, leaking to that cell, which drains to the fixed cell beside it. The
// recharge of 0.01 falls on the first cell only (the second is fixed): 10.
// The segment covers 5 x 100 = 500 of its cell, half of it, and with ICHRCH
// 2 takes that half of the recharge, 5, from the cell. By hand, at steady
// state the fixed cell takes 50 + 10 = 60; the recharge entry holds the 5
// the cell kept and the channel's entry the 5 it took.
#include <gtest/gtest.h>

#include <cmath>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_recharge_share_test {

const char* const FIXTURE = "tests/models/chf_recharge_share";

TEST(ChfRechargeShare, ShareUnderAnInactiveOverlandNodeIsTakenFromItsCell) {
    ProgramModelRun run(FIXTURE);
    const RunResult r = run.run("r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(run.lines("r.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.front();
    ASSERT_NE(t.term("   CONSTANT HEAD"), nullptr);
    EXPECT_NEAR(t.term("   CONSTANT HEAD")->rate_out, 60.0, 1e-3);
    EXPECT_NEAR(t.term("        RECHARGE")->rate_in, 5.0, 1e-5);
    EXPECT_NEAR(t.term("   CHF  RECHARGE")->rate_in, 5.0, 1e-5);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);

    const NodalBudget b = budget_with_nodal_balance(FIXTURE, "r.nam");
    ASSERT_TRUE(b.converged);
    for (std::size_t n = 1; n < b.net.size(); ++n) EXPECT_NEAR(b.net[n], 0.0, 1e-4 * b.gross[n] + 1e-6) << "node " << n;
}

}  // namespace chf_recharge_share_test
}  // namespace pelorin::test
