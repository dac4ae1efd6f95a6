// A lake of three cells of 100 x 100 (a = 10000 each) in a row over a grid
// of two layers: its beds (the bottoms of the lake cells) lie at 99, 100
// and 100, so its bottom is 99 and its stage-volume relation is
//   V(S) = 10000 (S - 99) up to 100, and 10000 + 30000 (S - 100) above.
// Lakebed leakance 0.1: C = 1000 for each bed. The aquifer cells below are
// held near 95 by general-head boundaries (1000 each), below every bed, so
// each wet bed gives the aquifer C times the depth of water over it. Steps
// of one day; stage closure 1e-5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_beds_at_levels_test {

double volume_at(double stage) {
    return stage <= 100.0 ? 10000.0 * std::max(0.0, stage - 99.0) : 10000.0 + 30000.0 * (stage - 100.0);
}

// The aquifer receives what the lake table books as seepage out of the
// lake (one-day steps), takes nothing else from the lake, and its budget
// closes within 0.01 percent, step and run.
void expect_aquifer_books_the_seepage(const std::vector<std::string>& lst, const std::vector<LakeStep>& steps) {
    const std::vector<BudgetTable> budgets = budget_tables(lst);
    ASSERT_EQ(budgets.size(), steps.size());
    double received = 0.0;
    for (std::size_t k = 0; k < budgets.size(); ++k) {
        SCOPED_TRACE("budget of step " + std::to_string(k + 1));
        const BudgetTableTerm* lake = budgets[k].term("   LAKE  SEEPAGE");
        ASSERT_NE(lake, nullptr);
        EXPECT_NEAR(lake->rate_in, steps[k].gw_out, 1e-4 * std::max(1.0, steps[k].gw_out));
        EXPECT_EQ(lake->rate_out, 0.0);
        received += steps[k].gw_out;
        EXPECT_NEAR(lake->cumulative_in, received, 1e-4 * std::max(1.0, received));
        EXPECT_LE(std::fabs(rate_percent_discrepancy(budgets[k])), 0.01);
        EXPECT_LE(std::fabs(cumulative_percent_discrepancy(budgets[k])), 0.01);
    }
}

// Dry at its bottom 99 with P 0.06 and E 0.01 a day. The water of a dry lake
// stands on its lowest area, the bed at 99 (A1 = 10000): 600 fall there, 100
// evaporate and that bed drains the other 500; the beds at 100 lie dry above
// the water and take nothing. So every step: stage 99, volume 0, seepage
// 500 (not 500 through each of the three beds), no stage change.
TEST(LakeBedsAtLevels, DryLakeDrainsNoMoreThanItHolds) {
    ProgramModelRun m("tests/models/lake_beds_at_levels");
    const RunResult r = m.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lake.lst");
    const std::vector<LakeStep> steps = lake_steps(lst);
    ASSERT_EQ(steps.size(), 5u) << joined(lst);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        const LakeStep& t = steps[k];
        EXPECT_NEAR(t.stage, 99.0, 1e-4);
        EXPECT_NEAR(t.precip, 600.0, 1e-3);
        EXPECT_NEAR(t.evap, 100.0, 1e-3);
        EXPECT_NEAR(t.gw_out, 500.0, 1e-2);
        EXPECT_EQ(t.gw_in, 0.0);
        EXPECT_EQ(t.volume, 0.0);
        EXPECT_NEAR(t.change, 0.0, 1e-6);
        EXPECT_NEAR(t.total_change, 0.0, 1e-6);
        EXPECT_NEAR(t.precip - t.evap - t.gw_out, 0.0, 1e-2);
    }
    expect_aquifer_books_the_seepage(lst, steps);
}

