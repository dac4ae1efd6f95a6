// Five closed cells (equal heads, no flow) of porosity 0.25 and volume 1
// with one donor (species 1 at 1.0) and the acceptors 2 to 6 of the
// instantaneous module 2: acceptor 2 at 0.4, acceptor 4 held in pool 1
// (0.8) with its dissolved product species 4, acceptor 6 in pool 2 (0.4)
// with species 6; every ratio 1, no sorption. The first step uses acceptor
// 2 whole (donor amount 0.25 - 0.1 = 0.15 left) and then runs the donor out
// on pool 1: 0.15 of its 0.2 dissolves, so species 4 becomes 0.15 / 0.25 =
// 0.6 and the pool keeps 0.2; pool 2 is not reached. Nothing is left to
// react after that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_acceptor_pools_test {

const char* FIXTURE = "tests/models/rct_acceptor_pools";

// One or two outer iterations give the same step: the pools of a later
// outer iteration start from the start of the step like the species, so
// the pool used in the first iteration is not used again (a second use
// would move pool 2 into species 6 and drop species 4 to 0.2).
TEST(RctAcceptorPools, PoolsReactOncePerStepWhateverTheOuterIterations) {
    const double want[6] = {0.0, 0.0, 0.0, 0.6, 0.0, 0.0};
    const double booked[6] = {-1.25, -0.5, 0.0, 0.75, 0.0, 0.0};   // 5 cells x 0.25 x change
    for (const char* outer : {"    1", "    2"}) {
        SCOPED_TRACE(std::string("MXOUTITR") + outer);
        ProgramModelRun m(FIXTURE, {{"ap.rct", "    2    7    0    1", std::string("    2    7    0") + outer}});
        const RunResult r = m.run("ap.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("ap.lst"));
        const std::vector<LayerRecord> records = m.layer_records("ap.ucn");
        ASSERT_EQ(records.size(), 60u);
        for (std::size_t k = 0; k < records.size(); ++k)
            for (float v : records[k].values)
                EXPECT_NEAR(v, want[k % 6], 1e-6) << "step " << k / 6 + 1 << ", species " << k % 6 + 1;
        const std::vector<std::string> lst = m.lines("ap.lst");
        for (int k = 1; k <= 6; ++k) {
            const TransportBudgetValue gain = transport_budget_value(lst, "PRODUCTION BY REACTION=", false, k);
            const TransportBudgetValue loss = transport_budget_value(lst, "DECAY BY REACTION     =", true, k);
            ASSERT_TRUE(gain.found && loss.found) << "species " << k << joined(lst);
            EXPECT_NEAR(gain.cumulative - loss.cumulative, booked[k - 1], 1e-6) << "species " << k;
            EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-3) << "species " << k;
        }
    }
}

}  // namespace rct_acceptor_pools_test
}  // namespace pelorin::test
