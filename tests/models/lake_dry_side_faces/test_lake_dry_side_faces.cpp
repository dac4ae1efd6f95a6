// A lake of the 2006 form in the cell (2, 2) of layers 1 and 2 (layer 1
// from 106 to 110, layer 2 from 100 to 106, so its bottom is 100), over
// the layer-3 cell a general-head boundary holds at 95 (10000), with two
// more boundaries across layer 3 (96 and 94) that keep water moving under
// it. Its bed of leakance 0.1 gives C = 1000; with the head below the bed
// the lake loses C (S - 100). Its one active side is the layer-2 cell
// (2, 3), confined at 108 by a boundary of 1000 and cut off from layer 3:
// the side face joins the aquifer's 2 K dy / dx = 20 and the lakebed's
// 0.001 x 100 = 0.1 in series, 0.0995 per unit saturated thickness over
// the 6 of the layer, C' = 0.597. Evaporation 0.05 a day (500 over the
// lake), theta 1, ten steps of one day from 100.2.
//
// Step 1: A (S - 100.2) = -500 - C (S - 100) + C' (108 - S), S = 100.1368.
// The lake empties in step 4 and stays at its bottom, 100, the bottom of
// the side cell too. The side cell's head stands above the side's top, so
// the side still seeps into the dry lake, where it evaporates: the side
// cell gives it, q = C' (h - 100) with 1000 (108 - h) = q, q = 4.7733, and
// the aquifer's budget books what the lake's table books.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_dry_side_faces_test {

TEST(LakeDrySideFaces, ADryLakeTakesThroughItsSidesWhatTheAquiferGives) {
    ProgramModelRun run("tests/models/lake_dry_side_faces");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = run.lines("lake.lst");
    const std::vector<BudgetTable> budgets = budget_tables(lst);
    const std::vector<LakeStep> steps = lake_steps(lst);
    ASSERT_EQ(budgets.size(), 10u);
    ASSERT_EQ(steps.size(), 10u);

    const double a = 1e4, c = 1000.0, side = 6.0 / (1.0 / 20.0 + 1.0 / 0.1);
    EXPECT_NEAR(steps[0].stage, (a * 100.2 - 500.0 + c * 100.0 + side * 108.0) / (a + c + side), 1e-4);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        const BudgetTable& b = budgets[k];
        EXPECT_LE(std::fabs(rate_percent_discrepancy(b)), 0.5);
        // The aquifer gives and takes what the lake's table books.
        const BudgetTableTerm* lake = b.term("   LAKE  SEEPAGE");
        ASSERT_NE(lake, nullptr);
        EXPECT_NEAR(lake->rate_out, steps[k].gw_in, 1e-3 * std::max(1.0, steps[k].gw_in));
        EXPECT_NEAR(lake->rate_in, steps[k].gw_out, 1e-3 * std::max(1.0, steps[k].gw_out));
        if (k >= 4) {
            EXPECT_EQ(steps[k].stage, 100.0);
            EXPECT_EQ(steps[k].volume, 0.0);
            const double q = side * 1000.0 * 8.0 / (1000.0 + side);
            EXPECT_NEAR(steps[k].gw_in, q, 2e-4);
            EXPECT_NEAR(steps[k].evap, q, 2e-4);
        }
    }
}

}  // namespace lake_dry_side_faces_test
}  // namespace pelorin::test
