// The row model R with the four list packages named in its name file, run
// without stress periods: the driver defines each package in its place of
// the define order, the lists are reserved in X before the workspaces are
// allocated, and the run ends normally.
#include <gtest/gtest.h>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

TEST(ListDefineModel, DriverDefinesTheListPackagesInItsOrder) {
    test::TempDir dir;
    test::copy_fixture("tests/models/list_define", dir.path());
    auto r = test::run_program(dir.path(), {"3", "t.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = test::trimmed_lines(dir / "t.lst");
    // Rows of 4 (wells), 5 (drains), 7 (rivers with CBCALLOCATE) and 6
    // (general-head boundaries with one auxiliary value) reals, two rows each.
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"", " WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM 12", " MAXIMUM OF    2 WELLS",
               "        8 ELEMENTS IN X ARRAY ARE USED FOR WELLS"},
              {"", " DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 13", " MAXIMUM OF    2 DRAINS",
               "       10 ELEMENTS IN X ARRAY ARE USED FOR DRAINS"},
              {"", " RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 14", " MAXIMUM OF    2 RIVER NODES",
               " CELL-BY-CELL FLOWS WILL BE PRINTED", " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
               "       14 ELEMENTS IN X ARRAY ARE USED FOR RIVERS"},
              {"", " GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 17",
               " MAXIMUM OF    2 HEAD-DEPENDENT BOUNDARY NODES", " AUXILIARY BOUNDARY PARAMETER: IFACE",
               "       12 ELEMENTS IN X ARRAY ARE USED FOR HEAD-DEPENDENT BOUNDARIES"},
              {"                    ********** END OF SIMULATION **********"}}))
        << test::joined(lst);
}

}  // namespace
}  // namespace pelorin
