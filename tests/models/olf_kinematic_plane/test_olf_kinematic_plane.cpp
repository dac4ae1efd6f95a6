// Steady rain r = 1e-4 on a sloping strip of 1 x 10 overland nodes of 10 by
// 10 (bed slope S = 0.01, Manning n = 0.05, rill height 0.001, bed leakance
// 0, ISCHEME 0) over fixed cells well beneath the bed, the rain through the
// recharge package (seepage option 0: the recharge enters in full), and a
// zero-depth-gradient outlet across the x face of column 10 (slope 0.01,
// width DELC). At equilibrium all the rain, q = r 100 m = 0.01 per unit
// width, leaves through the outlet, whose law q = d^(5/3) sqrt(S) / n gives
// the depth above bed + rill d = (q n / sqrt(S))^(3/5); node j carries the
// rain of the nodes above it, d_j = (r j dx n / sqrt(S))^(3/5) by the
// kinematic wave, which the diffusion wave follows within a few percent.
// The equilibrium is reached in time: one transient period of 300 steps of
// 20 from a wet start, well past the time of concentration (about 1000).
// A steady period does not get there: its Picard iterations of the
// diffusion wave on this slope overshoot, drain the upper nodes below their
// beds and leave them tied there (the overland Newton terms are not built).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_kinematic_plane_test {

const char* FIXTURE = "tests/models/olf_kinematic_plane";

double kinematic_depth(double q) { return std::pow(q * 0.05 / std::sqrt(0.01), 0.6); }

TEST(OlfKinematicPlane, OutletDepthAndTheKinematicWaveDepths) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "k.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const int ng = s.SUBSURFACE_NODE_COUNT;
    auto depth = [&](int j) {
        const double bed = 1.0 + 0.1 * (10 - j);
        return s.HNEW().get(static_cast<std::size_t>(ng + j)) - bed - 0.001;
    };
    // The outlet level is bed + rill rounded to 4 bytes.
    const double outlet = s.HNEW().get(static_cast<std::size_t>(ng + 10)) - static_cast<double>(static_cast<float>(1.001));
    const double expected = kinematic_depth(0.01);
    EXPECT_NEAR(expected, 0.04163, 1e-5);
    EXPECT_NEAR(outlet, expected, 1e-4 * expected);
    for (int j = 1; j <= 10; ++j)
        EXPECT_NEAR(depth(j), kinematic_depth(1e-4 * j * 10.0), 0.03 * kinematic_depth(1e-4 * j * 10.0)) << "node " << j;
}

}  // namespace olf_kinematic_plane_test
}  // namespace pelorin::test
