// The one-cell lake of the stream-into-lake fixture (bottom 100, the bottom
// of its layer-1 cell) with a second stream segment that leaves the lake
// (upstream segment -1) from a reach whose streambed top lies at 95, so
// that the segment's outlet, taken at the upper end of its first reach
// (95 + 0.01 * 100 / 2), is 95.5: below the lake bottom. The outflow table
// would start under the lake; the lake stage solution stops the run in its
// first iteration with its four lines and exit status 1.
#include <gtest/gtest.h>

#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_outlet_below_bottom_test {

TEST(LakeOutletBelowBottom, StopsWithTheOutletMessage) {
    // The stream-into-lake model with this folder's stream file in place of its own.
    ProgramModelRun m("tests/models/sfr2_lake_inflow");
    copy_fixture("tests/models/lake_outlet_below_bottom", m.path(""));
    const RunResult r = m.run("lake.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.lines("lake.lst");
    EXPECT_GE(find_block(lst, {"  BOTTOM ELEVATION OF LAKE     1 IS     100.00 AND IS ABOVE OUTLET ELEVATION OF      "
                               "95.50 FOR STREAM SEGMENT     2",
                               "  THIS WILL CAUSE PROBLEMS IN COMPUTING LAKE STAGE USING THE NEWTON METHOD.",
                               "  ELEVATION OF STREAM OUTLET MUST BE GREATER THAN OR EQUAL TO THE LOWEST ELEVATION OF "
                               "THE LAKE.",
                               " *****PROGRAM STOPPING"}),
              0)
        << joined(lst);
    // The stop comes before any step ends: no budget table.
    EXPECT_TRUE(budget_tables(lst).empty());
}

}  // namespace lake_outlet_below_bottom_test
}  // namespace pelorin::test
