// The tilted V-catchment at equilibrium: two hillslopes of 800 m by 1000 m
// in cells of 100 m (cross slope 0.05 towards the middle, Manning n 0.015)
// around a middle column 20 m wide (n 0.15) that slopes 0.02 towards row
// 10, over one layer of fixed cells with bed leakance 0, rain 3e-6 through
// the recharge package and a zero-depth-gradient outlet (direction 1, slope
// 0.02, width DELR = 20) at the middle node of row 10. The equilibrium is
// reached in time (as on the kinematic plane, a steady period's Picard
// iterations do not settle on these slopes): 2000 in 100 growing steps from
// a wet start, then 28000 in steps of 40. At equilibrium all the rain, 3e-6 x 1.62e6 m2 = 4.86 m3/s, leaves through the outlet,
// whose law q = d^(5/3) sqrt(S) / n per unit width gives the depth above
// bed + rill d = ((4.86 / 20) 0.15 / sqrt(0.02))^(3/5) = 0.4433.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_v_catchment_test {

const char* FIXTURE = "tests/models/olf_v_catchment";

TEST(OlfVCatchment, AllTheRainLeavesThroughTheOutletAtItsLawDepth) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "v.nam"});
    SharedData& s = run.s;
    for (int kper = 1; kper <= 2; ++kper)
        ASSERT_TRUE(run_surface_period(run, kper))
            << "period " << kper << " step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const double inflow = 3e-6 * (16 * 100.0 + 20.0) * 1000.0;
    const double expected = std::pow(inflow / 20.0 * 0.15 / std::sqrt(0.02), 0.6);
    EXPECT_NEAR(expected, 0.4433, 5e-5);
    // Node (row 10, column 9); its outlet level is bed + rill rounded to 4 bytes.
    const int outlet = s.SUBSURFACE_NODE_COUNT + 9 * 17 + 9;
    const double depth = s.HNEW().get(static_cast<std::size_t>(outlet)) - static_cast<double>(10.001f);
    EXPECT_NEAR(depth, expected, 1e-4 * expected);
}

// The same equilibrium with the Newton terms of the overland rows: the
// heads of both solutions agree within 2 HCLOSE and both give the outlet
// depth of the outlet law.
TEST(OlfVCatchment, NewtonAndPicardReachTheSameEquilibrium) {
    const SurfaceRunResult picard = run_surface_fixture(FIXTURE, "v.nam", 2, {});
    const SurfaceRunResult newton = run_surface_fixture(FIXTURE, "v.nam", 2, pg4_newton_edits("v.pg4"));
    ASSERT_TRUE(picard.converged);
    ASSERT_TRUE(newton.converged);
    ASSERT_EQ(newton.overland_heads.size(), 170u);
    for (std::size_t k = 0; k < 170; ++k)
        EXPECT_NEAR(newton.overland_heads[k], picard.overland_heads[k], 2.0 * newton.hclose) << "node " << k + 1;
    const double expected = std::pow(3e-6 * 1620.0 * 1000.0 / 20.0 * 0.15 / std::sqrt(0.02), 0.6);
    for (const SurfaceRunResult* r : {&picard, &newton})
        EXPECT_NEAR(r->overland_heads[9 * 17 + 8] - static_cast<double>(10.001f), expected, 1e-4 * expected);
    std::printf("V-catchment, outer iterations of 800 steps: Picard %ld, Newton %ld\n", picard.outer_iterations,
                newton.outer_iterations);
}

