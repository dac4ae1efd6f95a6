// Three wide-channel reaches (ICALC 1) in a chain, streambed conductivity
// 0: inflow 10, width 5, n 0.03, slope 0.001, Manning constant 1.0. Every
// reach carries 10 at the normal depth (Q n / (b sqrt S))^0.6 = 1.468557,
// bed tops 99, 98.9, 98.8, thickness 1, heads held at 90 below the beds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_listing.hpp"

namespace pelorin::test {
namespace test_sfr2_manning_depth_test {

TEST(Sfr2ManningDepth, NormalDepthInEveryReach) {
    ProgramModelRun m("tests/models/sfr2_manning_depth");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, 0.0);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(tables[0].rate_percent), 0.01);   // no flow at all: the printed figure
    // Rows: flow in 10, no leakage, flow out 10, the depth within DLEAK
    // (1e-4) of the normal depth, so the stage top + depth and the gradient
    // (stage - bottom) / 1 to the printed digits; width 5, conductance 0.
    const double depth = std::pow(10.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    EXPECT_NEAR(depth, 1.468557, 1e-6);
    const std::vector<StreamListingRow> rows = stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 3u) << joined(lst);
    for (int l = 1; l <= 3; ++l) {
        SCOPED_TRACE("reach " + std::to_string(l));
        const StreamListingRow& x = rows[static_cast<std::size_t>(l - 1)];
        EXPECT_EQ(x.column, l);
        EXPECT_EQ(x.reach, l);
        EXPECT_EQ(x.in, 10.0);
        EXPECT_EQ(x.leakage, 0.0);
        EXPECT_EQ(x.out, 10.0);
        const double top = 99.0 - 0.1 * (l - 1);
        EXPECT_NEAR(x.depth, depth, 1e-4 + 5e-4);
        EXPECT_NEAR(x.stage, top + depth, 1e-4 + 5e-4);
        EXPECT_NEAR(x.gradient, depth + 1.0, 1e-4 + 5e-4);
        EXPECT_EQ(x.width, 5.0);
        EXPECT_EQ(x.conductance, 0.0);
    }
}

}  // namespace test_sfr2_manning_depth_test
}  // namespace pelorin::test