// Wet from 100.2 (V = 16000) with P 0.01 and E 0.11 a day: the stage falls
// through the level 100 of the two upper beds in step 2, then only the bed
// at 99 holds water. The stage of a step solves
//   V(S) = V0 + (P - E) sum a_i f_i - seepage,
// where a bed the stage crosses in the step is wet for the part f of the
// step that the stage, moving evenly from S0 to S, stands above it (1 for
// a bed wet all the step), and the seepage of a bed is C times the depth
// over it at the weighted stage Sw = (1 - theta) S0 + theta S (nothing when
// Sw is below it).
//
// theta 1, d = S - 99:
//   step 1: 30000 (S - 100.2) = -3000 - 1000 (S - 99) - 2000 (S - 100):
//           S = 3302000 / 33000 = 100.060606, V = 11818.18, seepage 1181.82;
//   step 2: with u = 0.060606 and f = u / (1.060606 - d),
//           10000 d = 11818.18 - 1000 - 2000 f - 1000 d, the root in (0, 1)
//           of 11000 d^2 - 22484.85 d + 11352.62 = 0: d = 0.910205,
//           f = 0.40296, P = 100 + 200 f, E = 1100 + 2200 f;
//   then d' = (10000 d - 1000) / 11000.
// theta 0.5:
//   step 1: 30000 (S - 100.2) = -3000 - 1000 (Sw - 99) - 2000 (Sw - 100),
//           S = 3151700 / 31500 = 100.053968, V = 11619.05, seepage 1380.95;
//   step 2: u = 0.053968, f = u / (1.053968 - d), Sw below 100 (only the bed
//           at 99 seeps): 10000 d = 11619.05 - 1000 - 2000 f
//           - 1000 (1.053968 + d) / 2, the root of
//           10500 d^2 - 21158.73 d + 10528.78 = 0 in (0, 1): d = 0.896053;
//   then d' = (9500 d - 1000) / 10500, seepage 1000 (d + d') / 2.
TEST(LakeBedsAtLevels, WetLakeCrossingABedLevelKeepsItsTable) {
    struct Case {
        const char* what;
        const char* item2;
        std::vector<double> stage, volume, precip, evap, seepage;
    };
    const Case cases[] = {
        {"theta 1",
         "       1.0       100   0.00001",
         {100.060606, 99.910205, 99.736550, 99.578682, 99.435165},
         {11818.18, 9102.05, 7365.50, 5786.82, 4351.65},
         {300.0, 180.593, 100.0, 100.0, 100.0},
         {3300.0, 1986.52, 1100.0, 1100.0, 1100.0},
         {1181.82, 910.205, 736.550, 578.682, 435.165}},
        {"theta 0.5",
         "       0.5       100   0.00001",
         {100.053968, 99.896053, 99.715476, 99.552098, 99.404279},
         {11619.05, 8960.53, 7154.76, 5520.98, 4042.79},
         {300.0, 168.351, 100.0, 100.0, 100.0},
         {3300.0, 1851.86, 1100.0, 1100.0, 1100.0},
         {1380.95, 975.011, 805.765, 633.787, 478.188}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m("tests/models/lake_beds_at_levels",
                          {{"lake.lk3", "       1.0       100   0.00001", c.item2},
                           {"lake.lk3", "      99.0\n", "     100.2\n"},
                           {"lake.lk3", "      0.06      0.01", "      0.01      0.11"}});
        const RunResult r = m.run("lake.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lake.lst");
        const std::vector<LakeStep> steps = lake_steps(lst);
        ASSERT_EQ(steps.size(), 5u) << joined(lst);
        double volume = 16000.0, stage = 100.2;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k + 1));
            const LakeStep& t = steps[k];
            auto near = [](double hand) { return 1e-4 * std::max(std::fabs(hand), 100.0); };
            EXPECT_NEAR(t.stage, c.stage[k], 1e-4);
            EXPECT_NEAR(t.volume, c.volume[k], near(c.volume[k]));
            EXPECT_NEAR(t.precip, c.precip[k], near(c.precip[k]));
            EXPECT_NEAR(t.evap, c.evap[k], near(c.evap[k]));
            EXPECT_NEAR(t.gw_out, c.seepage[k], near(c.seepage[k]));
            EXPECT_EQ(t.gw_in, 0.0);
            // The table balances to its printed digits, and the volume is
            // the one the stage holds (to the stage's four decimals: 1.5
            // over 30000).
            EXPECT_NEAR(t.volume, volume + t.precip - t.evap - t.gw_out, 1.0);
            EXPECT_NEAR(t.volume, volume_at(t.stage), 2.0);
            EXPECT_NEAR(t.change, t.stage - stage, 2e-4);
            EXPECT_NEAR(t.total_change, t.stage - 100.2, 2e-4);
            volume = t.volume;
            stage = t.stage;
        }
        expect_aquifer_books_the_seepage(lst, steps);
    }
}

}  // namespace lake_beds_at_levels_test
}  // namespace pelorin::test
