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

TEST(Program, StartsAndEnds) {
    test::TempDir dir;
    auto r = test::run_program(dir.path(), {});
    EXPECT_EQ(r.exit_status, 0);
}

}  // namespace
}  // namespace pelorin
