// A lake of one cell of 100 x 100 (A = 10000) with its bed at 100 over the
// aquifer cell (2, 2, 2), which a general-head boundary of conductance
// G = 500 holds; the lakebed leakance 0.1 gives C = 1000, so the lake and
// the boundary head H meet through k = G C / (G + C) = 1000 / 3, and the
// aquifer has next to no storage. P 0.01 and E 0.11 a day (100 and 1100
// over the lake); the lake starts at 100.1 (1000). Period 1: H = 101 for
// five days; period 2: H = 104 for three days.
//
// The head stands above the bed, wet or dry. A wet step solves
//   A (S - S0) = 100 - 1100 + k (H - Sw),  Sw = (1 - theta) S0 + theta S;
// a dry lake at 100 (Sw = 100) takes k (H - 100) from the aquifer.
// Period 1: the lake empties in step 2 and stays dry, the inflow 333.33
// (less than its evaporation could take) evaporating with the rain. Period
// 2: the dry lake would take 1333.33, more than its evaporation: it wets
// again and rises.
//
// theta 1: S = (A S0 - 1000 + k H) / (A + k):
//   P1 S1: 100.032258, inflow 322.58; P1 S2: the balance falls below the
//   bed, the lake empties: inflow 333.33, evaporation 322.58 + 100 + 333.33;
//   P2 S1: 100.032258 (inflow 1322.58), then 100.063476, 100.093686.
// theta 0.5: S = (A S0 - 1000 + k (H - S0 / 2)) / (A + k / 2):
//   P1 S1: 100.031148, inflow 311.48; P1 S2: empties with Sw = (S0 + 100)
//   / 2, inflow k (101 - Sw) = 328.14; P2 S1: 100.032787 (inflow 1327.87),
//   then 100.064499, 100.095171.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_dries_over_high_head_test {

int count(const std::vector<std::string>& lst, const std::string& line) {
    return static_cast<int>(std::count(lst.begin(), lst.end(), line));
}

// The run converges in every step, the drying step included, to the dry
// state the inflow gives in period 1 and to the wet one in period 2; every
// lake table balances and matches the hand values; the aquifer gives the
// lake what the table books, and the model budget closes.
TEST(LakeDriesOverHighHead, ConvergesToTheDryOrTheRewettedState) {
    struct Case {
        const char* what;
        const char* item2;
        std::vector<double> stage, inflow, evap;
    };
    const Case cases[] = {
        {"theta 1",
         "       1.0         0       0.0",
         {100.032258, 100.0, 100.0, 100.0, 100.0, 100.032258, 100.063476, 100.093686},
         {322.581, 333.333, 333.333, 333.333, 333.333, 1322.58, 1312.18, 1302.11},
         {1100.0, 755.914, 433.333, 433.333, 433.333, 1100.0, 1100.0, 1100.0}},
        {"theta 0.5",
         "       0.5         0       0.0",
         {100.031148, 100.0, 100.0, 100.0, 100.0, 100.032787, 100.064499, 100.095171},
         {311.475, 328.142, 333.333, 333.333, 333.333, 1327.87, 1317.12, 1306.72},
         {1100.0, 739.617, 433.333, 433.333, 433.333, 1100.0, 1100.0, 1100.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m("tests/models/lake_dries_over_high_head",
                          {{"lake.lk3", "       1.0         0       0.0", c.item2}});
        const RunResult r = m.run("lake.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lake.lst");
        EXPECT_FALSE(std::any_of(lst.begin(), lst.end(),
                                 [](const std::string& line) { return line.find("FAILED TO CONVERGE") != std::string::npos; }));
        const std::vector<LakeStep> steps = lake_steps(lst);
        ASSERT_EQ(steps.size(), 8u) << joined(lst);
        const std::vector<BudgetTable> budgets = budget_tables(lst);
        ASSERT_EQ(budgets.size(), 8u);
        double volume = 1000.0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k + 1) + " of the run");
            const LakeStep& t = steps[k];
            auto near = [](double hand) { return 1e-4 * std::max(std::fabs(hand), 1000.0); };
            EXPECT_NEAR(t.stage, c.stage[k], 1e-4);
            EXPECT_NEAR(t.gw_in, c.inflow[k], near(c.inflow[k]));
            EXPECT_NEAR(t.evap, c.evap[k], near(c.evap[k]));
            EXPECT_EQ(t.gw_out, 0.0);
            EXPECT_NEAR(t.precip, 100.0, 1e-3);
            EXPECT_NEAR(t.volume, volume + t.precip - t.evap + t.gw_in, near(t.volume));
            EXPECT_NEAR(t.volume, (t.stage - 100.0) * 1e4, 1.0);
            volume = t.volume;
            const BudgetTableTerm* lake = budgets[k].term("   LAKE  SEEPAGE");
            ASSERT_NE(lake, nullptr);
            EXPECT_NEAR(lake->rate_out, t.gw_in, 1e-4 * t.gw_in);
            EXPECT_EQ(lake->rate_in, 0.0);
            EXPECT_LE(std::fabs(rate_percent_discrepancy(budgets[k])), 0.01);
            EXPECT_LE(std::fabs(cumulative_percent_discrepancy(budgets[k])), 0.01);
        }
        EXPECT_EQ(count(lst, " ..........LAKE  1 HAS JUST GONE DRY.........."), 1);
        EXPECT_EQ(count(lst, " ..........LAKE  1 IS DRY.........."), 3);
        EXPECT_EQ(count(lst, " AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THAN LAKE BOTTOM ELEVATION"), 3);
    }
}

}  // namespace lake_dries_over_high_head_test
}  // namespace pelorin::test
