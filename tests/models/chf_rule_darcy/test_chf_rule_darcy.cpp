// A Darcy structure (K 2) on segment 1 joins it with segment 2, held at
// 9.5; 0.5 m3/s enter at segment 1 (a pool 100 long and 5 wide, bed 9,
// starting at 10). One rule opens the structure as the stage of segment 1
// rises above 10 over DELTAH 0.5: the opening is s^(2 (1 - s)) of s = (h1 -
// 10) / 0.5, applied to the conductance and kept in column 2 of STRKR. Run
// in time to steady: the structure passes the inflow, 2 x (h1 - 9.5) = 0.5.
// The rule file is d.rul: the name of the name file with the type RUL,
// found under its lower-case type.
#include <gtest/gtest.h>

#include <cmath>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_rule_darcy_test {

TEST(ChfRuleDarcy, OpeningFollowsTheRampOfTheStageReached) {
    FlowModelRun run("tests/models/chf_rule_darcy");
    run.start({"3", "d.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const double h1 = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1));
    ASSERT_GT(h1, 10.0);
    ASSERT_LT(h1, 10.5);
    const double r = (h1 - 10.0) / 0.5;
    const double opening = std::pow(r, 2.0 * (1.0 - r));
    ASSERT_EQ(run.pk.chf1.STRKR.size(), 2u);
    EXPECT_NEAR(run.pk.chf1.STRKR[1], opening, 1e-6);
    EXPECT_NEAR(2.0 * opening * (h1 - 9.5), 0.5, 1e-4);
}

// With Newton-Raphson iterations the rule is evaluated once per iteration
// and its opening applied to the structure's value at the raised heads
// too: the run reaches the Picard stage within 2 HCLOSE.
TEST(ChfRuleDarcy, NewtonIterationsReachThePicardStage) {
    expect_newton_stages_as_picard("tests/models/chf_rule_darcy", "d.nam", 1, "d.pg4", "1.0E-9",
                                   "rule-driven Darcy structure");
}

}  // namespace chf_rule_darcy_test
}  // namespace pelorin::test
