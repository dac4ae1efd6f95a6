// The define step of both lake forms on the lake grid (lake_model.hpp; N = 1
// lake, C = 18 cells): the rules of item 2, turning the package off, the
// interface capacity and the elements reserved, counted by hand from the
// arrays of each form.
#include <gtest/gtest.h>

#include "basic/slots.hpp"
#include "lakes/lake_model.hpp"

namespace pelorin {
namespace {

using test::LakeFile;
using test::LakeModel;

// The next line of the lake file after the define step: item 2 is the last
// record the step reads.
std::string next_line() {
    std::string line;
    EXPECT_EQ(fio::read_line(test::LAKE_UNIT, line), fio::Io::Ok);
    return line;
}

TEST(LakeDefine, RulesOfItemTwo) {
    struct Case {
        int form;
        const char* item2;
        float theta;
        int nssitr;
        float sscncr;
    } cases[] = {
        {2006, "       0.3         0       0.0", 0.5f, 100, 0.0001f},
        {2006, "       1.7        20     0.001", 1.0f, 20, 0.001f},
        {2006, "      -0.8        30     0.002", 0.8f, 30, 0.002f},
        {2006, "      -0.2         0       0.0", 0.5f, 0, 0.0f},
        {2006, "       0.2        -5      0.01", 0.2f, -5, 0.01f},
        {1999, "       0.0         0       0.0", 0.0f, 50, 0.01f},
        {1999, "       1.7        20     0.001", 1.7f, 20, 0.001f},
    };
    for (const Case& c : cases) {
        LakeFile f;
        f.item2 = c.item2;
        LakeModel m(f.text());
        m.define(c.form);
        EXPECT_FLOAT_EQ(m.s.stream_lake.THETA, c.theta) << c.item2;
        EXPECT_EQ(m.p.NSSITR, c.nssitr) << c.item2;
        EXPECT_FLOAT_EQ(m.p.SSCNCR, c.sscncr) << c.item2;
        EXPECT_EQ(next_line(), f.stages) << c.item2;
    }
}

TEST(LakeDefine, OptionMessagesOfBothForms) {
    struct Case {
        int form;
        std::vector<std::string> block;
    } cases[] = {
        {2006,
         {" LAK3 -- LAKE PACKAGE, VERSION 3, 5/20/2006 INPUT READ FROM UNIT 41",
          " SPACE ALLOCATION FOR      9 GRID CELL FACES ADJACENT TO LAKES",
          " MAXIMUM NUMBER OF LAKES IS  1 FOR THIS SIMULATION", " CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED",
          "", "",
          " NEWTON ITERATION METHOD FOR COMPUTING LAKE STAGE DURING STEADY-STATE STRESS PERIODS HAS BEEN MODIFIED:",
          " SPECIFIED THETA OF  0.500 WILL BE AUTOMATICALLY CHANGED TO 1.0 FOR ALL STEADY STATE STRESS PERIODS.",
          " MAXIMUM NUMBER OF STEADY-STATE ITERATIONS (NSSITR) =   100",
          " CLOSURE CRITERIA FOR STEADY-STATE LAKE STAGE (SSCNCR) = 1.000000E-04", "", ""}},
        {1999,
         {" LAK3 -- LAKE PACKAGE, VERSION 3, 6/28/99 INPUT READ FROM UNIT 41",
          " SPACE ALLOCATION FOR     18 GRID CELL FACES ADJACENT TOLAKES",
          " MAXIMUM NUMBER OF LAKES IS  1 FOR THIS SIMULATION", " CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED", "",
          " THETA =       0.30  METHOD FOR UPDATING LAKE STAGES INITERATIONS OF THE SOLUTION FOR AQUIFER HEADS.",
          "                    0.0 IS EXPLICIT, 0.5 IS CENTERED, AND 1.0 IS FULLY IMPLICIT.", "",
          " STEADY-STATE SOLUTION FOR LAKES.", " MAXIMUM NUMBER OF ITERATIONS =   50   CONVERGENCE CRITERION =  1.00E-02"}},
    };
    for (const Case& c : cases) {
        LakeModel m;
        m.define(c.form);
        const auto lst = m.listing();
        EXPECT_GE(test::find_block(lst, c.block), 0) << test::joined(lst);
        EXPECT_EQ(test::find_block(lst, {"          *** WARNING: LAK3 PACKAGE USED WITH LAYCON NOT EQUAL TO 3 FOR ALL "
                                         "LAYERS - CHECK IF OK ***"}),
                  -1);
    }
}

TEST(LakeDefine, LayerTypeWarningAndTurningOff) {
    LakeFile f;
    f.item1 = "        -3         0";
    // Layer 1 of type 1 keeps no top.
    LakeModel m(f.text(), [](const std::filesystem::path& dir) {
        test::replace_in_file(dir / "lake.bcf", " 3 3", " 1 3");
        test::replace_in_file(dir / "lake.bcf", "CONSTANT 110.0\n", "");
    });
    const Workspaces before = m.s.ws;
    m.define(2006);
    EXPECT_EQ(m.s.iunit(slots::LK3), 0);
    EXPECT_EQ(m.s.stream_lake.NLAKES, 0);
    EXPECT_EQ(m.s.ws.RX_NEXT_FREE, before.RX_NEXT_FREE);
    EXPECT_EQ(m.s.ws.IR_NEXT_FREE, before.IR_NEXT_FREE);
    EXPECT_EQ(m.s.ws.RZ_NEXT_FREE, before.RZ_NEXT_FREE);
    EXPECT_EQ(next_line(), f.stages);
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{" LAK3 -- LAKE PACKAGE, VERSION 3, 5/20/2006 INPUT READ FROM UNIT 41",
               "          *** WARNING: LAK3 PACKAGE USED WITH LAYCON NOT EQUAL TO 3 FOR ALL LAYERS - CHECK IF OK ***",
               " NUMBER OF LAKES=0,  SO LAKE PACKAGE IS BEING TURNED OFF"}}))
        << test::joined(lst);
}

