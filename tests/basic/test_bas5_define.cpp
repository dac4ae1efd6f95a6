// The name file, the listing header, the basic options, the slot rules and
// the node counts, seen through runs of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "model_files.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace bas5_define_test {

using test::BasFile;
using test::find_block;
using test::joined;
using test::lines_text;

// A folder holding t.nam (the given lines) and t.bas.
struct NamedModel {
    test::TempDir dir;
    NamedModel(const std::vector<std::string>& name_lines, const BasFile& bas = {}) {
        test::write_text(dir / "t.nam", lines_text(name_lines));
        test::write_text(dir / "t.bas", bas.text());
    }
    test::RunResult run() { return test::run_program(dir.path(), {"3", "t.nam"}); }
    std::vector<std::string> listing() { return test::trimmed_lines(dir / "t.lst"); }
};

const std::vector<std::string> LIST_AND_BAS = {"LIST 6 t.lst", "BAS 1 t.bas"};

std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The 46I3 unit record of a run without a name file.
std::string units_record(const std::map<int, int>& units) {
    std::string line;
    for (int k = 1; k <= 46; ++k) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%3d", units.count(k) ? units.at(k) : 0);
        line += buf;
    }
    return line;
}

// A run named by the base name "run" (start mode 1), so the basic-package
// file is run.BAS and its option line holds the units.
struct BaseNameModel {
    test::TempDir dir;
    explicit BaseNameModel(const BasFile& bas) { test::write_text(dir / "run.BAS", bas.text()); }
    test::RunResult run() { return test::run_program(dir.path(), {"1", "run"}); }
    std::vector<std::string> listing() { return test::trimmed_lines(dir / "run.OUT"); }
};

TEST(NameFile, EchoOfCommentsEntriesAndCaseInsensitiveTypes) {
    NamedModel m({"# before the listing", "LIST 6 t.lst", "# after the listing", "BAS 1 t.bas",
                  "", "oc 22 t.oc", "DATA 30 d.dat DIRECT 64"});
    test::write_text(m.dir / "t.oc", "");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_EQ(find_block(lst, {"# before the listing"}), -1);
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"", " LISTING FILE: t.lst", std::string(25, ' ') + "UNIT   6"},
              {"# after the listing", "", " OPENING t.bas", " FILE TYPE:BAS   UNIT   1"},
              {"", " OPENING t.oc", " FILE TYPE:OC   UNIT  22"},
              {"", " OPENING d.dat", " FILE TYPE:DATA   UNIT  30   DIRECT ACCESS        64"},
              {"1" + std::string(26, ' ') + "BRAVEN Version 1.01"},
              {"         I/O UNIT:   0   0   0   0   0   0   0   0   0   0   0  22   0   0   0   0   0   0   0   0"}}))
        << joined(lst);
}

TEST(NameFile, FaultsStopWithTheirMessage) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> message;
        bool on_console;  // else on the listing named by the name file
    };
    const Case cases[] = {
        {{"BAS 1 t.bas", "LIST 6 t.lst"},
         {"  FIRST ENTRY IN NAME FILE MUST BE \"LIST\".", " File t.nam, line 1:", " BAS 1 t.bas"}, true},
        {{"# only a comment", "", "# and another"}, {"  NAME FILE IS EMPTY."}, true},
        {with(LIST_AND_BAS, {"WELL 12 t.wel"}),
         {" ILLEGAL FILE TYPE IN NAME FILE: WELL", " File t.nam, line 3:", " WELL 12 t.wel"}, false},
        {with(LIST_AND_BAS, {"LIST 7 u.lst"}),
         {" ILLEGAL FILE TYPE IN NAME FILE: LIST", " File t.nam, line 3:", " LIST 7 u.lst"}, false},
        {{"LIST 6 t.lst", "DATA 30 d.dat"}, {"  BAS PACKAGE FILE HAS NOT BEEN OPENED."}, false},
        {{"LIST 6 t.lst", "BAS 1 .bas"}, {" INVALID FILENAME!!", " File t.nam, line 2:", " BAS 1 .bas"}, false},
        {with(LIST_AND_BAS, {"DATA 99 d.dat"}), {"     UNIT #   99 IS NOT ALLOWED.  STOPPING!"}, false},
        {with(LIST_AND_BAS, {"WEL 6 t.wel"}), {"     UNIT #    6 IS NOT ALLOWED.  STOPPING!"}, false},
        {with(LIST_AND_BAS, {"WEL 1 t.wel"}), {"     UNIT #    1 IS NOT ALLOWED.  STOPPING!"}, false},
        {with(LIST_AND_BAS, {"DATA 30 a.dat", "WEL 30 t.wel"}),
         {"     UNIT #   30 IS ALREADY USED.  STOPPING!"}, false},
        {{"LIST 6 t.lst", "DATA 30 a.dat", "BAS 30 t.bas"},
         {"     UNIT #   30 IS ALREADY USED.  STOPPING!"}, false},
    };
    for (const Case& c : cases) {
        NamedModel m(c.lines);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, 1) << c.message[0];
        const auto lines = c.on_console ? test::trimmed_lines_of(r.console) : m.listing();
        EXPECT_GE(find_block(lines, c.message), 0) << c.message[0] << "\n" << joined(lines);
    }
}

