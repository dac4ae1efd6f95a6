// The lake-stream links of both lake forms on synthetic segment tables:
// the segments ending in and fed by each lake, their maxima, the listing
// (with the newer form's warning), and the stop when the lakes outnumber
// the scratch space.
#include <gtest/gtest.h>

#include "lakes/lak3/lak3.hpp"
#include "support/listing_check.hpp"
#include "utilities/stop.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin {
namespace {

class LakeLinks : public test::UtilitiesTest {
protected:
    // Segments by (receiving segment, upstream item of the diversion pair,
    // ICALC, FLOW), for `lakes` lakes.
    struct Segment {
        int receiving, upstream, icalc;
        float flow;
    };
    void lay_out(int lakes, const std::vector<Segment>& segments) {
        StreamLakeInterface& i = s_.stream_lake;
        const int nss = static_cast<int>(segments.size());
        i.NLAKES = lakes;
        i.NSS = nss;
        s_.SUBSURFACE_NODE_COUNT = 2 * lakes;
        Workspaces& ws = s_.ws;
        reserve_slice(ws, i.SFR2_OUTFLOW_SEGMENT, nss);
        reserve_slice(ws, i.SFR2_DIVERSION_INDEX, 2 * nss);
        reserve_slice(ws, i.SFR2_SEGMENT_INDEX, 4 * nss);
        reserve_slice(ws, i.SFR2_SEGMENT_TABLE, 26 * nss);
        reserve_slice(ws, p_.LAK3_INFLOW_SEGMENTS, lakes * nss);
        reserve_slice(ws, p_.LAK3_OUTFLOW_SEGMENTS, lakes * nss);
        ws.RX.assign(static_cast<std::size_t>(ws.RX_NEXT_FREE), 0.0f);
        ws.IR.assign(static_cast<std::size_t>(ws.IR_NEXT_FREE), 9);   // tables start dirty
        for (int seg = 1; seg <= nss; ++seg) {
            const Segment& g = segments[static_cast<std::size_t>(seg - 1)];
            i.OUTFLOW_SEGMENT(ws)(static_cast<std::size_t>(seg)) = g.receiving;
            i.DIVERSION_INDEX(ws)(static_cast<std::size_t>(2 * seg - 1)) = g.upstream;
            i.segment_index(ws, 1, seg) = g.icalc;
            i.segment_value(ws, 2, seg) = g.flow;
        }
    }
    std::vector<int> table(IntSlice& t) {
        View<std::int32_t> v = slice_view(s_.ws, t);
        return {v.begin(), v.end()};
    }
    std::vector<std::string> lines() {
        fio::flush(6);
        return test::trimmed_lines(listing_path());
    }
    Lak3Package p_;
};

const std::string B14(14, ' ');

TEST_F(LakeLinks, SegmentListsOfEveryLake) {
    // Lake 1 receives segments 1 and 2, lake 3 segment 4; lake 2 feeds 2, 3
    // and 5 (segment 2 is in both lists). Segment 2 carries nothing (ICALC 0,
    // FLOW 0); segment 3 has ICALC 1 and segment 5 a FLOW of 5.
    const std::vector<Segment> segments = {
        {-1, 0, 1, 0.0f}, {-1, -2, 0, 0.0f}, {4, -2, 1, 0.0f}, {-3, 0, 1, 0.0f}, {0, -2, 0, 5.0f}};
    const std::vector<std::string> inflowing = {
        "      LAKE     INFLOWING STREAM SEGMENT", "         1" + B14 + "    1    2", "         3" + B14 + "    4", "",
        " MAXIMUM NUMBER OF STREAMS INFLOWING TO A LAKE IS    2", "", "      LAKE     OUTFLOWING STREAM SEGMENT",
        "         2" + B14 + "    2    3    5"};
    const std::vector<std::string> closing = {"", " MAXIMUM NUMBER OF STREAMS OUTFLOWING FROM A LAKE IS    3", ""};
    const std::vector<std::string> warning = {
        "",
        " WARNING****  OUTFLOWING STREAM SEGMENT     2 FROM LAKE     2 HAS AN ICALC VALUE OF     0 AND FLOW INTO "
        "THE SEGMENT IS  0.0000E+00",
        " NO OUTFLOW FROM THE LAKE INTO SEGMENT WILL BE SIMULATED", " SUGGEST CHANGING ICALC TO ANOTHER OPTION"};
    for (bool newer : {true, false}) {
        restart_listing();
        lay_out(3, segments);
        if (newer) GWF1LAK3SFR2RPS(s_, p_);
        else GWF1LAK3SFR1RPS(s_, p_);
        EXPECT_EQ(p_.LAK3_MAX_INFLOW_SEGMENTS, 2);
        EXPECT_EQ(p_.LAK3_MAX_OUTFLOW_SEGMENTS, 3);
        // Entry (lake, k) at (k - 1) 3 + lake, 0 after the last.
        EXPECT_EQ(table(p_.LAK3_INFLOW_SEGMENTS), (std::vector<int>{1, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(table(p_.LAK3_OUTFLOW_SEGMENTS), (std::vector<int>{0, 2, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
        std::vector<std::string> expected = inflowing;
        if (newer) expected.insert(expected.end(), warning.begin(), warning.end());
        expected.insert(expected.end(), closing.begin(), closing.end());
        EXPECT_EQ(lines(), expected) << newer;
    }
}

TEST_F(LakeLinks, MoreThanAHundredSegmentsContinueOnTheNextLine) {
    lay_out(1, std::vector<Segment>(101, Segment{-1, 0, 1, 0.0f}));
    GWF1LAK3SFR2RPS(s_, p_);
    const auto lst = lines();
    ASSERT_GE(lst.size(), 3u);
    std::string first = "         1" + B14;
    for (int seg = 1; seg <= 100; ++seg) first += fio::format("(I5)", seg);
    EXPECT_EQ(lst[1], first);
    EXPECT_EQ(lst[2], "       101");
    EXPECT_EQ(p_.LAK3_MAX_INFLOW_SEGMENTS, 101);
}

TEST_F(LakeLinks, TooManyLakesForTheScratchSpaceStop) {
    for (const char* routine : {"GWF1LAK3SFR2RPS", "GWF1LAK3SFR1RPS"}) {
        restart_listing();
        lay_out(3, {{-1, 0, 1, 0.0f}});
        s_.SUBSURFACE_NODE_COUNT = 5;
        expect_stop([&] {
            if (std::string(routine) == "GWF1LAK3SFR2RPS") GWF1LAK3SFR2RPS(s_, p_);
            else GWF1LAK3SFR1RPS(s_, p_);
        });
        EXPECT_EQ(lines(), (std::vector<std::string>{" ***NLAKES too large for BUFF in Subroutine " + std::string(routine) +
                                                     "***  STOP EXECUTION"}));
    }
}

}  // namespace
}  // namespace pelorin
