// A lake of the 1999 form of two cells of 100 x 100 (rows 1 and 2 of
// column 2, bottom 100, A = 20000) with every term of its balance: rain
// 0.01 and evaporation 0.005 a day (2000 and 1000 a step of 10 over the
// lake), runoff 200 and withdrawal 100 a day, a stream bringing 5000 a day
// and an outlet at 103 taking what the stage gives it, and beds of
// leakance 0.1 over two aquifer cells held at 102 and 110, one taking from
// the lake and one giving to it. Three steps of 10 from the stage 104; a
// lake gage of OUTTYPE 3.
//
// Each record of the gage holds, from precipitation to the connected-lake
// influx, what the lake's step table books for the step: volumes of the
// step, which add up to the change of the lake's volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_99_gage_columns_test {

TEST(Lake99GageColumns, EveryFlowColumnHoldsWhatTheStepTableBooks) {
    ProgramModelRun run("tests/models/lake_99_gage_columns");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<LakeStep> steps = lake_steps(run.lines("lake.lst"));
    const auto gage = gage_records(run.lines("lake.ggo"));
    ASSERT_EQ(steps.size(), 3u);
    ASSERT_EQ(gage.size(), 3u);
    double previous = 8e4;   // (104 - 100) x 20000
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("record at time " + std::to_string(10 * (n + 1)));
        const std::vector<double>& g = gage[n];
        ASSERT_EQ(g.size(), 17u);
        const LakeStep& t = steps[n];
        const double table[] = {t.precip, t.evap, t.runoff, t.gw_in, t.gw_out, t.sw_in, t.sw_out, t.use, t.influx};
        const char* names[] = {"Precip", "Evap", "Runoff", "GW-Inflw", "GW-Outflw", "SW-Inflw", "SW-Outflw",
                               "Withdrawal", "Lake-Inflx"};
        for (std::size_t c = 0; c < 9; ++c) EXPECT_NEAR(g[3 + c], table[c], 5e-4 * std::fabs(table[c])) << names[c];
        EXPECT_NEAR(t.precip, 2000.0, 0.1);
        EXPECT_NEAR(t.runoff, 2000.0, 0.1);
        EXPECT_NEAR(t.use, 1000.0, 0.1);
        EXPECT_GT(t.gw_in, 0.0);
        EXPECT_GT(t.gw_out, 0.0);
        // The columns add up to the change of the lake's volume.
        const double net = g[3] - g[4] + g[5] + g[6] - g[7] + g[8] - g[9] - g[10] + g[11];
        const double largest = *std::max_element(g.begin() + 3, g.begin() + 12);
        EXPECT_NEAR(g[2] - previous, net, 5e-3 * largest + 5e-4 * g[2]);
        previous = g[2];
    }
}

}  // namespace lake_99_gage_columns_test
}  // namespace pelorin::test
