// Gages in this process: the define and read steps on a gage file of the
// test's text, the start-up against a synthetic reach list, diversion table
// and lake arrays, and the record writers on hand-set stream tables and
// lake terms.
//
// Reach list (layer, row, column, segment, reach in segment):
//   1 (1,1,1, 1,1)  2 (1,1,2, 1,2)  3 (1,2,1, 2,1)  4 (1,2,2, 3,1)
//   5 (1,2,3, 4,1)  6 (1,2,4, 4,2)  7 (1,2,5, 5,1)
// Diversion table (upstream segment, IPRIOR): segment 1 (0,0), 2 (0,0),
// 3 (1,1), 4 (3,-2), 5 (-1,0) (fed by lake 1). Lakes: three, initial
// stages 100, 101, 102 and volumes 5000, 6000, 7000.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "streams/gage/gage.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace test_gage_test {

constexpr int GAGE_UNIT = 42;
// These sizes bound the loops and the tables in fill_partners, so a reach, segment or lake added
// there must be counted here as well.
constexpr int NSTRM = 7, NSS = 5, NLAKES = 3;

// The count must not be negative: the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The bench for the gage steps. Its helpers nest: start() calls read(), which calls define(),
// which reserves the partner tables, runs the define step, allocates the workspaces and fills the
// tables. A test picks the outermost step it needs and then looks at the gage table, the listing
// and the numbered files. Gages, reaches, segments and lakes are counted from 1 throughout.
class GageTest : public UtilitiesTest {
protected:
    StreamLakeInterface& i() { return s_.stream_lake; }

    // A new run: an empty unit table and listing, new shared data.
    void fresh() {
        // Tests that loop over cases call this between runs. Units still connected from the last
        // case would otherwise count as connected in the next one and take no file number. Files
        // on disk are not removed, so the tests delete the ones they look at.
        restart_listing();
        s_ = SharedData{};
        // The gage files take their names from this base name, as in model.001.
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        g_ = GagePackage{};
    }

    // The stream tables and lake arrays reserved before the gage define
    // step, as the stream and lake define steps leave them.
    void reserve_partners(int uz_points = 1) {
        Workspaces& ws = s_.ws;
        i().NSTRM = NSTRM;
        i().NSS = NSS;
        i().NLAKES = NLAKES;
        // With more than one profile point each reach has a profile of its own, 7 x 21 = 147
        // elements per array for 21 points. With one point the reach dimension shrinks to 1 and
        // each array holds a single element.
        i().UZ_REACH_DIM = uz_points > 1 ? NSTRM : 1;
        i().UZ_PROFILE_POINTS = uz_points;
        reserve_slice(ws, i().SFR2_REACH_INDEX, 5 * NSTRM);
        reserve_slice(ws, i().SFR2_DIVERSION_INDEX, 2 * NSS);
        reserve_slice(ws, i().SFR2_SEGMENT_INDEX, 4 * NSS);
        reserve_slice(ws, i().SFR2_REACH_TABLE, 24 * NSTRM);
        reserve_slice(ws, i().SFR2_SEGMENT_TABLE, 26 * NSS);
        reserve_slice(ws, i().SFR2_SEGMENT_OUTFLOW, NSS);
        reserve_slice(ws, i().SFR2_REACH_FLOWS, 5 * NSTRM);
        for (RealSlice* a : {&i().SFR2_UZ_PROFILE_DEPTH, &i().SFR2_UZ_PROFILE_CONTENT, &i().SFR2_UZ_PROFILE_CELL1})
            reserve_slice(ws, *a, i().UZ_REACH_DIM * uz_points);
        reserve_slice(ws, i().LAK3_STAGE_INITIAL, NLAKES);
        reserve_slice(ws, i().LAK3_VOLUME, NLAKES);
    }