// Elements reserved, N = 1, C = 18, M = C / 2 = 9 (2006) or C = 18 (1999),
// S = 3 segments with the stream package on, else 1.
//   2006 RX: interface leakance and conductance 2M; per lake 46 arrays
//     (initial, old and current stage, stage iterate and previous stage,
//     volume, initial volume, bottom, area, 4 rates, 2 bounds, 4 sums and the
//     perturbed seepage, wet area, 3 stream terms, 2 conductance sums, 2
//     seepage terms, 2 stage changes, 9 cumulative volumes, 3 connection
//     arrays, 5 dry-lake arrays); sills N x N; bed leakance C; 2 tables
//     151 N; without streams 1 + 1 + 1 + 26 placeholders; with gages the
//     previous volume N.  18 + 46 + 1 + 18 + 302 + 29 = 414.
//   1999 RX: the same without the stage iterate, the perturbed seepage, the
//     5 dry-lake arrays and the tables (39 per lake), placeholders 3 S.
//     36 + 39 + 1 + 18 + 3 = 97.
//   IR: interface list 5M, 2 segment tables N S (N without streams), system
//     sizes, connection list, count, flag, work list, convergence and bound
//     counts (7 N), 3 N x N tables, lake IDs and cell work 2C.
//     2006: 45 + 2 + 7 + 3 + 36 = 93; with streams 45 + 6 + 7 + 3 + 36 = 97;
//     1999: 90 + 2 + 7 + 3 + 36 = 138; with streams 90 + 6 + 7 + 3 + 36 = 142.
//   2006 RZ: the three lake-outflow tables of 200 without streams.
TEST(LakeDefine, ElementsReserved) {
    struct Case {
        int form;
        bool streams, gages;
        int rx, rz, ir;
    } cases[] = {
        {2006, false, false, 414, 600, 93}, {2006, false, true, 415, 600, 93}, {2006, true, false, 385, 0, 97},
        {1999, false, false, 97, -1, 138},  {1999, false, true, 98, -1, 138},  {1999, true, false, 94, -1, 142},
    };
    for (const Case& c : cases) {
        LakeModel m;
        if (c.streams) {
            m.s.iunit(slots::SFR) = 30;
            m.s.SFR_VERSION_SWITCH = c.form == 2006 ? 1 : 0;
            m.s.stream_lake.SFR2_SEGMENT_COUNT_COPY = 3;
            m.s.stream_lake.SFR1_NSS_COPY = 3;
        }
        if (c.gages) m.s.iunit(slots::GAG) = 50;
        m.define(c.form);
        const auto lst = m.listing();
        const std::string what = std::to_string(c.form) + (c.streams ? " streams" : "") + (c.gages ? " gages" : "");
        EXPECT_GE(test::find_block(lst, {fio::format("(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY LAK')", c.rx)}), 0)
            << what << test::joined(lst);
        EXPECT_EQ(test::find_block(lst, {fio::format("(1X,I10,' ELEMENTS IN RZ ARRAY ARE USED BY LAK')", c.rz)}) >= 0,
                  c.rz >= 0)
            << what;
        EXPECT_GE(test::find_block(lst, {fio::format("(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY LAK')", c.ir)}), 0)
            << what;
        EXPECT_EQ(m.p.LAK3_VOLUME_PREVIOUS.length, c.gages ? 1 : 0) << what;
        // Without streams the stream arrays the lakes are handed are
        // elements of their own.
        StreamLakeInterface& i = m.s.stream_lake;
        if (!c.streams) {
            EXPECT_EQ(i.SFR2_LAKE_OUTFLOW.length, 1) << what;
            EXPECT_EQ(i.SFR2_SEGMENT_TABLE.length, c.form == 2006 ? 26 : 0) << what;
            EXPECT_EQ(i.LAKE_OUTFLOW_RATE.length, c.form == 2006 ? 200 : 0) << what;
        }
    }
}

