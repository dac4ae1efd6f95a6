// One steady period of the lake of one cell (A = 10000, C = 1000) with
// precipitation 0.01 and evaporation 0.004 per unit area, runoff 50 and
// withdrawal 20: the lake gives the aquifer what it takes in,
// P A - E A + R - W = 90, so its stage stands at h + 90 / C over the
// aquifer head h. The aquifer cell under the lake is held near 102 by a
// general-head boundary of conductance G = 1e4, so h = 102 + 90 / G and the
// stage is 102.099.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_steady_balance_test {

TEST(LakeSteadyBalance, StageCarriesTheNetInflowThroughTheLakebed) {
    test::ProgramModelRun run("tests/models/lake_steady_balance");
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const int head = test::find_block(lst, {" LAKE     STAGE     PRECIP       EVAP       RUNOFF"});
    ASSERT_NE(head, -1);
    const std::string row = lst[static_cast<std::size_t>(head + 1)];
    EXPECT_NEAR(std::stod(row.substr(5, 10)), 102.0 + 90.0 / 1e4 + 90.0 / 1000.0, 1e-4);
    EXPECT_DOUBLE_EQ(std::stod(row.substr(15, 12)), 100.0);   // precipitation volume
    EXPECT_DOUBLE_EQ(std::stod(row.substr(27, 12)), 40.0);    // evaporation volume
    const auto tables = test::budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::fabs(test::rate_percent_discrepancy(tables[0])), 0.01);
    const auto* seepage = tables[0].term("   LAKE  SEEPAGE");
    ASSERT_NE(seepage, nullptr);
    // C times the spacing of 4-byte stages near 102 (7.6e-6) bounds how
    // close the seepage can come.
    EXPECT_NEAR(seepage->rate_in, 90.0, 4e-3);
    EXPECT_EQ(seepage->rate_out, 0.0);
    EXPECT_NE(test::find_block(lst, {" ALL LAKES CONVERGED AFTER   2  ITERATIONS"}), -1);
}

}  // namespace lake_steady_balance_test
}  // namespace pelorin
