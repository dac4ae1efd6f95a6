// Inflows down the older streamflow-routing package's network: two
// diversions from one segment, a negative tributary sum, and a lake-fed
// segment on synthetic lake arrays (the outlet's wide-channel relation at
// the time-weighted stage above the outlet, its slope for the lake's
// equation, a specified outflow, and the refused negative one).
#include <gtest/gtest.h>

#include <cmath>

#include "streams/sfr1/sfr1_routing.hpp"
#include "streams/sfr1_fixture.hpp"

namespace pelorin {
namespace test_sfr1_network_inflow_test {

// Segment 1 leaves lake 1 over an outlet at 100 (ICALC 1, width 5, n 0.03,
// one reach of 1000 falling to 99); segment 2 is a plain headwater.
const char* FILE_TEXT =
    "2 2 0 0 1.0 0.0001 0 0\n"
    "1 1 1 1 1 1000.0\n"
    "1 1 2 2 1 1000.0\n"
    "2 0 0\n"
    "1 1 0 -1 0.0 0.0 0.0 0.0 0.03\n1.0 1.0 100.0 5.0\n1.0 1.0 99.0 5.0\n"
    "2 0 0 0 1.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";

class Sfr1LakeInflow : public test::Sfr1Test {
protected:
    void SetUp() override {
        Sfr1Test::SetUp();
        sli().NLAKES = 1;
        define_and_read(FILE_TEXT, true);
        Workspaces& ws = s_.ws;
        for (RealSlice* a : {&sli().LAK3_VOLUME, &sli().LAK3_STAGE_OLD, &sli().LAKE_STAGE}) reserve_slice(ws, *a, 1);
        ws.RX.resize(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        period(1);
        sli().THETA = 0.5f;
        s_.ISS = 1;
        lake(sli().LAK3_STAGE_OLD) = 101.0f;
        lake(sli().LAKE_STAGE) = 102.0f;   // dl = 0.5 x 101 + 0.5 x 102 - 100 = 1.5
        lake(sli().LAK3_VOLUME) = 1.0e4f;
    }
    float& lake(RealSlice& a) { return slice_view(s_.ws, a)(1); }
    double inflow(Sfr1Pass pass) {
        Sfr1Network net(s_, p_, pass);
        net.clear_lake_links();
        return net.reach_inflow(1);
    }
    float from_lake() { return slice_view(s_.ws, sli().SFR2_LAKE_OUTFLOW)(1); }
    float slope() { return slice_view(s_.ws, p_.SFR1_LAKE_OUTFLOW_SLOPE)(1); }
};

TEST_F(Sfr1LakeInflow, OutletRelationAtTheWeightedStage) {
    const double s = std::sqrt(static_cast<double>(reach(2, 1)));
    const float coefficient = 1.0f / 0.03f * 5.0f;
    const double q_formulate = coefficient * std::pow(1.5, static_cast<double>(1.6666666f)) * s;
    EXPECT_DOUBLE_EQ(inflow(Sfr1Pass::Formulate), q_formulate);
    EXPECT_EQ(from_lake(), static_cast<float>(q_formulate));
    EXPECT_EQ(slope(), static_cast<float>(q_formulate * 1.6666666f / 1.5));
    // The budget takes 5/3 in 8 bytes and leaves the slope alone.
    const double q_budget = coefficient * std::pow(1.5, 5.0 / 3.0) * s;
    EXPECT_DOUBLE_EQ(inflow(Sfr1Pass::Budget), q_budget);
    EXPECT_EQ(from_lake(), static_cast<float>(q_budget));
    EXPECT_EQ(slope(), static_cast<float>(q_formulate * 1.6666666f / 1.5));
    // Steady lakes (ISS 0) get no slope.
    s_.ISS = 0;
    slice_view(s_.ws, p_.SFR1_LAKE_OUTFLOW_SLOPE)(1) = 7.0f;
    inflow(Sfr1Pass::Formulate);
    EXPECT_EQ(slope(), 0.0f);
}

TEST_F(Sfr1LakeInflow, StageSpecifiedAndNegativeOutflows) {
    SegmentArrays a = segments();
    struct Case {
        const char* name;
        float stage, volume, specified;
        bool relation;   // the outlet relation gives the inflow
        double expected;
    };
    const Case cases[] = {
        {"stage below the outlet", 99.0f, 1.0e4f, 0.0f, false, 0.0},
        {"specified outflow from a lake with water", 102.0f, 1.0e4f, 3.0f, false, 3.0},
        {"specified outflow from an empty lake: the relation", 102.0f, 0.0f, 3.0f, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lake(sli().LAKE_STAGE) = c.stage;
        lake(sli().LAK3_STAGE_OLD) = c.stage;
        lake(sli().LAK3_VOLUME) = c.volume;
        a.value(2, 1) = c.specified;
        const double q = inflow(Sfr1Pass::Formulate);
        if (c.relation) {
            const float coefficient = 1.0f / 0.03f * 5.0f;
            EXPECT_DOUBLE_EQ(q, coefficient * std::pow(2.0, static_cast<double>(1.6666666f)) *
                                    std::sqrt(static_cast<double>(reach(2, 1))));
        } else {
            EXPECT_EQ(q, c.expected);
            EXPECT_EQ(slope(), 0.0f);
        }
        EXPECT_EQ(from_lake(), static_cast<float>(q));
    }
    // A negative specified outflow is refused, with each pass's warning.
    for (const Sfr1Pass pass : {Sfr1Pass::Formulate, Sfr1Pass::Budget}) {
        a.value(2, 1) = -2.0f;
        EXPECT_EQ(inflow(pass), 0.0);
        EXPECT_EQ(a.value(2, 1), 0.0f);
        EXPECT_EQ(from_lake(), 0.0f);
    }
    EXPECT_TRUE(listed({{"", "     *** WARNING *** NEGATIVE LAKE OUTFLOW NOT ALLOWED; SEG =      1",
                         "          CODE WILL ASSUME FLOW = 0.0", ""},
                        {"", "     *** WARNING *** NEGATIVE LAKE DIVERSION NOT ALLOWED; SEG =      1",
                         "          SFR1BD CODE WILL ASSUME FLOW = 0.0", ""}}))
        << listing_text();
}

// Segment 1 (inflow 10) feeds segment 4 (specified -1) and is drawn on by
// segments 2 and 3 (IPRIOR 0, 6 each); one reach of 16 per segment.
const char* DIVERSIONS =
    "4 4 0 0 1.0 0.0001 0 0\n"
    "1 1 1 1 1 16.0\n1 1 2 2 1 16.0\n1 1 3 3 1 16.0\n1 1 4 4 1 16.0\n"
    "4 0 0\n"
    "1 0 4 0 10.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n"
    "2 0 0 1 0 6.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n"
    "3 0 0 1 0 6.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n"
    "4 0 0 0 -1.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";

class Sfr1NetworkInflow : public test::Sfr1Test {};

TEST_F(Sfr1NetworkInflow, DiversionsInSegmentOrderThenANegativeTributarySum) {
    define_and_read(DIVERSIONS);
    period(1);
    for (const Sfr1Pass pass : {Sfr1Pass::Formulate, Sfr1Pass::Budget}) {
        Sfr1Network net(s_, p_, pass);
        EXPECT_EQ(net.reach_inflow(1), 10.0);
        net.reach(9, 1) = 10.0f;   // as if reach 1 passed it all on
        // Segment 2 takes its 6; segment 3 what is left.
        EXPECT_EQ(net.reach_inflow(2), 6.0);
        net.reach(9, 2) = 6.0f;
        EXPECT_EQ(net.reach_inflow(3), 4.0);
        EXPECT_EQ(net.segment_outflow(1), 0.0f);
        net.reach(9, 3) = 4.0f;
        // Segment 4: 0 left of segment 1, specified -1: set to 0.
        EXPECT_EQ(net.reach_inflow(4), 0.0);
    }
    EXPECT_TRUE(listed({{"", "", "  *** WARNING *** FLOW INTO TRIBUTARY STREAM SEGMENT No.      4 WAS NEGATIVE; "
                                 "FLOWIN RE-SET = 0.0",
                         ""},
                        {"", "", "  *** WARNING *** FLOW INTO DIVERSIONARY STREAM SEGMENT No.      4 WAS NEGATIVE; "
                                 "FLOWIN RE-SET = 0.0",
                         ""}}))
        << listing_text();
}

}  // namespace test_sfr1_network_inflow_test
}  // namespace pelorin
