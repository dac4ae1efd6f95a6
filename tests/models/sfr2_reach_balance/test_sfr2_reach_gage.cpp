// A stream gage of OUTTYPE 1 on the one reach of this folder (ICALC 0:
// depth = stage 101 - streambed top 100 = 1, width 10) with the aquifer
// head below the streambed bottom: inflow 5000, leakage 2000, outflow 3000.
// The gage file is added to the copied folder, newer header layouts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace test_sfr2_reach_gage_test {

TEST(Sfr2ReachGage, TheGageFileHoldsItsHeadAndTheStepRecord) {
    ProgramModelRun m("tests/models/sfr2_reach_balance", {{"s.nam", "DATA 42 s.fsf", "DATA 42 s.fsf\nGAG -43 s.gag"}});
    write_text(m.path("s.gag"), "2\n1 1 60 1\n1 2 61 0\n");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto f = m.lines("s.001");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], " \"GAGE No.  1:  K,I,J Coord. =   1,  1,  2;  STREAM SEGMENT =   1;  REACH =   1 \"");
    EXPECT_EQ(f[1], " \"DATA:   Time       Stage        Flow        Depth        Width       M-P Flow\"");
    EXPECT_EQ(f[2].substr(0, 67), "     1.0000E+00   1.0100E+02   3.0000E+03   1.0000E+00   1.0000E+01");
    // Reach 2 of segment 1 does not exist.
    EXPECT_TRUE(m.lines("s.002").empty());
    EXPECT_TRUE(has_blocks_in_order(m.lines("s.lst"), {{"  *** WARNING ***   GAGE   2 NOT LOCATED ON ACTIVE STREAM REACH"}}));
}

}  // namespace test_sfr2_reach_gage_test
}  // namespace pelorin::test
