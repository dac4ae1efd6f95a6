// One rectangular segment (width 5, length 100, bed leakance 1e-5) over a
// fixed cell at head 10, fed 1e-3 m3/s: all of it seeps into the cell,
// Q = k L w (h - hg), so the stage stands Q / (k L w) = 0.2 above the cell head.
#include <gtest/gtest.h>

#include <cmath>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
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

// The whole program: the seepage leaves the channel as "  FROM CHF TO GW"
// and reaches the fixed cell, whose constant-head term takes it out of
// the model: the table closes.
TEST(ChfSeepage, FixedCellTakesTheSeepageInTheBudgetTable) {
    ProgramModelRun run("tests/models/chf_seepage");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "p.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("p.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.front();
    EXPECT_NEAR(t.term("  FROM CHF TO GW")->rate_out, 1.0e-3, 1.0e-7);
    EXPECT_NEAR(t.term("  FROM GW TO CHF")->rate_in, 1.0e-3, 1.0e-7);
    EXPECT_NEAR(t.term("   CONSTANT HEAD")->rate_out, 1.0e-3, 1.0e-7);
    EXPECT_NEAR(t.term("SOURCE-SINKS CHF")->rate_in, 1.0e-3, 1.0e-9);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

}  // namespace chf_seepage_test
}  // namespace pelorin::test
