// A lake of interpolated stage, from 101 to 116 over the period of 15 (a
// rate of 1), in the five-row model whose first step of 10 adaptive time
// stepping cuts to 2 and repeats. The repeated attempt starts from 101
// again, so every step ends at 101 + t, and the period at 116.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_lak2_cut_step_test {

TEST(Lak2CutStep, RepeatedAttemptEndsAtTheSameStage) {
    ProgramModelRun m("tests/models/lak2_cut_step");
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0          ---- FAILED TO CONVERGE FOR DELT =   10.00     IN TIME STEP        1 OF STRESS PERIOD       1----"}}))
        << joined(lst);
    const auto stg = m.lines("lak.stg");
    ASSERT_GE(stg.size(), 3u);
    double time = 0.0, stage = 0.0;
    for (std::size_t k = 1; k < stg.size(); ++k) {
        std::istringstream in(stg[k].substr(10));
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 11u) << stg[k];
        time = v[0];
        stage = v[1];
        EXPECT_NEAR(stage, 101.0 + time, 1e-5 * stage) << stg[k];
    }
    EXPECT_DOUBLE_EQ(time, 15.0);
    EXPECT_NEAR(stage, 116.0, 1e-5 * 116.0);
}

}  // namespace test_lak2_cut_step_test
}  // namespace pelorin::test
