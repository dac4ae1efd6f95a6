// The zone budget's input: the option record and its listing, the domain
// checks, the zone arrays of the four domains merged into ZONE_NUMBERS, the
// composite lines, and the stops of bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "observations/znb1.hpp"
#include "observations/znb1_fixture.hpp"

namespace pelorin::test {
namespace {

using ZoneBudgetInput = ZoneBudgetFixture;

// Copies the zones into a plain int vector in node order, so they compare directly with a braced
// list.
std::vector<int> zones_of(const SharedData& s) { return {s.ZONE_NUMBERS.begin(), s.ZONE_NUMBERS.end()}; }

// ---------------------------------------------------------------- define

TEST_F(ZoneBudgetInput, DefineListsItsOptionsAndStartsTheOutputFile) {
    struct Case {
        int ch_flag;
        const char* ch_line;
    };
    // Only a flag of 1 turns accumulation on. A flag of -1 is listed like 0, yet it is stored as
    // read, which the check of ZONE_CH_TO_CH_FLAG below holds.
    for (const Case c : {Case{1, " ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL BE ACCUMULATED"},
                         Case{0, " ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL NOT BE ACCUMULATED"},
                         Case{-1, " ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL NOT BE ACCUMULATED"}}) {
        SCOPED_TRACE(c.ch_flag);
        fresh();
        grid(1, 1, 3);
        define(option_record(0, 0, 0, ZONE_OUTPUT_UNIT, c.ch_flag));
        // The whole listing is compared, so an added or reordered line fails.
        // EachDomainSourceAgainstItsPackage relies on the same order, with four lines ahead of the
        // three domain lines.
        EXPECT_EQ(listing(), (std::vector<std::string>{
                                 "",
                                 " ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/22/07 INPUT READ FROM UNIT 12",
                                 " ZONE BUDGET OUTPUT WILL BE RECORDED ON UNIT 13",
                                 c.ch_line,
                                 " OLF PACKAGE NOT ACTIVE, NO ZONE",
                                 " CHF PACKAGE NOT ACTIVE, NO ZONE",
                                 " WL5 PACKAGE NOT ACTIVE, NO ZONE",
                             }));
        EXPECT_EQ(output(), std::vector<std::string>{" Zone Budget Output"});
        EXPECT_EQ(s.ZONE_BUDGET_FLAG, 1);
        EXPECT_EQ(s.ZONE_CH_TO_CH_FLAG, c.ch_flag);
        EXPECT_EQ(p.ZONE_OUTPUT_UNIT, ZONE_OUTPUT_UNIT);
        fio::close(ZONE_FILE_UNIT);
        fio::close(ZONE_OUTPUT_UNIT);
    }
}

// The source is checked against the package: 0 means no zones, 1 zones from the file, 2 zones from
// the grid cells. Sources 1 and 2 need the package on. Any other source tried here is refused,
// whether the package is on or off.
TEST_F(ZoneBudgetInput, EachDomainSourceAgainstItsPackage) {
    struct Case {
        int source;
        bool package_on;
        const char* line;   // "K" stands for the package keyword; a refusal names the option record
        bool stops;
    };
    const Case cases[] = {
        {0, true, "K PACKAGE ACTIVE, BUT NO ZONE FILE", false},
        {0, false, " K PACKAGE NOT ACTIVE, NO ZONE", false},
        {1, true, " K ZONE READ FROM UNIT 12", false},
        {2, true, " USE GW ZONE FOR K ZONE", false},
        {1, false, " File z.znb, line 1: K STOP: PACKAGE INACTIVE, BUT ZONE FILE EXIST", true},
        {2, false, " File z.znb, line 1: K STOP: PACKAGE INACTIVE, BUT ZONE FILE EXIST", true},
        {3, true, " File z.znb, line 1: STOP: ZONE BUDGET FLAG ERROR", true},
        {3, false, " File z.znb, line 1: STOP: ZONE BUDGET FLAG ERROR", true},
        {-1, true, " File z.znb, line 1: STOP: ZONE BUDGET FLAG ERROR", true},
    };
    const struct {
        int slot;
        const char* key;
    } domains[] = {{25, "OLF"}, {26, "CHF"}, {37, "WL5"}};
    // d serves twice: as the position of the domain's source in the option record and as the
    // offset of its line in the listing. The other two domains keep source 0 with their packages
    // off, so they cannot cause the stop.
    for (int d = 0; d < 3; ++d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(domains[d].key) + " source " + std::to_string(c.source) +
                         (c.package_on ? " on" : " off"));
            fresh();
            grid(1, 1, 3);
            if (c.package_on) s.iunit(domains[d].slot) = 40;
            int sources[3] = {0, 0, 0};
            sources[d] = c.source;
            zone_file(option_record(sources[0], sources[1], sources[2]));
            // Cases that should pass also go through run_until_stop, so one comparison with
            // c.stops covers both outcomes.
            const StopOutcome r = run_until_stop([&] { ZNB1_DEFINE(s, p); });
            EXPECT_EQ(r.stopped, c.stops);
            if (c.stops) {
                EXPECT_EQ(r.status, 1);
            }
            std::string expected = c.line;
            // Only the first K is replaced. In the templates that have one it is the placeholder,
            // standing before the K of PACKAGE. The flag error has no K and stays as it is.
            if (const auto at = expected.find('K'); at != std::string::npos)
                expected.replace(at, 1, domains[d].key);
            const auto lst = listing();
            // Four lines come first (a blank, the banner, the output unit and the constant-head
            // option), so OLF is at index 4, CHF at 5 and WL5 at 6. The size check keeps that
            // index within the listing.
            ASSERT_GE(lst.size(), 5u + static_cast<std::size_t>(d));
            EXPECT_EQ(lst[4 + static_cast<std::size_t>(d)], expected) << joined(lst);
            // A refusal is the last line written: the domains after it are not reached. For CHF
            // the listing ends at 6 lines.
            if (c.stops) {
                EXPECT_EQ(lst.size(), 5u + static_cast<std::size_t>(d)) << joined(lst);
            }
            // The output file holds its first line alone.
            EXPECT_EQ(output(), std::vector<std::string>{" Zone Budget Output"});
        }
    }
}

