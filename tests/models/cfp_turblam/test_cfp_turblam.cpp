// Five forced layers (averaging code 40, type 0) of 4 rows by 6 columns of
// 100 by 100 cells, 10 thick with K 0.01, every cell fixed, three steady
// periods; conduit layers 2 and 5 with void diameter 0.01 and critical
// Reynolds numbers 0.5 and 1 at 20 degrees, so a face turns turbulent at a
// head difference of 1.0038027 and laminar again below 0.50190135. Head
// steps of 2 in layer 2 give every code of the map; in layer 5 one corner
// cell is held by the specified-head package at 102 (turbulent towards its
// two neighbours), 101 (between the thresholds: still turbulent) and 100
// (laminar again) in periods 1 to 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(CfpTurblam, MapOfEveryConduitLayerAtTheEndOfEveryPeriod) {
    ProgramModelRun m("tests/models/cfp_turblam");
    const RunResult r = m.run("t.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const std::vector<std::string> layer2 = {"  0  1  0  0  2  2", "  0  1  2  3  2  2", "  0  0  0  0  0  0",
                                             "  0  0  0  0  0  0"};
    const std::vector<std::string> layer5_held = {"  0  0  0  0  0  0", "  0  0  0  0  0  0", "  0  0  0  0  0  2",
                                                  "  0  0  0  0  1  0"};
    const std::vector<std::string> layer5_laminar(4, "  0  0  0  0  0  0");
    std::vector<std::string> expected;
    for (int kper = 1; kper <= 3; ++kper) {
        const std::string period = "stress period  " + std::to_string(kper);
        expected.push_back(period + " layer  2 turbulent code");
        expected.insert(expected.end(), layer2.begin(), layer2.end());
        expected.push_back(period + " layer  5 turbulent code");
        const std::vector<std::string>& five = kper < 3 ? layer5_held : layer5_laminar;
        expected.insert(expected.end(), five.begin(), five.end());
    }
    EXPECT_EQ(m.lines("turblam.txt"), expected) << joined(m.lines("t.lst"));
}

}  // namespace
}  // namespace pelorin::test
