// A reach of three rectangular segments (width 5, length 100, beds 10.2,
// 10.1, 10.0) at rest at stage 10.3 receives 2 m3/s at segment 1 and
// drains through a critical-depth outlet at segment 3, over fixed cells
// with no bed leakance: ten steps of 100 s. In every step the channel
// storage entry is the volume the saved stages gained, sum L w (h_new -
// h_old) / dt, the inflow less the outlet's outflow equals it, and the table
// closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace chf_water_balance_test {

TEST(ChfWaterBalance, StorageIsTheSavedStageRiseAndInflowLessOutflowInEveryStep) {
    ProgramModelRun run("tests/models/chf_water_balance");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "w.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("w.lst"));
    ASSERT_EQ(tables.size(), 10u);
    std::vector<LayerRecord> stages;
    for (const LayerRecord& r : run.layer_records("w.hds"))
        if (r.label == "        CHF HEAD") stages.push_back(r);
    ASSERT_EQ(stages.size(), 10u);
    std::vector<float> previous = {10.3f, 10.3f, 10.3f};
    const double plan_area = 5.0 * 100.0, dt = 100.0;
    double outflow_last = 0.0;
    for (std::size_t step = 0; step < tables.size(); ++step) {
        const BudgetTable& t = tables[step];
        SCOPED_TRACE("step " + std::to_string(t.kstp));
        ASSERT_EQ(stages[step].values.size(), 3u);
        double gained = 0.0;
        for (std::size_t k = 0; k < 3; ++k)
            gained += plan_area * (static_cast<double>(stages[step].values[k]) - static_cast<double>(previous[k])) / dt;
        previous = stages[step].values;
        const BudgetTableTerm* storage = t.term("     STORAGE CHF");
        const BudgetTableTerm* sources = t.term("SOURCE-SINKS CHF");
        const BudgetTableTerm* outlet = t.term("CHF SP. BOUNDARY");
        ASSERT_NE(storage, nullptr);
        ASSERT_NE(sources, nullptr);
        ASSERT_NE(outlet, nullptr);
        const double stored = storage->rate_out - storage->rate_in;
        EXPECT_NEAR(stored, gained, 1e-4 * 2.0);
        EXPECT_NEAR(sources->rate_in, 2.0, 1e-6);
        EXPECT_NEAR(sources->rate_in - outlet->rate_out, stored, 1e-4 * 2.0);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
        std::vector<std::string> labels, first;
        for (const BudgetTableTerm& term : t.terms) labels.push_back(term.label);
        for (const BudgetTableTerm& term : tables.front().terms) first.push_back(term.label);
        EXPECT_EQ(labels, first);
        outflow_last = outlet->rate_out;
    }
    // The reach fills: the outflow grows towards the inflow.
    EXPECT_GT(outflow_last, 0.0);
    EXPECT_LT(outflow_last, 2.0);
}

}  // namespace chf_water_balance_test
}  // namespace pelorin::test
