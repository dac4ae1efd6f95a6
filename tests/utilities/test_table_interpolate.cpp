// Table interpolation against hand values.
#include <gtest/gtest.h>

#include <vector>

#include "utilities/helpers.hpp"

namespace pelorin {
namespace {

TEST(TableInterpolate, ClampsToTheEndsAndInterpolatesInside) {
    const std::vector<float> xs = {0.0f, 1.0f, 2.0f, 4.0f, 8.0f};
    const std::vector<float> ys = {10.0f, 20.0f, 40.0f, 50.0f, 30.0f};
    struct Case { double x, y; };
    const Case cases[] = {
        {-3.0, 10.0},   // below the first abscissa
        {0.0, 10.0},
        {0.25, 12.5},
        {1.0, 20.0},    // on an interior abscissa
        {3.0, 45.0},
        {4.0, 50.0},
        {6.0, 40.0},    // falling ordinates
        {8.0, 30.0},
        {100.0, 30.0},  // above the last abscissa
    };
    for (const auto& c : cases) {
        double y = -1.0;
        UTIL_TABLE_INTERPOLATE(c.x, y, xs, ys, 5);
        EXPECT_EQ(y, c.y) << "x " << c.x;
    }
}

TEST(TableInterpolate, OneAndTwoRowTables) {
    const std::vector<float> xs = {2.0f, 6.0f};
    const std::vector<float> ys = {1.0f, 3.0f};
    double y = 0.0;
    UTIL_TABLE_INTERPOLATE(100.0, y, xs, ys, 1);
    EXPECT_EQ(y, 1.0);
    UTIL_TABLE_INTERPOLATE(3.0, y, xs, ys, 2);
    EXPECT_EQ(y, 1.5);
    UTIL_TABLE_INTERPOLATE(0.0, y, xs, ys, 2);
    EXPECT_EQ(y, 1.0);
}

TEST(TableInterpolate, TableDifferencesAreFourByte) {
    // 0.3f - 0.1f is 0.20000001788139343 in 4-byte arithmetic and
    // 0.20000001043081284 in 8-byte; at x = 0.5 the result is
    // 0.1f + 0.5*(the 4-byte difference).
    const std::vector<float> xs = {0.0f, 1.0f};
    const std::vector<float> ys = {0.1f, 0.3f};
    double y = 0.0;
    UTIL_TABLE_INTERPOLATE(0.5, y, xs, ys, 2);
    EXPECT_EQ(y, double(0.1f) + 0.5 * double(0.3f - 0.1f));
    EXPECT_NE(y, double(0.1f) + 0.5 * (double(0.3f) - double(0.1f)));
}

}  // namespace
}  // namespace pelorin
