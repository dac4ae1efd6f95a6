// One rectangular segment (width 5, length 100, bed leakance 1e-5) over a
// fixed cell at head 10, fed 1e-3 m3/s: all of it seeps into the cell,
// Q = k L w (h - hg), so the stage stands Q / (k L w) = 0.2 above the cell head.
#include <gtest/gtest.h>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_seepage_test {

TEST(ChfSeepage, StageStandsAboveTheCellHeadByTheSeepageHead) {
    FlowModelRun run("tests/models/chf_seepage");
    run.start({"3", "p.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double stage = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1));
    EXPECT_NEAR(stage, 10.0 + 1.0e-3 / (1.0e-5 * 100.0 * 5.0), 1e-4);
    // The exchange carries the inflow.
    EXPECT_NEAR(1.0e-5 * 100.0 * 5.0 * (stage - 10.0), 1.0e-3, 1.0e-7);
}

}  // namespace chf_seepage_test
}  // namespace pelorin::test
