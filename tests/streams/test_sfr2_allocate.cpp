// The define step of the newer streamflow-routing package: the option
// record and its corrections, turning the package off, the output files,
// and the workspace it reserves (element counts from the size formulas,
// worked by hand in each row).
#include <gtest/gtest.h>

#include <filesystem>

#include "basic/slots.hpp"
#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace {

using test::Sfr2Test;

struct OptionCase {
    const char* name;
    const char* record;
    bool lake_on;
    std::vector<std::vector<std::string>> blocks;   // listing excerpts in order
    int slot_after;                                 // IUNIT(38) after the step
    int rx, rz, ir;                                 // elements reserved
    int uz_active, reach_dim, wave_slots, profile_points, width_cells, waves;
};

const std::string OFF = " SFR PACKAGE BEING TURNED OFF";

// N = 10 reaches, S = 3 segments unless stated. Off: RX 24N + 26G + 2S +
// 16G + 150G + 8 + 11 + R + 3PR + Z + 1 + 5N = 897 with G = 3, R = Z = P = 1;
// RZ 600 + 5 + 8 + 7 = 620; IR 5N + 4G + S + G + 2G + 2 + 5 + 1 = 82.
const OptionCase OPTION_CASES[] = {
    {"NoReaches", "0 3 0 0 1.486 0.0001 0 0", false,
     {{"", " NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--", "", OFF, ""}}, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0},
    {"NoSegments", "10 -2 0 0 1.486 0.0001 0 0", false,
     {{" NUMBER OF STREAM SEGMENTS IS    0"}, {" NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--", "", OFF}},
     0, 0, 0, 0, 0, 1, 1, 1, 1, 0},
    {"ParametersWithoutRows", "10 3 2 0 1.486 0.0001 0 0", false,
     {{" NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO", "", OFF}}, 0, 0, 0, 0, 0,
     1, 1, 1, 1, 0},
    {"Standard", "10 3 0 0 1.486 0.0001 0 0", false,
     {{"", " SFR2 -- STREAMFLOW ROUTING PACKAGE, VERSION 2.5, 06/29/2006", "         INPUT READ FROM UNIT  40",
       "", "", " NUMBER OF STREAM NODES IS   10", "", " NUMBER OF STREAM SEGMENTS IS    3", "",
       " NUMBER OF STREAM PARAMETERS IS    0", "", " NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS    0", "",
       " MAXIMUM ERROR FOR STREAM LEAKAGE RATES IS  1.00E-04", "", " CONSTANT FOR MANNINGS EQUATION IS  1.4860E+00",
       " UNSATURATED FLOW BENEATH STREAMS IS INACTIVE", "        897 ELEMENTS IN RX ARRAY ARE USED BY SFR2",
       "        620 ELEMENTS IN RZ ARRAY ARE USED BY SFR2", "         82 ELEMENTS IN IR ARRAY ARE USED BY SFR2"}},
     40, 897, 620, 82, 0, 1, 1, 1, 1, 0},
    // NPARSEG 3 without parameters becomes 0.
    {"RowsWithoutParameters", "10 3 0 3 1.486 0.0001 0 0", false,
     {{" NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS    0"}}, 40, 897, 620, 82, 0, 1, 1, 1, 1, 0},
    // G = 5: RX 240 + 130 + 6 + 80 + 750 + 8 + 11 + 1 + 3 + 1 + 1 + 50;
    // IR 50 + 20 + 3 + 5 + 10 + 2 + 5 + 1.
    {"ParameterRows", "10 3 1 2 1.486 0.0001 0 0", false, {}, 40, 1281, 620, 96, 0, 1, 1, 1, 1, 0},
    // Lake package on: three lake links of S each instead of eight
    // placeholders, and lake-outflow tables of 200 S each.
    {"LakeOn", "10 3 0 0 1.486 0.0001 0 0", true, {}, 40, 897 - 8 + 9, 1800 + 20, 82, 0, 1, 1, 1, 1, 0},
    {"ModifiedInput", "-10 3 0 0 1.486 0.0001 0 0 1", false,
     {{" UNSATURATED FLOW BENEATH STREAMS IS INACTIVE",
       " USING DATA INPUT MODIFIED FROM ORIGINAL SFR PROGRAM"}},
     40, 897, 620, 82, 0, 1, 1, 1, 1, 0},
    // The width cells stay as read (2) and size the budget's width scratch.
    {"NoTrailingWaves", "-10 3 0 0 1.486 0.0001 0 0 3 0 2 1", false,
     {{"", " UNSATURATED FLOW BENEATH STREAMS IS ACTIVE", ""},
      {" VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS ZERO--  RESETTING "
       "UNSATURATED FLOW TO BE INACTIVE"}},
     40, 897, 620, 83, 0, 1, 1, 1, 2, 0},
    // Active, 3 trailing waves x 1 cell x 1 set: R = Z = 10, W = 30, P = 21.
    // RX 841 + 10 + 630 + 10 + 6 + 50; RZ 600 + 50 + 240 + 70; IR 50 + 12 +
    // 3 + 3 + 6 + 20 + 150 + 1.
    {"NegativeTrailingWaves", "-10 3 0 0 1.486 0.0001 0 0 2 -3 1 1", false,
     {{" NUMBER OF TRAILING WAVES IS LESS THAN ZERO--SETTING VALUE TO A POSITIVE VALUE"}}, 40, 1547, 960, 245, 1,
     10, 3, 21, 1, 3},
    {"ZeroDleak", "10 3 0 0 1.486 0.0 0 0", false,
     {{" MAXIMUM ERROR FOR STREAM LEAKAGE RATES IS  0.00E+00"},
      {"", " *** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- DLEAK ASSIGNED A VALUE OF 0.0001", ""}},
     40, 897, 620, 82, 0, 1, 1, 1, 1, 0},
};

