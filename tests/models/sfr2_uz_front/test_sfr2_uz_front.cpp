// A kinematic wave beneath one wide-channel reach (ICALC 1, width 5,
// length 100: w L = 500) over a convertible cell of specific yield 0.25,
// θs 0.35 (θr = 0.10), ε 3.5, Ks 1, initial content θr. The streambed
// bottom lies at 10, the water table at 0 (a general-head boundary of
// conductance 1e8 holds it within 1e-5), so the zone is D = 10 thick; DELT 1.
//
// By hand, with a streambed conductivity of at least Ks the zone takes
// q = Ks = 1: θ(q) = θs, the front moves at u = q/(θs - θr) = 4 and meets
// the water table at t* = D/u = 2.5. Steps 1 and 2 store q t w L and send
// nothing down; step 3 sends q w L (3 - t*) = 250 and stores the rest of
// that step's 500; from step 4 on the aquifer gets q w L = 500 per step
// while the zone is quasi-steady, and its table books that step's loss
// and recharge.
// With a streambed conductivity below Ks the rate is what the streambed
// lets through, q = F/(w L), with θ(q) = θr + (θs - θr) (q/Ks)^(1/ε) and
// u = q/(θ(q) - θr): the front arrives within the step k with
// k - 1 < D/u < k and sends q w L (k - D/u) then.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_uz_listing.hpp"

namespace pelorin::test {
namespace test_sfr2_uz_front_test {

const char* FIXTURE = "tests/models/sfr2_uz_front";

struct UzRun {
    std::vector<UzTable> uz;
    std::vector<UzRow> rows;
    std::vector<BudgetTable> model;
};

UzRun run_fixture(const std::vector<FileEdit>& edits) {
    ProgramModelRun m(FIXTURE, edits);
    const RunResult r = m.run("s.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    return {uz_tables(lst), uz_rows(lst), budget_tables(lst)};
}

// Checks that hold in every step: both tables balance, and the aquifer is
// credited what the listing says reached the water table.
void expect_balanced(const UzRun& r, int steps) {
    ASSERT_EQ(r.uz.size(), static_cast<std::size_t>(steps));
    ASSERT_EQ(r.model.size(), static_cast<std::size_t>(steps));
    ASSERT_EQ(r.rows.size(), static_cast<std::size_t>(steps));
    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        EXPECT_LE(std::fabs(r.uz[static_cast<std::size_t>(k)].cumulative_percent), 0.01);
        EXPECT_LE(std::fabs(r.uz[static_cast<std::size_t>(k)].rate_percent), 0.01);
        EXPECT_LE(std::fabs(model_rate_percent(r.model[static_cast<std::size_t>(k)])), 0.01);
    }
}

TEST(Sfr2UzFront, FrontReachesTheWaterTableAtTwoAndAHalf) {
    // Streambed conductivity 10 (capacity Ks), and 0.5: 0.5 (d/b + 1) is
    // above Ks, so the rate into the zone is capped at Ks as the leakage is,
    // and the zone takes no more than the stream loses.
    for (const char* k : {"10.0", "0.5"}) {
        SCOPED_TRACE(std::string("streambed conductivity ") + k);
        const UzRun r = run_fixture({{"s.sfr", "1.0 10.0 0.35", std::string("1.0 ") + k + " 0.35"}});
        expect_balanced(r, 8);
        const double wl = 500.0, tol = 1e-5 * wl;
        // Credit to the aquifer, flow to the water table listed, and the
        // zone's own table, step by step.
        const double credit[8] = {0, 0, 250, 500, 500, 500, 500, 500};
        const double listed[8] = {0, 0, 250, 500, 500, 500, 500, 500};
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE("step " + std::to_string(s + 1));
            const auto i = static_cast<std::size_t>(s);
            const BudgetTableTerm* stream = r.model[i].term("  STREAM LEAKAGE");
            ASSERT_NE(stream, nullptr);
            EXPECT_NEAR(stream->rate_in, credit[s], tol);
            EXPECT_NEAR(r.rows[i].leakage, wl, 1e-4 * wl);
            EXPECT_NEAR(r.rows[i].to_water_table, listed[s], 1e-4 * wl);
            const UzTable& t = r.uz[i];
            const double down = s >= 2 ? 250.0 + wl * (s - 2) : 0.0;
            EXPECT_NEAR(t.loss, wl * (s + 1), tol * (s + 1));
            EXPECT_NEAR(t.recharge, down, tol * (s + 1));
            EXPECT_NEAR(t.storage, wl * std::min(s + 1, 3) - (s >= 2 ? 250.0 : 0.0), tol * (s + 1));
            EXPECT_NEAR(t.loss_rate, wl, tol);
            EXPECT_NEAR(t.recharge_rate, listed[s], tol);
        }
    }
}

TEST(Sfr2UzFront, RateBelowKsFromTheStreambed) {
    const UzRun r = run_fixture({{"s.sfr", "1.0 10.0 0.35", "1.0 0.1 0.35"}});
    expect_balanced(r, 8);
    const double wl = 500.0, f = r.uz[0].loss_rate, q = f / wl;
    ASSERT_GT(q, 0.1);
    ASSERT_LT(q, 1.0);
    const double theta = 0.10 + 0.25 * std::pow(q, 1.0 / 3.5);
    const double u = q / (theta - 0.10), arrival = 10.0 / u;
    const int k = static_cast<int>(std::ceil(arrival));   // the step the front arrives in
    ASSERT_GE(k, 3);
    ASSERT_LE(k, 7);
    for (int s = 1; s <= k; ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        const UzTable& t = r.uz[static_cast<std::size_t>(s - 1)];
        EXPECT_NEAR(t.loss_rate, f, 1e-5 * f);
        // Before the arrival everything is stored (the front at depth u t);
        // in step k the part of the step after D/u goes down.
        const double down = s < k ? 0.0 : f * (k - arrival);
        EXPECT_NEAR(t.recharge_rate, down, 1e-5 * f);
        EXPECT_NEAR(t.storage, f * s - down, 1e-5 * f * s);
    }
    // After the arrival the aquifer gets the whole rate.
    const BudgetTableTerm* stream = r.model[static_cast<std::size_t>(k)].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->rate_in, f, 1e-5 * f);
}

