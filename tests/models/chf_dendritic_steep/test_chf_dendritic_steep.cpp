// The dendritic channel network of the channel benchmarks at ten times
// their bed slope: seven reaches of four 100 m segments in a binary tree
// (bed slope 0.001, Manning n 0.03), 0.1 entering the head segment of each
// of the four head reaches, the last segment of the outlet reach held,
// every segment leaking (leakance 1e-6) to its cell of one confined layer
// held at 8 in its first and last columns. Solved by PCG5 with the channel
// Newton terms (NR_FLAG 1), the steady step closes within a few outer
// iterations: the 0.4 fed in leaves through the held outlet segment and
// through the beds, and the aquifer's fixed heads take exactly what the
// beds lose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace chf_dendritic_steep_test {

TEST(ChfDendriticSteep, NewtonStepClosesAndTheFedWaterLeavesByOutletAndBeds) {
    ProgramModelRun m("tests/models/chf_dendritic_steep");
    const RunResult r = m.run("newton.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("newton.lst");
    int iterations = 0;
    for (const std::string& line : lst) {
        EXPECT_EQ(line.find("FAILED TO CONVERGE"), std::string::npos) << line;
        const auto at = line.find(" ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1");
        if (at != std::string::npos) iterations = std::stoi(line.substr(0, at));
    }
    EXPECT_GT(iterations, 1);
    EXPECT_LE(iterations, 20);

    const auto budgets = budget_tables(lst);
    ASSERT_EQ(budgets.size(), 1u);
    const BudgetTable& b = budgets[0];
    const BudgetTableTerm* fed = b.term("SOURCE-SINKS CHF");
    const BudgetTableTerm* held = b.term("CONSTANT HEADCHF");
    const BudgetTableTerm* beds = b.term("  FROM CHF TO GW");
    const BudgetTableTerm* aquifer = b.term("   CONSTANT HEAD");
    ASSERT_TRUE(fed && held && beds && aquifer);
    EXPECT_NEAR(fed->rate_in, 0.4, 1e-6);
    EXPECT_EQ(fed->rate_out, 0.0);
    // Every bed lies above the aquifer: the channels only lose.
    EXPECT_EQ(beds->rate_in, 0.0);
    EXPECT_GT(beds->rate_out, 0.01);
    EXPECT_NEAR(aquifer->rate_out - aquifer->rate_in, beds->rate_out, 1e-5);
    // The held segment's outflow prints with four decimals.
    EXPECT_NEAR(held->rate_out - held->rate_in + beds->rate_out, 0.4, 1e-4);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(b)), 0.01);
}

}  // namespace chf_dendritic_steep_test
}  // namespace pelorin::test
