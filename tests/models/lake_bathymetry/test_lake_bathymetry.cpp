// A lake of two stacks over a grid of 4 x 3 x 3 cells of 100 x 100 (layers
// 110-100, 100-95, 95-50): one stack down to 100 (layer 1), one down to 95
// (layers 1 and 2). The lake's bottom is 95, its area 10000 up to 100 and
// 20000 above; a runoff of 10000 per step raises it by 1 up to 100 and by
// 0.5 above, and its volume is (S - 95) 10000 up to 100, then
// 50000 + 20000 (S - 100).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_bathymetry_test {

double volume_at(double stage) { return stage <= 100.0 ? (stage - 95.0) * 10000.0 : 50000.0 + 20000.0 * (stage - 100.0); }

// The three step rows of lake 1: (stage, precip, evap, runoff), (ground
// and surface water), (use, influx, volume, area, changes).
struct StepRows {
    std::vector<double> stage, volume, area, runoff;
};
StepRows step_rows(const std::vector<std::string>& lst) {
    StepRows r;
    for (std::size_t i = 0; i + 1 < lst.size(); ++i) {
        if (lst[i] == " LAKE     STAGE     PRECIP       EVAP       RUNOFF") {
            r.stage.push_back(std::stod(lst[i + 1].substr(5, 10)));
            r.runoff.push_back(std::stod(lst[i + 1].substr(39, 12)));
        }
        if (lst[i] == " LAKE     USE         INFLUX        VOLUME    SURFACE AREA   TIME STEP  CUMULATIVE") {
            r.volume.push_back(std::stod(lst[i + 1].substr(30, 13)));
            r.area.push_back(std::stod(lst[i + 1].substr(44, 13)));
        }
    }
    return r;
}

TEST(LakeBathymetry, StageRisesThroughTheStageAreaTable) {
    test::ProgramModelRun run("tests/models/lake_bathymetry");
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const StepRows rows = step_rows(lst);
    const std::vector<double> expected = {97.0, 98.0, 99.0, 100.0, 100.5, 101.0, 101.5};
    ASSERT_EQ(rows.stage.size(), expected.size());
    ASSERT_EQ(rows.volume.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_NEAR(rows.stage[n], expected[n], 1e-4) << "step " << n + 1;
        // The table prints five digits: the volume within its last one.
        EXPECT_NEAR(rows.volume[n], volume_at(expected[n]), 1e-4 * volume_at(expected[n])) << "step " << n + 1;
        EXPECT_DOUBLE_EQ(rows.area[n], expected[n] > 100.0 ? 20000.0 : 10000.0) << "step " << n + 1;
        EXPECT_DOUBLE_EQ(rows.runoff[n], 10000.0);
    }
    // No water reaches the aquifer (leakance 0): in and out stay at rounding level.
    for (const auto& t : test::budget_tables(lst)) EXPECT_LE(std::fabs(t.rate_difference), 1e-4);
    EXPECT_NE(test::find_block(lst, {"     0  LAKE CELLS ARE DRY."}), -1);
}

}  // namespace lake_bathymetry_test
}  // namespace pelorin
