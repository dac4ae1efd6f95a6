// The tilted V-catchment (two hillslopes of 800 m by 1000 m, cross slope
// 0.05 towards the middle, Manning n 0.015, around a middle column 20 m wide
// that slopes 0.02 towards row 10) with its middle column carried by a
// channel reach: ten rectangular segments of 100 m, 20 m wide, n 0.15, bed
// slope 0.02, bed 0.5 below the land surface, one beneath each middle cell,
// over fixed cells with bed leakance 0. Rain of 3e-6 falls through the
// recharge package on every overland node; the overland nodes have no outlet
// of their own, so the middle ones spill over the banks into the segments
// beneath, and a zero-depth-gradient boundary (slope 0.02) on segment 10
// lets the water out. The equilibrium is reached in time from a nearly dry
// overland start (2 mm, 1 mm above the rill storage) and 0.1 m in the
// segments: 3000 in steps of 10, then 3200 in steps of 20 (with the weirs
// between the middle nodes and the segments the Picard iterations of steps
// of 20 or more on the rising limb, and of 30 near the equilibrium, do not
// settle within 500 iterations).
// At equilibrium all the rain, 3e-6 x 1.62e6 m2 = 4.86 m3/s, leaves through
// that boundary, whose law for a rectangle (hydraulic radius = depth) gives
// the depth above bed + rill d = ((4.86 / 20) 0.15 / sqrt(0.02))^(3/5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channel/chf1_segment_columns.hpp"
#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_v_catchment_test {

TEST(ChfVCatchment, AllTheRainLeavesThroughTheLastSegmentAtItsLawDepth) {
    FlowModelRun run("tests/models/chf_v_catchment");
    run.start({"3", "v.nam"});
    SharedData& s = run.s;
    long iterations = 0;
    for (int kper = 1; kper <= 2; ++kper)
        ASSERT_TRUE(run_surface_period(run, kper, [&](FlowModelRun& m) { iterations += m.s.KITER; }))
            << "period " << kper << " step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const double inflow = 3e-6 * (16 * 100.0 + 20.0) * 1000.0;
    EXPECT_NEAR(inflow, 4.86, 1e-12);
    const double expected = std::pow(inflow / 20.0 * 0.15 / std::sqrt(0.02), 0.6);
    EXPECT_NEAR(expected, 0.4433, 5e-5);
    const int offset = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    const double floor = s.SEGPROP_COLUMN(CHF_SEG_BED).get(10) + s.SEGPROP_COLUMN(CHF_SEG_RILL).get(10);
    EXPECT_NEAR(floor, 9.5 + 1.0e-6, 1e-9);
    const double depth = s.HNEW().get(static_cast<std::size_t>(offset + 10)) - floor;
    EXPECT_NEAR(depth, expected, 1e-4 * expected);
    std::printf("V-catchment with a channel: depth at the outlet segment %.6f after %ld outer iterations\n", depth,
                iterations);
}

// The whole program: at the equilibrium the rain on the overland nodes
// leaves through the channel's boundary, the bank exchange pair mirrors
// itself and the table closes.
TEST(ChfVCatchment, BoundaryOutflowIsTheRainInTheBudgetTable) {
    ProgramModelRun run("tests/models/chf_v_catchment");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "v.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("v.lst"));
    ASSERT_FALSE(tables.empty());
    const BudgetTable& t = tables.back();
    ASSERT_NE(t.term("CHF SP. BOUNDARY"), nullptr);
    ASSERT_NE(t.term("   OLF  RECHARGE"), nullptr);
    EXPECT_NEAR(t.term("   OLF  RECHARGE")->rate_in, 4.86, 1e-4 * 4.86);
    EXPECT_NEAR(t.term("CHF SP. BOUNDARY")->rate_out, 4.86, 1e-4 * 4.86);
    const BudgetTableTerm* to_olf = t.term(" FROM CHF TO OLF");
    const BudgetTableTerm* from_olf = t.term(" FROM OLF TO CHF");
    ASSERT_NE(to_olf, nullptr);
    ASSERT_NE(from_olf, nullptr);
    EXPECT_EQ(to_olf->rate_in, from_olf->rate_out);
    EXPECT_EQ(to_olf->rate_out, from_olf->rate_in);
    EXPECT_NEAR(to_olf->rate_in, 4.86, 1e-3 * 4.86);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

// With ICHRCH 2 each segment takes the rain of the share of its middle cell
// that it covers at bank-full stage, min(1, 20 x 100 / (20 x 100)) = 1:
// 3e-6 x 2000 x 10 = 0.06 moves from the overland entry to the channel's,
// and the outflow is still all the rain.
TEST(ChfVCatchment, RechargeOnTheChannelsLeavesTheOverlandEntry) {
    ProgramModelRun run("tests/models/chf_v_catchment",
                        {{"v.chf",
                          "        10         1         0         0         1         1         0         0         0"
                          "         0         0         0",
                          "        10         1         0         0         1         1         0         0         0"
                          "         0         0         2"}});
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "v.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("v.lst"));
    ASSERT_FALSE(tables.empty());
    const BudgetTable& t = tables.back();
    ASSERT_NE(t.term("   CHF  RECHARGE"), nullptr);
    const double share = std::min(1.0, 20.0 * 100.0 / (20.0 * 100.0));
    const double on_channels = 3e-6 * share * 20.0 * 100.0 * 10.0;
    EXPECT_NEAR(t.term("   CHF  RECHARGE")->rate_in, on_channels, 1e-6 * on_channels);
    EXPECT_NEAR(t.term("   OLF  RECHARGE")->rate_in, 4.86 - on_channels, 1e-6 * 4.86);
    EXPECT_NEAR(t.term("CHF SP. BOUNDARY")->rate_out, 4.86, 1e-4 * 4.86);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

// Newton-Raphson iterations (overland and channel terms) reach the Picard
// stages within 2 HCLOSE and the outlet depth of the law; the whole
// program's budget closes.
TEST(ChfVCatchment, NewtonIterationsReachThePicardStages) {
    const auto [picard, newton] = expect_newton_stages_as_picard("tests/models/chf_v_catchment", "v.nam", 2, "v.pg4",
                                                                 "1.0E-6", "V-catchment with a channel");
    ASSERT_EQ(newton.channel_heads.size(), 10u);
    const double expected = std::pow(4.86 / 20.0 * 0.15 / std::sqrt(0.02), 0.6);
    EXPECT_NEAR(newton.channel_heads[9] - 9.5 - 1.0e-6, expected, 1e-4 * expected);
    const BudgetTable t = newton_budget_table("tests/models/chf_v_catchment", "v.nam", "v.lst", "v.pg4", "1.0E-6");
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    ASSERT_NE(t.term("CHF SP. BOUNDARY"), nullptr);
    EXPECT_NEAR(t.term("CHF SP. BOUNDARY")->rate_out, 4.86, 1e-4 * 4.86);
}

}  // namespace chf_v_catchment_test
}  // namespace pelorin::test
