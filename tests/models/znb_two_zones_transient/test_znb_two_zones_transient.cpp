// The two zones of znb_two_zones in a transient step: storage coefficient
// 1e-3 (10 per cell of 100 x 100), one step of one day from heads of 10.
// With d = 10 - h the cell equations are
//   210 d2 - 100 d3 = 0,  -100 d2 + 210 d3 - 100 d4 = 0,  -100 d3 + 110 d4 = 100,
// solved here by elimination (support/dense_reference) as the hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/dense_reference.hpp"
#include "support/program_model_run.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace {

TEST(ZnbTwoZonesTransient, StorageAndPairFlowsAgainstTheBudgetAndTheHeads) {
    const std::vector<double> d =
        dense_solve({210.0, -100.0, 0.0, -100.0, 210.0, -100.0, 0.0, -100.0, 110.0}, {0.0, 0.0, 100.0});
    const double s_cell = 1e-3 * 100.0 * 100.0;

    ProgramModelRun m("tests/models/znb_two_zones_transient");
    auto s = std::make_unique<SharedData>();
    const RunResult r = m.run_in_process(*s, "t.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = m.layer_records("t.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].values[0], 10.0f);
    for (int j = 2; j <= 4; ++j) EXPECT_NEAR(heads[0].values[j - 1], 10.0 - d[j - 2], 1e-5) << j;

    const auto tables = zone_budget_tables(m.lines("t.zbo"));
    ASSERT_EQ(tables.size(), 3u);   // zones 1 and 2, composite A
    const ZoneBudgetTable &z1 = tables[0], &z2 = tables[1], &a = tables[2];
    const auto budgets = budget_tables(m.lines("t.lst"));
    ASSERT_EQ(budgets.size(), 1u);
    const BudgetTableTerm* storage = budgets[0].term("         STORAGE");
    ASSERT_NE(storage, nullptr);
    // Storage of the zones (zone 1: cell 2; zone 2: cells 3 and 4) adds up
    // to the volumetric storage, in and out.
    EXPECT_NEAR(z1.in_term("         STORAGE"), s_cell * d[0], 1e-3);
    EXPECT_NEAR(z2.in_term("         STORAGE"), s_cell * (d[1] + d[2]), 1e-3);
    EXPECT_NEAR(z1.in_term("         STORAGE") + z2.in_term("         STORAGE"), storage->rate_in, 1e-3);
    EXPECT_EQ(z1.out_term("         STORAGE") + z2.out_term("         STORAGE"), storage->rate_out);
    EXPECT_NEAR(a.in_term("         STORAGE"), storage->rate_in, 1e-3);
    // The pair flow is the face flow 100 (h2 - h3) of the printed heads.
    const double face = 100.0 * (heads[0].values[1] - heads[0].values[2]);
    EXPECT_NEAR(face, 100.0 * (d[1] - d[0]), 1e-3);
    EXPECT_NEAR(z1.out_zones.at(2), face, 1e-3);
    EXPECT_NEAR(z2.in_zones.at(1), face, 1e-3);
    // The flows lie well above 1e-4: zone and volumetric discrepancies agree.
    for (const ZoneBudgetTable& t : tables) EXPECT_NEAR(t.percent, budgets[0].rate_percent, 0.01) << t.name;
    EXPECT_NEAR(a.total_in, budgets[0].rate_total_in, 1e-3);
    EXPECT_NEAR(a.total_out, budgets[0].rate_total_out, 1e-3);

    // The accumulators against the budget table, to 1e-6 relative.
    const BudgetEntry& st = s->BUDGET_TABLE[0];
    EXPECT_NEAR(zone_flow(*s, 1, 1, 1) + zone_flow(*s, 1, 1, 2), st.rate_in, 1e-6 * st.rate_in);

    // The nodal balance closes at every active cell: the water released
    // from storage enters the cell beside its face and well flows.
    const auto nfb = m.layer_records("t.nfb");
    ASSERT_EQ(nfb.size(), 2u);
    const double closure = 1e-6;
    const double magnitude[4] = {100.0 * d[0] + 100.0 * d[0],
                                 100.0 * d[0] + 100.0 * (d[1] - d[0]) + s_cell * d[0],
                                 100.0 * (d[1] - d[0]) + 100.0 * (d[2] - d[1]) + s_cell * d[1],
                                 100.0 * (d[2] - d[1]) + 100.0 + s_cell * d[2]};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(alistmb(*s, n, 2), magnitude[n - 1], 1e-3);
        EXPECT_LE(std::fabs(alistmb(*s, n, 1)), closure * alistmb(*s, n, 2));
        EXPECT_EQ(nfb[0].values[n - 1], alistmb(*s, n, 1));
        EXPECT_LE(std::fabs(nfb[1].values[n - 1]), 100.0 * closure);
    }
}

}  // namespace
}  // namespace pelorin::test
