// A stream gage of OUTTYPE 6 on one wide-channel reach (ICALC 1, width 5,
// length 100: w L = 500, inflow 5000) over an unsaturated zone D = 2 thick
// (streambed bottom 2, top 3; the water table held at 0), θs 0.35, θr 0.10,
// ε 3.5, Ks 1, initial content θr; DELT 1. In the second period a
// general-head boundary at 2.5 raises the water table into the streambed.
//
// By hand, in period 1 the reach loses q w L = 500 (q = Ks): the front
// (speed 4) meets the water table at t = 0.5, so step 1 stores
// (θs - θr) D w L = 250 and sends 250 down; steps 2 to 4 are quasi-steady
// and send down the 500 lost. In step 1 of period 2 the zone drains: its
// 250 reach the aquifer and its storage changes by -250, beside whatever
// the reach then loses straight to the aquifer. In every row the stream
// loss is the recharge below the zone plus the change of unsaturated
// storage, also in a steady first period. The midpoint flow of the reach
// is its inflow less half its loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sfr2_uz_rising_gage_test {

// time, stage, depth, head, midpoint flow, loss, recharge, storage change, storage
using GageRow = std::array<double, 9>;

std::vector<GageRow> gage_rows(const std::vector<std::string>& lines) {
    std::vector<GageRow> rows;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        GageRow v{};
        for (double& x : v) in >> x;
        EXPECT_FALSE(in.fail()) << lines[i];
        rows.push_back(v);
    }
    return rows;
}

TEST(Sfr2UzRisingGage, StreamLossIsRechargePlusChangeOfStorageInEveryRow) {
    struct Case {
        const char* name;
        std::size_t first_rows;   // rows of period 1
        double inflow_after;      // of period 2
        std::vector<FileEdit> edits;
    };
    // A steady first period of one step leaves the zone at the steady rate:
    // θs over the whole thickness, the 250 that period 2 drains.
    const Case cases[] = {
        {"the stream flows on", 4, 5000.0, {}},
        {"the stream runs dry", 4, 0.0, {{"s.sfr", "5.0\n-1 0 0\n", "5.0\n1 0 0\n1 1 0 0 0.0 0.0 0.0 0.0 0.01\n"}}},
        {"a steady first period", 1, 5000.0,
         {{"s.bas", "       4.0         4       1.0        TR", "       1.0         1       1.0        SS"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m("tests/models/sfr2_uz_rising_gage", c.edits);
        const RunResult r = m.run("s.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lines = m.lines("s.ggo");
        ASSERT_EQ(lines.size(), 2 + c.first_rows + 3);
        EXPECT_EQ(lines[1], " \"DATA:   Time      Stage        Depth       GW Head      M-P Flow   Stream Loss    "
                            "GW Rech.     Chnge UZ Stor.   Vol. UZ Stor.\"");
        const std::vector<GageRow> rows = gage_rows(lines);
        // Five digits are printed: a tolerance of a few units in the last
        // digit of the largest value of the row.
        auto digits = [](double a, double b) { return 2e-4 * std::max({std::fabs(a), std::fabs(b), 1.0}); };
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const GageRow& g = rows[k];
            SCOPED_TRACE("time " + std::to_string(g[0]));
            EXPECT_NEAR(g[5], g[6] + g[7], digits(g[6], g[7]));
            const double inflow = k < c.first_rows ? 5000.0 : c.inflow_after;
            EXPECT_NEAR(g[4], inflow - g[5] / 2.0, digits(inflow, g[5]));
        }
        // Period 1: the transient steps by hand; the steady step sends
        // down what it loses and stores nothing.
        const double recharge[4] = {250, 500, 500, 500}, change[4] = {250, 0, 0, 0};
        for (std::size_t k = 0; k < c.first_rows; ++k) {
            SCOPED_TRACE("step " + std::to_string(k + 1));
            const bool steady = c.first_rows == 1;
            EXPECT_NEAR(rows[k][5], 500.0, 0.05);
            EXPECT_NEAR(rows[k][6], steady ? 500.0 : recharge[k], 0.05);
            EXPECT_NEAR(rows[k][7], steady ? 0.0 : change[k], 0.05);
            EXPECT_NEAR(rows[k][8], steady ? 0.0 : 250.0, 0.05);
        }
        // The zone drains into the risen water table in one step.
        const GageRow& drain = rows[c.first_rows];
        EXPECT_GT(drain[3], 2.0);
        EXPECT_NEAR(drain[7], -250.0, 0.05);
        EXPECT_NEAR(drain[6], drain[5] + 250.0, digits(drain[5], 250.0));
        for (std::size_t k = c.first_rows; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k][8], 0.0);
            if (c.inflow_after == 0.0) {
                EXPECT_EQ(rows[k][5], 0.0);
            } else {
                EXPECT_GT(rows[k][5], 1000.0);
            }
        }
    }
}

}  // namespace test_sfr2_uz_rising_gage_test
}  // namespace pelorin::test
