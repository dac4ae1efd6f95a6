// Four segments of one specified-depth reach each (C = 10, stage 101,
// bottom 99: each loses 20 while it carries that much): segments 1
// (inflow 100) and 2 (inflow 60, runoff 5, precipitation 0.01 x 100 x 10
// = 10, ET 0.005 x 100 x 10 = 5) flow into 3; segment 4 diverts 30 from 1
// (IPRIOR 0) and ends. By hand: reach flows in/out 100/80, 60/50, 100/80
// (50 left of segment 1 and 50 of segment 2), 30/10.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_listing.hpp"

namespace pelorin::test {
namespace test_sfr2_network_test {

TEST(Sfr2Network, TributariesDiversionAndTheBalance) {
    ProgramModelRun m("tests/models/sfr2_network");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const std::vector<StreamListingRow> rows = stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 4u) << joined(lst);
    struct Expected {
        double in, leakage, out, runoff, precipitation, et;
    };
    const Expected e[4] = {
        {100, 20, 80, 0, 0, 0}, {60, 20, 50, 5, 10, 5}, {100, 20, 80, 0, 0, 0}, {30, 20, 10, 0, 0, 0}};
    double leakage = 0.0, gains = 0.0;
    for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE("segment " + std::to_string(l + 1));
        const StreamListingRow& x = rows[static_cast<std::size_t>(l)];
        EXPECT_EQ(x.segment, l + 1);
        EXPECT_EQ(x.column, l + 1);
        EXPECT_NEAR(x.in, e[l].in, 1e-3);
        EXPECT_NEAR(x.leakage, e[l].leakage, 1e-3);
        EXPECT_NEAR(x.out, e[l].out, 1e-3);
        EXPECT_NEAR(x.runoff, e[l].runoff, 1e-3);
        EXPECT_NEAR(x.precipitation, e[l].precipitation, 1e-3);
        EXPECT_NEAR(x.et, e[l].et, 1e-3);
        // Each reach: out = in + runoff + precipitation - ET - leakage.
        EXPECT_NEAR(x.out, x.in + x.runoff + x.precipitation - x.et - x.leakage, 1e-3);
        leakage += x.leakage;
        gains += x.runoff + x.precipitation - x.et;
    }
    // The network: specified inflows + gains = leakage + the outflows of
    // the segments that end (3 and 4).
    EXPECT_NEAR(160.0 + gains, leakage + rows[2].out + rows[3].out, 1e-3);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->rate_in, leakage, 1e-3);
    EXPECT_NEAR(stream->cumulative_in, leakage, 1e-3);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
}

}  // namespace test_sfr2_network_test
}  // namespace pelorin::test
