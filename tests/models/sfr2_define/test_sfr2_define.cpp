// The newer streamflow-routing package in whole runs of a one-layer grid of
// two rows and five columns: its define step (option block and the element
// counts, worked from the size formulas by hand) and its read step (the
// network listing in the layout of each reach input option, s0.sfr to
// s5.sfr copied in as s.sfr). The run of one step ends normally with the
// stream budget listed at its end; the inputs with four trailing waves in
// one wave set stop the run (status 1) when the first trailing set needs
// more slots than a cell has.
#include <gtest/gtest.h>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

struct StreamRun {
    int status = -1;
    std::vector<std::string> listing;
};

StreamRun run_with(const std::string& sfr_file) {
    test::TempDir dir("sfr2");
    test::copy_fixture("tests/models/sfr2_define", dir.path());
    test::write_text(dir / "s.sfr", test::read_text(dir / sfr_file));
    const test::RunResult r = test::run_program(dir.path(), {"3", "s.nam"});
    return {r.exit_status, test::trimmed_lines(dir / "s.lst")};
}

// The stream budget of the step.
bool lists_stream_budget(const std::vector<std::string>& listing) {
    for (const std::string& line : listing)
        if (line.rfind("      STREAM LEAKAGE =", 0) == 0) return true;
    return false;
}

std::vector<std::string> network_header(const std::string& first, const std::string& second, int dashes) {
    return {"", "", "   STREAM NETWORK DESCRIPTION:", "", first, second, "   " + std::string(dashes, '-')};
}

// N 10, S 3, G 3, lakes and unsaturated zone off: RX 24N + 26G + 2S + 16G +
// 150G + 8 + 11 + 1 + 3 + 1 + 1 + 5N = 897; RZ 600 + 5 + 8 + 7 = 620; IR
// 5N + 4G + S + G + 2G + 2 + 5 + 1 = 82.
TEST(Sfr2DefineModel, StandardReachRecords) {
    const StreamRun r = run_with("s0.sfr");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {{"", " SFR2 -- STREAMFLOW ROUTING PACKAGE, VERSION 2.5, 06/29/2006", "         INPUT READ FROM UNIT  30",
          " # three segments of 4, 3 and 3 reaches", "", "", " NUMBER OF STREAM NODES IS   10"},
         {" UNSATURATED FLOW BENEATH STREAMS IS INACTIVE", "        897 ELEMENTS IN RX ARRAY ARE USED BY SFR2",
          "        620 ELEMENTS IN RZ ARRAY ARE USED BY SFR2", "         82 ELEMENTS IN IR ARRAY ARE USED BY SFR2"},
         network_header("   LAYER    ROW    COL   SEGMENT   REACH     LENGTH",
                        std::string(26, ' ') + "NUMBER   NUMBER    IN CELL", 50),
         {"      1      1      1       1        1    1.0000E+02", "      1      1      2       1        2    1.0000E+02"},
         {"      1      1      5       3        3    2.0000E+02", "", "", ""}}))
        << test::joined(r.listing);
    EXPECT_TRUE(lists_stream_budget(r.listing));
    // The first period's segments are read with the reaches, not listed
    // there: the period input lists them after their classification.
    const int classified = test::find_block(
        r.listing, {" CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:"});
    ASSERT_GE(classified, 0);
    EXPECT_EQ(test::find_block(r.listing, {"                     INPUT DATA FOR EACH STREAM SEGMENT"}), classified + 6);
}

TEST(Sfr2DefineModel, StreambedOnTheReachRecords) {
    const StreamRun r = run_with("s1.sfr");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {{" UNSATURATED FLOW BENEATH STREAMS IS INACTIVE", " USING DATA INPUT MODIFIED FROM ORIGINAL SFR PROGRAM"},
         network_header("   LAYER    ROW    COL   SEGMENT   REACH     LENGTH" "     STREAMBED     STREAMBED   STREAMBED"
                        "     STREAMBED",
                        std::string(26, ' ') + "NUMBER   NUMBER    IN CELL    TOP ELEV.    " "   SLOPE     THICKNESS"
                                               "   HYDR. CONDUCT.",
                        105),
         {"       1      1      1       1        1    1.0000E+02   9.8000E+01   2.0000E-03   1.0000E+00   5.0000E-01",
          "       1      1      2       1        2    1.0000E+02   9.7800E+01   2.0000E-03   1.0000E+00   5.0000E-01",
          "       1      1      3       1        3    1.0000E+02   9.7600E+01   2.0000E-03   1.0000E+00   5.0000E-01"}}))
        << test::joined(r.listing);
    EXPECT_TRUE(lists_stream_budget(r.listing));
}