// With the Newton terms and residual backtracking (BFACT 0.2, RESRED 1) a
// steady period reaches the equilibrium from the wet start (without
// backtracking the full Newton steps from that start run away).
TEST(OlfVCatchment, SteadyPeriodWithNewtonTermsAndBacktracking) {
    std::vector<FileEdit> edits = {{"v.pg4", "       500       100         0         0         0",
                                    "       500       100         1       0.2       1.0"},
                                   {"v.pg4", "    1.0E-8         1       0.0", "    1.0E-8         1         5       0.0"},
                                   {"v.bas", "    2000.0       100      1.02        TR         0",
                                    "       1.0         1       1.0        SS         0"}};
    const SurfaceRunResult r = run_surface_fixture(FIXTURE, "v.nam", 1, edits);
    ASSERT_TRUE(r.converged);
    EXPECT_LE(r.outer_iterations, 40);
    const double expected = std::pow(3e-6 * 1620.0 * 1000.0 / 20.0 * 0.15 / std::sqrt(0.02), 0.6);
    EXPECT_NEAR(r.overland_heads[9 * 17 + 8] - static_cast<double>(10.001f), expected, 1e-4 * expected);
}

// The whole program with the Newton terms: all the rain leaves through the
// outlet and the table closes.
TEST(OlfVCatchment, NewtonBudgetAtEquilibrium) {
    ProgramModelRun run(FIXTURE, pg4_newton_edits("v.pg4"));
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "v.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("v.lst"));
    ASSERT_FALSE(tables.empty());
    EXPECT_NEAR(tables.back().term("SPECIAL BOUNDARY")->rate_out, 4.86, 1e-4 * 4.86);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables.back())), 0.01);
}

// The whole program: at the equilibrium the outlet's rate is the rain on
// the catchment, 3e-6 x 1.62e6 = 4.86.
TEST(OlfVCatchment, OutletRateIsTheRainAtEquilibrium) {
    ProgramModelRun run(FIXTURE);
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "v.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("v.lst"));
    ASSERT_FALSE(tables.empty());
    EXPECT_NEAR(tables.back().term("SPECIAL BOUNDARY")->rate_out, 4.86, 1e-4 * 4.86);
    EXPECT_NEAR(tables.back().term("   OLF  RECHARGE")->rate_in, 4.86, 1e-6);
}

// Ninety minutes of rain in steps of 30, then ninety minutes of recession:
// at every step the rain equals the outflow plus the water taken into
// storage, within the table's discrepancy.
TEST(OlfVCatchment, RainEqualsOutflowPlusStorageAtEveryStep) {
    ProgramModelRun run(FIXTURE, {{"v.nam", "OLF 25 v.olf", "OLF 25 v.olf\nOC 12 v.oc"},
                                  {"v.bas",
                                   "    2000.0       100      1.02        TR         0\n"
                                   "   28000.0       700       1.0        TR         0",
                                   "    5400.0       180       1.0        TR         0\n"
                                   "    5400.0       180       1.0        TR         0"},
                                  {"v.rch", "CONSTANT 3.0E-6\n         0         0         0         0         0\nCONSTANT 3.0E-6",
                                   "CONSTANT 3.0E-6\n         0         0         0         0         0\nCONSTANT 0.0"}});
    write_text(run.path("v.oc"), every_step_budget({180, 180}));
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "v.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("v.lst"));
    ASSERT_EQ(tables.size(), 360u);
    for (const BudgetTable& t : tables) {
        SCOPED_TRACE("period " + std::to_string(t.kper) + " step " + std::to_string(t.kstp));
        const double rain = t.term("   OLF  RECHARGE")->rate_in;
        const double out = t.term("SPECIAL BOUNDARY")->rate_out;
        const BudgetTableTerm* storage = t.term("     STORAGE OLF");
        const double gained = storage->rate_out - storage->rate_in;
        EXPECT_NEAR(rain, t.kper == 1 ? 4.86 : 0.0, 1e-6);
        EXPECT_NEAR(rain, out + gained, 1e-4 * 0.5 * (rain + out + storage->rate_in + storage->rate_out));
        EXPECT_LE(std::fabs(t.rate_percent), 0.01);
    }
    // The recession drains the catchment.
    EXPECT_LT(tables.back().term("SPECIAL BOUNDARY")->rate_out, tables[179].term("SPECIAL BOUNDARY")->rate_out);
}

}  // namespace olf_v_catchment_test
}  // namespace pelorin::test
