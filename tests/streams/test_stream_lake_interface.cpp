// The interface of the stream, lake and gage packages: arrays that no
// package has reserved are one value of their own (never element 1 of a
// workspace some package owns), the start-up defaults, and the lake
// placeholders the stream package reserves while the lake package is off.
#include <gtest/gtest.h>

#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace {

using test::Sfr2Test;

TEST(StreamLakeInterface, UnreservedArraysAreOneValueOfTheirOwn) {
    Workspaces ws;
    ws.RX.assign(4, 5.0f);
    ws.IR.assign(4, 5);
    ws.RZ.assign(4, 5.0);
    StreamLakeInterface i;
    slice_view(ws, i.LAK3_VOLUME)(1) = 1.0f;
    slice_view(ws, i.LAKE_STAGE)(1) = 2.0f;
    slice_view(ws, i.SFR2_REACH_INDEX)(1) = 3;
    slice_view(ws, i.LAKE_OUTFLOW_RATE)(1) = 4.0;
    EXPECT_EQ(slice_view(ws, i.LAK3_VOLUME).size(), 1u);
    EXPECT_FLOAT_EQ(slice_view(ws, i.LAK3_VOLUME)(1), 1.0f);
    EXPECT_FLOAT_EQ(slice_view(ws, i.LAKE_STAGE)(1), 2.0f);
    EXPECT_EQ(ws.RX, std::vector<float>(4, 5.0f));
    EXPECT_EQ(ws.IR, std::vector<std::int32_t>(4, 5));
    EXPECT_EQ(ws.RZ, std::vector<double>(4, 5.0));
    // Reserved, the same slice is its part of the workspace.
    reserve_slice(ws, i.LAK3_VOLUME, 2);
    EXPECT_EQ(slice_view(ws, i.LAK3_VOLUME).data(), ws.RX.data());
    EXPECT_EQ(slice_view(ws, i.LAK3_VOLUME).size(), 2u);
}

TEST(StreamLakeInterface, StartUpDefaults) {
    SharedData s;
    StreamLakeInterface& i = s.stream_lake;
    i.NLAKES = i.NSS = i.NSTRM = 4;
    i.SFR2_LAKE_SEGMENT_DIM = i.UZ_REACH_DIM = i.UZ_PROFILE_POINTS = 4;
    i.SFR1_NSS_COPY = i.SFR2_SEGMENT_COUNT_COPY = 4;
    s.NUMGAGE = 4;
    for (RealSlice* a : {&i.LAK3_VOLUME, &i.LAKE_STAGE, &i.LAK3_STAGE_OLD, &i.SFR2_LAKE_SEGMENT_OUTFLOW,
                         &i.SFR2_LAKE_OUTFLOW, &i.SFR2_LAKE_WITHDRAWAL, &i.SFR2_SEGMENT_TABLE, &i.LAK3_STAGE_INITIAL})
        *a = RealSlice{9, 4, 0.0f};
    for (IntSlice* a : {&i.GAGE_TABLE, &i.SFR2_REACH_INDEX, &i.SFR2_DIVERSION_INDEX}) *a = IntSlice{9, 4, 0};
    i.LAKE_OUTFLOW_STAGE = DoubleSlice{9, 4, 0.0};
    SFR_INIT_POINTERS(s);
    LAK3_INIT_POINTERS(s);
    GAGE_INIT_POINTERS(s);
    EXPECT_EQ(i.NLAKES, 0);
    EXPECT_EQ(i.NSS, 0);
    EXPECT_EQ(i.NSTRM, 0);
    EXPECT_EQ(s.NUMGAGE, 0);
    for (int v : {i.SFR2_LAKE_SEGMENT_DIM, i.UZ_REACH_DIM, i.UZ_PROFILE_POINTS, i.SFR1_NSS_COPY,
                  i.SFR2_SEGMENT_COUNT_COPY})
        EXPECT_EQ(v, 1);
    for (RealSlice* a : {&i.LAK3_VOLUME, &i.LAKE_STAGE, &i.LAK3_STAGE_OLD, &i.SFR2_LAKE_SEGMENT_OUTFLOW,
                         &i.SFR2_LAKE_OUTFLOW, &i.SFR2_LAKE_WITHDRAWAL, &i.SFR2_SEGMENT_TABLE, &i.LAK3_STAGE_INITIAL}) {
        EXPECT_EQ(a->at, 1);
        EXPECT_EQ(a->length, 0);
    }
    for (IntSlice* a : {&i.GAGE_TABLE, &i.SFR2_REACH_INDEX, &i.SFR2_DIVERSION_INDEX}) EXPECT_EQ(a->length, 0);
    EXPECT_EQ(i.LAKE_OUTFLOW_STAGE.length, 0);
}

// Lake package off: eight one-value placeholders after the rating tables,
// each its own element; on: the three lake links of NSS values each and
// no per-lake array (the lake package reserves those).
TEST_F(Sfr2Test, LakePlaceholdersOfTheStreamPackage) {
    define("10 3 0 0 1.486 0.0001 0 0");
    const int first = p_.SFR2_FLOW_TABLE.at + p_.SFR2_FLOW_TABLE.length;
    const RealSlice* placeholders[] = {&sli().LAK3_VOLUME,
                                       &sli().LAKE_HANDED_ARRAYS[0],
                                       &sli().LAKE_HANDED_ARRAYS[1],
                                       &sli().LAK3_STAGE_OLD,
                                       &sli().SFR2_LAKE_SEGMENT_OUTFLOW,
                                       &sli().SFR2_LAKE_WITHDRAWAL,
                                       &sli().SFR2_LAKE_OUTFLOW,
                                       &sli().LAKE_STAGE};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(placeholders[k]->at, first + k) << k;
        EXPECT_EQ(placeholders[k]->length, 1) << k;
    }
    EXPECT_EQ(p_.SFR2_SOLUTE_PLACEHOLDERS[0].at, first + 8);

    restart_listing();
    s_ = SharedData{};
    lay_out_grid();
    p_ = Sfr2Package{};
    define("10 3 0 0 1.486 0.0001 0 0", true);
    EXPECT_EQ(sli().SFR2_LAKE_SEGMENT_OUTFLOW.length, 3);
    EXPECT_EQ(sli().SFR2_LAKE_OUTFLOW.at, sli().SFR2_LAKE_SEGMENT_OUTFLOW.at + 3);
    EXPECT_EQ(sli().SFR2_LAKE_WITHDRAWAL.at, sli().SFR2_LAKE_OUTFLOW.at + 3);
    EXPECT_EQ(sli().LAK3_VOLUME.length, 0);
    EXPECT_EQ(sli().LAKE_STAGE.length, 0);
    EXPECT_EQ(sli().SFR2_LAKE_SEGMENT_DIM, 3);
    EXPECT_EQ(sli().LAKE_OUTFLOW_STAGE.length, 600);
}

}  // namespace
}  // namespace pelorin