// Residual contents: the saturated ones less the specific yield 0.2.
TEST(Sfr2DefineModel, WaterContentsOnTheReachRecords) {
    const StreamRun r = run_with("s2.sfr");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {{"", " UNSATURATED FLOW BENEATH STREAMS IS ACTIVE", ""},
         network_header("   LAYER  ROW   COL SEGMENT  REACH    LENGTH" "    STREAMBED   STREAMBED   STREAMBED   "
                        "STREAMBED   SATURATED   INITIAL" "    RESIDUAL    BROOKS/COREY",
                        std::string(20, ' ') + "NUMBER  NUMBER   IN CELL" "    TOP ELEV.     SLOPE     THICKNESS   "
                                               "HYD. COND.  WAT.CONT.  WAT.CONT.   " "WAT.CONT.     EPSILON",
                        150),
         {"     1     1     1     1       1   1.0000E+02  9.8000E+01  2.0000E-03  1.0000E+00  5.0000E-01  0.3500E+00"
          "  0.2500E+00  0.1500E+00  3.5000E+00",
          "     1     1     2     1       2   1.0000E+02  9.7800E+01  2.0000E-03  1.0000E+00  5.0000E-01  0.3600E+00"
          "  0.2600E+00  0.1600E+00  3.6000E+00"}}))
        << test::joined(r.listing);
    EXPECT_TRUE(lists_stream_budget(r.listing));
}

TEST(Sfr2DefineModel, WaterContentsAndConductivityOnTheReachRecords) {
    const StreamRun r = run_with("s3.sfr");
    // Four trailing waves in one wave set: the first trailing set needs more
    // slots than a cell has, which ends the run (warned at the options).
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {network_header("   LAYER  ROW   COL SEGMENT  REACH   LENGTH     " "STREAMBED   STREAMBED   STREAMBED  STREAMBED"
                        "    SATURATED    INITIAL" "    RESIDUAL  BROOKS/COREY  SAT. VERT.",
                        std::string(20, ' ') + "NUMBER  NUMBER  IN CELL     " "TOP ELEV.     SLOPE     THICKNESS  "
                                               "HYD. COND.   WAT.CONT.   WAT.CONT.   " "WAT.CONT.    EPSILON    HYD. COND.",
                        151),
         {"     1     1     1     1       1   1.0000E+02  9.8000E+01  2.0000E-03  1.0000E+00  5.0000E-01  0.3500E+00"
          "  0.2500E+00  0.1500E+00  3.5000E+00  1.0000E-01",
          "     1     1     2     1       2   1.0000E+02  9.7800E+01  2.0000E-03  1.0000E+00  5.0000E-01  0.3600E+00"
          "  0.2600E+00  0.1600E+00  3.6000E+00  2.0000E-01"}}))
        << test::joined(r.listing);
    EXPECT_TRUE(test::has_blocks_in_order(r.listing, {{" *** WARNING *** WITH      4 TRAILING WAVES AND      1 WAVE SETS"
                                                        " A CELL HAS NO ROOM FOR NEW WAVES: NO STREAM WILL LEAK INTO "
                                                        "THE UNSATURATED ZONE"}}))
        << test::joined(r.listing);
}

// 100 reaches, 10 segments, 5 trailing waves x 3 width cells x 2 wave sets:
// R = 100, 30 slots, W = 3000, Z = 300, P = 21. RX 2400 + 260 + 20 + 160 +
// 1500 + 8 + 11 + 100 + 6300 + 300 + 6 + 500 = 11565; RZ 600 + 500 + 24000
// + 2100 = 27200; IR 500 + 40 + 10 + 10 + 20 + 600 + 15000 + 3 = 16183.
TEST(Sfr2DefineModel, HundredReachesWithTheUnsaturatedZone) {
    const StreamRun r = run_with("s4.sfr");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {{" NUMBER OF STREAM NODES IS  100", "", " NUMBER OF STREAM SEGMENTS IS   10"},
         {"", " UNSATURATED FLOW BENEATH STREAMS IS ACTIVE", ""},
         {"      11565 ELEMENTS IN RX ARRAY ARE USED BY SFR2", "      27200 ELEMENTS IN RZ ARRAY ARE USED BY SFR2",
          "      16183 ELEMENTS IN IR ARRAY ARE USED BY SFR2"},
         network_header("   LAYER    ROW    COL   SEGMENT   REACH     LENGTH",
                        std::string(26, ' ') + "NUMBER   NUMBER    IN CELL", 50),
         {"     1     1     1     1       1  5.0000E+01"},
         {"     1     2     5    10      10  5.0000E+01", "", "", ""}}))
        << test::joined(r.listing);
    EXPECT_TRUE(lists_stream_budget(r.listing));
}

TEST(Sfr2DefineModel, UnsaturatedPropertiesFromTheSegments) {
    const StreamRun r = run_with("s5.sfr");
    // Four trailing waves in one wave set: the zone's initial water drains,
    // and the first trailing set needs more slots than a cell has, which
    // ends the run (the option record warned that no stream can leak).
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing,
        {network_header("   LAYER    ROW    COL   SEGMENT   REACH     LENGTH",
                        std::string(26, ' ') + "NUMBER   NUMBER    IN CELL", 50),
         {"     1     1     1     1       1  1.0000E+02", "     1     1     2     1       2  3.0000E+02", "", "", ""}}))
        << test::joined(r.listing);
    EXPECT_TRUE(test::has_blocks_in_order(
        r.listing, {{"", " *** WARNING *** WITH      4 TRAILING WAVES AND      1 WAVE SETS A CELL HAS NO ROOM FOR NEW "
                         "WAVES: NO STREAM WILL LEAK INTO THE UNSATURATED ZONE"}}))
        << test::joined(r.listing);
}

}  // namespace
}  // namespace pelorin
