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

#include "support/flow_model_run.hpp"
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

}  // namespace olf_v_catchment_test
}  // namespace pelorin::test
