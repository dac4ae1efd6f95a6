// Three overland nodes in a row over a flat bed at 10 (cells 10 by 10, no
// bed leakance, so the fixed cells beneath take nothing), heads 11, 10.6 and
// 10.2, and an overland barrier typed as (row 1, column 2) - (row 1, column 1):
// the face between columns 1 and 2 is closed. Node 1 has no other face, so
// its head stays at 11; nodes 2 and 3 share their water through the open
// face, their volume 100 (h2 + h3 - 20) kept. Period 2 reads the frictions
// again, which recomputes every face factor: the barrier closes the face
// again at the next iteration.
#include <gtest/gtest.h>

#include <string>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_barrier_test {

const char* FIXTURE = "tests/models/olf_barrier";

TEST(OlfBarrier, AClosedFaceCarriesNoFlowInEveryPeriod) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "b.nam"});
    SharedData& s = run.s;
    const auto g = [&](int j) { return static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + j); };
    const double tolerance = 10.0 * static_cast<double>(s.HCLOSE);
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE("period " + std::to_string(kper));
        ASSERT_TRUE(run_surface_period(run, kper));
        const DoubleView h = s.HNEW();
        EXPECT_NEAR(h.get(g(1)), 11.0, tolerance);
        // The starting heads are read in 4 bytes.
        EXPECT_NEAR(h.get(g(2)) + h.get(g(3)), static_cast<double>(10.6f) + static_cast<double>(10.2f), tolerance);
        const DoubleView face_x = run.pk.olf1.OLF_FRICTION_X(s);
        EXPECT_EQ(face_x.get(1), 0.0);
        EXPECT_GT(face_x.get(2), 0.0);
        if (kper == 1) {
            EXPECT_LT(h.get(g(2)), 10.6 - 0.01);   // the open face carried water
        }
    }
}

}  // namespace olf_barrier_test
}  // namespace pelorin::test
