// Uniform flow in one reach of three rectangular segments (width 5,
// length 100, Manning n 0.03, bed slope 0.001) over fixed cells with no bed
// leakance: 2 m3/s enter at segment 1 and segment 3 is held at its normal
// depth. Manning's law with the hydraulic radius equal to the depth (the
// wetted perimeter of a rectangle is its bottom width) gives the normal
// depth d = (Q n / (w sqrt(S)))^(3/5) above bed + rill, at every segment.
#include <gtest/gtest.h>

#include <cmath>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_uniform_flow_test {

TEST(ChfUniformFlow, EveryStageStandsAtTheNormalDepth) {
    FlowModelRun run("tests/models/chf_uniform_flow");
    run.start({"3", "u.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double normal = std::pow(2.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    EXPECT_NEAR(normal, 0.559125, 1e-6);
    const int offset = s.SUBSURFACE_NODE_COUNT;
    const double beds[3] = {10.2, 10.1, 10.0};
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(s.HNEW().get(static_cast<std::size_t>(offset + k)) - beds[k - 1] - 1.0e-6, normal, 1e-4)
            << "segment " << k;
}

}  // namespace chf_uniform_flow_test
}  // namespace pelorin::test
