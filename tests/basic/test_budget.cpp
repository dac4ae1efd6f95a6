// The volumetric budget: the term helper's 4-byte arithmetic and the growing
// table, the nodal balance and zone accumulators, the budget table printout
// and the time summary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "output_fixture.hpp"
#include "support/minimal_run.hpp"

namespace pelorin::test {
namespace {

class BudgetTest : public OutputTest {};

// ---------------------------------------------------------------- terms

TEST_F(BudgetTest, TermStoresFourByteRatesAndAddsRateTimesDeltInEightBytes) {
    struct Case {
        const char* name;
        double rate;
        std::vector<double> delts;  // one budget phase per step
        float cumulative;           // by hand
    };
    const Case cases[] = {
        // 1/3 as a 4-byte rate is 0.3333333432674408; times 1e10 that is
        // 3333333432.67, whose nearest 4-byte real (spacing 256) is
        // 3333333504. With the 8-byte rate it would be 3333333248.
        {"rate narrowed before the product", 1.0 / 3.0, {1.0e10}, 3333333504.0f},
        // 1 + (2^-24 + 2^-50) summed in 8 bytes lies above the midpoint
        // 1 + 2^-24 and rounds up to 1 + 2^-23; a 4-byte sum would round the
        // volume to 2^-24 first and tie back to 1.
        {"sum in 8 bytes", 1.0, {1.0, std::ldexp(1.0, -24) + std::ldexp(1.0, -50)}, 1.00000011920928955f},
        {"steps accumulate", 2.5, {1.0, 2.0, 0.5}, 8.75f},
    };
    for (const Case& c : cases) {
        SharedData s;
        for (double delt : c.delts) {
            s.DELT = delt;
            BUDGET_BEGIN_PHASE(s);
            BUDGET_ADD_TERM(s, "           WELLS", c.rate, 2.0 * c.rate);
        }
        ASSERT_EQ(s.BUDGET_TABLE.size(), 1u) << c.name;
        const BudgetEntry& e = s.BUDGET_TABLE[0];
        EXPECT_EQ(e.rate_in, static_cast<float>(c.rate)) << c.name;
        EXPECT_EQ(e.rate_out, static_cast<float>(2.0 * c.rate)) << c.name;
        EXPECT_EQ(e.cumulative_in, c.cumulative) << c.name;
        EXPECT_EQ(e.label, "           WELLS") << c.name;
        EXPECT_EQ(s.BUDGET_TERM_COUNT, 2) << c.name;
    }
}

TEST_F(BudgetTest, TableGrowsWithTheTermsAndKeepsCumulativeVolumesAcrossSteps) {
    SharedData s;
    s.DELT = 2.0;
    for (int step = 1; step <= 2; ++step) {
        BUDGET_BEGIN_PHASE(s);
        for (int t = 1; t <= 45; ++t) BUDGET_ADD_TERM(s, "T", t, 0.0);  // beyond the old 40 slots
        BUDGET_ADD_TERM_VOLUMES(s, "A LABEL LONGER THAN SIXTEEN", 3.0f, 4.0f, 30.0, 40.0);
    }
    ASSERT_EQ(s.BUDGET_TABLE.size(), 46u);
    EXPECT_EQ(s.BUDGET_TERM_COUNT, 47);
    EXPECT_EQ(s.BUDGET_TABLE[44].rate_in, 45.0f);
    EXPECT_EQ(s.BUDGET_TABLE[44].cumulative_in, 180.0f);  // 45 x 2 in each of two steps
    EXPECT_EQ(s.BUDGET_TABLE[0].label, "T               ");
    EXPECT_EQ(s.BUDGET_TABLE[45].label, "A LABEL LONGER T");
    EXPECT_EQ(s.BUDGET_TABLE[45].rate_out, 4.0f);
    EXPECT_EQ(s.BUDGET_TABLE[45].cumulative_out, 80.0f);
}

// ---------------------------------------------------------------- nodal balance and zones

TEST_F(BudgetTest, NodalBalanceTakesSignedFlowsAndMagnitudesOnlyWhileOn) {
    make_model({1, 1, 3});
    BUDGET_ADD_NODE_FLOW(s_, 1, 5.0);  // off: no array needed, nothing happens
    s_.NODAL_BALANCE_FLAG = 1;
    s_.ALISTMB.assign(2 * 3, 7.0f);
    BUDGET_BEGIN_PHASE(s_);  // clears both planes
    BUDGET_ADD_NODE_FLOW(s_, 1, 2.5);
    BUDGET_ADD_NODE_FLOW(s_, 1, -1.0);
    BUDGET_ADD_NODE_TO_NODE_FLOW(s_, 1, 3, 4.0, ZoneFace::Right);  // 4 from node 1 into node 3
    BUDGET_ADD_NODAL_FLOW(s_, 2, -0.1);  // storage-style half
    // node 1: 2.5 - 1 - 4; magnitudes 2.5 + 1 + 4. node 3: +4, 4. node 2: -0.1, 0.1.
    const std::vector<float> expected = {-2.5f, -0.1f, 4.0f, 7.5f, 0.1f, 4.0f};
    EXPECT_EQ(s_.ALISTMB, expected);
}

TEST_F(BudgetTest, ZoneTermFlowsGoToTheEntryAboutToBeWritten) {
    make_model({1, 1, 3});
    s_.ZONE_BUDGET_FLAG = 1;
    s_.ZONE_COUNT = 2;
    s_.ZONE_NUMBERS = {1, 0, 2};
    s_.DELT = 1.0;
    BUDGET_BEGIN_PHASE(s_);
    BUDGET_ADD_TERM(s_, "         STORAGE", 0.0, 0.0);  // term 1
    BUDGET_ADD_NODE_FLOW(s_, 1, 3.0);   // into zone 1, term 2
    BUDGET_ADD_NODE_FLOW(s_, 3, -2.0);  // out of zone 2, term 2
    BUDGET_ADD_NODE_FLOW(s_, 2, 9.0);   // zone 0: nowhere
    BUDGET_ADD_NODE_FLOW(s_, 1, 0.0);
    BUDGET_ADD_TERM(s_, "           WELLS", 3.0, 2.0);
    EXPECT_EQ(zone_flow(s_, 1, 2, 1), 3.0);
    EXPECT_EQ(zone_flow(s_, 2, 2, 1), 0.0);
    EXPECT_EQ(zone_flow(s_, 2, 2, 2), 2.0);
    EXPECT_EQ(zone_flow(s_, 1, 1, 1), 0.0);
    // The term range grows with the table: term 70 of zone 2.
    s_.BUDGET_TERM_COUNT = 70;
    BUDGET_ADD_ZONE_FLOW(s_, 3, 1.5);
    EXPECT_EQ(s_.ZONE_FLOWS.size(), 2u * 2u * 70u);
    EXPECT_EQ(zone_flow(s_, 1, 70, 2), 1.5);
    EXPECT_EQ(zone_flow(s_, 1, 2, 1), 3.0);  // earlier terms unmoved by the growth
}

TEST_F(BudgetTest, ZonePairFlowsAreFiledAtTheSmallerZoneWithTheirDirection) {
    make_model({1, 1, 5});
    s_.ZONE_BUDGET_FLAG = 1;
    s_.ZONE_COUNT = 3;
    s_.ZONE_NUMBERS = {3, 1, 1, 2, 3};
    auto ibound = s_.IBOUND();
    ibound(4) = -1;
    ibound(5) = -1;
    const std::size_t pairs = 2 * 4 * 4;
    s_.ZONE_PAIR_FLOWS.assign(pairs, 0.0);
    s_.ZONE_PAIR_FLOWS_H2.assign(pairs, 0.0);
    s_.ZONE_PAIR_FLOWS_H1.assign(pairs, 0.0);
    s_.ZONE_PAIR_FLOWS_VERT.assign(pairs, 0.0);
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 1, 2, 6.0, ZoneFace::Right);     // zone 3 -> zone 1: into 1 from 3
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 2, 1, 1.5, ZoneFace::Vertical);  // zone 1 -> zone 3: out of 1 into 3
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 4, 3, -2.0, ZoneFace::Front);    // 2 from node 3 (zone 1) into node 4 (zone 2)
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 2, 3, 5.0, ZoneFace::Right);     // same zone
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 4, 5, 5.0, ZoneFace::Right);     // both fixed-head
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 1, 4, 0.0, ZoneFace::Right);     // no flow
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS, 1, 1, 3), 6.0);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS, 2, 1, 3), 1.5);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS, 2, 1, 2), 2.0);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS_H2, 1, 1, 3), 6.0);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS_VERT, 2, 1, 3), 1.5);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS_H1, 2, 1, 2), 2.0);
    double total = 0.0;
    for (double v : s_.ZONE_PAIR_FLOWS) total += v;
    EXPECT_EQ(total, 9.5);  // nothing else recorded
    ibound(1) = 0;  // an inactive end takes part in nothing
    BUDGET_ADD_ZONE_PAIR_FLOW(s_, 1, 2, 6.0, ZoneFace::Right);
    EXPECT_EQ(zone_pair_flow(s_, s_.ZONE_PAIR_FLOWS, 1, 1, 3), 6.0);
}

