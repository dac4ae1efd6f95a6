// The land-use input: the switch-off without its target packages, the
// echo of the options, the property table with its printout, the cyclic
// columns put back in property order, the cyclic tables, and the stops of
// codes that their packages cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "landuse/lup1_fixture.hpp"

namespace pelorin::test {
namespace test_lup1_input_test {

using LupInput = LandUseFixture;

// With neither overland flow nor interception active, the package has nothing to update and turns
// itself off before it parses its file. The text given to define is deliberately not a valid
// option record: an attempt to read it would stop the run instead of giving the warning.
TEST_F(LupInput, OffWithoutOverlandFlowAndInterception) {
    fresh(2, 2, false);
    define("this file is never read\n");
    // The whole listing is compared, so a further line, such as an echo of options, would fail the
    // test.
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "0LUP1 -- LAND USE CHANGE PACKAGE, 08/25/06  INPUT READ FROM UNIT 42",
                             "    ***WARNING - LUP1 PACKAGE UNIT 42 SET TO 0 SINCE OLF AND IPT PACKAGES ARE INACTIVE",
                         }));
    EXPECT_EQ(s.iunit(slots::LUP), 0);
    EXPECT_EQ(s.WSS_SWITCH, 0);
}

TEST_F(LupInput, EchoTableAndItsPrintout) {
    fresh();
    s.iunit(slots::IPT) = 31;
    s.INDETR = 1;
    s.NLAY = 2;
    // X and Y roughness, rill height, root zone over two layers.
    define_and_read(lup_options(2, 1, 1, 0, {1, 1, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 1}) +
                    "      0.02      0.02      0.01       0.5       0.5\n"
                    "      0.06      0.06      0.03      0.25      0.75\n");
    // Four properties are selected, but the root zone takes one column per layer, so with two
    // layers the table has 3 + 2 = 5 columns. The echo below still reports 4, because it counts
    // properties rather than columns.
    EXPECT_EQ(p.NLUCP, 5);
    EXPECT_EQ(s.ITHTLUP, 1);
    // The table is stored column by column with the land-use type running fastest, although the
    // input gives one row per type. The rows 0.02 0.02 0.01 0.5 0.5 and 0.06 0.06 0.03 0.25 0.75
    // therefore come out as pairs: 0.02, 0.06 for X roughness, then the same for Y, and so on.
    EXPECT_EQ(p.VALLUI, (std::vector<double>{0.02, 0.06, 0.02, 0.06, 0.01, 0.03, 0.5, 0.25, 0.5, 0.75}));
    const std::vector<std::string> expected = {
        "0LUP1 -- LAND USE CHANGE PACKAGE, 08/25/06  INPUT READ FROM UNIT 42",
        "  MAXIMUM NUMBER OF LAND USE TYPES .........(NTLUC) =    2",
        "  NUMBER OF PROPERTIES UPDATED .............(NLUCP) =    4",
        "    X-FRICTION COEFFICIENT (OLF) WITH IAVG =   0",
        "    Y-FRICTION COEFFICIENT (OLF) WITH IAVG =   1",
        "    RILL STORAGE HEIGHT (OLF) WITH IAVG =   0",
        "    ROOT ZONE DIST. FUNC. (IPT) WITH IAVG =   1",
        "  INDEX FOR PRINTING CALCULATED VALUES ....(IPRNLU) =    1",
        "  INDEX FOR USING WATER SUPPLY SYSTEMS ......(IWSS) =    0",
        "  OPTION TO HIT TIME VALUES EXACTLY ......(ITHTLUP) =    1",
        "  OPTION FOR CHANGING LUP FRACTIONS .....(ILUPCHNG) =    0",
        "    0=TIME VALUE IS READ FOR NEW FRACTIONS",
        "    1=STRESS PERIOD NUMBER IS READ FOR NEW FRACTIONS",
        "",
        "",
        "0LUP1 -- LAND USE CHANGE PACKAGE, 08/25/06  INPUT READ FROM UNIT 42",
        "",
        "          TABLE OF LAND USE CODES AND PROPERTIES",
        "          --------------------------------------",
        "LAND    X-FRIC    Y-FRIC      RILL     ROOT      ROOT",
        " USE     COEFF     COEFF    STORAGE    ZONE      ZONE",
        "CODE                         HEIGHT   Lay   1   Lay   2",
        "----    -------   -------   -------   -------   -------",
        "   1  0.200E-01 0.200E-01 0.100E-01 0.500E+00 0.500E+00",
        "   2  0.600E-01 0.600E-01 0.300E-01 0.250E+00 0.750E+00",
        "",
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(LupInput, CyclicColumnsReturnToPropertyOrder) {
    fresh();
    s.iunit(slots::IPT) = 31;
    s.INDETR = 1;
    s.NLAY = 3;
    // X and Y roughness, cyclic leaf area index and crop coefficient, root zone in three layers.
    define_and_read(lup_options(1, 0, 0, 0, {1, 1, 0, 0, 0, 0, 2, 2, 1}, {0, 0, 0, 0, 0}) +
                    "       1.0       2.0      0.25       0.5      0.75\n" + fixed_fields({"2"}) + "100. 200.\n" +
                    "3.1 3.2\n" + "4.1 4.2\n");
    // Two roughness columns, one each for leaf area index and crop coefficient, and three root
    // zone layers make 7. The table record holds just five numbers, since the two cyclic
    // properties are read from the cyclic tables that follow it.
    EXPECT_EQ(p.NLUCP, 7);
    // The cyclic properties keep their place in property order, after the two roughness columns
    // and ahead of the root zone.
    EXPECT_EQ(p.ILAICOL, 3);
    EXPECT_EQ(p.ICROPCOL, 4);
    // Columns 3 and 4 keep what they held until the advance fills them.
    EXPECT_EQ(p.VALLUI[0], 1.0);
    EXPECT_EQ(p.VALLUI[1], 2.0);
    // The third number of the record belongs to column 5, not column 3: the root zone values must
    // move past the two cyclic columns. With a single land-use type, the index here is the column
    // number less one.
    EXPECT_EQ(p.VALLUI[4], 0.25);
    EXPECT_EQ(p.VALLUI[5], 0.5);
    EXPECT_EQ(p.VALLUI[6], 0.75);
    EXPECT_EQ(p.CYCTIM, (std::vector<double>{100.0, 200.0}));
    EXPECT_EQ(p.VALLAI, (std::vector<double>{3.1, 3.2}));
    EXPECT_EQ(p.CCVAL, (std::vector<double>{4.1, 4.2}));
    const std::vector<std::string> lines = listing();
    const std::vector<std::string> lai = {
        "",
        "          CYCLIC LEAF AREA INDEX VALUES",
        "          -----------------------------",
        "CYCLE TIME 0.100E+03 0.200E+03",
        "------------------------------",
        "LUC     1  0.310E+01 0.320E+01",
    };
    // The block is searched for as consecutive lines, so its order and spacing count while the
    // rest of the listing is left open.
    EXPECT_NE(std::search(lines.begin(), lines.end(), lai.begin(), lai.end()), lines.end());
}

TEST_F(LupInput, CodesTheirPackagesCannotTakeStop) {
    // One combination of active packages and property codes that must stop the run. The averaging
    // codes are not listed, because they follow from the number of codes that are not 0.
    struct Case {
        const char* what;
        bool overland, interception;
        int indins, indetr, iccevt;
        // Nine codes in property order: X and Y roughness, bed leakance, rill height, obstruction
        // height, canopy storage, leaf area index, crop coefficient and root zone.
        std::vector<int> codes;
        std::vector<std::string> lines;   // on the console, in order
    };
    // Each case leaves at least one of overland flow and interception on. With both off the
    // package would switch itself off, and the codes would not be reached.
    const Case cases[] = {
        {"overland properties without overland flow: every one named, then the stop", false, true, 1, 0, 0,
         {1, 0, 0, 1, 0, 0, 0, 0, 0},
         {"X-FRICTION COEFFICIENT (OLF) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE",
          "RILL STORAGE HEIGHT (OLF) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE"}},
        {"canopy storage without interception storage", true, true, 0, 1, 0, {0, 0, 0, 0, 0, 1, 0, 0, 0},
         {"CANOPY STORAGE PARAMETER (IPT) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE"}},
        {"crop coefficient with nothing that holds one", true, true, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1, 0},
         {"CROP COEFFICIENT (IPT) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE"}},
        {"root zone without complex ET", true, true, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1},
         {"ROOT ZONE DIST. FUNC. (IPT) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE"}},
        {"interception properties without interception", true, false, 0, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0, 1},
         {"LEAF AREA INDEX (IPT) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE",
          "ROOT ZONE DIST. FUNC. (IPT) PROPERTY CANNOT BE UPDATED USING LUP PACKAGE"}},
        {"a code above 1 for the roughness", true, false, 0, 0, 0, {2, 0, 0, 0, 0, 0, 0, 0, 0},
         {" File l.lup, line 2: ILUCP(1) IS 2; IT MUST BE 0 OR 1"}},
        {"a code above 3 for the leaf area index", true, true, 1, 0, 0, {0, 0, 0, 0, 0, 0, 4, 0, 0},
         {" File l.lup, line 2: ILUCP(7) IS 4; IT MUST BE 0, 1, 2 OR 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ended in a stop partway through define, so each one starts from a new
        // setup.
        fresh(2, 2, c.overland);
        s.iunit(slots::IPT) = c.interception ? 31 : 0;
        s.INDINS = c.indins;
        s.INDETR = c.indetr;
        // The averaging record carries one code per selected property, so its length is the count
        // of nonzero property codes. For codes 1, 0, 0, 1 and then zeros it holds two entries,
        // both 0.
        std::vector<int> averaging(static_cast<std::size_t>(std::count_if(c.codes.begin(), c.codes.end(),
                                                                           [](int v) { return v != 0; })),
                                   0);
        // The stop must come from define already; the property table is not supplied and
        // LUP1_READ_STATIC is not called.
        const StopOutcome out = run_until_stop([&] { define(lup_options(2, 0, 0, 0, c.codes, averaging), c.iccevt); });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        // The console as main shows it: what the run wrote, then the stop's message.
        const std::string console = out.console + out.note;
        // Each search starts after the previous match, which enforces the order of the messages. A
        // missing line leaves the position alone, so the later ones are still checked.
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const std::size_t at = console.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << console;
            if (at != std::string::npos) from = at + line.size();
        }
        const std::vector<std::string> lines = listing();
        // The listing must hold the last expected message as a complete line, whereas the console
        // check above accepts it as part of a longer one.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.lines.back()), lines.end());
    }
}