// A grid record whose dimensions make no grid (a negative or zero count, or
// more cells than the node counters hold) stops on the grid record, before
// anything is laid out.
TEST(BasicOptions, GridWithoutCellsStopsOnTheGridRecord) {
    struct Case {
        const char *nlay, *nrow, *ncol;
        const char* message;
    };
    const Case cases[] = {
        {"1", "-1", "21",
         " File t.bas, line 3: BAS5 -- GRID RECORD:          1 LAYERS,        -1 ROWS AND        21 COLUMNS DO NOT MAKE A GRID:"
         " EACH MUST BE 1 OR MORE AND THE CELLS AT MOST 2147483647.  STOPPING!"},
        {"0", "1", "3",
         " File t.bas, line 3: BAS5 -- GRID RECORD:          0 LAYERS,         1 ROWS AND         3 COLUMNS DO NOT MAKE A GRID:"
         " EACH MUST BE 1 OR MORE AND THE CELLS AT MOST 2147483647.  STOPPING!"},
        {"2", "50000", "30000",
         " File t.bas, line 3: BAS5 -- GRID RECORD:          2 LAYERS,     50000 ROWS AND     30000 COLUMNS DO NOT MAKE A GRID:"
         " EACH MUST BE 1 OR MORE AND THE CELLS AT MOST 2147483647.  STOPPING!"},
        // Three counts whose product does not even fit 8 bytes.
        {"2000000000", "2000000000", "2000000000",
         " File t.bas, line 3: BAS5 -- GRID RECORD: 2000000000 LAYERS,2000000000 ROWS AND2000000000 COLUMNS DO NOT MAKE A GRID:"
         " EACH MUST BE 1 OR MORE AND THE CELLS AT MOST 2147483647.  STOPPING!"},
    };
    for (const Case& c : cases) {
        BasFile bas;
        bas.grid = test::fixed_fields({c.nlay, c.nrow, c.ncol, "0", "4"});
        bas.grid.pop_back();  // the record's line end comes from the file text
        NamedModel m(LIST_AND_BAS, bas);
        EXPECT_EQ(m.run().exit_status, 1) << c.message;
        const auto lst = m.listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), c.message);
    }
}

TEST(NameFile, ListingOnAnotherUnitReceivesOnlyTheNameFileEcho) {
    NamedModel m({"LIST 7 t.lst", "BAS 1 t.bas"});
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_GE(find_block(lst, {" OPENING t.bas"}), 0);
    EXPECT_EQ(find_block(lst, {"1" + std::string(26, ' ') + "BRAVEN Version 1.01"}), -1);
    EXPECT_NE(r.console.find("BRAVEN Version 1.01"), std::string::npos);
}

TEST(BasicOptions, FreeFormatTimeUnitAndRunModeRules) {
    BasFile bas;
    bas.grid = "1 1 3 0 0 0 0 0 0 0";
    bas.options = "CHTOCH FREE";
    bas.record5 = "0 1";
    bas.record7 = "-999.0 0.0";
    bas.periods = "1.0 1 1.0 SS 0";
    NamedModel m(LIST_AND_BAS, bas);
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{" THE FREE FORMAT OPTION HAS BEEN SELECTED"},
              {"     1 LAYERS         1 ROWS         3 COLUMNS",
               "        0 STRESS PERIOD(S) IN SIMULATION", " MODEL TIME UNITS ARE UNDEFINED", "", " I/O UNITS:"},
              {"           61 ELEMENTS IN X ARRAY ARE USED BY BAS"}}))
        << joined(lst);
    // CHTOCH has no lasting effect: the ninth field of the grid record was 0.
    EXPECT_EQ(find_block(lst, {" CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS"}), -1);
}

