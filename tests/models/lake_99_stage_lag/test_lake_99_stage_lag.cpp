// A lake of the 1999 form fed by a stream, over an aquifer that a
// general-head boundary holds near 102. The lake is one cell of 100 x 100
// (A = 10000, bottom 100) whose bed of leakance 0.1 (C = 1000) lies over
// the cell the boundary (10000) holds: C and the boundary in series give
// 909.09. Segment 1 (ICALC 0, no streambed leakage) brings 500 in period 1
// (two steps of 500) and 5000 in period 2 (five steps of 10); segment 2
// (outlet at 103) carries the lake's outflow once the stage is above it.
//
// In each flow iteration the seepage terms take the stage the previous
// iteration left, and the stage then moves with the new heads: a step that
// closed as soon as the heads stopped moving would book in its budget a
// seepage at a stage the aquifer never saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_99_stage_lag_test {

TEST(Lake99StageLag, TheStepClosesOnTheStageTheAquiferSaw) {
    ProgramModelRun run("tests/models/lake_99_stage_lag");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = run.lines("lake.lst");

    const std::vector<BudgetTable> budgets = budget_tables(lst);
    ASSERT_EQ(budgets.size(), 7u);
    for (const BudgetTable& b : budgets) {
        SCOPED_TRACE("budget of step " + std::to_string(b.kstp) + ", period " + std::to_string(b.kper));
        EXPECT_LE(std::fabs(rate_percent_discrepancy(b)), 0.5);
        // All the lake gives the aquifer leaves it through the boundary.
        const BudgetTableTerm* lake = b.term("   LAKE  SEEPAGE");
        const BudgetTableTerm* boundary = b.term(" HEAD DEP BOUNDS");
        ASSERT_NE(lake, nullptr);
        ASSERT_NE(boundary, nullptr);
        EXPECT_NEAR(lake->rate_in, boundary->rate_out, 5e-3 * boundary->rate_out);
    }

    const std::vector<LakeStep> steps = lake_steps(lst);
    ASSERT_EQ(steps.size(), 7u);
    // Period 1 ends at the lake's balance: 500 = 909.09 (S - 102).
    EXPECT_NEAR(steps[1].stage, 102.55, 0.006);
    const double dt[] = {500, 500, 10, 10, 10, 10, 10};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("lake table of step " + std::to_string(k + 1));
        const LakeStep& t = steps[k];
        // The seepage the lake table books is what the budget booked.
        EXPECT_NEAR(t.gw_out, budgets[k].term("   LAKE  SEEPAGE")->rate_in * dt[k], 1e-3 * t.gw_out);
        if (k == 0) continue;
        // The volume moves by what the table books.
        const double largest = std::max({t.sw_in, t.sw_out, t.gw_out});
        EXPECT_NEAR(t.volume - steps[k - 1].volume, t.net(), 5e-3 * largest + 1e-4 * t.volume);
    }
}

}  // namespace lake_99_stage_lag_test
}  // namespace pelorin::test
