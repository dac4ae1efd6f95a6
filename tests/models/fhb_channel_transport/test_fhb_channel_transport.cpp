// The channel segment of constant volume of the mixing model (5 wide, 20
// long, rill height 1e-6) fed by a flow-and-head flow entry of Q = 1 whose
// inflow carries C = 1, drained at the same rate through a critical-depth
// boundary, in steady flow, from C = 0. The depth above the outlet level is
// d = (Q / (5 sqrt(g)))^(2/3) = 0.1597584, so V = 100 (1e-6 + d); implicit
// steps of 0.3 give C_k = 1 - (1 + Q dt / V)^-k, and over the 51 time units
// of the run the entry brings Q C t = 51 in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace fhb_channel_transport_test {

TEST(FhbChannelTransport, InflowConcentrationOfAChannelEntryEntersTheSegmentAndTheMassBudget) {
    const double Q = 1.0, dt = 0.3, V = 100.0 * (1.0e-6 + 0.1597584);
    ProgramModelRun m("tests/models/fhb_channel_transport");
    const RunResult r = m.run("t.nam");
    const std::vector<std::string> lst = m.lines("t.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    std::vector<LayerRecord> mixed;
    for (const LayerRecord& rec : m.layer_records("t.ucn"))
        if (rec.label.rfind("CHF CONC", 0) == 0) mixed.push_back(rec);
    ASSERT_EQ(mixed.size(), 170u);
    for (std::size_t k = 0; k < mixed.size(); ++k) {
        ASSERT_EQ(mixed[k].values.size(), 1u);
        const double implicit = 1.0 - std::pow(1.0 + Q * dt / V, -static_cast<double>(k + 1));
        EXPECT_NEAR(mixed[k].values[0], implicit, 2e-5) << "step " << k + 1;
    }
    const TransportBudgetValue in = transport_budget_value(lst, "WELL BOUNDARIES  =", false);
    ASSERT_TRUE(in.found) << joined(lst);
    EXPECT_NEAR(in.cumulative, Q * 1.0 * 51.0, 1e-3);
    EXPECT_NEAR(in.rate, Q * 1.0, 1e-5);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
    const TransportBudgetValue stored = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    EXPECT_NEAR(stored.cumulative, V * mixed.back().values[0], 1e-3 * V);
    // The steady flow of the period's solved step stands over all 170
    // steps: the volume the entry brings, and the outlet takes, adds up to
    // Q t = 51 as the mass does, not the 0.3 of the first step.
    const std::vector<BudgetTable> tables = budget_tables(lst);
    ASSERT_FALSE(tables.empty());
    const BudgetTableTerm* entry = tables.back().term("       FHB FLOWS");
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(entry->rate_in, Q, 1e-4);
    EXPECT_NEAR(entry->cumulative_in, Q * 51.0, 1e-3);
    EXPECT_NEAR(tables.back().term("CHF SP. BOUNDARY")->cumulative_out, Q * 51.0, 1e-3);
}

TEST(FhbChannelTransport, InflowConcentrationOfAChannelHeadEntryEntersWithTheHeldNodesFlow) {
    // h.*: two segments of the same kind over the one cell (beds 10.1 and
    // 10.0), segment 1 held at 10.3 by a head entry whose inflow carries
    // C = 2, the critical-depth outlet at segment 2. In steady flow the held
    // node supplies the outflow Q in every step, and over the 51 time units
    // the head entry brings Q C t in through the prescribed heads.
    const double C = 2.0, t = 51.0;
    ProgramModelRun m("tests/models/fhb_channel_transport");
    const RunResult r = m.run("h.nam");
    const std::vector<std::string> lst = m.lines("h.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    const std::vector<BudgetTable> tables = budget_tables(lst);
    ASSERT_FALSE(tables.empty());
    const BudgetTableTerm* held = tables.back().term("CONSTANT HEADCHF");
    ASSERT_NE(held, nullptr);
    const double Q = held->rate_in;
    ASSERT_GT(Q, 0.1);
    EXPECT_NEAR(tables.back().term("CHF SP. BOUNDARY")->rate_out, Q, 1e-4);
    // The held node's volume over the 51 time units of steady flow.
    EXPECT_NEAR(held->cumulative_in, Q * t, 2e-4 * t);
    const TransportBudgetValue in = transport_budget_value(lst, "CONST HEAD BOUND.=", false);
    ASSERT_TRUE(in.found) << joined(lst);
    EXPECT_NEAR(in.rate, Q * C, 2e-4 * C);
    EXPECT_NEAR(in.cumulative, Q * C * t, 2e-4 * C * t);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

}  // namespace fhb_channel_transport_test
}  // namespace pelorin::test