// ---------------------------------------------------------------- budget table printout

TEST_F(BudgetTest, BudgetTableOfTheMinimalRun) {
    s_.DELT = 1.0;
    s_.KSTP = s_.KPER = 1;
    BUDGET_BEGIN_PHASE(s_);
    BUDGET_ADD_TERM(s_, "         STORAGE", 0.0, 0.0);
    BUDGET_ADD_TERM(s_, "   CONSTANT HEAD", 5.0, 5.0);
    BAS5_PRINT_BUDGET(s_);
    const std::vector<std::string>& expected = test::minimal_run_budget_table();
    EXPECT_EQ(listing(), expected);  // exact, trailing blanks included
}

// The text of one value in a table line (17 columns after " =").
std::string column_text(const std::string& line, int which) {
    const std::size_t first = line.find(" =");
    const std::size_t at = which == 0 ? first : line.find(" =", first + 2);
    return line.substr(at + 2, 17);
}

std::string line_with(const std::vector<std::string>& lines, const std::string& key, int nth = 0) {
    for (const auto& l : lines)
        if (l.find(key) != std::string::npos && nth-- == 0) return l;
    return "";
}

TEST_F(BudgetTest, ValueTextsChooseFixedOrExponentFormByTheirBounds) {
    s_.DELT = 1.0;
    BUDGET_BEGIN_PHASE(s_);
    BUDGET_ADD_TERM(s_, "           SMALL", 0.05, 0.0);
    BUDGET_ADD_TERM(s_, "             BIG", 5.0e11, 0.0);
    BAS5_PRINT_BUDGET(s_);
    const auto lines = listing();
    EXPECT_EQ(column_text(line_with(lines, "SMALL ="), 1), "       5.0000E-02");
    // 5.0E11 as a 4-byte real is 499999997952, below 9.99999E11: fixed form.
    EXPECT_EQ(column_text(line_with(lines, "BIG ="), 1), "499999997952.0000");
    // The same as IN - OUT (out is 0) passes the 9.99999E10 bound: exponent form.
    EXPECT_EQ(column_text(line_with(lines, "IN - OUT ="), 1), "       5.0000E+11");
    // The volumes of one step of length 1 are the rates.
    EXPECT_EQ(column_text(line_with(lines, "IN - OUT ="), 0), "       5.0000E+11");
}

