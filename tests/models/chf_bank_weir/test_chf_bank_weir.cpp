// One rectangular segment (bed 9, bank 10, length 100) fed 50 m3/s under an
// overland node held at the land surface 10: the bank is raised to the land
// surface plus its rill height, and the water leaves over both banks as a
// free broad-crested weir, Q = CWEIRCH sqrt(2 g) (2/3) (h - zb)^(3/2) 2 L, so
// the stage stands (Q / (CWEIRCH sqrt(2 g) (2/3) 2 L))^(2/3) above the bank.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// A free overland node (start 10.1) beside a node fixed at the land surface
// 10, in a steady period, fed 50 either by the segment beneath it, which
// spills over its banks (f.nam), or by rain of 0.1 on its 500 m2 (r.nam):
// node 1 must stand deep enough to pass the 50 to node 2 across their face
// (Manning n 0.05, width 5, spacing 100, so the static factor is
// 20 x 2 x 5 / 200 = 1): with the depth a above bed + rill height
// b = 10 + 1e-6 of node 1,
//   50 = a^(5/3) x (10 / sqrt(a)) x (h - 10).
// Newton iterations reach that head and the fixed node's entry carries the
// 50 out. Picard iterations of this law swing ever wider (each depth is
// about the last to the power -7/6) until node 1 lands dry on its bed: the
// step must not close there with the 50 lost, it fails.
double head_passing_fifty() {
    const double b = 10.0 + static_cast<double>(1.0e-6f), e = 1.0 + 0.6666666865348816;
    auto flow = [&](double h) { return std::pow(h - b, e) * 10.0 / std::sqrt(h - b) * (h - 10.0); };
    double lo = b + 1e-3, hi = 20.0;
    for (int k = 0; k < 200; ++k) (flow(0.5 * (lo + hi)) < 50.0 ? lo : hi) = 0.5 * (lo + hi);
    return 0.5 * (lo + hi);
}

TEST(ChfBankWeir, FreeNodeInASteadyPeriodIsSolvedByNewtonOrFails) {
    const double h = head_passing_fifty();
    EXPECT_NEAR(h, 12.1018, 1e-4);
    struct Case {
        const char* name_file;
        const char* listing;
        const char* inflow;   // the entry whose rate in brings the 50 to node 1
    };
    for (const Case c : {Case{"f.nam", "f.lst", " FROM OLF TO CHF"}, Case{"r.nam", "r.lst", "   OLF  RECHARGE"}}) {
        SCOPED_TRACE(c.name_file);
        {
            // 60 iterations are enough to see the swing through: a frozen
            // node closed these steps within 41 iterations.
            ProgramModelRun run("tests/models/chf_bank_weir",
                                {{"w.pg4", "       500       100         0", "        60       100         0"}});
            const RunResult r = run.run(c.name_file);
            EXPECT_EQ(r.exit_status, 2) << "Picard: " << r.console;
        }
        const std::vector<FileEdit> newton = pg4_newton_edits("w.pg4", "1.0E-9");
        ProgramModelRun run("tests/models/chf_bank_weir", newton);
        const RunResult r = run.run(c.name_file);
        ASSERT_EQ(r.exit_status, 0) << "Newton: " << r.console;
        const auto tables = budget_tables(run.lines(c.listing));
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTable& t = tables.front();
        ASSERT_NE(t.term("CONSTANT HEADOLF"), nullptr);
        ASSERT_NE(t.term(c.inflow), nullptr);
        EXPECT_NEAR(t.term("CONSTANT HEADOLF")->rate_out, 50.0, 1e-3);
        EXPECT_NEAR(t.term(c.inflow)->rate_in, 50.0, 1e-3);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);

        const SurfaceRunResult heads = run_surface_fixture("tests/models/chf_bank_weir", c.name_file, 1, newton);
        ASSERT_TRUE(heads.converged);
        EXPECT_NEAR(heads.overland_heads.at(0), h, 1e-5);
    }
}

}  // namespace chf_bank_weir_test
}  // namespace pelorin::test
