// The one-reach channel fixture: three rectangular segments (width 2, beds
// 10, 9.5 and 9, length 100, leakance 0.01) over a row of three cells, one
// point source and one critical-depth boundary, cell budgets on unit 40,
// ISCHEMEC 1. The channel define, static and period steps of both stress
// periods run in process; a whole run needs the channel equations.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "channel/chf1_segment_columns.hpp"
#include "channel/channel_fixture.hpp"

namespace pelorin::test {
namespace {

// The path hangs on PELORIN_SOURCE_DIR, so the working directory the tests start in does not
// matter. Both tests parse this same text, so an edit to r3.chf shifts the expectations of each.
std::string fixture_text() { return read_text(std::string(PELORIN_SOURCE_DIR) + "/tests/models/chf_reach3/r3.chf"); }

// Only the define step runs here, so the sizes, the defaults, the opened budget unit and the
// echoed header are checked before any segment data is read.
TEST_F(ChannelTest, Reach3DefineEchoAndReservation) {
    // Counts are in 4-byte elements, so the 3 x 11 doubles of SEGPROP count twice: 33 x 2 = 66.
    // JUNCTION_LIST keeps one element even with no junction, from its (0 + 1) dimension, while
    // JUNCTION_FLOWS drops to 0.
    define(fixture_text());
    // The reservation by hand, array by array (3 segments, 1 reach, no
    // junction and no branch, 1 point source, 1 special boundary, flow only,
    // no recharge, ISCHEMEC 1).
    const std::map<std::string, int> elements = {
        {"REACH_ENDS (2 x 1)", 2},         {"SEGPROP (3 x 11, 8-byte)", 66}, {"JUNCTION_LIST ((0 + 1) x 1)", 1},
        {"IPNT_SEG (1)", 1},               {"PNT_VALUES (1 x 1)", 1},        {"GW_CONNECT (3)", 3},
        {"CHF_OUT_BUFFER (3)", 3},         {"TRANSPORT_FACE_FLOWS (3 x 3)", 9},
        {"JUNCTION_FLOWS (0 x 0 x 1)", 0}, {"BC_SLOPE (2 x 1)", 2},          {"BC_TYPE (1)", 1},
        {"BC_SEG (1)", 1},
    };
    // The sum is 90; a new or resized channel array must be entered in the map above or the
    // comparison below fails.
    const int total = std::accumulate(elements.begin(), elements.end(), 0,
                                      [](int sum, const auto& e) { return sum + e.second; });
    EXPECT_EQ(p.elements_reserved, total);
    EXPECT_EQ(s_.NREACH, 1);
    // This member holds the segment count, 3, although the listing prints the label (MXCHN) beside
    // the number of reaches, 1.
    EXPECT_EQ(s_.MXCHN, 3);
    EXPECT_FLOAT_EQ(p.CWEIRCH, 1.0f);   // given 0
    EXPECT_TRUE(fio::is_connected(40));
    EXPECT_EQ(fio::connected_form(40), fio::Form::Stream);
    // The total stands right-aligned in ten columns: eight blanks and the two digits of 90. A
    // total of three digits would need one blank fewer.
    const std::string used = " " + std::string(8, ' ') + std::to_string(total) +
                             " ELEMENTS IN X ARRAY ARE USED FOR CHANNEL FLOW";
    EXPECT_TRUE(has_blocks_in_order(
        lines(),
        {{"0CHF1 -- CHANNEL FLOW PACKAGE, VERSION 2.2 05/05/03 INPUT READ FROM UNIT 26", "",
          "ONE REACH OF THREE RECTANGULAR SEGMENTS",
          " GRAVITATIONAL ACCELERATION USED FOR CHF ...........  =  0.9810000E+01",
          " KINEMATIC VISCOSITY USED FOR CHF ..................  =  0.0000000E+00",
          " GROUNDWATER INTERACTION SCHEME FOR CHF (ISCHEMEC)..  =              1",
          " WEIR DISCHARGE COEFFICIENT FOR CHF TO OLF FLOW ....  =  0.1000000E+01",
          " IMPLICIT TREATMENT OF GRADIENT TERM (IMPGCH) ........=              0",
          " TREATMENT OF OBSTRH IN Kr TERM (IOBKRCH)  ...........=              0",
          " TREATMENT OF DEPTH FOR Kr TERM (KRSILCH)  ...........=              0",
          " PRESSURIZED TREATMENT OF FULL PIPES (IPRSMN).........=              0",
          " MAXIMUM NUMBER OF CHANNEL REACHES............(MXCHN)  =           1",
          " MAXIMUM NUMBER OF CHANNEL SEGMENTS...........(MXSEG)  =           3",
          " MAXIMUM NUMBER OF CHANNEL JUNCTIONS..........(MXJUN)  =           0",
          " MAXIMUM NUMBER OF POINT SOURCES/SINKS......(MXPNTLD)  =           1",
          " MAXIMUM NUMBER OF BRANCHES AT JUNCTIONS......(MXBRN)  =           0",
          " MAXIMUM NUMBER OF SPECIAL TYPE BOUNDARIES...(MXZDGC)  =           1",
          " MAXIMUM NUMBER OF GENERAL SECTION TYPES....(MXSEC_T)  =           0",
          " MAXIMUM NUMBER OF INTERPOLATION POINTS......(MXPT_T)  =           0",
          " INDEX FOR PRESENCE OF STRUCTURES .........(ISTRUCTR)  =           0",
          " NUMBER OF DIRECT FLOW LINKS IN MODEL........(NLINKS)  =           0",
          " NUMBER OF SURFACE WATER BODIES TREATED......(NSBODY)  =           0",
          " INDEX FOR APPLYING RECHARGE ONTO CHANNELS...(ICHRCH)  =           0",
          " CHANNEL CELL BUDGETS WILL BE SAVED ON UNIT  40", "     FOR CHANNEL FLOW:",
          "     Manning's equation will be used", used}}))
        << joined(lines());
}

// The steps must run in this order: define sizes the arrays, the static step fills them, and the
// second period builds on what the first one left.
TEST_F(ChannelTest, Reach3StaticAndPeriodInput) {
    s_.NO_FLOW_HEAD = -999.0f;
    define(fixture_text());
    read_static();
    const double bed[3] = {10.0, 9.5, 9.0};
    const double start[3] = {10.5, 9.5, 9.5};   // segment 2 read 9.0, raised to its bed
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        EXPECT_EQ(seg(k, CHF_SEG_SECTION_TYPE), 1.0);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BED), bed[k - 1]);
        // L K W = 100 x 0.01 x 2, about 2. The leakance goes through float before widening because
        // it is held in single precision; a plain double 0.01 would differ by more than
        // EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_CONDUCTANCE), 100.0 * static_cast<double>(0.01f) * 2.0);
        EXPECT_DOUBLE_EQ(stage(k), start[k - 1]);
        // The raised start of segment 2 must reach the old heads as well, or the first time step
        // would begin with a false change in storage.
        EXPECT_DOUBLE_EQ(old_stage(k), start[k - 1]);
        EXPECT_EQ(s_.GW_CONNECT()(static_cast<std::size_t>(k)), k);
    }
    // Reach ends are global node numbers: the three cells come first, so segments 1 and 3 become
    // nodes 4 and 6.
    EXPECT_EQ(s_.REACH_ENDS()(1), 4);
    EXPECT_EQ(s_.REACH_ENDS()(2), 6);

    // The source and the boundary keep local segment numbers, 1 and 3, unlike the global reach
    // ends above.
    read_period(1);
    EXPECT_EQ(p.NPNTLD, 1);
    EXPECT_EQ(p.IPNT_SEG(s_)(1), 1);
    EXPECT_FLOAT_EQ(p.PNT_VALUES(s_)(1), 0.5f);
    EXPECT_EQ(p.NZDGC, 1);
    EXPECT_EQ(p.BC_SEG(s_)(1), 3);
    EXPECT_EQ(p.BC_TYPE(s_)(1), 0);
    // The second period drops the point source but keeps the boundary, so the two counts must be
    // updated independently.
    read_period(2);
    EXPECT_EQ(p.NPNTLD, 0);
    EXPECT_EQ(p.NZDGC, 1);
    EXPECT_TRUE(has_blocks_in_order(lines(), {{"", " NUMBER OF ACTIVE NODES IN CHF =           3"},
                                              {"0REUSING CHANNEL NETWORK FROM LAST STRESS PERIOD"},
                                              {" ZERO CHF POINT SOURCES/SINKS FOR STRESS PERIOD           2"}}))
        << joined(lines());
}

}  // namespace
}  // namespace pelorin::test
