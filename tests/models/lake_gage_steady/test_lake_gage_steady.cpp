// A lake of the 2006 form of one cell of 100 x 100 (A = 10000, bottom 100)
// whose bed (C = 1000) lies over the aquifer cell that a general-head
// boundary (G = 10000) holds near 102: the lake meets 102 through
// Ce = C G / (C + G) = 909.09. Period 1 is one steady step of 1 with a
// runoff of 1000: the steady stage is 102 + 1000 / Ce = 103.1, where the
// lake gives the aquifer the 1000 it receives. Period 2, two transient
// steps of 1 without runoff: S = 102 + 1.1 (11/12)^n. Gages of OUTTYPE 1
// (with the percent error) and 3 (with the changes).
//
// The lake starts at 105. The steady step stores nothing: its balance has
// no change of volume, and the percent error of the gage is that of the
// steady balance; the change of volume from the starting stage is still
// the record's change of volume.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_gage_steady_test {

TEST(LakeGageSteady, ASteadyStepHasThePercentErrorOfItsSteadyBalance) {
    ProgramModelRun run("tests/models/lake_gage_steady");
    const RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto one = gage_records(run.lines("lake1.ggo"));
    const auto three = gage_records(run.lines("lake3.ggo"));
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(three.size(), 3u);
    const double stages[] = {103.1, 102.0 + 1.1 * 11.0 / 12.0, 102.0 + 1.1 * 121.0 / 144.0};
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("record at time " + std::to_string(n + 1));
        ASSERT_EQ(one[n].size(), 14u);
        EXPECT_NEAR(one[n][1], stages[n], 2e-5);
        EXPECT_NEAR(one[n][2], (stages[n] - 100.0) * 1e4, 0.2);
        // The balance closes: runoff and seepage out in the steady step,
        // seepage out and the loss of volume after it.
        EXPECT_LE(std::fabs(one[n][13]), 0.01);
    }
    EXPECT_NEAR(one[0][5], 1000.0, 1e-3);
    EXPECT_NEAR(one[0][7], 1000.0, 0.01);
    // The steady step's change of volume: from 105 to 103.1.
    ASSERT_EQ(three[0].size(), 17u);
    EXPECT_NEAR(three[0][14], -19000.0, 0.1);
}

}  // namespace lake_gage_steady_test
}  // namespace pelorin::test
