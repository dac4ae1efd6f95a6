// One rectangular segment (bed 9, bank 10, length 100) fed 50 m3/s under an
// overland node held at the land surface 10: the bank is raised to the land
// surface plus its rill height, and the water leaves over both banks as a
// free broad-crested weir, Q = CWEIRCH sqrt(2 g) (2/3) (h - zb)^(3/2) 2 L, so
// the stage stands (Q / (CWEIRCH sqrt(2 g) (2/3) 2 L))^(2/3) above the bank.
#include <gtest/gtest.h>

#include <cmath>

#include "channel/chf1_segment_columns.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_bank_weir_test {

TEST(ChfBankWeir, StageStandsAboveTheBankByTheFreeWeirHead) {
    FlowModelRun run("tests/models/chf_bank_weir");
    run.start({"3", "w.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double g = static_cast<double>(9.81f);
    const double head = std::pow(50.0 / (std::sqrt(2.0 * g) * (2.0 / 3.0) * 200.0), 2.0 / 3.0);
    EXPECT_NEAR(head, 0.19281, 1e-5);
    const double bank = s.SEGPROP_COLUMN(CHF_SEG_BANK).get(1);
    EXPECT_NEAR(bank, 10.0 + 1.0e-6, 1e-9);
    const double stage = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + 1));
    EXPECT_NEAR(stage - bank, head, 1e-4);
}

// The fixed overland node takes the 50 that spill over the banks: its
// constant-head entry carries them out of the model, the table closes, and
// so does the nodal balance of every node, the fixed node's included.
TEST(ChfBankWeir, FixedOverlandNodeTakesTheSpillInItsConstantHeadEntry) {
    ProgramModelRun run("tests/models/chf_bank_weir",
                        {{"w.nam", "CHF 26 w.chf", "CHF 26 w.chf\nOC 12 w.oc"}});
    write_text(run.path("w.oc"), "PERIOD 1 STEP 1\nPRINT BUDGET\n");
    const RunResult r = run.run("w.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(run.lines("w.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.front();
    ASSERT_NE(t.term("CONSTANT HEADOLF"), nullptr);
    EXPECT_NEAR(t.term("CONSTANT HEADOLF")->rate_out, 50.0, 1e-3);
    EXPECT_EQ(t.term("CONSTANT HEADOLF")->rate_in, 0.0);
    EXPECT_NEAR(t.term("SOURCE-SINKS CHF")->rate_in, 50.0, 1e-6);
    EXPECT_NEAR(t.term(" FROM CHF TO OLF")->rate_out, 50.0, 1e-3);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);

    const NodalBudget b = budget_with_nodal_balance("tests/models/chf_bank_weir", "w.nam");
    ASSERT_TRUE(b.converged);
    for (std::size_t n = 1; n < b.net.size(); ++n) EXPECT_NEAR(b.net[n], 0.0, 1e-4 * b.gross[n] + 1e-6) << "node " << n;
}

}  // namespace chf_bank_weir_test
}  // namespace pelorin::test
