// A lake of the 1999 form in a steady period whose stage cannot stay within
// its bounds SS MIN 96 and SS MAX 112. The lake fills the cell (2, 2) of
// layers 1 and 2 (bottom 100; layer 1 from 106 to 110), with a runoff of
// 6000. Its bed (C = 1000) lies over the layer-3 cell at 102; its one
// active side, the layer-1 cell (2, 3) held at 120, joins it through
// 666.67 per unit saturated thickness over the 4 of that layer once the
// stage stands above 106. Each pass of the steady iteration balances the
// lake on the interfaces its stage wets: from the middle of the bounds
// (104, the bed alone) at 102 + 6000 / 1000 = 108, from there (the side
// too) at (6000 + 1000 x 102 + 2666.67 x 120) / 3666.67 = 116.73, above
// SS MAX, which sets it back to the middle: the stage goes round, and the
// tenth time it leaves its bounds the step has failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_99_stage_bounds_test {

TEST(Lake99StageBounds, AStageThatKeepsLeavingItsBoundsIsAFailedStep) {
    ProgramModelRun run("tests/models/lake_99_stage_bounds");
    const RunResult r = run.run("lake.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const auto lst = run.lines("lake.lst");
    const std::string bound_error = " ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM     116.73";
    int errors = 0;
    for (const std::string& line : lst) errors += line == bound_error ? 1 : 0;
    EXPECT_EQ(errors, 10);
    const std::string failed =
        "           ****LAKE   1 HAS NO STEADY-STATE STAGE WITHIN ITS BOUNDS: FAILED TO CONVERGE IN TIME STEP        1 "
        "OF STRESS PERIOD       1****";
    ASSERT_GE(lst.size(), 2u);
    EXPECT_EQ(lst[lst.size() - 2], " LAKE  1   STAGE REPEATEDLY EXCEEDS ITS BOUNDS -- STOPPING EXECUTION");
    EXPECT_EQ(lst.back(), failed);
    EXPECT_NE(r.console.find(failed), std::string::npos) << r.console;
}

}  // namespace lake_99_stage_bounds_test
}  // namespace pelorin::test