// MXLKND of a 10 x 10 x 3 grid: C / 2 = 150 in the 2006 form, C = 300 in
// the 1999 form (the define step reads only the grid sizes).
TEST(LakeDefine, InterfaceCapacityOfALargerGrid) {
    for (int form : {2006, 1999}) {
        LakeModel m;
        m.s.NCOL = m.s.NROW = 10;
        m.s.NLAY = 3;
        m.s.LAYCON[2] = 3;
        m.s.SUBSURFACE_NODE_COUNT = 300;
        m.define(form);
        EXPECT_EQ(m.p.MXLKND, form == 2006 ? 150 : 300);
    }
}

TEST(LakeDefine, UnreadableItemsStop) {
    for (const char* item1 : {"       abc         0", "LAST"}) {
        LakeFile f;
        f.item1 = item1;
        const std::string text = std::string(item1) == "LAST" ? std::string() : f.text();
        LakeModel m("", [&](const std::filesystem::path& dir) { test::write_text(dir / "lake.lk3", text); });
        EXPECT_EQ(LakeModel::status_of([&] { m.define(); }), 1) << item1;
        const auto lst = m.listing();
        const std::string line = std::string(item1) == "LAST"
                                     ? " LAK3 -- ITEM 1: END OF FILE"
                                     : " LAK3 -- ITEM 1: A VALUE CANNOT BE READ FROM \"       abc         0\"";
        EXPECT_GE(test::find_block(lst, {"", line}), 0) << test::joined(lst);
    }
}

// The conductance of one interface, worked by hand: dx = dy = 100, K = 10.
TEST(LakeConductance, EveryKindOfInterface) {
    struct Case {
        const char* name;
        InterfaceConductanceInput in;
        float combined, lakebed;
        bool has_aquifer;
        float aquifer;
        bool confined, vertical;
    } cases[] = {
        // Vertical: Cb = L dx dy; with wetting C = 1 / (0.5 / V + 1 / Cb).
        {"Vertical", {6, 0.1f, 100, 100, false, false, 0, true, 10, 1}, 1000, 1000, false, 0, false, true},
        {"VerticalWetting", {6, 0.1f, 100, 100, false, true, 500, true, 10, 1}, 500, 1000, true, 1000, false, true},
        {"VerticalWettingNoConductance", {6, 0.1f, 100, 100, false, true, 0, true, 10, 1}, 0, 1000, true, 0, false,
         true},
        {"VerticalNoLeakance", {6, -0.1f, 100, 100, false, false, 0, true, 10, 1}, 0, 0, false, 0, false, false},
        {"ThroughTheBottom", {6, 0.1f, 100, 100, true, false, 0, true, 10, 1}, 0, 0, false, 0, false, false},
        // Along rows: Ca = 2 K dy / dx = 20, Cb = L dy = 10.
        {"AlongRows", {1, 0.1f, 100, 100, false, false, 0, true, 10, 1}, 1.0f / (1.0f / 20 + 1.0f / 10), 10, true, 20,
         false, false},
        // Along columns: Ca = anisotropy 2 K dx / dy = 40 with anisotropy 2;
        // dx 50: Cb = L dx = 5, Ca = 2 x 2 x 10 x 50 / 100 = 20.
        {"AlongColumns", {3, 0.1f, 50, 100, false, false, 0, true, 10, 2}, 1.0f / (1.0f / 20 + 1.0f / 5), 5, true, 20,
         false, false},
        // A layer without conductivity: the lakebed alone, and the note.
        {"ConfinedAlongRows", {2, 0.1f, 100, 50, false, false, 0, false, 0, 1}, 5, 5, false, 0, true, false},
        {"ConfinedAlongColumns", {4, 0.1f, 50, 100, false, false, 0, false, 0, 1}, 5, 5, false, 0, true, false},
        {"NoAquiferConductance", {2, 0.1f, 100, 100, false, false, 0, true, 0, 1}, 0, 10, true, 0, false, false},
    };
    for (const Case& c : cases) {
        const InterfaceConductance out = lak3_interface_conductance(c.in);
        EXPECT_NEAR(out.combined, c.combined, 1e-6 * c.combined) << c.name;
        EXPECT_NEAR(out.lakebed, c.lakebed, 1e-6 * c.lakebed) << c.name;
        EXPECT_EQ(out.has_aquifer, c.has_aquifer) << c.name;
        EXPECT_NEAR(out.aquifer, c.aquifer, 1e-6 * c.aquifer) << c.name;
        EXPECT_EQ(out.confined_note, c.confined) << c.name;
        EXPECT_EQ(out.vertical_note, c.vertical) << c.name;
    }
}

}  // namespace
}  // namespace pelorin
