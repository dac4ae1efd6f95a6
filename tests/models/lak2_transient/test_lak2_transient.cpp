// A closed lake in transient mode (one node, TOP 100, AREA 1000,
// conductance 0, wetted from the start at 101) over five steps of 2: with
// precipitation only it rises by PRECIP x DELT = 0.02 each step, in one
// sub-step or in four; a positive EVAP input joins the precipitation
// (0.01 + 0.005), and evaporation of 1 empties it in the first step down to
// its MINIMUM STAGE, the node top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_lak2_transient_test {

const std::string RATES = "      0.01       0.0       0.0       0.0         8";
const std::string OPTIONS = "         1         0        50         0         1";

TEST(Lak2Transient, StagePerStep) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        double rise;       // per step
        double minimum;    // the stage stays at or above it
        double precip;     // the PRECIP column
    };
    const Case cases[] = {
        {"one sub-step", {}, 0.02, 0.0, 10.0},
        {"four sub-steps", {{"lak.lak", OPTIONS, "         1         0        50         0         4"}}, 0.02, 0.0,
         10.0},
        {"precipitation and a positive EVAP", {{"lak.lak", RATES, "      0.01     0.005       0.0       0.0         8"}},
         0.03, 0.0, 15.0},
        {"drains to empty", {{"lak.lak", RATES, "       0.0      -1.0       0.0       0.0         8"}}, 0.0, 100.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m("tests/models/lak2_transient", c.edits);
        const RunResult r = m.run("lak.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto stg = m.lines("lak.stg");
        ASSERT_EQ(stg.size(), 6u);
        for (std::size_t k = 1; k <= 5; ++k) {
            std::istringstream in(stg[k].substr(10));
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            ASSERT_EQ(v.size(), 11u) << stg[k];
            EXPECT_NEAR(v[0], 2.0 * static_cast<double>(k), 1e-9);
            const double expected = c.minimum > 0.0 ? c.minimum : 101.0 + c.rise * static_cast<double>(k);
            EXPECT_NEAR(v[10], expected, 1e-5 * expected) << stg[k];
            if (c.minimum == 0.0) {
                EXPECT_NEAR(v[1], expected - c.rise, 1e-5 * expected);
            }
            EXPECT_NEAR(v[2], c.precip, 1e-4);
        }
    }
}

// The steps in which the console warns that the lake's budget misses.
std::vector<int> lake_warned_steps(const std::string& console) {
    const std::string head = " WARNING: BUDGET OF LAKE 1 IN TIME STEP ";
    std::vector<int> steps;
    for (const std::string& l : trimmed_lines_of(console))
        if (l.rfind(head, 0) == 0) steps.push_back(std::stoi(l.substr(head.size())));
    return steps;
}

// The lake's balance of a step, its precipitation and evaporation against
// the change of its volume over the step, warns when the stage cannot
// follow: held at a MAXIMUM STAGE of 101.03, the rain of steps 2 to 5 (10
// a step) is stored in part (5 in step 2: 66.67 percent) or not at all
// (200 percent). Rising freely it closes, and so does a lake emptied to
// its bottom in step 1: it evaporates the 1000 it holds (500 a day of the
// 1000 its area asks) and, empty, nothing more.
TEST(Lak2Transient, ALakeWhoseVolumeCannotFollowItsRatesWarns) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::vector<int> steps;
        const char* first;  // the first warning
    };
    const Case cases[] = {
        {"rising freely", {}, {}, nullptr},
        {"held at its maximum stage",
         {{"lak.lak", "         1         0         0     200.0", "         1         0         0    101.03"}},
         {2, 3, 4, 5},
         " WARNING: BUDGET OF LAKE 1 IN TIME STEP 2, STRESS PERIOD 1 MISSES BY 66.65 PERCENT"},
        {"emptied to its bottom", {{"lak.lak", RATES, "       0.0      -1.0       0.0       0.0         8"}}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m("tests/models/lak2_transient", c.edits);
        const RunResult r = m.run("lak.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(lake_warned_steps(r.console), c.steps) << r.console;
        if (c.first != nullptr) {
            const auto console = trimmed_lines_of(r.console);
            EXPECT_NE(std::find(console.begin(), console.end(), std::string(c.first)), console.end()) << r.console;
        }
    }
}

}  // namespace test_lak2_transient_test
}  // namespace pelorin::test
