// Routing, cell terms, lake links and budget limits of the newer stream
// package on the two-layer bench of sfr2_fixture.hpp (layer 1 from 100 to
// 90, layer 2 to 50; HNEW 90 + 0.1 n at node n). Specified-depth reaches of
// width 10, length 100 and thickness 1; a streambed conductivity of 0 makes
// a reach a pure conveyor, 1 gives C = 1000.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/sfr2_network.hpp"
#include "streams/sfr2_fixture.hpp"

namespace pelorin::test {
namespace test_sfr2_routing_test {

class Sfr2Routing : public Sfr2Test {
protected:
    // The package file, period 1 (steady, DELT 1) and the cell equations.
    void start(const std::string& text, bool lake_on = false) {
        define_and_read(text, lake_on);
        s_.KPER = s_.KSTP = s_.KITER = 1;
        s_.ISS = 1;
        s_.DELT = 1.0;
        SFR2_READ_PERIOD(s_, p_);
        Workspaces& ws = s_.ws;
        s_.HDIAG_AT = ws.reserve_x(20);
        s_.RHS_AT = ws.reserve_x(20);
        s_.BUFF_AT = ws.reserve_x(20);
        ws.X.resize(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
    }
    // A new bench for the next case of a table.
    void fresh() {
        TearDown();
        s_ = SharedData();
        p_ = Sfr2Package();
        SetUp();
    }
    void clear_equations() {
        for (auto& v : s_.HDIAG()) v = 0.0f;
        for (auto& v : s_.RHS()) v = 0.0f;
    }
    float hdiag(int n) { return s_.HDIAG()(static_cast<std::size_t>(n)); }
    float rhs(int n) { return s_.RHS()(static_cast<std::size_t>(n)); }
    float flows(int column, int l) { return sli().REACH_FLOWS(s_.ws)(static_cast<std::size_t>((l - 1) * 5 + column)); }
    float outflow_of(int seg) { return sli().SEGMENT_OUTFLOW(s_.ws)(static_cast<std::size_t>(seg)); }
    float diverted(int seg) { return own(p_.SFR2_DIVERSION_FLOW)(static_cast<std::size_t>(seg)); }
};

// A specified-depth segment record with bed elevations 100 (upstream) and
// 99 (downstream), depth 1: one reach of length 100 has its bed top at 99.5,
// bottom 98.5, stage 100.5.
std::string segment_record(const std::string& head, double k = 0.0) {
    const std::string kk = std::to_string(k);
    return head + "\n" + kk + " 1.0 100.0 10.0 1.0\n" + kk + " 1.0 99.0 10.0 1.0\n";
}

TEST(Sfr2DiversionRate, EachPriorityRule) {
    struct Case {
        int iprior;
        float available, rate, expected;
    };
    const Case cases[] = {
        {0, 9.0f, 4.0f, 4.0f},  {0, 4.0f, 10.0f, 4.0f},   {-1, 9.0f, 10.0f, 0.0f}, {-1, 10.0f, 10.0f, 10.0f},
        {-2, 8.0f, 0.25f, 2.0f}, {-3, 4.0f, 10.0f, 0.0f}, {-3, 14.0f, 10.0f, 4.0f}, {-3, 10.0f, 10.0f, 0.0f},
        {7, 2.0f, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SFR2_DIVERSION_RATE(c.iprior, 4, c.available, c.rate), c.expected)
            << c.iprior << " " << c.available << " " << c.rate;
}

// Segments 1 (inflow 10) and 2 (inflow 5) feed 3; segments 4 and 5 divert
// from 1, 4 by the case's rule, 5 a demand of 3 with IPRIOR 0 from what 4
// left. No streambed conductivity: every reach passes its inflow on.
TEST_F(Sfr2Routing, TributariesAndDiversionsInSegmentOrder) {
    struct Case {
        int iprior;
        float rate, to4, to5;
    };
    const Case cases[] = {
        {0, 4.0f, 4.0f, 3.0f},  {0, 12.0f, 10.0f, 0.0f}, {-1, 11.0f, 0.0f, 3.0f},
        {-2, 0.25f, 2.5f, 3.0f}, {-3, 4.0f, 6.0f, 3.0f},  {-3, 12.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("IPRIOR " + std::to_string(c.iprior) + " rate " + std::to_string(c.rate));
        fresh();
        start("5 5 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 4 4 1 100.0\n"
              "1 1 5 5 1 100.0\n5 0 0\n" +
              segment_record("1 0 3 0 10.0 0.0 0.0 0.0") + segment_record("2 0 3 0 5.0 0.0 0.0 0.0") +
              segment_record("3 0 0 0 0.0 0.0 0.0 0.0") +
              segment_record("4 0 0 1 " + std::to_string(c.iprior) + " " + std::to_string(c.rate) + " 0.0 0.0 0.0") +
              segment_record("5 0 0 1 0 3.0 0.0 0.0 0.0"));
        clear_equations();
        SFR2_FORMULATE(s_, p_);
        const float left = 10.0f - c.to4 - c.to5;
        EXPECT_EQ(diverted(4), c.to4);
        EXPECT_EQ(diverted(5), c.to5);
        EXPECT_FLOAT_EQ(outflow_of(1), left);
        EXPECT_FLOAT_EQ(reach(10, 3), left + 5.0f);   // the tributary sum
        EXPECT_FLOAT_EQ(reach(9, 3), left + 5.0f);
        EXPECT_FLOAT_EQ(reach(10, 4), c.to4);
        EXPECT_FLOAT_EQ(reach(10, 5), c.to5);
        EXPECT_FLOAT_EQ(outflow_of(5), c.to5);         // stored after the last reach
        // The network balance: specified inflows = outflows of the ends.
        EXPECT_FLOAT_EQ(outflow_of(3) + outflow_of(4) + outflow_of(5), 15.0f);
        for (int n = 1; n <= 20; ++n) EXPECT_EQ(rhs(n), 0.0f);
    }
}

// Segment 2 diverts from segment 3, which comes after it: it receives what
// was diverted in the previous iteration. Segment 1 diverting from 3 and
// segment 4 diverting from the last segment are never served; the period
// input says so.
TEST_F(Sfr2Routing, DiversionsBeforeTheirSourceAndNeverServed) {
    start("5 5 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 4 4 1 100.0\n"
          "1 1 5 5 1 100.0\n5 0 0\n" +
          segment_record("1 0 0 3 0 2.0 0.0 0.0 0.0") + segment_record("2 0 0 3 0 2.0 0.0 0.0 0.0") +
          segment_record("3 0 0 0 10.0 0.0 0.0 0.0") + segment_record("4 0 0 5 0 2.0 0.0 0.0 0.0") +
          segment_record("5 0 0 0 4.0 0.0 0.0 0.0"));
    EXPECT_TRUE(listed({{"", " *** WARNING *** DIVERSION SEGMENT      1 FROM SEGMENT      3 RECEIVES NO FLOW: "
                             "SEGMENT 1 IS NEVER SERVED AS A DIVERSION",
                         ""},
                        {"", " *** WARNING *** DIVERSION SEGMENT      4 FROM SEGMENT      5 RECEIVES NO FLOW: "
                             "NO SEGMENT FOLLOWS ITS SOURCE",
                         ""}}))
        << listing_text();
    for (const float expected : {0.0f, 2.0f}) {
        SFR2_FORMULATE(s_, p_);
        EXPECT_EQ(reach(10, 2), expected);
        s_.KITER += 1;
    }
    EXPECT_EQ(reach(10, 1), 0.0f);
    EXPECT_EQ(reach(10, 4), 0.0f);
    EXPECT_EQ(outflow_of(3), 8.0f);
    EXPECT_EQ(outflow_of(5), 4.0f);
}

// The cell terms of one reach over column 1 of row 1 (C = 1000, stage
// 100.5, bottom 98.5) by head and inflow.
TEST_F(Sfr2Routing, CellTermsByHeadAndInflow) {
    struct Case {
        const char* name;
        double head;           // of the reach's cell (layer 1, or layer 2 when layer 1 is inactive)
        float inflow;
        int iss;
        bool top_inactive;
        float leakage, rhs, hdiag, outflow, midpoint;
    };
    const Case cases[] = {
        {"bottom above the head, steady", 90.1, 5000.0f, 1, false, 2000.0f, -2000.0f, 0.0f, 3000.0f, 5000.0f},
        {"bottom above the head, transient", 90.1, 5000.0f, 0, false, 2000.0f, -2000.0f, 0.0f, 3000.0f, 5000.0f},
        {"head above the bottom", 99.0, 5000.0f, 1, false, 1500.0f, -100500.0f, -1000.0f, 3500.0f, 5000.0f},
        {"head above the bottom, all lost", 99.0, 1000.0f, 1, false, 1000.0f, -1000.0f, 0.0f, 0.0f, 500.0f},
        {"inactive top cell", 91.1, 5000.0f, 1, true, 2000.0f, -2000.0f, 0.0f, 3000.0f, 5000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        start("1 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 0 0\n" +
                  segment_record("1 0 0 0 " + std::to_string(c.inflow) + " 0.0 0.0 0.0", 1.0));
        s_.ISS = c.iss;
        const int node = c.top_inactive ? 11 : 1;
        if (c.top_inactive) ibound(1, 1, 1) = 0;
        s_.HNEW()(static_cast<std::size_t>(node)) = c.head;
        clear_equations();
        SFR2_FORMULATE(s_, p_);
        EXPECT_FLOAT_EQ(reach(11, 1), c.leakage);
        EXPECT_FLOAT_EQ(reach(9, 1), c.outflow);
        EXPECT_FLOAT_EQ(flows(1, 1), c.midpoint);
        EXPECT_FLOAT_EQ(flows(2, 1), c.inflow);
        EXPECT_FLOAT_EQ(rhs(node), c.rhs);
        EXPECT_FLOAT_EQ(hdiag(node), c.hdiag);
        for (int n = 1; n <= 20; ++n)
            if (n != node) EXPECT_EQ(rhs(n), 0.0f) << n;
    }
}

// A wide channel without streambed conductivity (inflow 10, width 5,
// n 0.03, slope 0.001, Manning constant 1) runs at the normal depth
// (Q n / (b sqrt S))^0.6 in every reach, to within DLEAK.
TEST_F(Sfr2Routing, WideChannelAtNormalDepth) {
    start("3 1 0 0 1.0 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 1 2 100.0\n1 1 3 1 3 100.0\n1 0 0\n"
          "1 1 0 0 10.0 0.0 0.0 0.0 0.03\n0.0 1.0 100.0 5.0\n0.0 1.0 99.7 5.0\n");
    for (int l = 1; l <= 3; ++l) sli().reach_value(s_.ws, 2, l) = 0.001f;
    clear_equations();
    SFR2_FORMULATE(s_, p_);
    const double depth = std::pow(10.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    for (int l = 1; l <= 3; ++l) {
        EXPECT_NEAR(reach(7, l), depth, 1e-4) << l;
        EXPECT_EQ(reach(9, l), 10.0f) << l;
        EXPECT_EQ(reach(11, l), 0.0f) << l;
    }
    EXPECT_EQ(outflow_of(1), 10.0f);
}

// Segment 1 fed by lake 1 (ICALC 1: n 0.03, width 10, slope 1e-4 of its
// reach, Manning constant 1.486), segment 2 fed by nothing.
class Sfr2LakeLinks : public Sfr2Routing {
protected:
    void start_lakes(float withdrawal) {
        sli().NLAKES = 1;
        start(std::string("2 2 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n2 0 0\n") +
                  "1 1 0 -1 " + std::to_string(withdrawal) + " 0.0 0.0 0.0 0.03\n0.0 1.0 100.0 10.0\n0.0 1.0 99.0 10.0\n" +
                  segment_record("2 0 0 0 3.0 0.0 0.0 0.0"),
              true);
        Workspaces& ws = s_.ws;
        reserve_slice(ws, sli().LAK3_VOLUME, 1);
        reserve_slice(ws, sli().LAK3_STAGE_OLD, 1);
        reserve_slice(ws, sli().LAKE_STAGE, 1);
        ws.RX.resize(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        own(sli().LAK3_VOLUME)(1) = 50.0f;
        own(sli().LAK3_STAGE_OLD)(1) = 101.0f;
        own(sli().LAKE_STAGE)(1) = 102.0f;
        sli().reach_value(s_.ws, 2, 1) = 1.0e-4f;
        clear_equations();
    }
    float lake_view(RealSlice& slice, int seg) { return own(slice)(static_cast<std::size_t>(seg)); }
};

TEST_F(Sfr2LakeLinks, WithdrawalLimitedToTheLakeVolume) {
    start_lakes(100.0f);
    SFR2_FORMULATE(s_, p_);
    EXPECT_EQ(reach(10, 1), 50.0f);
    EXPECT_EQ(lake_view(sli().SFR2_LAKE_WITHDRAWAL, 1), 50.0f);
    EXPECT_TRUE(listed({{"", "     *** WARNING *** SPECIFIED OUTFLOW VOLUME FOR TIME STEP IS GREATER THAN VOLUME IN LAKE     1",
                         "", " RATE HAS BEEN DECREASED TO   5.0000000E+01"}}))
        << listing_text();
    // The lake package's arrays: both segments' outflows.
    EXPECT_EQ(lake_view(sli().SFR2_LAKE_SEGMENT_OUTFLOW, 1), reach(9, 1));
    EXPECT_EQ(lake_view(sli().SFR2_LAKE_SEGMENT_OUTFLOW, 2), 3.0f);
}

TEST_F(Sfr2LakeLinks, NegativeWithdrawalRefused) {
    start_lakes(-5.0f);
    own(sli().SFR2_LAKE_OUTFLOW)(1) = 0.0f;
    s_.KITER = 2;
    SFR2_FORMULATE(s_, p_);
    EXPECT_TRUE(listed({{"", "     *** WARNING *** NEGATIVE LAKE OUTFLOW NOT ALLOWED; SEG =      1",
                         "          CODE WILL ASSUME FLOW = 0.0", ""}}))
        << listing_text();
    EXPECT_EQ(segment(2, 1), 0.0f);
    EXPECT_EQ(reach(10, 1), 0.0f);
    // The budget refuses it in its own words and takes the lake package's outflow.
    sli().segment_value(s_.ws, 2, 1) = -5.0f;
    own(sli().SFR2_LAKE_OUTFLOW)(1) = 4.0f;
    restart_listing();
    SFR2BD(s_, p_, gage_);
    EXPECT_TRUE(listed({{"", "     *** WARNING *** NEGATIVE LAKE DIVERSION NOT ALLOWED; SEG =      1",
                         "          SFR2BD CODE WILL ASSUME FLOW = 0.0", ""}}))
        << listing_text();
    EXPECT_EQ(segment(2, 1), 0.0f);
    EXPECT_EQ(reach(10, 1), 4.0f);
    EXPECT_EQ(lake_view(sli().SFR2_LAKE_WITHDRAWAL, 1), 0.0f);
}

// Without a withdrawal: at the first iteration of the run the depth over
// the outlet (bed top 100) is the stage weighted by theta, here 0.25 in a
// transient period: 0.75 x 101 + 0.25 x 102 - 100 = 1.25, and the outflow
// 1.486 / 0.03 x 10 x 1.25^(5/3) x 0.01. Later the lake package's value.
TEST_F(Sfr2LakeLinks, OutflowFromTheLakeStage) {
    start_lakes(0.0f);
    s_.ISS = 0;
    sli().THETA = 0.25f;
    SFR2_FORMULATE(s_, p_);
    const double a = 1.486f / 0.03f * 10.0f;
    const double expected = a * std::pow(1.25, 5.0 / 3.0) * std::sqrt(static_cast<double>(1.0e-4f));
    EXPECT_NEAR(reach(10, 1), expected, 1e-5 * expected);
    EXPECT_NEAR(lake_view(sli().SFR2_LAKE_OUTFLOW, 1), expected, 1e-5 * expected);
    s_.KITER = 2;
    own(sli().SFR2_LAKE_OUTFLOW)(1) = 7.0f;
    SFR2_FORMULATE(s_, p_);
    EXPECT_EQ(reach(10, 1), 7.0f);
}

// A segment whose tributaries and specified inflow sum below 0 gets no
// inflow; the formulation and the budget each warn in their own words.
TEST_F(Sfr2Routing, NegativeTributarySumWarnsInBothPasses) {
    start("2 2 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n2 0 0\n" +
          segment_record("1 0 2 0 10.0 0.0 0.0 0.0") + segment_record("2 0 0 0 -20.0 0.0 0.0 0.0"));
    clear_equations();
    SFR2_FORMULATE(s_, p_);
    EXPECT_TRUE(listed({{"", "", "  *** WARNING *** FLOW INTO TRIBUTARY STREAM SEGMENT No.      2 WAS NEGATIVE; "
                                 "FLOWIN RE-SET = 0.0",
                         ""}}))
        << listing_text();
    EXPECT_EQ(reach(10, 2), 0.0f);
    restart_listing();
    SFR2BD(s_, p_, gage_);
    EXPECT_TRUE(listed({{"", "", "  *** WARNING *** FLOW INTO DIVERSIONARY STREAM SEGMENT No.      2 WAS NEGATIVE; "
                                 "FLOWIN RE-SET = 0.0",
                         ""}}))
        << listing_text();
    EXPECT_EQ(reach(10, 2), 0.0f);
    EXPECT_EQ(reach(9, 2), 0.0f);
}

TEST_F(Sfr2Routing, NoLakeNoInflowFromIt) {
    start("1 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 0 0\n" + segment_record("1 0 0 -1 5.0 0.0 0.0 0.0"));
    SFR2_FORMULATE(s_, p_);
    EXPECT_EQ(reach(10, 1), 0.0f);
}

// The budget's limits for a reach short of water, one case per reachable
// row of the table (two rows ask for E both above and below one bound and
// cannot be met), and one that no row matches.
TEST(Sfr2ShortReach, LimitsByLeakageAndRunoffSign) {
    struct Case {
        const char* name;
        double qin, p, r, e, f;
        double f_after, r_after, e_after, v_after;
    };
    const Case cases[] = {
        {"losing, runoff, water available", 0.0, 0.0, 2.0, 5.0, 1.0, 0.0, 2.0, 2.0, 0.0},
        {"losing, runoff, none available", 0.0, -2.0, 1.0, 0.5, 1.0, 0.0, 1.0, 0.0, -1.0},
        {"losing, no inflow or precipitation", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0},
        {"losing, negative runoff too large", 1.0, 0.0, -3.0, 0.5, 1.0, 0.0, -0.5, 0.5, 0.0},
        {"gaining, nothing to lose", 0.0, -2.0, 0.0, 0.0, -1.0, -1.0, 0.0, 0.0, -2.0},
        {"gaining, ET above the gain", 0.0, 0.0, 0.0, 2.0, -1.0, -1.0, 1.0, 2.0, -1.0},
        {"gaining with runoff, ET too large", 0.0, 0.0, 1.0, 3.0, -1.0, -1.0, 1.0, 2.0, -1.0},
        {"gaining with runoff, nothing left", 0.0, -3.0, 1.0, -1.5, -1.0, -1.0, 1.0, 0.0, -2.0},
        {"gaining with runoff, unmatched", 0.0, 0.0, 1.0, 2.5, -2.0, -2.0, 1.0, 2.5, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double a = c.qin + c.r + c.p;
        double f = c.f, r = c.r, e = c.e, v = a - c.e;
        ASSERT_LT(v, 1e-30);
        SFR2_SHORT_REACH_LIMITS(c.qin, c.p, a, f, r, e, v);
        EXPECT_DOUBLE_EQ(f, c.f_after);
        EXPECT_DOUBLE_EQ(r, c.r_after);
        EXPECT_DOUBLE_EQ(e, c.e_after);
        EXPECT_DOUBLE_EQ(v, c.v_after);
    }
}

TEST(Sfr2OutputModes, ByUnitsAndOutputControl) {
    struct Case {
        int cbc, segflow, icbcfl, ibudfl;
        Sfr2OutputModes expected;
    };
    const Case cases[] = {
        {40, 0, 1, 0, {1, 40, 0, 0, false}},   {40, 0, 2, 0, {2, 40, 0, 0, false}},
        {40, 0, 0, 1, {0, 0, 0, 0, false}},    {-1, 0, 1, 0, {-1, -1, 0, 0, true}},
        {-1, 0, 0, 1, {0, 0, 0, 0, true}},     {-1, 0, 0, 0, {0, 0, 0, 0, false}},
        {0, 0, 1, 1, {0, 0, 0, 0, false}},     {-2, 0, 1, 1, {0, 0, 0, 0, false}},
        {0, 42, 1, 0, {0, 0, -1, 42, false}},  {0, 42, 0, 0, {0, 0, 0, 0, false}},
        {0, -41, 1, 0, {0, 0, 1, 41, false}},  {0, -41, 2, 0, {0, 0, 2, 41, false}},
        {0, -41, 0, 1, {0, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        Sfr2Package p;
        p.SFR2_CBC_UNIT = c.cbc;
        p.SFR2_SEGFLOW_UNIT = c.segflow;
        const Sfr2OutputModes m = sfr2_output_modes(p, c.icbcfl, c.ibudfl);
        SCOPED_TRACE(std::to_string(c.cbc) + " " + std::to_string(c.segflow) + " " + std::to_string(c.icbcfl) + " " +
                     std::to_string(c.ibudfl));
        EXPECT_EQ(m.leakage, c.expected.leakage);
        EXPECT_EQ(m.leakage_unit, c.expected.leakage_unit);
        EXPECT_EQ(m.flow, c.expected.flow);
        EXPECT_EQ(m.flow_unit, c.expected.flow_unit);
        EXPECT_EQ(m.uz_table, c.expected.uz_table);
    }
}

// The budget of one reach (C = 1000, stage 100.5, bottom 98.5) over an
// inactive top cell credits the active cell below; over a fixed-head cell
// it has no leakage and passes its inflow on.
TEST_F(Sfr2Routing, BudgetCreditsTheFirstActiveCellBelow) {
    struct Case {
        const char* name;
        int layer2_ibound;
        float leakage, outflow;
        int credited;
    };
    const Case cases[] = {{"active cell below", 1, 2000.0f, 3000.0f, 11}, {"fixed head below", -1, 0.0f, 5000.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        start("1 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 0 0\n" + segment_record("1 0 0 0 5000.0 0.0 0.0 0.0", 1.0));
        ibound(1, 1, 1) = 0;
        ibound(2, 1, 1) = c.layer2_ibound;
        for (auto& v : s_.BUFF()) v = 9.0f;
        SFR2BD(s_, p_, gage_);
        EXPECT_FLOAT_EQ(reach(11, 1), c.leakage);
        EXPECT_FLOAT_EQ(reach(9, 1), c.outflow);
        for (int n = 1; n <= 20; ++n)
            EXPECT_EQ(s_.BUFF()(static_cast<std::size_t>(n)), n == c.credited ? c.leakage : 0.0f) << n;
        ASSERT_FALSE(s_.BUDGET_TABLE.empty());
    }
}

}  // namespace test_sfr2_routing_test
}  // namespace pelorin::test
