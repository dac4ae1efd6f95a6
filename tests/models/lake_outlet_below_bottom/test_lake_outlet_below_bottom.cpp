// The one-cell lake of the stream-into-lake fixture (bottom 100, the bottom
// of its layer-1 cell) with a second stream segment that leaves the lake
// (upstream segment -1) from a reach whose streambed top lies at 95, so
// that the segment's outlet, taken at the upper end of its first reach
// (95 + 0.01 * 100 / 2), is 95.5: below the lake bottom. The outflow table
// would start under the lake; the lake stage solution stops the run in its
// first iteration with its four lines and exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_outlet_below_bottom_test {

TEST(LakeOutletBelowBottom, StopsWithTheOutletMessage) {
    // The stream-into-lake model with this folder's stream file in place of
    // its own: this folder's name file names the other files as
    // ../sfr2_lake_inflow/lake.*, so both folders are copied side by side.
    TempDir models("lake-outlet");
    for (const std::string& folder : {std::string("sfr2_lake_inflow"), std::string("lake_outlet_below_bottom")}) {
        std::filesystem::create_directory(models / folder);
        copy_fixture("tests/models/" + folder, models / folder);
    }
    const std::filesystem::path dir = models / "lake_outlet_below_bottom";
    const RunResult r = run_program(dir, {"3", "lake.nam"});
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = trimmed_lines(dir / "lake.lst");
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
