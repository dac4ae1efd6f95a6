// M3b run by the program: a well of 1000 pumps from ring 1 of 60 rings of
// widths 1.2^(j-1), T 1000, S 1e-4, no fixed heads, for one time unit in 40
// steps growing by 1.2. At t = 1 the drawdown of the node radii from 5 to
// 500 lies within 1 % of Theis, (Q/(4*pi*T))*W(r^2*S/(4*T*t)) (0.619 at
// 96.7), and the well takes all its water from storage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M3bTheis, DrawdownOfAWellOnTheAxisymmetricGrid) {
    ProgramModelRun m("tests/models/m3b_theis");
    const RunResult r = m.run("m3b.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto heads = m.layer_records("m3b.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].kstp, 40);
    EXPECT_NEAR(heads[0].totim, 1.0f, 1e-6f);
    ASSERT_EQ(heads[0].values.size(), 60u);
    std::vector<double> radius{0.5};
    for (int j = 1; j < 60; ++j) radius.push_back(radius[j - 1] + 0.5 * (std::pow(1.2, j - 1) + std::pow(1.2, j)));
    const double a = 1000.0 / (4.0 * std::acos(-1.0) * 1000.0);
    int checked = 0;
    for (int j = 0; j < 60; ++j) {
        if (radius[j] < 5.0 || radius[j] > 500.0) continue;
        const double theis = a * well_function(radius[j] * radius[j] * 1e-4 / (4.0 * 1000.0 * 1.0));
        EXPECT_NEAR(-heads[0].values[j], theis, 0.01 * theis) << "ring " << j + 1 << ", r = " << radius[j];
        ++checked;
    }
    EXPECT_EQ(checked, 21);
    EXPECT_NEAR(radius[16], 96.69, 0.01);
    EXPECT_NEAR(-heads[0].values[16], 0.619, 0.001);

    const auto lst = m.lines("m3b.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(flow_entries_lead(tables[0]));
    const BudgetTableTerm* wells = tables[0].term("           WELLS");
    ASSERT_NE(wells, nullptr) << joined(lst);
    EXPECT_NEAR(wells->rate_out, 1000.0, 1e-6);
    EXPECT_NEAR(tables[0].terms[0].rate_in, wells->rate_out, 1e-4 * wells->rate_out);
    EXPECT_NEAR(tables[0].terms[0].cumulative_in, wells->cumulative_out, 1e-4 * wells->cumulative_out);
    EXPECT_EQ(tables[0].terms[1].rate_in, 0.0);
    EXPECT_EQ(tables[0].terms[1].rate_out, 0.0);
}

// No fixed cell: a negative unit prints no constant-head header.
TEST(M3bTheis, NoConstantHeadListingWithoutFixedCells) {
    ProgramModelRun m("tests/models/m3b_theis", {{"m3b.bcf", "         0        40", "         0       -40"}});
    const RunResult r = m.run("m3b.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("m3b.lst");
    for (const std::string& line : lst) EXPECT_EQ(line.find("CONSTANT HEAD   PERIOD"), std::string::npos) << line;
    ASSERT_EQ(budget_tables(lst).size(), 1u);
}

}  // namespace
}  // namespace pelorin::test
