// A lake of one cell of 100 x 100 (A = 10000) over an aquifer cell, lakebed
// leakance 0.1 there only (C = 1000), starting at stage 105.
//
// With the aquifer head held at h0 = 102 the end-of-step stage is
// S1 = (A S0 - (1 - theta) dt C S0 + dt C h0 + ...) / (A + theta dt C), so
// S_n = 102 + 3 r^n with r = (A - (1 - theta) C) / (A + theta C): 10/11 for
// theta 1 and 9500/10500 for theta 0.5. The in-process steps hold the head
// exactly; the whole run holds it with a general-head boundary of
// conductance G = 1e4 under the lake (a larger one would lose the lake's
// seepage in the 4-byte right-hand side, which then holds G x 102), so there
// the lake sees C and G in series, Ce = C G / (C + G).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lakes/lake_model.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_seepage_decay_test {

constexpr double A = 10000.0, C = 1000.0, H0 = 102.0;

double decay_stage(double theta, double c, int n) {
    return H0 + 3.0 * std::pow((A - (1.0 - theta) * c) / (A + theta * c), n);
}

std::string lake_file(const char* theta) {
    test::LakeFile f;
    f.item2 = test::fixed_fields({theta, "0", "0.0"});
    f.item2.pop_back();
    f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
    return f.text();
}

// Stages, seepage and the lake's volume balance over ten steps, for both
// time weights, with the Newton derivative formed in 8-byte arithmetic (a
// 4-byte perturbed stage equals the stage near 100 and the iteration
// would stall).
TEST(LakeSeepageDecay, StagesDecayTowardTheHeldHeadAndTheVolumeBalanceCloses) {
    for (const char* theta : {"1.0", "0.5"}) {
        test::LakeModel m(lake_file(theta));
        m.define();
        m.s.ISS = 0;
        m.period(1, 0);
        const double th = m.s.stream_lake.THETA;
        m.s.ICBCFL = 0;
        float volume = m.lake(m.s.stream_lake.LAK3_VOLUME);
        EXPECT_FLOAT_EQ(volume, 50000.0f);
        for (int n = 1; n <= 10; ++n) {
            const float solution = m.lake_step(n, [](int) { return H0; });
            const float start = m.lake(m.s.stream_lake.LAK3_STAGE_OLD);
            const float stage = m.lake(m.s.stream_lake.LAKE_STAGE);
            EXPECT_NEAR(stage, decay_stage(th, C, n), 1e-4) << theta << " step " << n;
            // The seepage booked is C (Sw - h0) at the solution's stage.
            const double weighted = (1.0 - th) * start + th * solution;
            EXPECT_NEAR(m.lake(m.p.LAK3_GW_OUTFLOW), C * (weighted - H0), 1e-3) << theta << " step " << n;
            EXPECT_NEAR(m.s.BUDGET_TABLE[static_cast<std::size_t>(m.s.BUDGET_TERM_COUNT - 2)].rate_in,
                        C * (weighted - H0), 1e-3);
            const float next = m.lake(m.s.stream_lake.LAK3_VOLUME);
            const double gain = m.lake(m.p.LAK3_GW_INFLOW) - m.lake(m.p.LAK3_GW_OUTFLOW);
            // Within 1e-5 of the larger term, widened by what a 4-byte stage
            // can resolve over the lake's area (the step starts from the
            // stored stage).
            const double resolution = A * std::nextafter(stage, 1e9f) - A * stage;
            EXPECT_NEAR(next - volume, gain, 1e-5 * std::fabs(gain) + resolution) << theta << " step " << n;
            EXPECT_NEAR(next, (stage - 100.0) * A, 1e-5 * next);
            volume = next;
        }
        const auto lst = m.listing();
        EXPECT_NE(test::find_block(lst, {" ALL LAKES CONVERGED AFTER   1  ITERATIONS"}), -1) << theta;
    }
}

// The whole run through the program: the stages the lake table prints,
// the budget discrepancy of every step, and the seepage entering the
// budget as inflow.
TEST(LakeSeepageDecay, WholeRunMatchesTheSeriesConductance) {
    const double g = 1e4, ce = C * g / (C + g);
    for (const char* theta : {"1.0", "0.5"}) {
        test::ProgramModelRun run("tests/models/lake_seepage_decay",
                                  {{"lake.lk3", "       1.0         0       0.0\n", test::fixed_fields({theta, "0", "0.0"})}});
        ASSERT_EQ(run.run("lake.nam").exit_status, 0);
        const auto lst = run.lines("lake.lst");
        const double th = std::stod(theta);
        std::vector<double> stages;
        for (std::size_t i = 0; i + 1 < lst.size(); ++i)
            if (lst[i] == " LAKE     STAGE     PRECIP       EVAP       RUNOFF") stages.push_back(std::stod(lst[i + 1].substr(5, 10)));
        ASSERT_EQ(stages.size(), 10u);
        for (int n = 1; n <= 10; ++n) EXPECT_NEAR(stages[static_cast<std::size_t>(n - 1)], decay_stage(th, ce, n), 1e-4) << n;
        const auto tables = test::budget_tables(lst);
        ASSERT_EQ(tables.size(), 10u);
        double previous = 105.0;
        for (const auto& t : tables) {
            EXPECT_LE(std::fabs(test::rate_percent_discrepancy(t)), 0.01) << "step " << t.kstp;
            const auto* seepage = t.term("   LAKE  SEEPAGE");
            ASSERT_NE(seepage, nullptr);
            const double stage = stages[static_cast<std::size_t>(t.kstp - 1)];
            EXPECT_NEAR(seepage->rate_in, C * ((1.0 - th) * previous + th * stage - (H0 + (seepage->rate_in / g))), 0.15);
            EXPECT_EQ(seepage->rate_out, 0.0);
            previous = stage;
        }
    }
}

