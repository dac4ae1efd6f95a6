// A ponded overland node over a channel segment, in a steady period of five
// steps. The segment (bed 9, bank 10, 5 wide, 100 long, no leakance to the
// fixed cell beneath) is fed 50 m3/s and spills over its banks onto the
// active overland node above it (bed 10, no bed leakance, 100 by 10). The
// recharge of 0.01 on that column (10 m3/s) meets the seepage-face option
// with a ponding elevation of 10 (stored as 10 - 0.01): the node stands above
// it, so it is drawn to it with the tie 10000 and drains what reaches it.
// The segment covers 5 x 100 = 500 of the 1000 of its cell, so with ICHRCH 1
// or 2 it takes half of the recharge, 5. By hand, at the steady state:
//   ICHRCH 0: the channel spills its 50, the node drains 50;
//   ICHRCH 1: the channel spills 50 + 5, the node drains 55;
//   ICHRCH 2: the channel spills 55, and its 5 are taken back from the node,
//             which drains 50 (its recharge entry holds the -5 as its rate in).
// The node stands above the ponding elevation by what it drains / 10000.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_ponded_over_channel_test {

const char* const FIXTURE = "tests/models/olf_ponded_over_channel";
const std::string OPTIONS_LINE =
    "         1         1         0         0         1         0         0         0         0         0         0";
constexpr double TIE = 10000.0;
const double PONDING = static_cast<double>(10.0f - 0.01f);

struct Case {
    const char* ichrch;
    double channel_recharge;   // the channel's share of the recharge, 0: no entry
    double spill;              // over the banks onto the node
    double drain;              // the node's outflow to its ponding elevation
    double recharge_in;        // rate in of the node's recharge entry
};

std::vector<FileEdit> with_ichrch(const char* ichrch) {
    return {{"p.chf", OPTIONS_LINE + "         0", OPTIONS_LINE + "         " + ichrch}};
}

TEST(OlfPondedOverChannel, TheNodeDrainsWhatTheChannelSpillsAndEveryStepCloses) {
    const Case cases[] = {
        {"0", 0.0, 50.0, 50.0, 0.0},
        {"1", 5.0, 55.0, 55.0, 0.0},
        {"2", 5.0, 55.0, 50.0, -5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ICHRCH ") + c.ichrch);
        ProgramModelRun run(FIXTURE, with_ichrch(c.ichrch));
        const RunResult r = run.run("p.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto tables = budget_tables(run.lines("p.lst"));
        ASSERT_EQ(tables.size(), 2u);
        for (const BudgetTable& t : tables) {
            SCOPED_TRACE("step " + std::to_string(t.kstp));
            const BudgetTableTerm* spill = t.term(" FROM CHF TO OLF");
            const BudgetTableTerm* recharge = t.term("   OLF  RECHARGE");
            ASSERT_NE(spill, nullptr);
            ASSERT_NE(recharge, nullptr);
            EXPECT_NEAR(spill->rate_out, c.spill, 1e-3);
            EXPECT_NEAR(recharge->rate_out, c.drain, 1e-3);
            EXPECT_NEAR(recharge->rate_in, c.recharge_in, 1e-3);
            const BudgetTableTerm* channel = t.term("   CHF  RECHARGE");
            if (c.channel_recharge > 0.0) {
                ASSERT_NE(channel, nullptr);
                EXPECT_NEAR(channel->rate_in, c.channel_recharge, 1e-4);
            } else {
                EXPECT_EQ(channel, nullptr);
            }
            EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
        }

        const SurfaceRunResult heads = run_surface_fixture(FIXTURE, "p.nam", 1, with_ichrch(c.ichrch));
        ASSERT_TRUE(heads.converged);
        EXPECT_NEAR(heads.overland_heads.at(0) - PONDING, c.drain / TIE, 1e-7);
    }
}

}  // namespace olf_ponded_over_channel_test
}  // namespace pelorin::test
