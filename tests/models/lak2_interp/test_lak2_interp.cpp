// A lake of interpolated stage (one node over a cell held near 95, below its
// BOT of 99, conductance 10) from 101 to the period's STAGE 103 over four
// steps of 2.5; the second period reuses the stress data and holds it. Its
// seepage is 10 (S - 99) at each step's stage, and the model balances.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_lak2_interp_test {

TEST(Lak2Interp, LinearStageThenHeld) {
    ProgramModelRun m("tests/models/lak2_interp");
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto stg = m.lines("lak.stg");
    ASSERT_EQ(stg.size(), 7u);
    const double stages[] = {101.5, 102.0, 102.5, 103.0, 103.0, 103.0};
    for (std::size_t k = 0; k < 6; ++k) {
        std::istringstream in(stg[k + 1].substr(10));
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 11u);
        EXPECT_NEAR(v[1], stages[k], 1e-5 * stages[k]) << stg[k + 1];
        EXPECT_EQ(v[10], v[1]);
        EXPECT_NEAR(v[7], -10.0 * (stages[k] - 99.0), 1e-3);
    }
    const auto lst = m.lines("lak.lst");
    EXPECT_TRUE(has_blocks_in_order(lst, {{"", " REUSING LAKE STRESS INFORMATION FROM LAST STRESS PERIOD"}}));
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const BudgetTableTerm* lake = tables[k].term("    LAKE LEAKAGE");
        ASSERT_NE(lake, nullptr);
        EXPECT_NEAR(lake->rate_in, 10.0 * (stages[k] - 99.0), 1e-3);
        EXPECT_LE(std::abs(rate_percent_discrepancy(tables[k])), 0.01) << "table " << k;
    }
}

}  // namespace test_lak2_interp_test
}  // namespace pelorin::test