class OptionRecord : public Sfr2Test, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionRecord, ListsCorrectsAndReserves) {
    const OptionCase& c = GetParam();
    define(c.record, c.lake_on);
    EXPECT_TRUE(listed(c.blocks)) << listing_text();
    EXPECT_EQ(s_.iunit(slots::SFR), c.slot_after);
    EXPECT_EQ(s_.ws.RX_NEXT_FREE - 1, c.rx);
    EXPECT_EQ(s_.ws.RZ_NEXT_FREE - 1, c.rz);
    EXPECT_EQ(s_.ws.IR_NEXT_FREE - 1, c.ir);
    EXPECT_EQ(p_.SFR2_UZ_ACTIVE, c.uz_active);
    EXPECT_EQ(sli().UZ_REACH_DIM, c.reach_dim);
    EXPECT_EQ(p_.UZ_WAVE_SLOTS, c.wave_slots);
    EXPECT_EQ(sli().UZ_PROFILE_POINTS, c.profile_points);
    EXPECT_EQ(p_.UZ_WIDTH_CELLS, c.width_cells);
    EXPECT_EQ(p_.UZ_TRAILING_WAVES, c.waves);
    if (c.slot_after == 0) {
        EXPECT_EQ(sli().NSS, 0);
        EXPECT_EQ(sli().NSTRM, 0);
        EXPECT_TRUE(listing_text().find("ELEMENTS IN") == std::string::npos);
    } else {
        EXPECT_FLOAT_EQ(p_.DLEAK, 0.0001f);
    }
}

