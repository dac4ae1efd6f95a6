// One ponded overland node of area A = 100 (bed 10, ponded to 12) drains
// through its bed conductance C = 0.001 x 100 = 0.1 to a fixed cell at head
// hg = 0, ISCHEME 0, ten transient steps of dt = 10. The implicit steps
// give, while the node stays wet, h - hg = (h0 - hg) (1 + dt C / A)^(-n)
// after n steps, and every step the pond loses what its link carries. The
// two-layer form dries the top cell after the first step: the link moves
// to the cell beneath (fixed at -5) and the balance closes through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_pond_drain_test {

const char* FIXTURE = "tests/models/olf_pond_drain";
// The bed leakance is read in 4 bytes: C = 0.001f x 100.
constexpr double A = 100.0, C = static_cast<double>(0.001f) * 100.0, DT = 10.0;

TEST(OlfPondDrain, ImplicitRecurrenceAndTheLinkCarriesWhatThePondLoses) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "d.nam"});
    SharedData& s = run.s;
    const int g = s.SUBSURFACE_NODE_COUNT + 1;
    double before = 12.0;
    int step = 0;
    ASSERT_TRUE(run_surface_period(run, 1, [&](FlowModelRun& r) {
        ++step;
        const double h = r.s.HNEW().get(static_cast<std::size_t>(g));
        EXPECT_NEAR(h - 0.0, 12.0 * std::pow(1.0 + DT * C / A, -step), 2.0 * static_cast<double>(s.HCLOSE))
            << "step " << step;
        EXPECT_NEAR(A * (before - h) / DT, C * (h - 0.0), 1e-7) << "step " << step;
        before = h;
    }));
    EXPECT_EQ(step, 10);
}

TEST(OlfPondDrain, TheLinkMovesToTheCellBeneathWhenTheTopCellDries) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "d2.nam"});
    SharedData& s = run.s;
    const int g = s.SUBSURFACE_NODE_COUNT + 1;
    double before = 12.0, hg = 0.0;
    int step = 0;
    ASSERT_TRUE(run_surface_period(run, 1, [&](FlowModelRun& r) {
        ++step;
        const double h = r.s.HNEW().get(static_cast<std::size_t>(g));
        EXPECT_NEAR(A * (before - h) / DT, C * (h - hg), 1e-7) << "step " << step;
        EXPECT_NEAR(h - hg, (before - hg) / (1.0 + DT * C / A), 2.0 * static_cast<double>(s.HCLOSE));
        before = h;
        // The top cell dries: the next step links the node to the cell beneath.
        r.s.IBOUND()(1) = 0;
        hg = -5.0;
    }));
    EXPECT_EQ(step, 2);
}

}  // namespace olf_pond_drain_test
}  // namespace pelorin::test
