// Older streams of specified depth 1 (stage 101, bed 100 to 99, conductance
// C = 10 x 1 x 100 / 1 = 1000) over a row of five cells: columns 1 and 3
// held near 90 (below the bed), column 2 near 99.5 (between bed bottom and
// top) by general-head boundaries of conductance 1e4, column 4 a fixed
// head, column 5 inactive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_listing.hpp"

namespace pelorin::test {
namespace test_sfr1_leakage_strip_test {

TEST(Sfr1LeakageStrip, LeakageByTheHeadBeneathEachReach) {
    ProgramModelRun m("tests/models/sfr1_leakage_strip");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    // Column 2 takes C (101 - h) with h = (1e4 x 99.5 + C x 101) / (1e4 + C).
    const double h2 = (1.0e4 * 99.5 + 1000.0 * 101.0) / (1.0e4 + 1000.0);
    const double leak2 = 1000.0 * (101.0 - h2);
    struct Reach {
        const char* name;
        double in, leakage, out, depth, conductance, gradient;
    };
    const Reach expected[] = {
        {"below the bed: C (stage - bottom)", 5000.0, 2000.0, 3000.0, 1.0, 1000.0, 2.0},
        {"above the bottom: C (stage - head)", 5000.0, leak2, 5000.0 - leak2, 1.0, 1000.0, 101.0 - h2},
        {"more leakage than water: all of it, depth 0", 500.0, 500.0, 0.0, 0.0, 1000.0, 2.0},
        {"fixed head: no exchange", 700.0, 0.0, 700.0, 1.0, 0.0, 0.0},
        {"inactive: no exchange", 300.0, 0.0, 300.0, 1.0, 0.0, 0.0},
    };
    const std::vector<StreamListingRow> rows = stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 5u) << joined(lst);
    // To the printed digits: four for the flows, three for the E9.2 columns.
    auto near = [](double v, double x) { return std::fabs(v - x) <= 5e-4 * std::fabs(x) + 1e-12; };
    auto near3 = [](double v, double x) { return std::fabs(v - x) <= 5e-3 * std::fabs(x) + 1e-12; };
    for (int l = 1; l <= 5; ++l) {
        const Reach& e = expected[l - 1];
        const StreamListingRow& x = rows[static_cast<std::size_t>(l - 1)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(x.column, l);
        EXPECT_TRUE(near(x.in, e.in)) << x.in;
        EXPECT_TRUE(near(x.leakage, e.leakage)) << x.leakage;
        EXPECT_TRUE(near(x.out, e.out)) << x.out;
        EXPECT_EQ(x.depth, e.depth);
        EXPECT_EQ(x.stage, 101.0);
        EXPECT_TRUE(near3(x.conductance, e.conductance)) << x.conductance;
        EXPECT_TRUE(near3(x.gradient, e.gradient)) << x.gradient;
    }
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->rate_in, 2000.0 + leak2 + 500.0, 1e-3);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
}

}  // namespace test_sfr1_leakage_strip_test
}  // namespace pelorin::test