TEST_F(LupInput, AcceptedOwnersAndTheCyclicOptionConflict) {
    // A crop coefficient with interception on but no complex ET, held by
    // the ET package's crop coefficients.
    fresh();
    s.iunit(slots::IPT) = 31;
    s.INDINS = 1;
    // The last argument, 1, is what makes this code acceptable. With it at 0 the same selection
    // stops, as the case of a crop coefficient that nothing holds shows.
    define(lup_options(1, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1, 0}, {0}), 1);
    EXPECT_EQ(p.CROPCOLD, std::vector<float>(4, 1.0f));
    // Leaf area index cyclic by time, crop coefficient by period.
    fresh();
    s.iunit(slots::IPT) = 31;
    s.INDETR = 1;
    // Codes 2 and 3 are each valid for these two properties, so define accepts them. It runs
    // outside run_until_stop, and the conflict between the two appears only in LUP1_READ_STATIC
    // below.
    define(lup_options(1, 0, 0, 0, {0, 0, 0, 0, 0, 0, 2, 3, 0}, {0, 0}));
    const StopOutcome out = run_until_stop([&] { LUP1_READ_STATIC(s, p); });
    ASSERT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    // At the record of the property codes, on the listing and the console.
    const std::string line = " File l.lup, line 2: CANNOT HAVE DIFFERENT CYCLIC OPTION FOR LAI AND CROPC";
    // Exact equality also requires that the message is written to the listing once.
    EXPECT_EQ(listing_lines_with("CANNOT HAVE"), (std::vector<std::string>{line}));
    EXPECT_NE(out.console.find(line + "\n"), std::string::npos) << out.console;
}

