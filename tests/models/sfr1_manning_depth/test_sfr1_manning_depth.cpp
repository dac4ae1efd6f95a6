// One wide channel (ICALC 1, width 5) and one rectangular section (ICALC 2,
// width 5, walls 10 high) over inactive columns: inflow 10, slope 0.001
// (bed tops 101 and 100 over 1000), n 0.03, Manning constant 1. Without
// exchange each carries 10 at its normal depth, which the gages show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sfr1_manning_depth_test {

// Last record of a gage file of OUTTYPE 1: time, stage, flow, depth, width, flow at the midpoint.
std::vector<double> last_record(const std::vector<std::string>& lines) {
    std::istringstream in(lines.back());
    std::vector<double> v;
    double x = 0.0;
    while (in >> x) v.push_back(x);
    return v;
}

TEST(Sfr1ManningDepth, GagesShowTheNormalDepths) {
    ProgramModelRun m("tests/models/sfr1_manning_depth");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const double wide = std::pow(0.03 * 10.0 / (5.0 * std::sqrt(0.001)), 0.6);
    // Rectangle: (1/n) 5d (5d / (5 + 2d))^(2/3) sqrt(S) = 10, by bisection.
    double lo = 0.1, hi = 5.0;
    for (int k = 0; k < 100; ++k) {
        const double d = 0.5 * (lo + hi);
        const double q = 5.0 * d * std::pow(5.0 * d / (5.0 + 2.0 * d), 2.0 / 3.0) * std::sqrt(0.001) / 0.03;
        (q < 10.0 ? lo : hi) = d;
    }
    struct Gage {
        const char* file;
        double depth;
    };
    for (const Gage& g : {Gage{"wide.ggo", wide}, Gage{"rect.ggo", lo}}) {
        SCOPED_TRACE(g.file);
        const std::vector<double> v = last_record(m.lines(g.file));
        ASSERT_EQ(v.size(), 6u);
        const double printed = std::stod([&] {
            char b[32];
            std::snprintf(b, sizeof b, "%.3E", g.depth);
            return std::string(b);
        }());
        EXPECT_EQ(v[3], printed);
        EXPECT_EQ(v[2], 10.0);
        EXPECT_EQ(v[4], 5.0);
    }
    EXPECT_NEAR(wide, 1.46856, 1e-5);
    EXPECT_NEAR(lo, 1.82928, 1e-5);
    const auto tables = budget_tables(m.lines("s.lst"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].term("  STREAM LEAKAGE")->rate_in, 0.0);
}

}  // namespace test_sfr1_manning_depth_test
}  // namespace pelorin::test
