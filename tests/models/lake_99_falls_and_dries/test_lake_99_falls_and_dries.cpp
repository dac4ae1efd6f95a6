// Two lakes of the 1999 form in one row of cells of 100 x 100 over a lower
// layer, joined over a sill at 101. Lake 1 lies on beds at 99, 100 and 100
// (columns 1-3, leakance 0.1, C = 1000 each), so that it holds
//   V1(S) = 10000 (S - 99) up to 100, and 10000 + 30000 (S - 100) above;
// lake 2 on two beds at 100 (columns 5-6, leakance 0.01). General-head
// boundaries (1000) hold the cells under the beds near 95.
//
// Period 1 (ten steps of 2): lake 2 starts at 101.5 over the sill, is held
// at the sill while lake 1 takes its water, then evaporates (0.1) until it
// dries in step 6; lake 1 drains through its beds and falls through 100 in
// step 7. Period 2 (four steps of 2): the boundaries under lake 2 rise to
// 100.5, and the dry lake rewets and fills from below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_99_falls_and_dries_test {

double lake1_volume(double stage) {
    return stage <= 100.0 ? 10000.0 * std::max(0.0, stage - 99.0) : 10000.0 + 30000.0 * (stage - 100.0);
}

// What lake 1 gives the aquifer in a step of 2 at stage S: C (S - B) over
// every bed B below S (the heads under the beds stay below them).
double lake1_seepage(double stage) {
    double q = 0.0;
    for (double bed : {99.0, 100.0, 100.0}) q += stage > bed ? 1000.0 * (stage - bed) : 0.0;
    return 2.0 * q;
}

double largest_term(const LakeStep& t) {
    return std::max({t.precip, t.evap, std::fabs(t.runoff), t.gw_in, t.gw_out, t.sw_in, t.sw_out, std::fabs(t.use),
                     std::fabs(t.influx)});
}

TEST(Lake99FallsAndDries, EveryVolumeIsThePreviousOnePlusTheBookedTerms) {
    ProgramModelRun run("tests/models/lake_99_falls_and_dries");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = run.lines("lake.lst");

    const std::vector<BudgetTable> budgets = budget_tables(lst);
    ASSERT_EQ(budgets.size(), 14u);
    for (const BudgetTable& b : budgets) {
        SCOPED_TRACE("budget of step " + std::to_string(b.kstp) + ", period " + std::to_string(b.kper));
        EXPECT_LE(std::fabs(rate_percent_discrepancy(b)), 0.5);
    }

    const std::vector<std::vector<LakeStep>> tables = lake_tables(lst);
    ASSERT_EQ(tables.size(), 14u);
    // The volumes at the initial stages 100.5 and 101.5.
    std::vector<double> previous = {lake1_volume(100.5), 20000.0 * 1.5};
    bool crossed = false, dried = false;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        ASSERT_EQ(tables[k].size(), 2u);
        for (std::size_t l = 0; l < 2; ++l) {
            SCOPED_TRACE("lake " + std::to_string(l + 1) + ", table " + std::to_string(k + 1));
            const LakeStep& t = tables[k][l];
            // Terms and volumes in five digits.
            const double digits = 1e-4 * (largest_term(t) + std::fabs(t.volume) + std::fabs(previous[l]));
            EXPECT_NEAR(t.volume - previous[l], t.net(), 5e-3 * largest_term(t) + digits);
            previous[l] = t.volume;
        }
        // Lake 1 stands where its volume puts it (the stage in two decimals).
        const LakeStep& one = tables[k][0];
        const double area = one.stage > 100.0 ? 30000.0 : 10000.0;
        EXPECT_NEAR(lake1_volume(one.stage), one.volume, area * 0.005 + 1.0) << "table " << k + 1;
        // ... and, where no water came over the sill after the balance, the
        // aquifer was solved with that stage (fully implicit).
        const double beds = one.stage > 100.0 ? 3.0 : 1.0;
        if (one.influx == 0.0) {
            EXPECT_NEAR(one.gw_out, lake1_seepage(one.stage), 2.0 * beds * 1000.0 * 0.005 + 1.0) << "table " << k + 1;
        }
        if (k > 0 && tables[k - 1][0].stage > 100.0 && one.stage < 100.0) crossed = true;
        if (tables[k][1].volume == 0.0) dried = true;
    }
    EXPECT_TRUE(crossed);
    EXPECT_TRUE(dried);
    // Held at the sill in the first step, filled from below at the end.
    EXPECT_NEAR(tables[0][1].stage, 101.0, 1e-9);
    EXPECT_LT(tables[0][1].influx, 0.0);
    EXPECT_GT(tables.back()[1].volume, 0.0);
    EXPECT_GT(tables.back()[1].gw_in, 0.0);
}

}  // namespace lake_99_falls_and_dries_test
}  // namespace pelorin::test
