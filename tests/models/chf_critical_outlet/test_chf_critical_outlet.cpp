// Two rectangular segments (width 5, length 100, Manning n 0.03, beds 10.1
// and 10) over fixed cells, 2 m3/s entering at segment 1 and leaving
// through a critical-depth boundary at segment 2: there the outflow
// w sqrt(g) d^(3/2) equals the inflow, d = (Q^2 / (g w^2))^(1/3) above bed +
// rill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_critical_outlet_test {

TEST(ChfCriticalOutlet, OutletDepthIsTheCriticalDepth) {
    FlowModelRun run("tests/models/chf_critical_outlet");
    run.start({"3", "c.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double critical = std::cbrt(2.0 * 2.0 / (9.81 * 25.0));
    EXPECT_NEAR(critical, 0.253601, 1e-6);
    const double depth = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 2)) - 10.0 - 1.0e-6;
    EXPECT_NEAR(depth, critical, 1e-4);
    // The outflow of the boundary law equals the inflow.
    EXPECT_NEAR(5.0 * std::sqrt(static_cast<double>(9.81f)) * std::pow(depth, 1.5), 2.0, 2.0e-4);
}

// Newton-Raphson iterations reach the Picard stages within 2 HCLOSE, the
// outlet at the critical depth, and the whole program's budget closes.
TEST(ChfCriticalOutlet, NewtonIterationsReachThePicardStages) {
    const auto [picard, newton] = expect_newton_stages_as_picard("tests/models/chf_critical_outlet", "c.nam", 1,
                                                                 "c.pg4", "1.0E-9", "critical outlet");
    ASSERT_EQ(newton.channel_heads.size(), 2u);
    EXPECT_NEAR(newton.channel_heads[1] - 10.0 - 1.0e-6, std::cbrt(2.0 * 2.0 / (9.81 * 25.0)), 1e-4);
    const BudgetTable t = newton_budget_table("tests/models/chf_critical_outlet", "c.nam", "c.lst", "c.pg4", "1.0E-9");
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

}  // namespace chf_critical_outlet_test
}  // namespace pelorin::test