    // This has to run after define() has sized RX and IR, because the assign there sets every
    // element to 0 and would wipe the tables.
    void fill_partners() {
        const int cells[NSTRM][5] = {{1, 1, 1, 1, 1}, {1, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {1, 2, 2, 3, 1},
                                     {1, 2, 3, 4, 1}, {1, 2, 4, 4, 2}, {1, 2, 5, 5, 1}};
        // Entries 1 to 3 of a reach are its layer, row and column, entry 4 its segment and entry 5
        // its place in the segment. The loops count from 1 as the tables do, hence the - 1 on the
        // local array.
        for (int l = 1; l <= NSTRM; ++l)
            for (int c = 1; c <= 5; ++c) i().reach_index(s_.ws, c, l) = cells[l - 1][c - 1];
        const int diversions[NSS][2] = {{0, 0}, {0, 0}, {1, 1}, {3, -2}, {-1, 0}};
        for (int seg = 1; seg <= NSS; ++seg) {
            diversion(seg, 1) = diversions[seg - 1][0];
            diversion(seg, 2) = diversions[seg - 1][1];
            // Row 1 of the segment index is ICALC. It is 1 for every segment here, and a test that
            // needs ICALC 0 changes it afterwards.
            i().segment_index(s_.ws, 1, seg) = 1;
        }
        for (int l = 1; l <= NLAKES; ++l) {
            // Lake 1 gets stage 99 + 1 = 100 and volume 4000 + 1000 = 5000, and lake 3 gets 102
            // and 7000. The tests recognise a lake in its record by these values.
            slice_view(s_.ws, i().LAK3_STAGE_INITIAL)(static_cast<std::size_t>(l)) = 99.0f + static_cast<float>(l);
            slice_view(s_.ws, i().LAK3_VOLUME)(static_cast<std::size_t>(l)) = 4000.0f + 1000.0f * static_cast<float>(l);
        }
    }

    // Each segment owns two neighbouring entries, k 1 for the upstream segment and k 2 for IPRIOR:
    // IPRIOR of segment 4 is entry 2 x 3 + 2 = 8. The reference lets a test change a diversion
    // between two records.
    std::int32_t& diversion(int segment, int k) {
        return i().DIVERSION_INDEX(s_.ws)(static_cast<std::size_t>(2 * (segment - 1) + k));
    }

    // The gage file, the define step (slots 38 and 39 on or off), the
    // workspaces as the driver allocates them.
    void define(const std::string& text, bool streams = true, bool lakes = true, int uz_points = 1) {
        input_on(GAGE_UNIT, "model.gag", text);
        s_.iunit(slots::GAG) = GAGE_UNIT;
        // A nonzero unit switches a slot on. The bench puts no file on units 30 and 41; the
        // numbers only mark the stream and lake packages as active.
        s_.iunit(slots::SFR) = streams ? 30 : 0;
        s_.iunit(slots::LK3) = lakes ? 41 : 0;
        // The partner slices are reserved ahead of the define step and filled only after the
        // allocation below, since a reservation sets a position while the storage does not exist
        // yet.
        if (streams || lakes) reserve_partners(uz_points);
        GAGE_ALLOCATE(s_, g_);
        Workspaces& ws = s_.ws;
        // The workspaces can be sized only now that the partners and the gage step have reserved
        // their parts. Ten spare elements follow the last one reserved.
        ws.RX.assign(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.assign(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
        if (streams || lakes) fill_partners();
    }
    void read(const std::string& text, bool streams = true, bool lakes = true, int uz_points = 1) {
        define(text, streams, lakes, uz_points);
        GAGE_READ_STATIC(s_, g_);
    }
    // Define, read and the start-up of the switch (1 newer, 0 older).
    void start(const std::string& text, int version = 1, bool lakes = true, int uz_points = 1) {
        read(text, true, lakes, uz_points);
        // The version chooses only which start-up routine runs; the define and read steps before
        // it are the same for both.
        if (version == 1) GAGE_INIT_OUTPUT(s_, g_);
        else GAGE_A_INIT_OUTPUT(s_, g_);
    }

    // A copy of the four entries of one gage: segment or negative lake number, reach, unit and
    // OUTTYPE. Gage 2 occupies entries 5 to 8.
    std::vector<std::int32_t> table(int gage) {
        std::vector<std::int32_t> v;
        for (int n = 1; n <= 4; ++n)
            v.push_back(slice_view(s_.ws, i().GAGE_TABLE)(static_cast<std::size_t>(4 * (gage - 1) + n)));
        return v;
    }
    // A gage file as written so far, lines exactly as written.
    std::vector<std::string> file(const std::string& name) {
        // The gage units stay open during a test, so their buffers are flushed before the file is
        // read from disk.
        fio::flush_all();
        // A file that was never created gives this one-line answer, while an opened but unwritten
        // file gives an empty vector, so a comparison can tell the two apart.
        if (!std::filesystem::exists(name)) return {"<missing>"};
        return read_lines(name);
    }
    std::vector<std::string> trimmed_listing() {
        fio::flush(6);
        return trimmed_lines(listing_path());
    }
    float& reach(int row, int l) { return i().reach_value(s_.ws, row, l); }

    GagePackage g_;
};

// ---------------------------------------------------------------- define and read

TEST_F(GageTest, RecordsFillTheTableOpenTheFilesAndAreListed) {
    // The records try the reading rules. The fifth number of the first is ignored, and "-2 45" has
    // a positive unit and so needs no OUTTYPE, which becomes 0. A negative unit asks for a type,
    // as in "-2 -45 1". The last record is spread over three lines and has a comma after its unit.
    read("4\n3 2 50 4 99\n-2 45\n-2 -45 1\n-1\n  -46,\n 3\n");
    // A lake gage has no reach, so its second entry stays 0. The unit keeps its sign in the table,
    // although 45 and -45 mean the same file.
    const std::vector<std::vector<std::int32_t>> expected = {{3, 2, 50, 4}, {-2, 0, 45, 0}, {-2, 0, -45, 1},
                                                             {-1, 0, -46, 3}};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(table(k), expected[static_cast<std::size_t>(k - 1)]) << "gage " << k;
    // Unit 45 of gage 3 is connected by gage 2 already: three files.
    EXPECT_EQ(file("model.001"), std::vector<std::string>{});
    EXPECT_EQ(file("model.002"), std::vector<std::string>{});
    EXPECT_EQ(file("model.003"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("model.004"));
    // Four gages with four entries each make the 16 IR elements. The listing groups stream gages
    // before lake gages but keeps the gage numbers of the input.
    EXPECT_TRUE(has_blocks_in_order(
        trimmed_listing(),
        {{"          0 ELEMENTS IN RX ARRAY ARE USED BY GAGE", "         16 ELEMENTS IN IR ARRAY ARE USED BY GAGE", "",
          "", "", "   4 GAGING STATIONS WERE SPECIFIED.",
          "     (Lakes are identified by a negative value of the Lake Number)",
          "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY FOLLOWING UNIT NUMBERS:", "",
          " Stream Gages:", "  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE", "       1       3       2      50       4",
          " Lake Gages:", "  GAGE #    LAKE     UNIT   OUTTYPE", "       2      -2      45",
          "       3      -2     -45       1", "       4      -1     -46       3", "", "", "", ""}}));
}

TEST_F(GageTest, SharedAndConnectedUnitsTakeNoFileNumber) {
    // Unit 70 is connected before the gages are read, so gage 4 writes to named.out and uses up no
    // number. Gages 1 to 3 share unit 61 whatever its sign, which leaves model.002 for unit 62 of
    // gage 5.
    ASSERT_TRUE(fio::open(70, "named.out", fio::Form::Formatted, fio::Status::Replace));
    read("5\n1 1 61 0\n-1 61\n-2 -61 0\n1 2 70 0\n1 1 62 0\n");
    EXPECT_EQ(file("model.001"), std::vector<std::string>{});
    EXPECT_EQ(file("model.002"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("model.003"));
    // Only the last nine characters are compared, the length of "model.001", so a folder in front
    // of the name does not matter.
    EXPECT_EQ(fio::connected_path(61).substr(fio::connected_path(61).size() - 9), "model.001");
    EXPECT_EQ(fio::connected_path(62).substr(fio::connected_path(62).size() - 9), "model.002");
}

TEST_F(GageTest, OneGageHasTheSingularHeading) {
    read("1\n-1 51\n");
    // The only gage is a lake gage, so the lake heading follows the unit line directly, with no
    // stream heading between them.
    EXPECT_TRUE(has_blocks_in_order(
        trimmed_listing(),
        {{"", "", "", "   1 GAGING STATION WAS SPECIFIED.",
          "     (Lakes are identified by a negative value of the Lake Number)",
          "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILE REPRESENTED BY FOLLOWING UNIT NUMBER:",
          " Lake Gages:", "  GAGE #    LAKE     UNIT   OUTTYPE", "       1      -1      51", "", "", "", ""}}));
}

TEST_F(GageTest, DefineStepTurnsOffOrReportsItsElements) {
    struct Case {
        const char* text;
        bool streams, lakes;
        std::vector<std::string> lines;
        int numgage, ir, rx;
    };
    // Two gages need 2 x 4 = 8 IR elements for their table. Without streams 7 more are expected,
    // giving 15, and without lakes 3 RX elements. A count of -3 is treated as 0.
    const std::vector<Case> cases = {
        {"-3\n", true, true, {"  NUMGAGE=0, SO GAGE IS BEING TURNED OFF"}, 0, 0, 0},
        // The count is not read: an unreadable one does not stop the run.
        {"x\n", false, false,
         {"  GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK3 PACKAGES ARE INACTIVE: GAGE PACKAGE IS BEING TURNED OFF"},
         0, 0, 0},
        {"2\n", false, true,
         {"          0 ELEMENTS IN RX ARRAY ARE USED BY GAGE", "         15 ELEMENTS IN IR ARRAY ARE USED BY GAGE"}, 2, 15,
         0},
        {"2\n", true, false,
         {"          3 ELEMENTS IN RX ARRAY ARE USED BY GAGE", "          8 ELEMENTS IN IR ARRAY ARE USED BY GAGE"}, 2, 8,
         3},
    };
    for (const Case& c : cases) {
        fresh();
        input_on(GAGE_UNIT, "model.gag", c.text);
        s_.iunit(slots::GAG) = GAGE_UNIT;
        s_.iunit(slots::SFR) = c.streams ? 30 : 0;
        s_.iunit(slots::LK3) = c.lakes ? 41 : 0;
        // The free positions are noted here and the define step is called directly, not through
        // define(), which would reserve the partner tables in between and add them to the
        // differences.
        const int ir = s_.ws.IR_NEXT_FREE, rx = s_.ws.RX_NEXT_FREE;
        GAGE_ALLOCATE(s_, g_);
        EXPECT_TRUE(has_blocks_in_order(trimmed_listing(), {c.lines})) << c.text << joined(trimmed_listing());
        EXPECT_EQ(s_.NUMGAGE, c.numgage) << c.text;
        // A package that turns itself off must also clear its own slot, so the slot is checked
        // along with the count.
        EXPECT_EQ(s_.iunit(slots::GAG), c.numgage > 0 ? GAGE_UNIT : 0) << c.text;
        EXPECT_EQ(s_.ws.IR_NEXT_FREE - ir, c.ir) << c.text;
        EXPECT_EQ(s_.ws.RX_NEXT_FREE - rx, c.rx) << c.text;
        // An active gage table starts where the free part of IR began; a package turned off leaves
        // the start at 1.
        EXPECT_EQ(i().GAGE_TABLE.at, c.numgage > 0 ? ir : 1) << c.text;
    }
}

TEST_F(GageTest, BadInputStopsNamingTheRecordAndLeavesNoWrittenFile) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // In every case the first record is good and the second is not. Gage 1 has therefore opened
    // its file by the time of the stop, and the message has to name record 2 and the line it
    // starts on, or the last line when the file ends early.
    const std::vector<Case> cases = {
        {"2\n1 1 50 0\n0 51 0\n",
         {" File model.gag, line 3: *** ERROR *** Expected non-zero value for segment no. EXECUTION STOPPING"}},
        {"2\n1 1 50 0\n3 x 50 4\n",
         {" File model.gag, line 3: GAGE -- GAGE RECORD 2: A VALUE CANNOT BE READ FROM \"3 x 50 4\""}},
        // A record continued on the next line is named by its first line.
        {"2\n1 1 50 0\n3 2\n51 x\n",
         {" File model.gag, line 3: GAGE -- GAGE RECORD 2: A VALUE CANNOT BE READ FROM \"3 2 51 x\""}},
        // At the end of the file: the last line of the file.
        {"2\n1 1 50 0\n", {" File model.gag, line 2: GAGE -- GAGE RECORD 2: END OF FILE"}},
        {"2\n1 1 50 0\n3 2 51\n", {" File model.gag, line 3: GAGE -- GAGE RECORD 2: END OF FILE AFTER \"3 2 51\""}},
        {"2\n1 1 50 0\n-1 -51\n", {" File model.gag, line 3: GAGE -- GAGE RECORD 2: END OF FILE AFTER \"-1 -51\""}},
        {"2\n1 1 50 0\n-1 0\n", {" File model.gag, line 3: GAGE -- GAGE RECORD 2: UNIT 0 IS NOT A FILE UNIT"}},
        {"2\n1 1 50 0\n-1\n0\n", {" File model.gag, line 3: GAGE -- GAGE RECORD 2: UNIT 0 IS NOT A FILE UNIT"}},
    };
    for (const Case& c : cases) {
        fresh();
        // A file left by the case before would satisfy the check below even if this case opened
        // none.
        std::filesystem::remove("model.001");
        expect_stop([&] { read(c.text); });
        EXPECT_TRUE(has_blocks_in_order(trimmed_listing(), {c.lines})) << c.text;
        // Gage 1's file is open and empty.
        EXPECT_EQ(file("model.001"), std::vector<std::string>{}) << c.text;
    }
    fresh();
    // The count is read by the define step, so this stop comes before any gage record is looked
    // at.
    expect_stop([&] { define("x\n"); });
    EXPECT_TRUE(has_blocks_in_order(trimmed_listing(),
                                    {{" File model.gag, line 1: GAGE -- NUMGAGE: A VALUE CANNOT BE READ FROM \"x\""}}));
    // A unit the opener refuses.
    fresh();
    const std::string console = expect_stop([&] { read("1\n-1 99\n"); });
    // The refusal comes from the file opener, so the text is looked for in the console output and
    // the listing together.
    EXPECT_NE((console + joined(trimmed_listing())).find("IS NOT ALLOWED.  STOPPING!"), std::string::npos) << console;
}

// The file types end at "999": the thousandth file would share a name.
TEST_F(GageTest, TheThousandthGageFileStops) {
    std::string text = "1000\n";
    for (int k = 1; k <= 1000; ++k) text += "-1 " + std::to_string(1000 + k) + "\n";
    expect_stop([&] { read(text); });
    EXPECT_TRUE(std::filesystem::exists("model.999"));
    EXPECT_EQ(fio::connected_path(1999).substr(fio::connected_path(1999).size() - 9), "model.999");
    EXPECT_FALSE(fio::is_connected(2000));
    EXPECT_TRUE(has_blocks_in_order(
        trimmed_listing(),
        {{" File model.gag, line 1001: GAGE -- GAGE RECORD 1000: UNIT 2000 WOULD BE GAGE FILE 1000, MORE THAN THE 999 "
          "GAGE FILES ALLOWED"}}));
}

// ---------------------------------------------------------------- start-up

// The column layouts as the two routines write them: blanks counted.
std::string dq(const std::vector<std::string>& pieces) {
    // A header line begins with a blank and stands in double quotes, which the pieces themselves
    // leave out.
    std::string s = " \"";
    for (const auto& p : pieces) s += p;
    return s + "\"";
}

TEST_F(GageTest, HeaderLinesOfBothRoutines) {
    // Stream gages OUTTYPE 0 to 7 (5 on the first reach of diversion 4),
    // lake gages OUTTYPE 0 to 3 on lake 1.
    const std::string gages = "12\n1 1 60 0\n1 1 61 1\n1 1 62 2\n1 1 63 3\n1 1 64 4\n4 1 65 5\n1 1 66 6\n1 1 67 7\n"
                              "-1 -70 0\n-1 -71 1\n-1 -72 2\n-1 -73 3\n";
    const auto b = blanks;
    // Entry k - 1 belongs to gage k of the list above, so the gage records and both header tables
    // have to keep the same order.
    const std::vector<std::string> newer = {
        dq({"DATA:   Time", b(7), "Stage", b(8), "Flow"}),
        dq({"DATA:   Time", b(7), "Stage", b(8), "Flow", b(8), "Depth", b(8), "Width", b(7), "M-P Flow"}),
        dq({"DATA:   Time", b(7), "Stage", b(8), "Flow", b(8), "Cond.", b(7), "HeadDiff", b(5), "Hyd.Grad."}),
        dq({"DATA:   Time", b(7), "Stage", b(8), "Flow"}),
        dq({"DATA:   Time", b(8), "Stage", b(8), "Flow", b(9), "Depth", b(8), "Width", b(8), "M-P Flow", b(6), "Cond.",
            b(6), "HeadDiff", b(5), "Hyd.Grad."}),
        dq({"DATA:   Time", b(7), "Stage", b(6), "Max. Rate", b(7), "Rate Diverted", b(3), "Upstream Flow"}),
        dq({"DATA:   Time", b(6), "Stage", b(8), "Depth", b(7), "GW Head", b(6), "M-P Flow", b(3), "Stream Loss", b(4),
            "GW Rech.", b(5), "Chnge UZ Stor.", b(3), "Vol. UZ Stor."}),
        dq({"DATA:  Time", b(8), "Depth", b(6), "Width Ave. Water Content", b(4), "Cell 1 Water Content"}),
        dq({"DATA:   Time", b(6), "Stage(H)", b(5), "Volume "}),
        dq({"DATA:   Time", b(6), "Stage(H)", b(4), "Volume", b(6), "Precip.", b(6), "Evap.", b(6), "Runoff", b(5),
            "GW-Inflw", b(4), "GW-Outflw", b(3), "SW-Inflw", b(4), "SW-Outflw", b(2), "Withdrawal", b(2),
            "Lake-Inflx", b(2), "Total-Cond", b(1), "Percent-Err"}),
        dq({"DATA:   Time", b(6), "Stage(H)", b(4), "Volume", b(6), "Del-H-TS", b(4), "Del-V-TS", b(3), "Del-H-Cum",
            b(3), "Del-V-Cum "}),
        dq({"DATA:   Time", b(6), "Stage(H)", b(4), "Volume", b(6), "Precip.", b(6), "Evap.", b(7), "Runoff", b(4),
            "GW-Inflw", b(4), "GW-Outflw", b(3), "SW-Inflw", b(4), "SW-Outflw", b(2), "Withdrawal", b(2),
            "Lake-Inflx", b(2), "Total-Cond ", b(3), "Del-H-TS", b(4), "Del-V-TS", b(3), "Del-H-Cum", b(3),
            "Del-V-Cum "}),
    };
    // The two empty entries are those of gages 7 and 8, OUTTYPE 6 and 7, for which the older
    // start-up writes no header.
    const std::vector<std::string> older = {
        dq({"DATA:  Time", b(7), "Stage", b(8), "Flow"}),
        dq({"DATA:  Time", b(7), "Stage", b(8), "Flow", b(7), "Depth", b(7), "Width", b(6), "M-P Flow"}),
        dq({"DATA:  Time", b(7), "Stage", b(8), "Flow", b(7), "Cond.", b(5), "HeadDiff", b(4), "Hyd.Grad."}),
        dq({"DATA:  Time", b(7), "Stage", b(8), "Flow"}),
        dq({"DATA:  Time", b(7), "Stage", b(8), "Flow", b(8), "Depth", b(7), "Width", b(6), "M-P Flow", b(5), "Cond.",
            b(5), "HeadDiff", b(4), "Hyd.Grad."}),
        dq({"DATA:  Time", b(7), "Stage", b(4), "Max. Rate", b(4), "Rate Diverted", b(2), "Upstream Flow"}),
        "",
        "",
        dq({"DATA:  Time", b(6), "Stage(H)", b(4), "Volume "}),
        dq({"DATA:  Time", b(6), "Stage(H)", b(2), "Volume", b(5), "Precip.", b(5), "Evap.", b(5), "Runoff", b(4),
            "GW-Inflw", b(3), "GW-Outflw", b(2), "SW-Inflw", b(3), "SW-Outflw", b(1), "Withdrawal", b(1),
            "Lake-Inflx", b(1), "Total-Cond "}),
        dq({"DATA:  Time", b(6), "Stage(H)", b(2), "Volume", b(5), "Del-H-TS", b(3), "Del-V-TS", b(2), "Del-H-Cum",
            b(2), "Del-V-Cum "}),
        dq({"DATA:  Time", b(6), "Stage(H)", b(2), "Volume", b(5), "Precip.", b(5), "Evap.", b(5), "Runoff", b(4),
            "GW-Inflw", b(3), "GW-Outflw", b(2), "SW-Inflw", b(3), "SW-Outflw", b(1), "Withdrawal", b(1),
            "Lake-Inflx", b(1), "Total-Cond ", b(2), "Del-H-TS", b(3), "Del-V-TS", b(2), "Del-H-Cum", b(2),
            "Del-V-Cum "}),
    };
    for (int version : {1, 0}) {
        fresh();
        // The number is padded to three digits, as in model.009 and model.012. The files are
        // removed because the second version writes the same names, and leftovers of the first
        // could hide a file that was not written.
        for (int k = 1; k <= 12; ++k) std::filesystem::remove("model.0" + std::string(k < 10 ? "0" : "") + std::to_string(k));
        start(gages, version);
        const auto& expected = version == 1 ? newer : older;
        for (int k = 1; k <= 12; ++k) {
            const auto f = file("model.0" + std::string(k < 10 ? "0" : "") + std::to_string(k));
            // The diversion gage has its two diversion lines before the header.
            const std::size_t at = k == 6 ? 3 : 1;
            const std::string& header = expected[static_cast<std::size_t>(k - 1)];
            // Without a header the file holds the identification line alone.
            if (header.empty()) {
                EXPECT_EQ(f.size(), 1u) << "version " << version << " gage " << k;
                continue;
            }
            // The size is asserted first because the next check indexes the vector at that place.
            ASSERT_GT(f.size(), at) << "version " << version << " gage " << k;
            EXPECT_EQ(f[at], header) << "version " << version << " gage " << k;
            // Lake gages, from gage 9 on, have a record of the initial state after the header.
            // That makes 1 + 2 = 3 lines for a lake gage, 2 for an ordinary stream gage and 3 + 1
            // = 4 for the diversion gage.
            EXPECT_EQ(f.size(), at + (k >= 9 ? 2 : 1)) << "version " << version << " gage " << k;
        }
    }
}

TEST_F(GageTest, StartUpLocatesGagesAndWritesTheFileHeads) {
    // The fourteen gages cover the outcomes of the start-up. Gages 1 and 9 sit on the same reach,
    // 2 and 3 cannot be located, 4 to 7 lose OUTTYPE 5 while 8 keeps it, 10 to 12 are lake gages
    // with an initial record, and 13 and 14 carry types without a header.
    start("14\n1 2 50 0\n1 3 51 0\n-4 52\n2 1 53 5\n5 1 54 5\n3 1 55 5\n4 2 56 5\n4 1 57 5\n1 2 58 1\n"
          "-2 -59 2\n-1 -60 0\n-1 -61 1\n1 1 62 9\n-1 -63 4\n");
    const std::string id1 = " \"GAGE No.  1:  K,I,J Coord. =   1,  1,  2;  STREAM SEGMENT =   1;  REACH =   2 \"";
    const std::string header0 = " \"DATA:   Time       Stage        Flow\"";
    EXPECT_EQ(file("model.001"), (std::vector<std::string>{id1, header0}));
    // The start-up replaces the reach number by the position in the reach list. For gage 1 both
    // happen to be 2; gage 8, on reach 1 of segment 4, shows the change, as its entry becomes 5.
    EXPECT_EQ(table(1), (std::vector<std::int32_t>{1, 2, 50, 0}));
    // Not located: nothing in the file, the reach number kept.
    EXPECT_EQ(file("model.002"), std::vector<std::string>{});
    // Segment 1 has only two reaches, so reach 3 is not found and the entry stays as it was read.
    EXPECT_EQ(table(2), (std::vector<std::int32_t>{1, 3, 51, 0}));
    EXPECT_EQ(file("model.003"), std::vector<std::string>{});
    EXPECT_TRUE(has_blocks_in_order(trimmed_listing(), {{"", "  *** WARNING ***   GAGE   2 NOT LOCATED ON ACTIVE STREAM REACH",
                                                         "          NO DATA WILL BE WRITTEN TO UNIT  51", ""},
                                                        {"", "  *** WARNING ***   GAGE   3 NOT LOCATED ON ACTIVE LAKE",
                                                         "          NO DATA WILL BE WRITTEN TO UNIT  52", ""}}));
    // OUTTYPE 5 on segments that are no diversion (no upstream segment,
    // fed by a lake, IPRIOR above 0) and on reach 2 of a diversion.
    const std::string reset = blanks(11) + "RESETTING OUTTYPE FROM 5 TO 0";
    const std::string no_diversion = " NOT A DIVERSION AS THERE IS NO UPSTREAM SEGMENT OR  DIVERSION TYPE (IPRIOR)";
    const struct {
        const char* name;
        int gage, segment, position;
        std::string warning;
    } resets[] = {
        {"model.004", 4, 2, 3, "  *** WARNING ***  GAGE   4 ON STREAM SEGMENT   2" + no_diversion},
        {"model.005", 5, 5, 7, "  *** WARNING ***  GAGE   5 ON STREAM SEGMENT   5" + no_diversion},
        {"model.006", 6, 3, 4, "  *** WARNING ***  GAGE   6 ON STREAM SEGMENT   3" + no_diversion},
        {"model.007", 7, 4, 6,
         "  *** WARNING ***  GAGE   7 ON STREAM SEGMENT   4 REACH NO.   2 IS NOT LOCATED ON FIRST REACH OF A DIVERSION"},
    };
    for (const auto& r : resets) {
        const auto f = file(r.name);
        // The five lines are the identification, a blank line, the warning, the reset notice and
        // the header of OUTTYPE 0. The asserted size also protects the indexing below.
        ASSERT_EQ(f.size(), 5u) << r.name;
        EXPECT_EQ(f[1], "") << r.name;
        EXPECT_EQ(f[2], r.warning) << r.name;
        EXPECT_EQ(f[3], reset) << r.name;
        EXPECT_EQ(f[4], header0) << r.name;
        EXPECT_EQ(table(r.gage)[1], r.position) << r.name;
        EXPECT_EQ(table(r.gage)[3], 0) << r.name;
    }
    const auto diverted = file("model.008");
    ASSERT_EQ(diverted.size(), 4u);
    EXPECT_EQ(diverted[1], "");
    // Segment 4 has upstream segment 3 and IPRIOR -2, and the gage sits on its first reach, so
    // OUTTYPE 5 stands and the header follows this line.
    EXPECT_EQ(diverted[2], "  STREAM SEGMENT   4 IS DIVERTED FROM SEGMENT   3 DIVERSION TYPE IS IPRIOR OF  -2");
    EXPECT_EQ(table(8), (std::vector<std::int32_t>{4, 5, 57, 5}));
    // Two gages on one reach: the same position.
    EXPECT_EQ(table(9), (std::vector<std::int32_t>{1, 2, 58, 1}));
    EXPECT_EQ(file("model.009")[0], " \"GAGE No.  9:  K,I,J Coord. =   1,  1,  2;  STREAM SEGMENT =   1;  REACH =   2 \"");
    // Lake heads: the initial stage and volume, zeros in the other columns.
    EXPECT_EQ(file("model.010")[0], " \"GAGE No. 10:  Lake No. =   2 \"");
    // Lake 2 starts at stage 101 and volume 6000. The four zeros are the changes over the step and
    // since the start, which OUTTYPE 2 adds.
    EXPECT_EQ(file("model.010")[2], "     0.00000E+00   101.00000  6.00000E+03 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00");
    EXPECT_EQ(file("model.011")[2], "     0.00000E+00   100.00000  5.00000E+03");
    const auto f12 = file("model.012");
    ASSERT_EQ(f12.size(), 3u);
    std::string zeros;
    for (int k = 0; k < 10; ++k) zeros += " 0.00000E+00";
    EXPECT_EQ(f12[2], "     0.00000E+00   100.00000  5.00000E+03" + zeros);
    EXPECT_EQ(file("model.013"), std::vector<std::string>{" \"GAGE No. 13:  K,I,J Coord. =   1,  1,  1;  STREAM SEGMENT =   1;  REACH =   1 \""});
    EXPECT_EQ(file("model.014"), std::vector<std::string>{" \"GAGE No. 14:  Lake No. =   1 \""});
}

TEST_F(GageTest, LakeGagesAreNotLocatedWithoutTheLakePackage) {
    // Lake 2 is one of the three lakes that start() sets up even here, because the streams are on.
    // With the lake slot at 0 the gage is still not located.
    start("2\n-2 50\n1 1 51 6\n", 0, false);
    EXPECT_EQ(file("model.001"), std::vector<std::string>{});
    EXPECT_TRUE(has_blocks_in_order(trimmed_listing(), {{"  *** WARNING ***   GAGE   1 NOT LOCATED ON ACTIVE LAKE"}}));
    // OUTTYPE 6 has no header under the older layouts.
    EXPECT_EQ(file("model.002"),
              std::vector<std::string>{" \"GAGE No.  2:  K,I,J Coord. =   1,  1,  1;  STREAM SEGMENT =   1;  REACH =   1 \""});
}

// ---------------------------------------------------------------- stream records

TEST_F(GageTest, StreamRecordsOfEachLayout) {
    // Gages 1 and 2 share unit 50 and so one file, which puts the file numbers one behind the
    // gages from gage 3 on: gage 8 writes to model.007.
    start("8\n1 2 50 0\n1 2 50 1\n3 1 51 1\n1 2 52 2\n1 2 53 4\n1 2 54 6\n4 1 55 5\n1 2 56 9\n");
    const auto skip = [&](const std::string& name) { return file(name).size(); };
    // The lines already written by the start-up are counted for each file, so that the checks
    // below see only the records.
    const std::size_t heads[] = {skip("model.001"), skip("model.002"), skip("model.003"), skip("model.004"),
                                 skip("model.005"), skip("model.006"), skip("model.007")};
    // Reach 2 (segment 1, ICALC 1) and reach 4 (segment 3, ICALC 0).
    for (int l : {2, 4}) {
        // Each row of the reach table holds its own number, so a value in a record shows which row
        // it came from: 7 is the depth, 5 the width, and 16 to 18 the last three columns. Rows 3,
        // 9 and 15 then get values that suit a streambed top, a flow and a stage.
        for (int row = 1; row <= 24; ++row) reach(row, l) = static_cast<float>(row);
        reach(3, l) = 8.0f;
        reach(15, l) = 10.5f;
        reach(9, l) = 2.0f;
    }
    // With ICALC 0 the depth is not taken from row 7 but worked out as stage less streambed top,
    // 10.5 - 8.0 = 2.5.
    i().segment_index(s_.ws, 1, 3) = 0;
    // Each reach has five flow entries, so the first one of reach 2 is entry 5 + 1 = 6.
    i().REACH_FLOWS(s_.ws)(6) = 0.5f;   // midpoint flow of reach 2
    // The diversion (segment 4, reach 5): 4.0 diverted into the reach, 12.0
    // left in segment 3, fraction 0.25.
    reach(10, 5) = 4.0f;
    reach(15, 5) = 3.0f;
    i().SEGMENT_OUTFLOW(s_.ws)(3) = 12.0f;
    i().segment_value(s_.ws, 2, 4) = 0.25f;
    GAGE_WRITE_STREAM(s_, g_, 0, 1.0f);
    auto last = [&](const std::string& name, std::size_t head) {
        const auto f = file(name);
        // The size is compared first, since a start beyond the end of the vector would not be a
        // valid range. A file without records gives an empty result.
        return f.size() > head ? std::vector<std::string>(f.begin() + static_cast<long>(head), f.end())
                               : std::vector<std::string>{};
    };
    // One call writes a line for each of the two gages on this unit, in gage order: OUTTYPE 0
    // first, then OUTTYPE 1 with depth, width and midpoint flow.
    EXPECT_EQ(last("model.001", heads[0]),
              (std::vector<std::string>{"     1.0000E+00   1.0500E+01   2.0000E+00  ",
                                        "     1.0000E+00   1.0500E+01   2.0000E+00   7.0000E+00   5.0000E+00   5.0000E-01  "}));
    // ICALC 0: depth = stage - streambed top = 2.5.
    EXPECT_EQ(last("model.002", heads[1]),
              (std::vector<std::string>{"     1.0000E+00   1.0500E+01   2.0000E+00   2.5000E+00   5.0000E+00   0.0000E+00  "}));
    EXPECT_EQ(last("model.003", heads[2]),
              (std::vector<std::string>{"     1.0000E+00   1.0500E+01   2.0000E+00   1.6000E+01   1.7000E+01   1.8000E+01  "}));
    EXPECT_EQ(last("model.004", heads[3]),
              (std::vector<std::string>{"     1.0000E+00    1.0500E+01   2.0000E+00   7.0000E+00   5.0000E+00     5.0000E-01"
                                        "   1.6000E+01   1.7000E+01   1.8000E+01  "}));
    EXPECT_EQ(last("model.005", heads[4]),
              (std::vector<std::string>{"     1.0000E+00   1.0500E+01   7.0000E+00   1.9000E+01   5.0000E-01   1.1000E+01"
                                        "   2.1000E+01      2.2000E+01      2.3000E+01     "}));
    // F = 4 + 12 = 16, E = 0.25 F = 4.
    EXPECT_EQ(last("model.006", heads[5]),
              (std::vector<std::string>{"     1.0000E+00   3.0000E+00    4.0000E+00        4.0000E+00     1.6000E+01    "}));
    // OUTTYPE 9 has no layout, so the writer adds nothing to that file.
    EXPECT_EQ(last("model.007", heads[6]), std::vector<std::string>{});
    // IPRIOR -3 with 10.0 to leave upstream: E = F - 10 = 6. Then a period
    // that leaves the segment without an upstream segment: F is the reach
    // inflow alone, E = 4 - 10.
    diversion(4, 2) = -3;
    i().segment_value(s_.ws, 2, 4) = 10.0f;
    GAGE_WRITE_STREAM(s_, g_, 0, 2.0f);
    diversion(4, 1) = 0;
    // The maximum rate is not held at 0: 4 - 10 is written as -6.
    GAGE_WRITE_STREAM(s_, g_, 0, 3.0f);
    const auto div = last("model.006", heads[5]);
    ASSERT_EQ(div.size(), 3u);
    EXPECT_EQ(div[1], "     2.0000E+00   3.0000E+00    6.0000E+00        4.0000E+00     1.6000E+01    ");
    EXPECT_EQ(div[2], "     3.0000E+00   3.0000E+00   -6.0000E+00        4.0000E+00     4.0000E+00    ");
    // The older writer: 11-character fields with 3 decimals, and nothing
    // for OUTTYPE 6.
    GAGE_A_WRITE_STREAM(s_, g_, 4.0f);
    EXPECT_EQ(last("model.001", heads[0]).back(), "      4.000E+00   1.050E+01   2.000E+00   7.000E+00   5.000E+00   5.000E-01 ");
    EXPECT_EQ(last("model.004", heads[3]).back(),
              "      4.000E+00   1.050E+01   2.000E+00   7.000E+00   5.000E+00   5.000E-01   1.600E+01   1.700E+01"
              "   1.800E+01 ");
    // The count still stands at the three records of the newer writer's calls, so the older one
    // has added none here.
    EXPECT_EQ(last("model.005", heads[4]).size(), 3u);
    // The diversion still has no upstream segment from the call before, so the older writer
    // arrives at the same -6 and 4.
    EXPECT_EQ(last("model.006", heads[5]).back(), "      4.000E+00   3.000E+00   -6.000E+00    4.000E+00    4.000E+00  ");
    EXPECT_EQ(file("model.007").size(), 1u);
}

TEST_F(GageTest, ProfileBlockOnlyInStepsThatSaveFlows) {
    for (int points : {21, 1}) {
        fresh();
        std::filesystem::remove("model.001");
        start("1\n1 2 50 7\n", 1, true, points);
        // With a single point the arrays hold one element, and the index of reach 2 would lie
        // beyond it, so nothing is set.
        for (int p = 1; p <= (points > 1 ? points : 0); ++p) {
            // The reach runs fastest in the profile arrays: point 3 of reach 2 is element 2 + 2 x
            // 7 = 16.
            const auto at = static_cast<std::size_t>(2 + (p - 1) * i().UZ_REACH_DIM);
            slice_view(s_.ws, i().SFR2_UZ_PROFILE_DEPTH)(at) = 0.5f * static_cast<float>(p);
            slice_view(s_.ws, i().SFR2_UZ_PROFILE_CONTENT)(at) = 0.25f;
            slice_view(s_.ws, i().SFR2_UZ_PROFILE_CELL1)(at) = 0.125f;
        }
        // The third argument tells whether the step saves flows. Only the middle call may leave a
        // block, which is why the first line after the heads must show time 2 and not 1 or 3.
        GAGE_WRITE_STREAM(s_, g_, 0, 1.0f);
        GAGE_WRITE_STREAM(s_, g_, 1, 2.0f);
        GAGE_A_WRITE_STREAM(s_, g_, 3.0f);
        const auto f = file("model.001");
        // Two head lines, one time line and points - 1 profile lines: 2 + 21 = 23 lines for 21
        // points, and 3 for a single point, where only the time is written.
        ASSERT_EQ(f.size(), 2u + static_cast<std::size_t>(points)) << points;
        EXPECT_EQ(f[2], "     2.0000E+00");
        if (points == 21) {
            EXPECT_EQ(f[3], blanks(16) + "  5.000E-01" + blanks(8) + "  2.5000E-01" + blanks(15) + "  1.2500E-01");
            // The last line is point 20 with depth 0.5 x 20 = 10; point 21 is not written.
            EXPECT_EQ(f[22], blanks(16) + "  1.000E+01" + blanks(8) + "  2.5000E-01" + blanks(15) + "  1.2500E-01");
        }
    }
}

// ---------------------------------------------------------------- lake records

struct LakeCase {
    const char* what;
    // Precipitation and evaporation count as volumes of the step, while runoff, gw_in, sw_in,
    // sw_out and withdrawal are rates multiplied by DELT. In the case with DELT 2 a precipitation
    // of 2.0 stays 2, but a runoff of 0.5 becomes 1.
    float precip = 0, evap = 0, runoff = 0, gw_in = 0, gw_out = 0, sw_in = 0, sw_out = 0, withdrawal = 0;
    // The volume change is the end less the start of the step, so a falling lake has a negative
    // one. The flux from other lakes enters the error with its own sign.
    float interflux = 0, volume_change = 0;
    double delt = 1.0;
    const char* error = "";   // the percent-error field
};

TEST_F(GageTest, LakeRecordsAndThePercentError) {
    start("2\n-1 -50 1\n-1 -51 3\n");
    const std::size_t head = file("model.001").size();
    // The divisor of the percent error is the larger of in and out. When both are 0 it is the size
    // of the volume change, and when that is 0 too, the error is written as 0 and nothing is
    // divided.
    const std::vector<LakeCase> cases = {
        {"nothing flows, no change", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0, " 0.00000E+00"},
        // Q = |dV| = 3: (0 - 0 + 3 + 1) 100 / 3.
        {"only the volume changes", 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, -3.0f, 1.0, " 1.33333E+02"},
        // IN = OUT = 2: Q = OUT; (2 - 2 + 1) 100 / 2.
        {"in equals out", 1.0f, 0, 0, 1.0f, 2.0f, 0, 0, 0, 0, -1.0f, 1.0, " 5.00000E+01"},
        // With DELT 2: IN = 2 + 1 + 1 + 1 = 5 > OUT = 1 + 0 + 1 + 1 = 3,
        // dV = 1: (5 - 3 - 1) 100 / 5.
        {"more in than out", 2.0f, 1.0f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 1.0f, 2.0, " 2.00000E+01"},
    };
    for (const LakeCase& c : cases) {
        // Element 0 of each vector is padding, so that lake n stands at index n; the measured lake
        // is lake 1.
        std::vector<float> h = {0, 100, 0, 0}, v = {0, 5000 + c.volume_change, 0, 0}, v0 = {0, 5000, 0, 0};
        std::vector<float> p = {0, c.precip, 0, 0}, ev = {0, c.evap, 0, 0}, r = {0, c.runoff, 0, 0};
        std::vector<float> gi = {0, c.gw_in, 0, 0}, go = {0, c.gw_out, 0, 0}, si = {0, c.sw_in, 0, 0};
        std::vector<float> so = {0, c.sw_out, 0, 0}, w = {0, c.withdrawal, 0, 0}, x = {0, c.interflux, 0, 0};
        std::vector<float> cond = {0, 7, 0, 0}, h0 = {0, 99, 0, 0}, hi = {0, 98, 0, 0}, vi = {0, 4000, 0, 0};
        // The view starts behind the padding and covers three lakes. It only points into the
        // vector, so the vectors have to outlive the terms that use them.
        auto view = [](const std::vector<float>& a) { return View<const float>(a.data() + 1, 3); };
        LakeGageTerms t;
        t.time = 1.0f;
        t.delt = c.delt;
        t.nlakes = 3;
        t.stage = view(h);
        t.volume = view(v);
        t.precip = view(p);
        t.evap = view(ev);
        t.runoff = view(r);
        t.gw_in = view(gi);
        t.gw_out = view(go);
        t.sw_in = view(si);
        t.sw_out = view(so);
        t.withdrawal = view(w);
        t.interflux = view(x);
        t.conductance = view(cond);
        t.stage_step_start = view(h0);
        t.volume_step_start = view(v0);
        t.stage_initial = view(hi);
        t.volume_initial = view(vi);
        write_lake_gages(s_, t, true);
        const std::string line = file("model.001").back();
        // Four blanks, 14 fields of 12 characters and two extra blanks make 174 characters. The
        // fields are time, stage, volume, ten terms and the error, which takes up the last 12
        // characters.
        ASSERT_EQ(line.size(), 4u + 12u * 14u + 2u) << c.what;
        EXPECT_EQ(line.substr(line.size() - 12), c.error) << c.what << ": " << line;
        // OUTTYPE 3: the changes after the budget, no error.
        const std::string l3 = file("model.002").back();
        // Here 17 fields follow the four blanks: time, stage, volume, the ten terms and four
        // changes, with one extra character, 209 in all.
        EXPECT_EQ(l3.size(), 4u + 12u * 17u + 1u) << c.what;
    }
    // The rates of the last case as volumes of a step of 2: runoff 0.5 -> 1.
    EXPECT_EQ(file("model.001").back().substr(4 + 12 * 5 + 1, 12), " 1.00000E+00");
    // Each case appends exactly one record to the file of gage 1.
    EXPECT_EQ(file("model.001").size(), head + cases.size());
}

// The terms of `nlakes` lakes at `time` of a step of `delt`, every array
// `zero` until the test sets its own.
LakeGageTerms lake_terms(float time, double delt, int nlakes, View<const float> zero) {
    LakeGageTerms t;
    t.time = time;
    t.delt = delt;
    t.nlakes = nlakes;
    // All sixteen terms look at the caller's array, so it must hold at least `nlakes` values and
    // stay alive as long as the terms are in use.
    for (View<const float>* a : {&t.stage, &t.volume, &t.precip, &t.evap, &t.runoff, &t.gw_in, &t.gw_out, &t.sw_in,
                                 &t.sw_out, &t.withdrawal, &t.interflux, &t.conductance, &t.stage_step_start,
                                 &t.volume_step_start, &t.stage_initial, &t.volume_initial})
        *a = zero;
    return t;
}

TEST_F(GageTest, LakeLayoutsOfBothWriters) {
    start("1\n-1 -50 1\n");
    // The stage is chosen too wide for its field: with five decimals it needs 13 characters where
    // 12 are available, so the record shows asterisks.
    std::vector<float> h = {0, 1234567.8f}, v = {0, 5000}, r = {0, 0.5f}, zero = {0, 0}, v0 = {0, 5000};
    auto view = [](const std::vector<float>& a) { return View<const float>(a.data() + 1, 1); };
    LakeGageTerms t = lake_terms(86400.0f, 86400.0, 1, view(zero));
    t.stage = view(h);
    t.volume = view(v);
    t.runoff = view(r);
    t.volume_step_start = view(v0);
    write_lake_gages(s_, t, true);
    const std::string newer = file("model.001").back();
    EXPECT_EQ(newer.substr(0, 41), "     8.64000E+04************  5.00000E+03");
    // Runoff is the sixth field, so five fields of 12 characters precede it, plus the four leading
    // blanks and the extra blank before the volume. The value is 0.5 x 86400 = 43200.
    EXPECT_EQ(newer.substr(4 + 12 * 5 + 1, 12), " 4.32000E+04");
    // The older writer's own layout, with the runoff a volume of the step
    // as well.
    h[1] = 100.0f;
    // The stage view still points at `h`, so the new value of 100.0 reaches this writer without
    // setting the term again.
    write_lake_gages(s_, t, false);
    EXPECT_EQ(file("model.001").back(),
              "      8.640E+04    100.000  5.000E+03  0.000E+00  0.000E+00  4.320E+04  0.000E+00  0.000E+00  0.000E+00"
              "  0.000E+00  0.000E+00  0.000E+00  0.000E+00");
}

// A lake gage that records a percent error warns as every balance does:
// its record's volumes of the step on their sides, the flux from other
// lakes and the volume change, judged as the difference over the mean of
// in and out. Gage 1 (OUTTYPE 1, lake 1) records the error; gage 2
// (OUTTYPE 3, lake 2) and the 1999 form's records carry none and warn of
// nothing.
TEST_F(GageTest, ALakeGageWhosePercentErrorMissesWarns) {
    start("2\n-1 -50 1\n-2 -51 3\n");
    // The step and period are set because the warning names them.
    s_.KPER = 2;
    s_.KSTP = 4;
    struct Case {
        const char* what;
        float precip, evap, volume_change;
        bool newer;
        std::vector<std::string> warnings;
    };
    // The warning has its own measure of the error. In the second case it gives 0.5 / 1.75 = 28.57
    // percent, whereas dividing by the larger side, as the record does, would give 0.5 / 2 = 25
    // percent.
    const Case cases[] = {
        // In 2, out 1 + 1 into storage: closes.
        {"precipitation less evaporation is stored", 2.0f, 1.0f, 1.0f, true, {}},
        // In 2, out 1, 0.5 stored: 0.5 / 1.75 of the mean.
        {"half of the net is lost", 2.0f, 1.0f, 0.5f, true,
         {" WARNING: GAGE 1 OF LAKE 1 IN TIME STEP 4, STRESS PERIOD 2 MISSES BY 28.57 PERCENT"}},
        {"the older records have no error to judge", 2.0f, 1.0f, 0.5f, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> h = {0, 100, 100, 0}, v0 = {0, 5000, 6000, 0};
        // Lakes 1 and 2 get the same imbalance, so the silence of gage 2 is due to its OUTTYPE and
        // not to a balance that closes.
        std::vector<float> v = {0, 5000 + c.volume_change, 6000 + c.volume_change, 0};
        std::vector<float> p = {0, c.precip, c.precip, 0}, ev = {0, c.evap, c.evap, 0}, zero = {0, 0, 0, 0};
        auto view = [](const std::vector<float>& a) { return View<const float>(a.data() + 1, 3); };
        LakeGageTerms t = lake_terms(1.0f, 1.0, 3, view(zero));
        t.stage = view(h);
        t.volume = view(v);
        t.precip = view(p);
        t.evap = view(ev);
        t.volume_step_start = view(v0);
        // The cases share one listing that keeps growing, so its length is noted and only the
        // lines added by this call are compared.
        const std::size_t listed = listing().size();
        const std::string console = console_of([&] { write_lake_gages(s_, t, c.newer); });
        // The same expected lines are checked twice, on the console here and in the listing below,
        // since a warning has to appear in both.
        EXPECT_EQ(trimmed_lines_of(console), c.warnings) << c.what;
        const std::vector<std::string> lst = listing();
        EXPECT_EQ(std::vector<std::string>(lst.begin() + static_cast<std::ptrdiff_t>(listed), lst.end()), c.warnings)
            << c.what;
    }
}

}  // namespace test_gage_test
}  // namespace pelorin::test
