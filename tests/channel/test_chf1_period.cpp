// The channel period input at routine level: the boundary array and its
// activity, point sources by ID, special boundaries with their Q-h tables,
// the reuse of each list, and the stops of the period records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/chd1.hpp"
#include "channel_fixture.hpp"

namespace pelorin::test {
namespace {

// The static part of three segments in one reach, fixed form.
std::string static_part() {
    return fixed_fields({"1", "1", "3"}) + fixed_fields({"0", "0", "0", "0", "0"}) + constant("1") + constant("0") +
           constant("0") + constant("1.0") + constant("10.0") + constant("0.03") + constant("0.1") +
           constant("12.0") + constant("0") + constant("0") + constant("10.5") + constant("10.0") +
           array({"1", "2", "3"}, true);
}

// Record 1 of three segments in one reach with `sources` point sources and
// `boundaries` special boundaries; with structures (ISTRUCTR 2) record 3
// gives room for one boundary Q-h table of 3 points.
std::string head_with(int sources, int boundaries, bool qh_table = false) {
    std::vector<std::string> d = dimensions();
    d[4] = std::to_string(sources);
    d[5] = std::to_string(boundaries);
    if (!qh_table) return head(d);
    d[8] = "2";
    return head(d, options(), {"3", "1", "0", "0", "0", "0", "0", "0", "0"});
}

std::string period_record(int itmp, int itmpbnd, int itmpzdgc, int itmpschemec = 0) {
    return fixed_fields({std::to_string(itmp), std::to_string(itmpbnd), std::to_string(itmpzdgc),
                         std::to_string(itmpschemec)});
}

TEST_F(ChannelTest, BoundaryArrayPointSourcesBoundariesAndTheirReuse) {
    s_.NO_FLOW_HEAD = -999.0f;
    const std::string period1 = period_record(2, 1, 1) + array({"1", "0", "-1"}, true) +
                                fixed_fields({"2", "3", "-1.5"}) + fixed_fields({"1", "1", "2.0"}) +
                                fixed_fields({"1", "3", "1", "0.001"});
    const std::string period2 = period_record(0, 0, -1);
    define(head_with(2, 1) + static_part() + period1 + period2);
    read_static();
    read_period(1);
    const View<std::int32_t> ib = s_.IBOUND_CHF();
    EXPECT_EQ(std::vector<int>(ib.begin(), ib.end()), (std::vector<int>{1, 0, -1}));
    // The inactive segment at the no-flow head, before and after.
    EXPECT_EQ(stage(2), -999.0);
    EXPECT_EQ(old_stage(2), -999.0);
    EXPECT_DOUBLE_EQ(stage(1), 10.5);
    EXPECT_EQ(s_.NCHD_CHF, 0);   // flow-only runs count no channel constant heads
    // Source IDs select the rows: ID 2 was given first.
    EXPECT_EQ(p.NPNTLD, 2);
    EXPECT_EQ(p.IPNT_SEG(s_)(1), 1);
    EXPECT_EQ(p.IPNT_SEG(s_)(2), 3);
    EXPECT_FLOAT_EQ(p.PNT_VALUES(s_)(1), 2.0f);
    EXPECT_FLOAT_EQ(p.PNT_VALUES(s_)(2), -1.5f);
    EXPECT_EQ(p.NZDGC, 1);
    EXPECT_EQ(p.BC_SEG(s_)(1), 3);
    EXPECT_EQ(p.BC_TYPE(s_)(1), 1);
    EXPECT_FLOAT_EQ(p.BC_SLOPE(s_)(1), 0.001f);

    read_period(2);
    EXPECT_EQ(p.NPNTLD, 0);
    EXPECT_EQ(p.NZDGC, 1);   // reused
    EXPECT_EQ(std::vector<int>(ib.begin(), ib.end()), (std::vector<int>{1, 0, -1}));
    const auto l = lines();
    EXPECT_TRUE(has_blocks_in_order(
        l, {{"", " NUMBER OF ACTIVE NODES IN CHF =           2"},
            {"          NUMBER OF POINT SOURCES/SINKS IN CHANNEL =        2 FOR STRESS PERIOD       1"},
            {"                  2          3   -1.50"},
            {"                  1          1    2.00"},
            {"0REUSING CHANNEL NETWORK FROM LAST STRESS PERIOD"},
            {" ZERO CHF POINT SOURCES/SINKS FOR STRESS PERIOD           2"},
            {"0REUSING SPATIAL BOUNDARIES ROM LAST STRESS PERIOD"}}))
        << joined(l);
}

// In transport runs the fixed segments are counted into the run's
// constant-head count once, however often the array is read.
TEST_F(ChannelTest, TransportCountsFixedSegmentsOnce) {
    ChannelGrid g;
    g.run_mode = 1;
    const std::string period = period_record(0, 1, 0) + array({"1", "0", "-1"}, true);
    define(head_with(1, 0) + static_part() + period + period, g);
    s_.NCHD_TOTAL = 5;   // fixed cells of other domains
    read_static();
    read_period(1);
    EXPECT_EQ(s_.NCHD_CHF, 1);
    EXPECT_EQ(s_.NCHD_TOTAL, 6);
    read_period(2);
    EXPECT_EQ(s_.NCHD_CHF, 1);
    EXPECT_EQ(s_.NCHD_TOTAL, 6);
}

// A channel boundary array read again clears the fixed mark of a segment
// that the specified-head package holds; that package, reading its period
// input after the channel package, marks the segments of a reused channel
// domain again.
TEST_F(ChannelTest, SpecifiedHeadSegmentStaysFixedWhenTheBoundaryArrayIsReadAgain) {
    const std::string period = period_record(0, 1, 0) + constant("1");
    define(head_with(1, 0) + static_part() + period + period);
    input_on(22, "model.chd", fixed_fields({"1"}) + fixed_fields({"0", "0", "1"}) +
                                  fixed_fields({"2", "11.0", "11.0"}) + fixed_fields({"0", "0", "-1"}));
    s_.iunit(slots::CHD) = 22;
    SpecifiedHeadPackage chd;
    CHD1_ALLOCATE(s_, chd);
    s_.ws.X.resize(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
    read_static();
    const View<std::int32_t> ib = s_.IBOUND_CHF();
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE(kper);
        read_period(kper);
        EXPECT_EQ(ib(2), 1);   // the channel array as read
        CHD1_READ_PERIOD(s_, chd);
        EXPECT_EQ(std::vector<int>(ib.begin(), ib.end()), (std::vector<int>{1, -1, 1}));
    }
}

// A tabulated boundary keeps the number of its own table: the Q-h points of
// depth 0 divide by 1.0E-15.
TEST_F(ChannelTest, TabulatedBoundaryStoresItsTableDividedByDepth) {
    const std::string period = period_record(0, 1, 2) + constant("1") + fixed_fields({"2", "1", "0", "0.0"}) +
                               fixed_fields({"1", "3", "2", "0.0"}) + "2\n" + fixed_fields({"0.0", "5.0"}) +
                               fixed_fields({"2.0", "10.0"});
    define(head_with(1, 2, true) + static_part() + period);
    read_static();
    read_period(1);
    EXPECT_EQ(p.BC_TYPE(s_)(1), 2);
    EXPECT_EQ(p.BC_TYPE(s_)(2), 0);
    EXPECT_EQ(p.BC_QH_TABLE, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(p.NIPTSBC[0], 2);
    EXPECT_FLOAT_EQ(p.BCQHR(1, 1, 2), 5.0f / 1.0e-15f);
    EXPECT_FLOAT_EQ(p.BCQHR(2, 1, 2), 5.0f);
    EXPECT_TRUE(has_blocks_in_order(lines(), {{"          DEPTH          DISCHARGE"},
                                              {"           0.000       5.000"},
                                              {"           2.000       10.00"}}))
        << joined(lines());
}

// ISCHEMEC 2: the decoupled controls follow the lists; period 1 reads them
// even with ITMPSCHEMEC 0, a later period keeps them.
TEST_F(ChannelTest, DecoupledControlsAfterThePeriodLists) {
    std::vector<std::string> o = options();
    o[5] = "2";
    const std::string period1 = period_record(0, 1, 0, 0) + constant("1") +
                                fixed_fields({"0", "0", "0.0", "0.0", "1.0", "0.0"});
    define(head(dimensions(), o) + static_part() + period1 + period_record(0, 0, 0, 0));
    s_.TMIN = 0.5;
    s_.TMAX = 100.0;
    read_static();
    read_period(1);
    EXPECT_EQ(s_.MXITERDC, 1);
    EXPECT_EQ(s_.MXITERSW, 40);   // 0: the outer iteration limit
    EXPECT_FLOAT_EQ(s_.DC_ABS_TOL, 1.0e-5f);
    EXPECT_FLOAT_EQ(s_.DC_REL_TOL, 1.0e-5f);
    EXPECT_FLOAT_EQ(s_.DELTSUB_MAX, 100.0f);   // below the smallest step: the largest
    read_period(2);
    EXPECT_EQ(s_.MXITERSW, 40);
    EXPECT_TRUE(has_blocks_in_order(lines(), {{" ***WARNING ITMPSCHEMEC SET TO 1 ***"},
                                              {"0REUSE SUB-TIMING PARAMETERS FROM LAST STRESS PERIOD"}}))
        << joined(lines());
}

// Each refusal names the record that holds the fault: the period record
// (line 20) for its counts and reuse flags, else the entry's own record.
TEST_F(ChannelTest, BadPeriodInputStops) {
    struct Case {
        const char* name;
        std::string period;
        std::vector<std::string> listing_tail;
    };
    const std::string ib = constant("1");
    const std::string stopping = " CHANNEL FLOW PACKAGE ....STOPPING ...............";
    const Case cases[] = {
        {"boundary array reused in period 1", period_record(0, 0, 0),
         {" File model.chf, line 20: NEED TO GIVE +VE ITMPBND IN THE FIRST STRESS PERIOD", stopping}},
        {"point sources reused in period 1", period_record(-1, 1, 0) + ib,
         {" File model.chf, line 20: CAN'T USE A -VE ITMP IN THE FIRST STRESS PERIOD", stopping}},
        {"special boundaries reused in period 1", period_record(0, 1, -1) + ib,
         {" File model.chf, line 20: CANT USE A -VE ITMPZDGC IN THE FIRST STRESS PERIOD", stopping}},
        {"more point sources than MXPNTLD", period_record(3, 1, 0) + ib,
         {" File model.chf, line 20: CHF1 PERIOD RECORD: ITMP(       3) IS OUTSIDE 0 TO MXPNTLD(       2)"}},
        {"source ID given twice", period_record(2, 1, 0) + ib + fixed_fields({"1", "1", "1.0"}) +
                                      fixed_fields({"1", "2", "1.0"}),
         {" File model.chf, line 23: CHF1 POINT SOURCE       2: SOURCE ID(       1) IS GIVEN TWICE"}},
        {"source on no segment", period_record(1, 1, 0) + ib + fixed_fields({"1", "4", "1.0"}),
         {" File model.chf, line 22: CHF1 POINT SOURCE       1: SEG. NO.(       4) IS OUTSIDE 1 TO MXSEG(       3)"}},
        {"boundary type 3", period_record(0, 1, 1) + ib + fixed_fields({"1", "3", "3", "0.0"}),
         {" File model.chf, line 22: CHF1 SPECIAL BOUNDARY       1: TYPE(       3) IS OUTSIDE 0 TO TABULATED Q-H "
          "TYPE(       2)"}},
        {"tabulated boundary without a table", period_record(0, 1, 1) + ib + fixed_fields({"1", "3", "2", "0.0"}),
         {" File model.chf, line 22: CHF1 SPECIAL BOUNDARY       1: TABULATED BOUNDARIES(       1) IS OUTSIDE 1 TO "
          "MXZDST(       0)"}},
        {"zero slope of a zero-depth-gradient boundary", period_record(0, 1, 1) + ib +
                                                             fixed_fields({"1", "3", "1", "0.0"}),
         {" File model.chf, line 22: ERROR ****** SLOPE AT BC         1 IS      0.00000",
          " WE DO NOT ACCEPT -VE OR ZERO BED SLOPE ... STOPPING"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        define(head_with(2, 2) + static_part() + c.period);
        read_static();
        expect_stop([&] { read_period(1); });
        EXPECT_EQ(tail(c.listing_tail.size()), c.listing_tail) << joined(lines());
    }
}

}  // namespace
}  // namespace pelorin::test