// The older form moves the stage inside the flow iterations by its weighted
// balance: with the head held at h0, theta 1 gives S_n = 102 + 3 (10/11)^n
// and theta 0 the explicit S_n = 102 + 3 (1 - C / A)^n = 102 + 3 0.9^n. The
// budget's end-of-step stage repeats the update with the same heads, and
// the volume is the depth over the lakebed times the area.
TEST(LakeSeepageDecay, OlderFormMovesTheStageByItsWeightedBalance) {
    for (const char* theta : {"1.0", "0.0"}) {
        test::LakeModel m(lake_file(theta));
        m.define(1999);
        m.s.ISS = 0;
        m.period(1, 0);
        const double th = m.s.stream_lake.THETA;
        m.s.ICBCFL = 0;
        double start = 105.0;   // the stage the step starts from
        for (int n = 1; n <= 10; ++n) {
            const float solution = m.lake_step(n, [](int) { return H0; });
            const double expected = H0 + 3.0 * std::pow(th == 1.0 ? 10.0 / 11.0 : 0.9, n);
            EXPECT_NEAR(solution, expected, 1e-4) << theta << " step " << n;
            EXPECT_NEAR(m.lake(m.s.stream_lake.LAKE_STAGE), expected, 1e-4) << theta << " step " << n;
            const double weighted = (1.0 - th) * start + th * solution;
            EXPECT_NEAR(m.lake(m.p.LAK3_GW_OUTFLOW), C * (weighted - H0), 2e-3) << theta << " step " << n;
            EXPECT_NEAR(m.lake(m.s.stream_lake.LAK3_VOLUME), (expected - 100.0) * A, 2.0) << theta << " step " << n;
            start = m.lake(m.s.stream_lake.LAKE_STAGE);
        }
    }
}

// The whole run of the older form (a positive LK3 unit), in steps of 0.1:
// the stages of the lake table (two decimals) follow the series
// conductance of lakebed and boundary for both time weights, r = (A - (1 -
// theta) Ce dt) / (A + theta Ce dt), and every step's budget closes. The
// stage of a flow iteration lags the heads by one iteration, so with theta
// 1 the iterations close while the stage still moves a little; short steps
// keep that below the budget's closure.
TEST(LakeSeepageDecay, OlderFormWholeRunMatchesTheSeriesConductance) {
    const double g = 1e4, ce = C * g / (C + g), dt = 0.1;
    for (const char* theta : {"1.0", "0.0"}) {
        test::ProgramModelRun run("tests/models/lake_seepage_decay",
                                  {{"lake.lk3", "       1.0         0       0.0\n", test::fixed_fields({theta, "0", "0.0"})},
                                   {"lake.nam", "LK3 -41", "LK3 41"},
                                   {"lake.bas", "      10.0        10       1.0", "       1.0        10       1.0"}});
        ASSERT_EQ(run.run("lake.nam").exit_status, 0);
        const auto lst = run.lines("lake.lst");
        const double th = std::stod(theta);
        std::vector<double> stages;
        for (std::size_t i = 0; i + 1 < lst.size(); ++i)
            if (lst[i] == " LAKE   STAGE     PRECIP       EVAP       RUNOFF") stages.push_back(std::stod(lst[i + 1].substr(5, 8)));
        ASSERT_EQ(stages.size(), 10u);
        for (int n = 1; n <= 10; ++n)
            EXPECT_NEAR(stages[static_cast<std::size_t>(n - 1)],
                        H0 + 3.0 * std::pow((A - (1.0 - th) * ce * dt) / (A + th * ce * dt), n), 0.005 + 1e-4)
                << theta << " " << n;
        const auto tables = test::budget_tables(lst);
        ASSERT_EQ(tables.size(), 10u);
        for (const auto& t : tables) {
            EXPECT_LE(std::fabs(test::rate_percent_discrepancy(t)), 0.01) << theta << " step " << t.kstp;
            const auto* seepage = t.term("   LAKE  SEEPAGE");
            ASSERT_NE(seepage, nullptr);
            EXPECT_GT(seepage->rate_in, 0.0);
            EXPECT_EQ(seepage->rate_out, 0.0);
        }
    }
}

}  // namespace lake_seepage_decay_test
}  // namespace pelorin
