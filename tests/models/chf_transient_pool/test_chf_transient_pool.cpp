// One isolated rectangular segment (width 5, length 100, no leakance),
// 1 m deep, fed 0.5 m3/s for one step of 100 s: its stage rises by
// Q dt / (L w) = 0.1.
#include <gtest/gtest.h>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_transient_pool_test {

TEST(ChfTransientPool, StageRisesByTheInflowVolumeOverThePlanArea) {
    FlowModelRun run("tests/models/chf_transient_pool");
    run.start({"3", "t.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double stage = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1));
    EXPECT_NEAR(stage - 10.0, 0.5 * 100.0 / (100.0 * 5.0), 1e-6);
}

}  // namespace chf_transient_pool_test
}  // namespace pelorin::test