TEST(BasicOptions, TimeUnitsAndOptionMessages) {
    struct Case {
        int itmuni;
        std::string line;
    };
    const Case cases[] = {{0, " MODEL TIME UNITS ARE UNDEFINED"}, {1, " MODEL TIME UNIT IS SECONDS"},
                          {5, " MODEL TIME UNIT IS YEARS"}};
    for (const Case& c : cases) {
        BasFile bas;
        char grid[128];
        std::snprintf(grid, sizeof grid, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d", 1, 1, 3, 0,
                      c.itmuni, 0, 1, 0, 1, 1);
        bas.grid = grid;
        bas.options = "XSECTION";
        NamedModel m(LIST_AND_BAS, bas);
        auto r = m.run();
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.listing();
        EXPECT_TRUE(test::has_blocks_in_order(
            lst, {{c.line, " CROSS SECTION OPTION IS SPECIFIED",
                   " CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS",
                   " SUBSURFACE NOT INCLUDED IN SIMULATION",
                   std::string(28, ' ') + "INDEX OF DUAL DOMAIN SIMULATION...........(IDUAL) =          1",
                   std::string(28, ' ') + "              = 0 FOR SINGLE DOMAIN"}}))
            << joined(lst);
    }
}

TEST(SlotRules, AdaptiveStepsSwitchOutputControlOff) {
    BasFile bas;
    bas.options = units_record({{12, 22}, {22, 23}});
    BaseNameModel m(bas);
    auto r = m.run();
    // Adaptive time stepping itself is not in this build yet: its reader stops.
    EXPECT_EQ(r.exit_status, 1);
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"***WARNING - IUNIT(12) IS SET TO 0 WHEN NEW ATO4 PACKAGE IS USED; IUNIT(12) DATA NOT REQUIRED"},
              {"         I/O UNIT:   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
               "", " ELEMENT OF IUNIT:  21  22  23  24  25  26  27  28  29  30  31  32  33  34  35  36  37  38  39  40",
               " PACKAGE NAME    : FWL ATO PCN HCN OLF CHF PRL OBS GFD FHB IPT RCT SLC LMG PG5 RES WL5 SFR LK3 GAG",
               "         I/O UNIT:   0  23   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0"}}))
        << joined(lst);
}

// The refusal of a transport run without a solver of the global system
// names the file that gives the units, here the option line of the basic
// file, and the slots to give one.
TEST(SlotRules, TransportRunsNeedASparseSolverAndTransportInput) {
    struct Case {
        std::map<int, int> units;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {{{17, 20}},
         {" *** TRANSPORT NEEDS SOLVER, SO SET IUNIT 13, 34 OR 35 > 0  AND GIVE INPUT FILE FOR PCG, LMG "
          "OR PCG5 SOLVER. **********",
          " THE OPTION LINE OF THE BASIC FILE run.BAS GIVES NO SOLVER OF THE GLOBAL SYSTEM A UNIT: GIVE ONE OF "
          "SLOTS 13 (PG4), 34 (LMG) OR 35 (PG5) A UNIT OF 1 OR MORE"}},
        {{{13, 20}},
         {" ***  NEED BASIC TRANSPORT DATA, SO SET IUNIT 17 > 0  AND GIVE FILE FOR BTN INPUT.**********"}},
    };
    for (const Case& c : cases) {
        BasFile bas;
        bas.grid = "         1         1         3         1         4         1";
        bas.options = units_record(c.units);
        BaseNameModel m(bas);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, 1);
        const auto lst = m.listing();
        EXPECT_GE(find_block(lst, {" BOTH FLOW AND TRANSPORT WILL BE SIMULATED"}), 0) << joined(lst);
        EXPECT_GE(find_block(lst, c.message), 0) << joined(lst);
        EXPECT_EQ(find_block(lst, {" I/O UNITS:"}), -1);
    }
}

