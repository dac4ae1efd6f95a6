// A Q-H structure on segment 1 between two rectangular segments (beds 10
// and 9): its 21-point table is the orifice law Q = Cd a sqrt(2 g D) (Cd
// 0.6, a 0.5, D 0 to 1 in steps of 0.05 above the crest, the higher of the
// two channel datums). 1 m3/s enters at segment 1; segment 2 is held below
// the crest. Run in time to steady, the structure passes the inflow: the
// upstream depth above the crest is (Q / (Cd a))^2 / (2 g), within the
// error of the table's linear interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_orifice_test {

TEST(ChfOrifice, UpstreamDepthPassesTheInflowThroughTheTable) {
    FlowModelRun run("tests/models/chf_orifice");
    run.start({"3", "o.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const double expected = std::pow(1.0 / (0.6 * 0.5), 2.0) / (2.0 * 9.81);
    EXPECT_NEAR(expected, 0.56632, 1e-5);
    const double crest = 10.0 + 1.0e-6;
    const double depth = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1)) - crest;
    EXPECT_NEAR(depth, expected, 0.005 * expected);
    // The steady state is reached: the last step stores nothing more.
    EXPECT_NEAR(s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1)),
                s.HOLD().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1)), 1e-6);
}

// With Newton-Raphson iterations the structure's rows carry the derivatives
// of the table flow; the run reaches the Picard stages within 2 HCLOSE and
// the same hand depth.
TEST(ChfOrifice, NewtonIterationsReachTheSameUpstreamDepth) {
    const auto [picard, newton] =
        expect_newton_stages_as_picard("tests/models/chf_orifice", "o.nam", 1, "o.pg4", "1.0E-9", "orifice");
    ASSERT_FALSE(newton.channel_heads.empty());
    const double expected = std::pow(1.0 / (0.6 * 0.5), 2.0) / (2.0 * 9.81);
    EXPECT_NEAR(newton.channel_heads[0] - 10.0 - 1.0e-6, expected, 0.005 * expected);
}

}  // namespace chf_orifice_test
}  // namespace pelorin::test