TEST_F(BudgetTest, PercentDiscrepancyUsesTheMeanOnlyAboveItsBound) {
    struct Case {
        double in, out;
        const char* text;  // F15.2
    };
    const Case cases[] = {
        {100.0, 98.0, "           2.02"},  // 100 x 2 / 99
        {2.0e-5, 0.0, "           0.00"},  // mean 1e-5 below 1e-4: divided by 1
        {0.0, 0.0, "           0.00"},
    };
    for (const Case& c : cases) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        SharedData s;
        s.DELT = 1.0;
        BUDGET_BEGIN_PHASE(s);
        BUDGET_ADD_TERM(s, "           WELLS", c.in, c.out);
        BAS5_PRINT_BUDGET(s);
        const std::string line = line_with(listing(), "PERCENT DISCREPANCY");
        EXPECT_EQ(line, std::string(" PERCENT DISCREPANCY =") + c.text + "     PERCENT DISCREPANCY =" + c.text)
            << c.in << " " << c.out;
    }
}

TEST_F(BudgetTest, NoTermRecordedPrintsNoTable) {
    BUDGET_BEGIN_PHASE(s_);
    BAS5_PRINT_BUDGET(s_);
    s_.BUDGET_TERM_COUNT = 0;
    BAS5_PRINT_BUDGET(s_);
    EXPECT_TRUE(listing().empty());
}

// ---------------------------------------------------------------- time summary

TEST_F(BudgetTest, TimeSummaryInDaysConvertsToAllUnits) {
    BAS5_PRINT_TIME_SUMMARY(1, 1, 1.0, 1.0, 1.0, 4, 6);
    const std::string row = "  86400.00      1440.000      24.00000      1.000000     2.7378509E-03";
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "          TIME SUMMARY AT END OF TIME STEP         1 IN STRESS PERIOD         1",
        "                    SECONDS       MINUTES        HOURS         DAYS          YEARS",
        "                    " + std::string(67, '-'),
        "   TIME STEP LENGTH" + row,
        " STRESS PERIOD TIME" + row,
        "         TOTAL TIME" + row,
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(BudgetTest, TimeSummaryWithoutTimeUnitIsUnitless) {
    BAS5_PRINT_TIME_SUMMARY(2, 3, 0.5, 1.5, 10.5, 0, 6);
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "          TIME SUMMARY AT END OF TIME STEP         2 IN STRESS PERIOD         3",
        "                          TIME STEP LENGTH =   0.500000    ",
        "                        STRESS PERIOD TIME =    1.50000    ",
        "                     TOTAL SIMULATION TIME =    10.5000    ",
    };
    EXPECT_EQ(listing(), expected);
}

}  // namespace
}  // namespace pelorin::test