TEST(SlotRules, NegativeLakeUnitSelectsTheNewerSetAndCancelsTheDatum) {
    BasFile bas;
    bas.options = units_record({{39, -41}});
    bas.record7 = "    -999.0     100.0";
    BaseNameModel m(bas);
    test::write_text(m.dir / "run.LK3", "         1         0\n       0.3         0       0.0\n");
    auto r = m.run();
    // The newer lake routines read the file's define records and the run,
    // of no stress period, ends after its static input (the cancelled datum
    // is checked in-process, test_bas5_static).
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"         I/O UNIT:   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0  41   0"},
              {" LAK3 -- LAKE PACKAGE, VERSION 3, 5/20/2006 INPUT READ FROM UNIT 41"}}))
        << joined(lst);
}

TEST(BasicOptions, OptionWordOnTheUnitRecordSpoilsTheUnitRead) {
    BasFile bas;
    bas.options = "FREE";
    BaseNameModel m(bas);
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.console.find(" Error: In reading the input file"), std::string::npos) << r.console;
}

TEST(NodeCounts, ChannelMaximaAndMultiNodeWellsEnterTheLayout) {
    struct Case {
        std::string options;
        std::vector<std::string> entries;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> expected;
        std::string stop_line;   // the line of the stop that ends the run, "-": none
    };
    const std::string channel_options = "         0         0         0      9.81       0.0         0       1.0\n";
    const std::string solver_stop =
        " CHF1 -- CHANNEL FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: PG4, LMG OR PG5. STOPPING";
    const Case cases[] = {
        // 3 cells + 12 channel nodes: N = 15, BUFF of its own (MXCHN nonzero).
        // The channel package is defined; without a solver of the global
        // system the define pass ends the run.
        {"",
         {"CHF 26 t.chf"},
         {{"t.chf", "channel options\n        12         4         1         1         1         1"
                    "         0         0         0         0         0         0\n" + channel_options}},
         {" ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS",
          " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
          "          160 ELEMENTS IN X ARRAY ARE USED BY BAS"},
         solver_stop},
        // A network of no reach, or of fewer segments than reaches, is
        // switched off by the channel package: no channel node enters the
        // layout (N = 3, RHS and BUFF shared).
        {"",
         {"CHF 26 t.chf"},
         {{"t.chf", "channel options\n        12         0         1         1         1         1"
                    "         0         0         0         0         0         0\n" + channel_options}},
         {" ARRAYS RHS AND BUFF WILL SHARE MEMORY."},
         "-"},
        {"",
         {"CHF 26 t.chf"},
         {{"t.chf", "channel options\n         3         4         1         1         1         1"
                    "         0         0         0         0         0         0\n" + channel_options}},
         {" ARRAYS RHS AND BUFF WILL SHARE MEMORY."},
         "-"},
        // 3 cells + 2 wells of 3 and 1 nodes: N = 7.
        {"",
         {"WL5 37 t.wl5"},
         {{"t.wl5", "         2\n"
                    "         1         3         1         1     0.100     0.100     0.100\n"
                    "         2         2         1         2     0.100     0.100     0.100\n"}},
         {" ARRAYS RHS AND BUFF WILL SHARE MEMORY.",
          " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
          "           89 ELEMENTS IN X ARRAY ARE USED BY BAS"},
         " File t.wl5, line 2: ***LEND MUST BE <= NLAY***"},
        {"FREE",
         {"WL5 37 t.wl5"},
         {{"t.wl5", "2\n1 3 1 1 0.1 0.1 0.1\n2,2,1,2,0.1,0.1,0.1\n"}},
         {" ARRAYS RHS AND BUFF WILL SHARE MEMORY.",
          " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
          "           89 ELEMENTS IN X ARRAY ARE USED BY BAS"},
         " File t.wl5, line 2: ***LEND MUST BE <= NLAY***"},
    };
    for (const Case& c : cases) {
        BasFile bas;
        bas.options = c.options;
        if (c.options == "FREE") {
            bas.grid = "1 1 3 0 4";
            bas.record5 = "0 1";
            bas.record7 = "-999.0 0.0";
        }
        NamedModel m(with(LIST_AND_BAS, c.entries), bas);
        for (const auto& [name, text] : c.files) test::write_text(m.dir / name, text);
        auto r = m.run();
        const auto lst = m.listing();
        EXPECT_GE(find_block(lst, c.expected), 0) << joined(lst);
        if (c.stop_line == "-") continue;   // the run goes on without channels
        EXPECT_EQ(r.exit_status, 1) << r.console;
        // The well package stops on the three-layer well of this one-layer
        // grid, after the basic model has counted the nodes.
        EXPECT_GE(find_block(lst, {c.stop_line}), 0) << joined(lst);
    }
}