TEST_F(LupInput, ReadFailuresOfTheStaticInput) {
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    // In the first case the five option fields are complete and the file ends where the property
    // codes should begin. In the second the option record itself fails to parse.
    const Case cases[] = {
        {"the file ends in the code record", fixed_fields({"2", "0", "0", "0", "0"}), "ERROR: INPUT FILE IS INCOMPLETE"},
        {"a bad number in the option record", "         x\n", "ERROR: IN READING THE INPUT FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const StopOutcome out = run_until_stop([&] { define(c.text); });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.console.find(c.line), std::string::npos) << out.console;
    }
    // IWSS 1 without water-supply records: the read meets the end of the file.
    fresh();
    // The third option field turns the water supply on. All nine property codes are 0, so the
    // averaging record is an empty line and no property table is due before the water-supply
    // records.
    const StopOutcome out = run_until_stop(
        [&] { define_and_read(fixed_fields({"1", "0", "1", "0", "0"}) + fixed_fields({"0", "0", "0", "0", "0", "0", "0", "0", "0"}) + "\n"); });
    ASSERT_TRUE(out.stopped);
    EXPECT_NE(out.console.find("ERROR: INPUT FILE IS INCOMPLETE"), std::string::npos) << out.console;
    // The switch was set before the read failed, and the stop does not reset it.
    EXPECT_EQ(s.WSS_SWITCH, 1);
}

}  // namespace test_lup1_input_test
}  // namespace pelorin::test
