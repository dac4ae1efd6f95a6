// Rain i = 3e-6 on a plane of L = 800 (16 overland nodes of 50, one row of
// width W = 10), bed slope S = 0.05, Manning n = 0.015, rill height 1e-4,
// over fixed cells with bed leakance 0 (ISCHEME 0), starting with no water
// above bed + rill; a zero-depth-gradient outlet at column 16; 180 steps
// of 30. The kinematic wave with alpha = sqrt(S) / n and m = 5/3 reaches
// equilibrium at tc = (i L / alpha)^(1/m) / i = 1766 and its outflow is
// i L W (t / tc)^m before tc, i L W = 0.024 after.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace {

const char* FIXTURE = "tests/models/olf_rising_limb";

TEST(OlfRisingLimb, OutflowFollowsTheKinematicRisingLimbAndTheTableCloses) {
    const double i = 3e-6, L = 800.0, W = 10.0, alpha = std::sqrt(0.05) / 0.015, m = 5.0 / 3.0;
    const double tc = std::pow(i * L / alpha, 1.0 / m) / i;
    ASSERT_NEAR(tc, 1766.0, 1.0);
    ProgramModelRun run(FIXTURE, {{"r.nam", "OLF 25 r.olf", "OLF 25 r.olf\nOC 12 r.oc"}});
    write_text(run.path("r.oc"), every_step_budget({180}));
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "r.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("r.lst"));
    ASSERT_EQ(tables.size(), 180u);
    auto outflow = [&](int step) { return tables[static_cast<std::size_t>(step - 1)].term("SPECIAL BOUNDARY")->rate_out; };
    // Steps ending nearest 0.5 tc and 0.8 tc, against the reference at their times.
    for (const int step : {29, 47}) {
        const double t = 30.0 * step;
        EXPECT_NEAR(outflow(step), i * L * W * std::pow(t / tc, m), 0.1 * i * L * W * std::pow(t / tc, m))
            << "step " << step;
    }
    for (int step = 177; step <= 180; ++step) EXPECT_NEAR(outflow(step), 0.024, 0.01 * 0.024) << "step " << step;
    for (const BudgetTable& t : tables) {
        EXPECT_NEAR(t.term("   OLF  RECHARGE")->rate_in, 0.024, 1e-7) << "step " << t.kstp;
        EXPECT_LE(std::fabs(t.rate_percent), 0.01) << "step " << t.kstp;
    }
}

}  // namespace
}  // namespace pelorin::test
