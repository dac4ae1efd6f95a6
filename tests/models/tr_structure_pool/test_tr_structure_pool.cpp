// A closed pool: two rectangular channel segments (2 wide, 10 long, bed 10)
// at stage 11, each the only segment of its reach, joined by a link through
// a channel structure whose sides hold water on the link's end nodes
// (ICHLNKS 1): side 1 (1 wide, 5 long, bed 10.5) at segment 1, side 2
// (3 wide, 4 long, bed 9.5) at segment 2. No water moves; a tracer starts
// at C = 1 in segment 1 and diffuses across the link. Node 1 holds
// V1 = 20 + 2.5 = 22.5, node 2 V2 = 20 + 18 = 38, so V1 C1 + V2 C2 = 22.5 in
// every step, and the budget books V1 (1 - C1) as storage loss and V2 C2 as
// storage gain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace test_tr_structure_pool_test {

TEST(TrStructurePool, LinkSidesHoldTheirOwnWaterInEquationsAndBudget) {
    ProgramModelRun m("tests/models/tr_structure_pool");
    const RunResult r = m.run("sp.nam");
    const std::vector<std::string> lst = m.lines("sp.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    std::vector<LayerRecord> pool;
    for (const LayerRecord& rec : m.layer_records("sp.ucn"))
        if (rec.label.rfind("CHF CONC", 0) == 0) pool.push_back(rec);
    ASSERT_EQ(pool.size(), 50u);
    const double V1 = 22.5, V2 = 38.0;
    for (std::size_t k = 0; k < pool.size(); ++k) {
        ASSERT_EQ(pool[k].values.size(), 2u);
        const double C1 = pool[k].values[0], C2 = pool[k].values[1];
        EXPECT_NEAR(V1 * C1 + V2 * C2, V1, 1e-5) << "step " << k + 1;
    }
    // The tracer has moved: a test of mass that stays put would be empty.
    const double C1 = pool.back().values[0], C2 = pool.back().values[1];
    EXPECT_LT(C1, 0.9);
    EXPECT_GT(C2, 0.1);
    const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    ASSERT_TRUE(loss.found && gain.found) << joined(lst);
    EXPECT_NEAR(loss.cumulative, V1 * (1.0 - C1), 2e-4);
    EXPECT_NEAR(gain.cumulative, V2 * C2, 2e-4);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

}  // namespace test_tr_structure_pool_test
}  // namespace pelorin::test
