// Three wide-channel reaches (ICALC 1) in a chain, streambed conductivity
// 0: inflow 10, width 5, n 0.03, slope 0.001, Manning constant 1.0. Every
// reach carries 10 at the normal depth (Q n / (b sqrt S))^0.6 = 1.468557,
// bed tops 99, 98.9, 98.8, thickness 1, heads held at 90 below the beds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sfr2_manning_depth_test {

TEST(Sfr2ManningDepth, NormalDepthInEveryReach) {
    ProgramModelRun m("tests/models/sfr2_manning_depth");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, 0.0);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
    // Rows: flow in 10, no leakage, flow out 10, the stage top + depth to
    // five digits, depth 1.469, width 5, conductance 0, gradient
    // (stage - bottom) / 1 = 2.469.
    const char* stages[] = {"1.00469E+02", "1.00369E+02", "1.00269E+02"};
    for (int l = 1; l <= 3; ++l) {
        const std::string c = std::to_string(l);
        const std::string row = "   1    1    " + c + "     1     " + c +
                                "    1.0000E+01  0.0000E+00   1.0000E+01  0.000E+00  0.000E+00  0.000E+00  " +
                                stages[l - 1] + "  1.469E+00  5.000E+00  0.000E+00  2.469E+00";
        EXPECT_TRUE(has_blocks_in_order(lst, {{row}})) << "reach " << l << "\n" << joined(lst);
    }
}

}  // namespace test_sfr2_manning_depth_test
}  // namespace pelorin::test
