// Flow-and-head entries at the channel nodes of a reach of three
// rectangular segments (width 5, length 100, beds 10.2, 10.1, 10.0) at rest
// at stage 10.3 over fixed cells without bed leakance, draining through a
// critical-depth outlet at segment 3.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace fhb_channel_reach_test {

std::vector<LayerRecord> stages(const ProgramModelRun& run, const std::string& file) {
    std::vector<LayerRecord> out;
    for (const LayerRecord& r : run.layer_records(file))
        if (r.label == "        CHF HEAD") out.push_back(r);
    return out;
}

TEST(FhbChannelReach, FlowSeriesAtTheUpstreamNodeEntersAsItsStepAverage) {
    // Times 0, 10, 20 with rates 0, 10, 0 and steps of 5: the trapezoids of
    // the broken line over each step, 2.5, 7.5, 7.5, 2.5.
    ProgramModelRun run("tests/models/fhb_channel_reach");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "c.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("c.lst"));
    ASSERT_EQ(tables.size(), 4u);
    const double expected[] = {2.5, 7.5, 7.5, 2.5};
    double entered = 0.0, left = 0.0;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const BudgetTableTerm* fhb = tables[k].term("       FHB FLOWS");
        ASSERT_NE(fhb, nullptr);
        EXPECT_NEAR(fhb->rate_in, expected[k], 1.0e-6);
        EXPECT_EQ(fhb->rate_out, 0.0);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[k])), 0.01);
        entered += 5.0 * fhb->rate_in;
        left += 5.0 * tables[k].term("CHF SP. BOUNDARY")->rate_out;
    }
    // What entered and did not leave is in the reach: the stages rose by it.
    const std::vector<LayerRecord> h = stages(run, "c.hds");
    ASSERT_EQ(h.size(), 4u);
    double gained = 0.0;
    for (float v : h.back().values) gained += 5.0 * 100.0 * (static_cast<double>(v) - 10.3);
    EXPECT_NEAR(entered, 100.0, 1.0e-4);
    EXPECT_NEAR(entered - left, gained, 1.0e-3 * entered);
}

TEST(FhbChannelReach, AtASteadyEndTheOutletReturnsTheInflow) {
    // A constant 2 at segment 1 over twenty steps of 1000: the reach fills
    // until the outlet takes what enters.
    ProgramModelRun run("tests/models/fhb_channel_reach");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "s.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("s.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.back();
    EXPECT_NEAR(t.term("       FHB FLOWS")->rate_in, 2.0, 1.0e-6);
    EXPECT_NEAR(t.term("CHF SP. BOUNDARY")->rate_out, 2.0, 1.0e-4);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

TEST(FhbChannelReach, HeadSeriesHoldsTheStageAndTheBudgetBooksItsFlow) {
    // Heads 10.5, 10.7, 10.6 at times 0, 10, 20: at the step ends 5, 10, 15
    // and 20 the stage of segment 1 is 10.6, 10.7, 10.65 and 10.6, and in a
    // second period (one step to 25, the line of the last interval
    // extended) 10.55. The segment's boundary code is 2: the head entry
    // makes it -2, which holds it as -1 does, also after period 2 reads the
    // boundary array again.
    ProgramModelRun run("tests/models/fhb_channel_reach");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "h.nam").exit_status, 0);
    const std::vector<LayerRecord> h = stages(run, "h.hds");
    ASSERT_EQ(h.size(), 5u);
    const float held[] = {10.6f, 10.7f, 10.65f, 10.6f, 10.55f};
    for (std::size_t k = 0; k < h.size(); ++k) EXPECT_FLOAT_EQ(h[k].values.at(0), held[k]) << k + 1;
    const std::vector<BudgetTable> tables = budget_tables(run.lines("h.lst"));
    ASSERT_EQ(tables.size(), 5u);
    std::vector<float> previous = {10.3f, 10.3f, 10.3f};
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const BudgetTable& t = tables[k];
        // The held node supplies what the outlet takes and the two free
        // segments store.
        double stored = 0.0;
        for (std::size_t j = 1; j < 3; ++j)
            stored += 5.0 * 100.0 * (static_cast<double>(h[k].values[j]) - static_cast<double>(previous[j])) / 5.0;
        previous = h[k].values;
        const BudgetTableTerm* held_flow = t.term("CONSTANT HEADCHF");
        ASSERT_NE(held_flow, nullptr);
        EXPECT_GT(held_flow->rate_in, 0.0);
        EXPECT_NEAR(held_flow->rate_in - held_flow->rate_out, t.term("CHF SP. BOUNDARY")->rate_out + stored,
                    1.0e-3 * held_flow->rate_in);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    }
}

TEST(FhbChannelReach, HeldNodeFlowClosesItsNodalBalanceAndEntersTheZoneAccount) {
    // The head-series run again, in process, with one zone over the six
    // nodes (three cells, three channel nodes) and the nodal balance, which
    // holds the flows of the last step. Nothing is saved: the nodal balance
    // would be written to its file at head-saving steps.
    std::vector<FileEdit> no_saving(5, FileEdit{"h.oc", "SAVE HEAD\n", ""});
    ProgramModelRun run("tests/models/fhb_channel_reach", no_saving);
    SharedData s;
    const int nodes = 6;
    const int held_node = 4;   // channel node 1, after the three cells
    ask_one_zone(s, nodes, true);
    ASSERT_EQ(run.run_in_process(s, "h.nam").exit_status, 0);
    ASSERT_EQ(s.TOTAL_NODE_COUNT, nodes);
    const BudgetEntry* held = nullptr;
    for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t)
        if (s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)].label == "CONSTANT HEADCHF")
            held = &s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
    ASSERT_NE(held, nullptr);
    const double supplied = held->rate_in;
    ASSERT_GT(supplied, 0.0);
    for (int n = 1; n <= nodes; ++n) EXPECT_NEAR(alistmb(s, n, 1), 0.0f, 1.0e-5 * supplied) << "node " << n;
    // The held node takes in what it passes on: its flows' sizes are twice
    // the constant-head inflow of the last step.
    EXPECT_NEAR(alistmb(s, held_node, 2), 2.0 * supplied, 1.0e-5 * supplied);
    // The one zone gathers every term's flows over the five steps of 5: its
    // in and out of each term, times the step length, are the term's
    // cumulative volumes.
    for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
        SCOPED_TRACE(e.label);
        EXPECT_NEAR(5.0 * zone_flow(s, 1, t, 1), e.cumulative_in, 1.0e-5 * (1.0 + e.cumulative_in));
        EXPECT_NEAR(5.0 * zone_flow(s, 2, t, 1), e.cumulative_out, 1.0e-5 * (1.0 + e.cumulative_out));
    }
}

}  // namespace fhb_channel_reach_test
}  // namespace pelorin::test
