// Two tributaries of two segments, 1 m3/s entering at the head of each,
// join a main reach of three segments (all rectangles 5 wide, 100 long,
// Manning n 0.03, slope 0.001) at a junction of the tributaries' last
// segments and the main reach's first; the last main segment is fixed at
// the normal depth of 2 m3/s. The main reach then carries 2 at uniform
// flow: every main stage stands at that normal depth above bed + rill.
#include <gtest/gtest.h>

#include <cmath>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_junction_test {

TEST(ChfJunction, MainReachStagesStandAtTheNormalDepthOfBothInflows) {
    FlowModelRun run("tests/models/chf_junction");
    run.start({"3", "j.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double normal = std::pow(2.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    const double beds[3] = {10.2, 10.1, 10.0};
    const int offset = s.SUBSURFACE_NODE_COUNT;
    for (int k = 5; k <= 7; ++k)
        EXPECT_NEAR(s.HNEW().get(static_cast<std::size_t>(offset + k)) - beds[k - 5] - 1.0e-6, normal, 1e-4)
            << "segment " << k;
    // The two tributaries are alike: equal stages at their junction ends.
    EXPECT_NEAR(s.HNEW().get(static_cast<std::size_t>(offset + 2)), s.HNEW().get(static_cast<std::size_t>(offset + 4)),
                1e-9);
}

}  // namespace chf_junction_test
}  // namespace pelorin::test