// An output unit of 0 (a short option record) or below, or the unit of the
// zone file itself, gives the tables nowhere to go: the run stops before
// anything is opened or written for them.
TEST_F(ZoneBudgetInput, OutputUnitMustNameAFileOfItsOwn) {
    struct Case {
        std::string option;
        const char* message;
    };
    // The first record has only three fields of 10 columns, so columns 61-70 are missing and the
    // unit reads as 0. The third case gives the zone file's own unit, 12.
    const Case cases[] = {
        {"         0         0         0\n",
         " File z.znb, line 1: ZNB1 -- ZONE BUDGET OUTPUT UNIT (OPTION RECORD, COLUMNS 61-70) =         0: THE ZONE "
         "TABLES NEED A UNIT OF 1 OR MORE.  STOPPING!"},
        {option_record(0, 0, 0, -13),
         " File z.znb, line 1: ZNB1 -- ZONE BUDGET OUTPUT UNIT (OPTION RECORD, COLUMNS 61-70) =       -13: THE ZONE "
         "TABLES NEED A UNIT OF 1 OR MORE.  STOPPING!"},
        {option_record(0, 0, 0, ZONE_FILE_UNIT),
         " File z.znb, line 1: ZNB1 -- ZONE BUDGET OUTPUT UNIT (OPTION RECORD, COLUMNS 61-70) =        12 IS THE "
         "UNIT OF THE ZONE FILE ITSELF.  STOPPING!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        fresh();
        grid(1, 1, 3);
        write_text(folder() / "z.znb", c.option + layer_array("1 1 1"));
        fio::open(ZONE_FILE_UNIT, "z.znb", fio::Form::Formatted, fio::Status::Old);
        // ZNB1_DEFINE finds its input through this slot, so the unit has to be connected and
        // entered before the call.
        s.iunit(slots::ZNB) = ZONE_FILE_UNIT;
        const StopOutcome r = run_until_stop([&] { ZNB1_DEFINE(s, p); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(listing().back(), c.message);
        // The short record leaves every field it lacks at 0.
        for (const auto& d : s.ZNB_DOMAIN_TABLE) EXPECT_EQ(d.source, 0);
        EXPECT_EQ(s.ZONE_CH_TO_CH_FLAG, 0);
        // The zone input is untouched.
        EXPECT_EQ(read_text(folder() / "z.znb"), c.option + layer_array("1 1 1"));
    }
}

// ---------------------------------------------------------------- zone arrays

TEST_F(ZoneBudgetInput, SubsurfaceZonesInNodeOrderAndTheLargestCounts) {
    // zone_count is the largest zone number, not the number of different zones: zones 2 and 7
    // alone give 7. In the node order columns run fastest, then rows, then layers, so the 7 in row
    // 2, column 3 of layer 1 is node 6.
    struct Case {
        const char* name;
        std::string layers;
        std::vector<int> zones;
        int zone_count;
    };
    const Case cases[] = {
        {"zones 2 and 7 only", layer_array("2 0 0\n0 0 7") + layer_array("0 2 2\n7 7 0"),
         {2, 0, 0, 0, 0, 7, 0, 2, 2, 7, 7, 0}, 7},
        {"every zone 0", layer_array("0 0 0\n0 0 0") + "CONSTANT 0\n", std::vector<int>(12, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        grid(2, 2, 3);
        define_and_read(option_record(0, 0, 0) + c.layers);
        EXPECT_EQ(zones_of(s), c.zones);
        EXPECT_EQ(s.ZONE_COUNT, c.zone_count);
        // The pair arrays are (2, 0..ZONE_COUNT, 0..ZONE_COUNT), zeroed.
        const std::size_t side = static_cast<std::size_t>(c.zone_count) + 1;
        // Zone 0 has its own place in both directions, hence the side of ZONE_COUNT + 1. A count
        // of 7 gives 2 * 8 * 8 = 128 values, and a count of 0 still gives 2.
        for (const auto* a : {&s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_H1, &s.ZONE_PAIR_FLOWS_VERT})
            EXPECT_EQ(*a, std::vector<double>(2 * side * side, 0.0));
        EXPECT_TRUE(has_blocks_in_order(
            listing(), {{"", " ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/30/07 INPUT READ FROM UNIT 12"}}));
        fio::close(ZONE_FILE_UNIT);
    }
}

TEST_F(ZoneBudgetInput, OverlandZonesReadOrTakenFromTheTopLayer) {
    // Overland source 2 takes layer 1 at every row and column, whatever the
    // activity of the cell there (none is consulted) and of the layers below.
    struct Case {
        int source;
        std::string overland_array;
        std::vector<int> overland;
    };
    // Source 1 reads one more array after the two layers. Source 2 reads none, so its text is
    // empty.
    const Case cases[] = {{1, layer_array("5 0 1"), {5, 0, 1}}, {2, "", {3, 0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fresh();
        grid(2, 1, 3, true);
        define_and_read(option_record(c.source, 0, 0) + layer_array("3 0 4") + layer_array("1 1 1") + c.overland_array);
        // The overland nodes follow the six cells, as nodes 7 to 9.
        std::vector<int> expected = {3, 0, 4, 1, 1, 1};
        expected.insert(expected.end(), c.overland.begin(), c.overland.end());
        EXPECT_EQ(zones_of(s), expected);
        // The count takes in the overland zones too: 5 occurs only in the overland array. With
        // source 2 the largest zone is the 4 of the top layer.
        EXPECT_EQ(s.ZONE_COUNT, c.source == 1 ? 5 : 4);
        fio::close(ZONE_FILE_UNIT);
    }
}

TEST_F(ZoneBudgetInput, ChannelZonesReadOrTakenFromTheirCells) {
    struct Case {
        int source;
        std::string channel_array;
        std::vector<int> channel;
    };
    // Cells 3, 4 and 1 carry zones 4, 6 and 2.
    const Case cases[] = {{1, "INTERNAL 1 (FREE) -1\n9 0 1\n", {9, 0, 1}}, {2, "", {4, 6, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fresh();
        grid(2, 1, 2, true, 3);
        // The last argument ties each channel node to a cell number. Cells 3 and 4 lie in layer 2,
        // so unlike overland source 2, the channel takes its zones from whichever layer the cell
        // is in.
        define_and_read(option_record(0, c.source, 0) + layer_array("2 0") + layer_array("4 6") + c.channel_array,
                        {3, 4, 1});
        // Overland is active with source 0, so its two nodes still take places 5 and 6, and the
        // channel zones start at node 7. Dropping them would shift the zones of later domains onto
        // the wrong nodes.
        std::vector<int> expected = {2, 0, 4, 6, 0, 0};   // the overland nodes keep zone 0
        expected.insert(expected.end(), c.channel.begin(), c.channel.end());
        EXPECT_EQ(zones_of(s), expected);
        fio::close(ZONE_FILE_UNIT);
    }
    // A channel node tied to no cell of the grid stops the run.
    fresh();
    grid(2, 1, 2, false, 2);
    // The first node is tied to cell 3 and passes; the second is tied to cell 5 of a grid of 4.
    // The message names the node and the cell, not a line of the zone file, because the tie does
    // not come from that file.
    const StopOutcome r = run_until_stop([&] {
        define_and_read(option_record(0, 2, 0) + layer_array("2 0") + layer_array("4 6"), {3, 5});
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(listing().back(), " ZNB1 CHANNEL NODE       2: CELL(       5) IS OUTSIDE 1 TO CELLS(       4)");
}

TEST_F(ZoneBudgetInput, WellZonesFromTheFileWithTheirEcho) {
    // Two layers; wells over layers 1-2 and 2-2: three well nodes.
    grid(2, 1, 2, false, 0, 3);
    // The first line is a heading that is skipped. Each record then holds the well number and one
    // zone for each grid layer, not just for the layers the well covers. The record of well 2 runs
    // on to the next line: 0 for layer 1 and 7 for layer 2.
    const std::string wells_block = "well zones\n 1  5 6\n 2  0\n 7\n";
    define_and_read(option_record(0, 0, 1) + layer_array("1 1") + layer_array("2 2") + wells_block, {},
                    {{1, 2, 1, 1}, {2, 2, 1, 2}});
    // Well 1 covers both layers and gives nodes 5 and 6 the zones 5 and 6. Well 2 covers layer 2
    // alone, so only its 7 reaches a node.
    EXPECT_EQ(zones_of(s), (std::vector<int>{1, 1, 2, 2, 5, 6, 7}));
    EXPECT_EQ(s.ZONE_COUNT, 7);
    // The array keeps the zones as read, layer by layer within each well, including the 0 for the
    // layer that well 2 does not reach.
    EXPECT_EQ(p.ZONE_ARRAY_WL5, (std::vector<std::int32_t>{5, 6, 0, 7}));
    EXPECT_TRUE(has_blocks_in_order(
        listing(), {{"WL5 PACKAGE ZONE ARRAY  READING ON UNIT  12WITH FREE FORMAT", "", " FWL5 #      LAY   1   LAY   2",
                     "", " " + std::string(79, '-'), "         1         5         6",
                     "         2         0         7", " " + std::string(79, '-')}}))
        << joined(listing());
}

TEST_F(ZoneBudgetInput, WellZonesFromTheGridCellsOfTheirColumn) {
    // Wells at column 2, at row 0 (no zones) and at column 1; the second
    // well reaches from layer 0 to layer 3 of a two-layer grid: it keeps the
    // four nodes of the global numbering, and the third well's nodes stay
    // where that numbering puts them.
    grid(2, 1, 2, false, 0, 2 + 4 + 1);
    define_and_read(option_record(0, 0, 2) + layer_array("1 3") + layer_array("2 4"), {},
                    {{1, 2, 1, 2}, {0, 3, 0, 1}, {2, 2, 1, 1}});
    // After the four cells, the first well takes zones 3 and 4 from column 2 of both layers. The
    // second keeps nodes 7 to 10 at zone 0. The third takes zone 2 from column 1 of layer 2, at
    // node 11.
    EXPECT_EQ(zones_of(s), (std::vector<int>{1, 3, 2, 4, 3, 4, 0, 0, 0, 0, 2}));
    EXPECT_TRUE(has_blocks_in_order(listing(), {{" USE GW ZONE FOR WL5 WELL NODES"}}));
    // A well outside the grid's rows stops the run.
    fresh();
    grid(2, 1, 2, false, 0, 2);
    // Row 0 was accepted above and left the zones at 0, but a row past NROW is an error: here row
    // 2 in a grid of one row.
    const StopOutcome r = run_until_stop(
        [&] { define_and_read(option_record(0, 0, 2) + layer_array("1 3") + layer_array("2 4"), {}, {{1, 2, 2, 1}}); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(listing().back(), " ZNB1 MULTI-NODE WELL       1: ROW(       2) IS OUTSIDE 1 TO NROW(       1)");
}

TEST_F(ZoneBudgetInput, NegativeZonesStopAtTheFirstInMergeOrder) {
    struct Case {
        const char* name;
        std::string arrays;
        const char* message;
    };
    // One layer of one row and three columns, overland and channel sources
    // 1, one well of one layer from the file.
    const std::string good_gw = layer_array("1 1 1"), good_olf = layer_array("1 1 1");
    const std::string good_chf = "INTERNAL 1 (FREE) -1\n1 1\n", good_wl5 = "skipped\n1 1\n";
    const Case cases[] = {
        {"subsurface", layer_array("1 1 -2") + layer_array("-1 1 1") + good_chf + good_wl5,
         " File z.znb, line 2: STOP: NEGATIVE ZONE AT:LAYER=  1ROW=  1COLUMN=  3"},
        {"overland", good_gw + layer_array("1 -4 1") + "INTERNAL 1 (FREE) -1\n-1 1\n" + good_wl5,
         " File z.znb, line 4: STOP: NEGATIVE OLF ZONE AT:LAYER=  1ROW=  1COLUMN=  2"},
        {"channel", good_gw + good_olf + "INTERNAL 1 (FREE) -1\n1 -1\n" + "skipped\n1 -1\n",
         " File z.znb, line 6: STOP: NEGATIVE CHF ZONE AT:SEGMENT=  2"},
        {"well", good_gw + good_olf + good_chf + "skipped\n1 -1\n",
         " File z.znb, line 9: STOP: NEGATIVE WL5 ZONE AT:SEGMENT=  1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        grid(1, 1, 3, true, 2, 1);
        const StopOutcome r =
            run_until_stop([&] { define_and_read(option_record(1, 1, 1) + c.arrays, {}, {{1, 1, 1, 1}}); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(listing().back(), c.message);
        EXPECT_EQ(output(), std::vector<std::string>{" Zone Budget Output"});
    }
}

// The zones are checked once all of a domain's arrays or records are read:
// a negative zone names the array or the record that holds it, not the last
// one read.
TEST_F(ZoneBudgetInput, NegativeZonesNameTheArrayOrRecordThatHoldsThem) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string layers = layer_array("1 1 1") + layer_array("1 1 1");
    const Case cases[] = {
        {"the first of two layers", option_record(0, 0, 0) + layer_array("1 -1 1") + layer_array("1 1 1"),
         " File z.znb, line 2: STOP: NEGATIVE ZONE AT:LAYER=  1ROW=  1COLUMN=  2"},
        {"the second of two layers", option_record(0, 0, 0) + layer_array("1 1 1") + layer_array("1 1 -1"),
         " File z.znb, line 4: STOP: NEGATIVE ZONE AT:LAYER=  2ROW=  1COLUMN=  3"},
        {"the first of two wells", option_record(0, 0, 1) + layers + "skipped\n1 -3 1\n2 1 1\n",
         " File z.znb, line 7: STOP: NEGATIVE WL5 ZONE AT:SEGMENT=  1"},
        {"the second of two wells", option_record(0, 0, 1) + layers + "skipped\n1 3 1\n2 1 -1\n",
         " File z.znb, line 8: STOP: NEGATIVE WL5 ZONE AT:SEGMENT=  2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        grid(2, 1, 3, false, 0, 4);
        // Both wells reach over both layers, so each of the zones in their records belongs to a
        // node, four in all.
        const StopOutcome r =
            run_until_stop([&] { define_and_read(c.text, {}, {{1, 2, 1, 1}, {1, 2, 1, 3}}); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(listing().back(), c.message);
    }
}

TEST_F(ZoneBudgetInput, CompositeLines) {
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::vector<int>> composites;
    };
    // The 26th line would not read as numbers, so the case passes only if reading ends after 25
    // lines.
    std::string twenty_six;
    for (int i = 1; i <= 25; ++i) twenty_six += "   1\n";
    twenty_six += "not a composite line\n";
    // A composite line has ten fields of four columns, so the eleventh value, 4, is dropped. The
    // grid's largest zone is 7, which makes a leading 8 end the list. Valid lines after the end,
    // such as the 5, are not taken up.
    const Case cases[] = {
        {"a zero ends the members", "   3   5   0   7\n", {{3, 5}}},
        {"ten members", "   1   2   3   4   5   6   7   1   2   3   4\n", {{1, 2, 3, 4, 5, 6, 7, 1, 2, 3}}},
        {"a line led by 0 ends the list", "   3\n   0   3\n   5\n", {{3}}},
        {"a line led by a zone above the count ends the list", "   8   3\n   5\n", {}},
        {"a blank line ends the list", "   2\n\n   5\n", {{2}}},
        {"25 lines at most", twenty_six, std::vector<std::vector<int>>(25, {1})},
        {"none", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        grid(1, 1, 7);
        define_and_read(option_record(0, 0, 0) + layer_array("1 2 3 4 5 6 7") + c.lines);
        // Fatal on a mismatch, because the loop below indexes the tables by the expected count.
        ASSERT_EQ(p.COMPOSITE_ZONE_COUNT, static_cast<int>(c.composites.size()));
        for (std::size_t i = 0; i < c.composites.size(); ++i) {
            const auto& line = p.COMPOSITE_ZONE_TABLE[i];
            // Only the first COMPOSITE_ZONE_SIZES[i] entries of a row are members, so the
            // comparison stops there.
            EXPECT_EQ(std::vector<int>(line.begin(), line.begin() + p.COMPOSITE_ZONE_SIZES[i]), c.composites[i]) << i;
        }
        fio::close(ZONE_FILE_UNIT);
    }
}

TEST_F(ZoneBudgetInput, CompositeListingAndABadCompositeLine) {
    grid(1, 1, 7);
    // The composites are lettered in the order of their lines. The 7 after the 0 is missing from
    // composite A, as in CompositeLines.
    define_and_read(option_record(0, 0, 0) + layer_array("1 2 3 4 5 6 7") + "   3   5   0   7\n   1   2\n");
    EXPECT_TRUE(has_blocks_in_order(
        listing(), {{"", "   2 Composite Zones:", " Composite Zone A:   3   5", " Composite Zone B:   1   2"}}))
        << joined(listing());

    fresh();
    grid(1, 1, 7);
    const StopOutcome r =
        run_until_stop([&] { define_and_read(option_record(0, 0, 0) + layer_array("1 2 3 4 5 6 7") + "   1  x2\n"); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.console, " Error: In reading the input file\n File z.znb, line 4:\n    1  x2\n"
                         " The read needs 10 values, each in its own columns: 1 was read, and value 2, columns 5-8, "
                         "does not read; the line holds 2 words\n");
}

TEST_F(ZoneBudgetInput, FailedWriteOfTheReadBannerStops) {
    grid(1, 1, 3);
    define(option_record(0, 0, 0) + layer_array("1 1 1"));
    // The unit is changed between the two calls because ZNB1_DEFINE writes to the listing as well
    // and has to succeed first. The message is looked for on the console, since the listing unit
    // cannot take it.
    s.LIST_UNIT = 77;   // connected to nothing: the banner cannot be written
    const StopOutcome r = run_until_stop([&] { read(); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, " Error: in writing the output file\n");
}

// ---------------------------------------------------------------- segment ranges

TEST(ZoneBudgetRanges, FindRangeIndex) {
    // Consecutive numbers form inclusive pairs: 1-3, 4-4, 5-9 and 2-6. The last overlaps the
    // others on purpose: 6 is in both the third and the fourth, and the lower index, 3, is
    // expected.
    const std::vector<std::int32_t> ranges = {1, 3, 4, 4, 5, 9, 2, 6};
    struct Case {
        int n, count, expected;
    };
    const Case cases[] = {
        {1, 4, 1}, {3, 4, 1}, {4, 4, 2}, {9, 4, 3},
        {10, 4, -7},   // in no pair: unchanged
        {5, 2, -7},    // beyond the pairs counted
        {2, 0, -7},    // no pairs
        {6, 4, 3},     // the first pair that holds it
    };
    for (const Case& c : cases) {
        // The start value of -7 can be no pair's index, since those count from 1. It therefore
        // shows that a search without a match leaves the caller's variable alone.
        int index = -7;
        ZNB1_FIND_RANGE_INDEX(c.n, index, c.count, ranges);
        EXPECT_EQ(index, c.expected) << c.n << " in " << c.count << " pairs";
    }
}

}  // namespace
}  // namespace pelorin::test
