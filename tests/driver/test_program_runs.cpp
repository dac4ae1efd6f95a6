#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

TEST(RunStop, CarriesItsExitStatus) {
    try {
        stop_run(EXIT_NOT_CONVERGED);
        FAIL();
    } catch (const RunStop& s) {
        EXPECT_EQ(s.status(), 2);
    }
}

TEST(Program, StartsAndStopsWhenTheRunCannotBeNamed) {
    // No arguments and no file.id: the run names nothing and stops.
    test::TempDir dir;
    auto r = test::run_program(dir.path(), {});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.console.find(" File file.id doesn't exist"), std::string::npos) << r.console;
}

}  // namespace
}  // namespace pelorin