// Transient, steady, transient: the steady period books its loss as
// recharge and keeps the storage change of the first period, so the
// cumulative columns still close after it and in the period that follows
// (which starts again from the steady rate: θs over the whole zone).
TEST(Sfr2UzFront, SteadyPeriodKeepsTheCumulativeStorageChange) {
    std::string oc;
    for (const auto& [period, steps] : {std::pair{1, 4}, std::pair{2, 1}, std::pair{3, 4}})
        for (int k = 1; k <= steps; ++k)
            oc += "PERIOD " + std::to_string(period) + " STEP " + std::to_string(k) + "\nPRINT BUDGET\nSAVE BUDGET\n";
    ProgramModelRun m(FIXTURE, {{"s.bas", "         1         1         1         1         4",
                                 "         1         1         1         3         4"},
                                {"s.bas", "       8.0         8       1.0        TR         0",
                                 "       4.0         4       1.0        TR         0\n"
                                 "       1.0         1       1.0        SS         0\n"
                                 "       4.0         4       1.0        TR         0"},
                                {"s.ghb", "1.0E8\n", "1.0E8\n        -1\n        -1\n"},
                                {"s.sfr", "5.0\n5.0\n", "5.0\n5.0\n-1 0 0\n-1 0 0\n"},
                                {"s.oc", "PERIOD 1 STEP 1\nPRINT BUDGET\nSAVE BUDGET\n", oc}});
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<UzTable> uz = uz_tables(m.lines("s.lst"));
    ASSERT_GE(uz.size(), 9u);
    const UzTable& steady = uz[4];
    EXPECT_NEAR(steady.loss, 2500.0, 5e-3);
    EXPECT_NEAR(steady.storage, 1250.0, 5e-3);
    EXPECT_NEAR(steady.recharge, 1250.0, 5e-3);
    EXPECT_NEAR(steady.storage_rate, 0.0, 1e-9);
    EXPECT_NEAR(steady.recharge_rate, 500.0, 5e-3);
    for (std::size_t k = 0; k < uz.size(); ++k) {
        SCOPED_TRACE("table " + std::to_string(k + 1));
        EXPECT_LE(std::fabs(uz[k].cumulative_percent), 0.01);
        EXPECT_LE(std::fabs(uz[k].rate_percent), 0.01);
    }
}

}  // namespace test_sfr2_uz_front_test
}  // namespace pelorin::test