INSTANTIATE_TEST_SUITE_P(Sfr2, OptionRecord, testing::ValuesIn(OPTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The unsaturated-zone sizes of a hundred reaches: 5 trailing waves x 3
// width cells x 2 wave sets = 30 slots; wave arrays of 100 x 30, width-cell
// arrays of 100 x 3, profiles of 21 points.
TEST_F(Sfr2Test, UnsaturatedZoneDimensionsOfAHundredReaches) {
    define("-100 10 0 0 1.486 0.0001 0 0 4 5 3 2");
    EXPECT_EQ(p_.UZ_WAVE_SLOTS, 30);
    EXPECT_EQ(p_.SFR2_UZ_WAVE_DEPTH.length, 3000);
    EXPECT_EQ(p_.SFR2_UZ_WORK_LEAD.length, 3000);
    EXPECT_EQ(p_.SFR2_UZ_CELL_STORAGE.length, 300);
    EXPECT_EQ(p_.SFR2_UZ_WAVE_COUNT.length, 300);
    EXPECT_EQ(sli().SFR2_UZ_PROFILE_DEPTH.length, 2100);
    EXPECT_EQ(p_.SFR2_UZ_CELL_ACTIVE.length, 3);
    EXPECT_EQ(p_.UZ_GRID_CELLS, 10);
    EXPECT_EQ(p_.UZ_GRID_ROWS, 2);
    EXPECT_EQ(p_.UZ_GRID_COLUMNS, 5);
    // Slices follow one another in their workspace.
    EXPECT_EQ(p_.SFR2_UZ_WAVE_DEPTH.at, p_.SFR2_UZ_WORK_DEPTH.at + 3000);
    EXPECT_EQ(sli().SFR2_REACH_FLOWS.at + 500, s_.ws.RX_NEXT_FREE);
}

// A cell stops taking leakage once it holds more than T W - 2 T - 1
// waves: with 5 trailing waves and 2 wave sets no stream would ever leak
// into the zone, and the option record says so.
TEST_F(Sfr2Test, WaveSetsThatLeaveNoRoomAreWarnedAbout) {
    const std::string warning = " *** WARNING *** WITH      5 TRAILING WAVES AND      2 WAVE SETS A CELL HAS NO ROOM FOR "
                                "NEW WAVES: NO STREAM WILL LEAK INTO THE UNSATURATED ZONE";
    define("-10 3 0 0 1.486 0.0001 0 0 3 5 1 2");
    EXPECT_TRUE(listed({{"", warning, ""}})) << listing_text();
}

TEST_F(Sfr2Test, OutputFilesAreOpenedWithTheirLines) {
    define("10 3 0 0 1.486 0.0001 51 52");
    EXPECT_TRUE(listed({{" FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT 51",
                         " STREAM OUTPUT WILL BE WRITTEN TO FILE ON UNIT  52"}}))
        << listing_text();
    EXPECT_TRUE(fio::is_connected(51));
    EXPECT_TRUE(fio::is_connected(52));
    EXPECT_EQ(fio::connected_form(51), fio::Form::Stream);   // start mode 1: raw binary
    EXPECT_EQ(fio::connected_form(52), fio::Form::Formatted);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "model.CSF") || std::filesystem::exists(dir_ / "model.csf"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "model.FSF") || std::filesystem::exists(dir_ / "model.fsf"));
}

TEST_F(Sfr2Test, NegativeReachCountWithParametersStops) {
    expect_stop([&] { define("-10 3 1 2 1.486 0.0001 0 0 1"); });
    EXPECT_TRUE(listed({{" File model.sfr, line 1: NSTRM IS NEGATIVE AND NSFRPAR IS GREATER THAN ZERO ALTERNATE SFR2 "
                         "OPTIONS DO NOT SUPPORT PARAMETERS--PROGRAM STOPPING"}}))
        << listing_text();
}

// Options that would size no usable arrays stop at the option record.
TEST_F(Sfr2Test, UnusableOptionsStop) {
    const struct {
        const char* record;
        const char* line;
    } cases[] = {
        {"-10 3 0 0 1.486 0.0001 0 0 6", " File model.sfr, line 1: SFR2 -- OPTION RECORD: ISFROPT (     6) IS OUTSIDE 0 TO 5"},
        {"-10 3 0 0 1.486 0.0001 0 0 -1", " File model.sfr, line 1: SFR2 -- OPTION RECORD: ISFROPT (    -1) IS OUTSIDE 0 TO 5"},
        {"-10 3 0 0 1.486 0.0001 0 0 2 5 0 1", " File model.sfr, line 1: SFR2 -- OPTION RECORD: NUMBER OF WIDTH CELLS (     0) IS LESS THAN 1"},
        {"-10 3 0 0 1.486 0.0001 0 0 4 5 2 0", " File model.sfr, line 1: SFR2 -- OPTION RECORD: NUMBER OF WAVE SETS (     0) IS LESS THAN 1"},
        {"-10 3 0 0 1.486 0.0001 0 0 3 0 -2 1", " File model.sfr, line 1: SFR2 -- OPTION RECORD: NUMBER OF WIDTH CELLS (    -2) IS LESS THAN 0"},
        // The workspace a run needs is no fault of a record: no place.
        // 10 reaches x 2000 x 1000 x 1000 wave slots, 8 arrays of them in RZ.
        {"-10 3 0 0 1.486 0.0001 0 0 2 2000 1000 1000",
         " SFR2 -- OPTION RECORD: THE STREAM ARRAYS NEED 160000070650 ELEMENTS OF RZ, MORE THAN THE WORKSPACE CAN HOLD"},
    };
    for (const auto& c : cases) {
        restart_listing();
        s_ = SharedData{};
        lay_out_grid();
        p_ = Sfr2Package{};
        expect_stop([&] { define(c.record); });
        EXPECT_TRUE(listed({{c.line}})) << c.record << "\n" << listing_text();
        EXPECT_EQ(s_.ws.RX_NEXT_FREE, 1) << c.record;
    }
}

}  // namespace
}  // namespace pelorin