TEST(BasicArrays, ElementCountsOfTheLayout) {
    struct Case {
        std::string grid;
        std::string record5;
        std::vector<std::string> entries;
        std::vector<std::string> expected;
    };
    const std::string flow = "         1         1         3         0         4";
    const Case cases[] = {
        {flow, "         0         0", {},
         {" ARRAYS RHS AND BUFF WILL SHARE MEMORY.",
          " INITIAL HEAD WILL NOT BE KEPT THROUGHOUT THE SIMULATION, WHICH MEANS",
          " DRAWDOWN CANNOT BE CALCULATED", "           58 ELEMENTS IN X ARRAY ARE USED BY BAS",
          "           58 ELEMENTS OF X ARRAY USED", "!!!X ARRAY Allocated for         69 Elements"}},
        // The sparse solver forces BUFF its own space.
        {flow, "         0         1", {"PG4 13 t.pg4"},
         {" ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS",
          " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
          "           64 ELEMENTS IN X ARRAY ARE USED BY BAS"}},
        // Transport on saved flows: no STRT, one block for the cell arrays
        // and BUFF, 6 columns of IOFLG, the face flows and the work block.
        {flow + "         2", "         0         1", {"PG4 13 t.pg4", "BTN 17 t.btn"},
         {" ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS",
          " INITIAL HEAD WILL NOT BE KEPT THROUGHOUT THE SIMULATION, WHICH MEANS",
          " DRAWDOWN CANNOT BE CALCULATED", "           64 ELEMENTS IN X ARRAY ARE USED BY BAS"}},
    };
    for (const Case& c : cases) {
        BasFile bas;
        bas.grid = c.grid;
        bas.record5 = c.record5;
        NamedModel m(with(LIST_AND_BAS, c.entries), bas);
        test::write_text(m.dir / "t.pg4", "        20        20         0         0         0         0         0\n"
                                          "    1.0E-4         1    1.0E-6\n");
        test::write_text(m.dir / "t.btn", "");
        auto r = m.run();
        // The transport run stops in the transport define step, after the
        // basic model's, on its empty BTN file. A run of no stress periods
        // with the sparse solver alone ends normally.
        const bool transport = c.entries.size() == 2;
        EXPECT_EQ(r.exit_status, transport ? 1 : 0) << r.console;
        const auto lst = m.listing();
        if (transport) {
            EXPECT_GE(find_block(lst, {" ERROR READING RECORD 1 OF THE BTN FILE", " Error: End of the file",
                                       " File t.btn ended before its first line, while reading a record of format "
                                       "(10I10)"}),
                      0)
                << joined(lst);
            ASSERT_FALSE(lst.empty());
            EXPECT_EQ(lst.back(), " File t.btn ended before its first line, while reading a record of format (10I10)")
                << joined(lst);
        }
        EXPECT_GE(find_block(lst, c.expected), 0) << joined(lst);
    }
}

TEST(BasicStatic, ReadFaultsOfTheStaticRecords) {
    struct Case {
        BasFile bas;
        std::string console;
    };
    BasFile bad_heads;
    bad_heads.heads = "INTERNAL 1.0 (FREE) 12\n10.0 abc 0.0";
    BasFile short_file;
    short_file.record7 = "";
    short_file.heads = "";
    short_file.periods = "";
    const Case cases[] = {
        {bad_heads, " Error: In reading the input file"},
        {short_file, " Error: End of the file"},
    };
    for (const Case& c : cases) {
        NamedModel m(LIST_AND_BAS, c.bas);
        // The file ends where its records end: drop the trailing empty lines.
        std::string text = c.bas.text();
        while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
            text.pop_back();
        test::write_text(m.dir / "t.bas", text);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, 1) << c.console;
        EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
    }
}

TEST(BasicStatic, ConversionFaultInThePrePassReachesTheListing) {
    BasFile bas;
    bas.boundary = "INTERNAL x (FREE) 3\n-1 1 -1";
    NamedModel m(LIST_AND_BAS, bas);
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 1);
    const std::string lst = test::read_text(m.dir / "t.lst");
    EXPECT_NE(lst.find("ERROR CONVERTING \"x\" TO AN INTEGER"), std::string::npos) << lst;
}

}  // namespace bas5_define_test
}  // namespace pelorin
