// Adaptive time stepping over a confining unit: five rows by eleven columns
// of 10 by 10 (T 100, S 1) above a unit (K' = 0.01, b' = 1, Ss' = 0.01) over
// a layer fixed at 100; column 1 fixed at 100, the rest starts at 90. The
// solver (20 outer iterations of one inner iteration) fails on the first
// step of 10, which is cut to 2 and repeated. The accepted step must give
// the heads of the same model run with a first step of 2, and the unit's
// clock must end at the model's end (15), with no trace of the failed
// attempt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_tlk_cut_step_test {

TEST(TlkCutStep, RepeatedAttemptLeavesNoTraceInTheHistory) {
    ProgramModelRun cut("tests/models/tlk_cut_step"), direct("tests/models/tlk_cut_step");
    ASSERT_EQ(cut.run("c.nam").exit_status, 0);
    ASSERT_EQ(direct.run("d.nam").exit_status, 0);
    const auto lst = cut.lines("c.lst");
    int failures = 0;
    for (const auto& l : lst) failures += l.rfind("0          ---- FAILED TO CONVERGE", 0) == 0 ? 1 : 0;
    EXPECT_EQ(failures, 1);
    EXPECT_GE(find_block(lst, {" A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=   15.00000"}), 0);

    const auto a = cut.layer_records("c.hds"), b = direct.layer_records("d.hds");
    ASSERT_GE(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].totim, 2.0f);
    EXPECT_EQ(a[0].layer, 1);
    ASSERT_EQ(a[0].values.size(), 55u);
    // Both converged to within their closure (1e-3 for the adaptive run).
    for (std::size_t i = 0; i < 55; ++i) EXPECT_NEAR(a[0].values[i], b[0].values[i], 1e-3) << i;
    const auto cut_tables = budget_tables(lst), direct_tables = budget_tables(direct.lines("d.lst"));
    ASSERT_FALSE(cut_tables.empty());
    ASSERT_EQ(direct_tables.size(), 1u);
    const BudgetTableTerm* s1 = cut_tables[0].term("    C.B. STORAGE");
    const BudgetTableTerm* s2 = direct_tables[0].term("    C.B. STORAGE");
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_NEAR(s1->rate_out, s2->rate_out, 1e-3 * s2->rate_out);
}

}  // namespace test_tlk_cut_step_test
}  // namespace pelorin::test
