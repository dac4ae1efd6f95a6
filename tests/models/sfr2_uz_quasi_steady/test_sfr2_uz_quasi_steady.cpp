// Two wide-channel reaches in a row (ICALC 1, width 5, length 100: w L =
// 500 each) lose to an unsaturated zone D = 2 thick (streambed bottoms at
// 2, the water table held at 0), θs 0.35, θr 0.10 (θs less the specific
// yield 0.25), ε 3.5, Ks 1, initial content θr; DELT 1.
//
// By hand, each reach takes q = Ks = 1 (the streambed conductivity is
// above Ks): θ(q) = θs, the front moves at q/(θs - θr) = 4 and meets the
// water table at t = 0.5 of step 1. In step 1 each reach stores
// (θs - θr) D w L = 250 and sends q w L (1 - 0.5) = 250 down; from step 2
// on the zone is quasi-steady (one wave, the same rate, the same water
// table) and each reach sends down the 500 it loses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_uz_listing.hpp"

namespace pelorin::test {
namespace test_sfr2_uz_quasi_steady_test {

TEST(Sfr2UzQuasiSteady, EveryStepBooksTheLossAndTheRechargeOfItsReaches) {
    ProgramModelRun m("tests/models/sfr2_uz_quasi_steady");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const std::vector<UzTable> uz = uz_tables(lst);
    const std::vector<BudgetTable> model = budget_tables(lst);
    const std::vector<UzRow> rows = uz_rows(lst);
    ASSERT_EQ(uz.size(), 4u);
    ASSERT_EQ(model.size(), 4u);
    ASSERT_EQ(rows.size(), 8u);   // two reaches a step
    const double wl = 500.0, tol = 1e-5 * wl;
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const auto i = static_cast<std::size_t>(k - 1);
        const double sent = k == 1 ? 250.0 : 500.0, stored = k == 1 ? 250.0 : 0.0;
        for (std::size_t reach = 0; reach < 2; ++reach) {
            SCOPED_TRACE("reach " + std::to_string(reach + 1));
            const UzRow& row = rows[2 * i + reach];
            EXPECT_NEAR(row.leakage, wl, 1e-4 * wl);
            EXPECT_NEAR(row.to_water_table, sent, 1e-4 * wl);
            EXPECT_NEAR(row.storage_change, stored, 1e-4 * wl);
        }
        const UzTable& t = uz[i];
        EXPECT_NEAR(t.loss_rate, 2.0 * wl, tol);
        EXPECT_NEAR(t.recharge_rate, 2.0 * sent, tol);
        EXPECT_NEAR(t.storage_rate, 2.0 * stored, tol);
        EXPECT_NEAR(t.loss, 2.0 * wl * k, tol * k);
        EXPECT_NEAR(t.recharge, 2.0 * (250.0 + wl * (k - 1)), tol * k);
        EXPECT_NEAR(t.storage, 2.0 * 250.0, tol * k);
        EXPECT_LE(std::fabs(t.rate_percent), 0.01);
        EXPECT_LE(std::fabs(t.cumulative_percent), 0.01);
        // What reached the water table is what the aquifer was credited with.
        const BudgetTableTerm* stream = model[i].term("  STREAM LEAKAGE");
        ASSERT_NE(stream, nullptr);
        EXPECT_NEAR(t.recharge_rate, stream->rate_in, tol);
        EXPECT_NEAR(t.recharge, stream->cumulative_in, tol * k);
        EXPECT_LE(std::fabs(model_rate_percent(model[i])), 0.01);
    }
}

}  // namespace test_sfr2_uz_quasi_steady_test
}  // namespace pelorin::test
