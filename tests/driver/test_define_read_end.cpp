// The define pass, the workspaces, the read pass and the end of the run:
// whole runs without stress periods, runs that name packages not in this
// build, and the driver's own rules between the package calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "../basic/bas5_test_tools.hpp"
#include "../basic/model_files.hpp"
#include "basic/slots.hpp"
#include "driver/decisions.hpp"
#include "driver/packages.hpp"
#include "lakes/lak3/lak3.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;
using test::BasFile;
using test::find_block;
using test::joined;
using test::lines_text;

const std::string B10(10, ' ');
const std::string B20(20, ' ');
const std::string END_LINE = B20 + "********** END OF SIMULATION **********";
const std::regex TIME_LINE(B10 + R"(\*\*\*\*\*\*\* SIMULATION TIME = [ 0-9]{5}\.[0-9]{6}SECS \*\*\*\*\*\*\*)");

// A 1 x 1 x 3 model without stress periods, named by t.nam; `mph` is the
// eighth field of the grid record.
struct NoPeriodModel {
    test::TempDir dir;
    explicit NoPeriodModel(const std::vector<std::string>& extra_entries = {}, const std::string& mph = "0") {
        std::vector<std::string> entries = {"LIST 6 t.lst", "BAS 1 t.bas"};
        entries.insert(entries.end(), extra_entries.begin(), extra_entries.end());
        test::write_text(dir / "t.nam", lines_text(entries));
        BasFile bas;
        char grid[96];
        std::snprintf(grid, sizeof grid, "%10d%10d%10d%10d%10d%10d%10d%10s", 1, 1, 3, 0, 4, 0, 0, mph.c_str());
        bas.grid = grid;
        test::write_text(dir / "t.bas", bas.text());
    }
    test::RunResult run() { return test::run_program(dir.path(), {"3", "t.nam"}); }
    std::vector<std::string> listing() { return test::trimmed_lines(dir / "t.lst"); }
    std::vector<std::string> stamp() { return test::read_lines(dir / "KESSTMP.DAT"); }
};

// The last lines of a normal end, as the listing and the console both show
// them: two empty lines, the elapsed time, an empty line, an empty line, the
// closing line.
void expect_end_lines(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 6u);
    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 6], "");
    EXPECT_EQ(lines[n - 5], "");
    EXPECT_TRUE(std::regex_match(lines[n - 4], TIME_LINE)) << lines[n - 4];
    EXPECT_EQ(lines[n - 3], "");
    EXPECT_EQ(lines[n - 2], "");
    EXPECT_EQ(lines[n - 1], END_LINE);
}

TEST(RunWithoutPeriods, EndsNormallyWithTheWorkspaceAndEndLines) {
    NoPeriodModel m;
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    // 61 elements of the basic model: X has 61 + 11, RX and IR 11 each (RZ
    // is left out of the count).
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"           61 ELEMENTS OF X ARRAY USED", "!!!X ARRAY Allocated for         72 Elements",
               "!!!RX AND IR ARRAYS Allocated for         22 Elements", "",
               " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1"},
              {"0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT  0"}}))
        << joined(lst);
    expect_end_lines(lst);
    const auto console = test::trimmed_lines_of(r.console);
    EXPECT_TRUE(test::has_blocks_in_order(console, {{" Allocating array space, please wait....."},
                                                    {" ... SIMULATION BEGINS ..."}}))
        << r.console;
    EXPECT_EQ(console[console.size() - 7], " ... SIMULATION BEGINS ...") << r.console;
    expect_end_lines(console);
    // No stress period ran: no console header.
    EXPECT_EQ(r.console.find("STRESS PERIOD ="), std::string::npos) << r.console;
    EXPECT_EQ(m.stamp(), std::vector<std::string>{"    1  Run completed successfully"});
}

TEST(RunWithoutPeriods, TimeMarkerFileOnlyWhenAskedFor) {
    struct Case {
        std::string flag;
        bool created;
    };
    for (const Case& c : {Case{"-1", false}, Case{"0", false}, Case{"1", true}, Case{"3", true}}) {
        NoPeriodModel m({}, c.flag);
        auto r = m.run();
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(fs::exists(m.dir / "t.mph"), c.created) << c.flag;
        if (c.created) EXPECT_EQ(fs::file_size(m.dir / "t.mph"), 0u);
    }
}

// Input that a package's define step refuses stops the run there, before
// the arrays are allocated, with one line on the listing. The run stamp
// keeps its start line and the files written so far are complete.
TEST(DefineStepRefusal, StopsTheRunWithOneLineOnTheListing) {
    struct Case {
        std::string entry;
        std::string line;
        bool after_allocation;  // stopped in the read pass
        std::string input = "package input\n";
    };
    // A several-donor reaction module without its donors.
    const Case cases[] = {
        {"RCT 12 t.pkg", " File t.pkg, line 2: RCT1: MODULE 9 NEEDS NSPECI = 7 OR MORE (ONE DONOR AT LEAST), FOUND 1",
         false,
         "0\n    9   10    0    1    0    0\n"},
    };
    for (const Case& c : cases) {
        NoPeriodModel m({c.entry}, "1");
        test::write_text(m.dir / "t.pkg", c.input);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, 1) << c.entry << r.console;
        const auto lst = m.listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), c.line) << joined(lst);
        EXPECT_EQ(find_block(lst, {"!!!RX AND IR ARRAYS Allocated for         22 Elements"}) >= 0,
                  c.after_allocation)
            << joined(lst);
        EXPECT_EQ(find_block(lst, {END_LINE}), -1);
        EXPECT_EQ(r.console.find("END OF SIMULATION"), std::string::npos) << r.console;
        EXPECT_EQ(m.stamp(), std::vector<std::string>{"    0  Run begun"}) << c.entry;
        EXPECT_TRUE(fs::exists(m.dir / "t.mph")) << c.entry;
    }
}

// ---------------------------------------------------------------- the driver's rules, in-process

struct Rules : ::testing::Test {
    test::InProcessRun run;
    SharedData s;
    RunState state;
    void SetUp() override { run.open_listing(); }
    // Runs a rule; the exit status of its stop, or -1.
    template <class F>
    int status_of(F rule) {
        try {
            rule();
        } catch (const RunStop& stop) {
            return stop.status();
        }
        return -1;
    }
};

TEST_F(Rules, DecouplingDecision) {
    struct Case {
        int olf_slot, chf_slot, iolfcpl, ichfcpl;
        int idecoup, iolfcpl_after, ichfcpl_after;
        bool stops;
        int ato_slot = 22;   // adaptive time stepping on
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, false, 0},
        {25, 0, 1, 0, 0, 1, 0, false, 0},   // coupled modes stay as they are
        {25, 0, 2, 0, 1, 2, 2, false},   // overland mode 2, no channel: the channel takes 2
        {0, 26, 0, 3, 1, 3, 3, false},   // channel mode 3 alone: the overland takes 3
        {25, 26, 2, 2, 1, 2, 2, false},
        // Both on with different modes, decoupled or not: the run stops.
        {25, 26, 2, 1, 1, 2, 1, true},
        {25, 26, 2, 3, 1, 2, 3, true},
        // A decoupled mode without adaptive time stepping, which sizes the
        // sub-steps: the run stops, naming the scheme.
        {25, 0, 2, 0, 1, 2, 0, true, 0},
        {0, 26, 0, 3, 1, 0, 3, true, 0},
    };
    for (const Case& c : cases) {
        s = SharedData{};
        if (c.olf_slot) s.iunit(slots::OLF) = c.olf_slot;
        if (c.chf_slot) s.iunit(slots::CHF) = c.chf_slot;
        if (c.ato_slot) s.iunit(slots::ATO) = c.ato_slot;
        s.IOLFCPL = c.iolfcpl;
        s.ICHFCPL = c.ichfcpl;
        s.NSUBDC = 7;
        const int status = status_of([&] { decide_decoupling(s); });
        EXPECT_EQ(status, c.stops ? 1 : -1);
        EXPECT_EQ(s.IDECOUP, c.idecoup);
        EXPECT_EQ(s.NSUBDC, 1);
        if (!c.stops) {
            EXPECT_EQ(s.IOLFCPL, c.iolfcpl_after);
            EXPECT_EQ(s.ICHFCPL, c.ichfcpl_after);
        }
    }
    const auto lst = run.listing();
    const std::string ato = ": THE DECOUPLED SURFACE-WATER ITERATION NEEDS THE ADAPTIVE TIME-STEPPING PACKAGE (ATO), "
                            "WHICH SIZES ITS SUB-STEPS. STOPPING";
    EXPECT_EQ(lst, (std::vector<std::string>{" ISCHEMEC .NE. ISCHEME, STOPPING", " ISCHEMEC .NE. ISCHEME, STOPPING",
                                             " ISCHEME = 2" + ato, " ISCHEMEC = 3" + ato}));
}

TEST_F(Rules, OverlandFlowNeedsASolverOfTheGlobalSystem) {
    struct Case {
        std::vector<int> slots;
        bool stops;
    };
    // Overland flow (25) with the cell solvers SIP (9), PG2 (15), or none,
    // stops; with PG4 (13), LMG (34) or PG5 (35) it goes on; without
    // overland flow nothing is asked.
    const Case cases[] = {{{25, 9}, true}, {{25, 15}, true}, {{25}, true}, {{25, 13}, false},
                          {{25, 34}, false}, {{25, 35}, false}, {{9}, false}};
    for (const Case& c : cases) {
        s = SharedData{};
        s.NAME_FILE_MODE = -1;
        s.NAME_FILE_PATH = "m.nam";
        for (int slot : c.slots) s.iunit(slot) = 40 + slot;
        EXPECT_EQ(status_of([&] { check_surface_solver(s); }), c.stops ? 1 : -1) << c.slots.size();
    }
    const std::string line =
        " OLF1 -- OVERLAND FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: PG4, LMG OR PG5. STOPPING";
    EXPECT_EQ(run.listing(), std::vector<std::string>(3, line));
}

// Channel flow needs a solver of the global system as overland flow does;
// with both on, the overland package is named.
TEST_F(Rules, ChannelFlowNeedsASolverOfTheGlobalSystem) {
    struct Case {
        std::vector<int> slots;
        bool stops;
    };
    const Case cases[] = {{{26, 9}, true}, {{26}, true}, {{26, 13}, false}, {{26, 35}, false}, {{25, 26}, true}};
    for (const Case& c : cases) {
        s = SharedData{};
        s.NAME_FILE_MODE = -1;
        s.NAME_FILE_PATH = "m.nam";
        for (int slot : c.slots) s.iunit(slot) = 40 + slot;
        EXPECT_EQ(status_of([&] { check_surface_solver(s); }), c.stops ? 1 : -1) << c.slots.size();
    }
    const std::string channel =
        " CHF1 -- CHANNEL FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: PG4, LMG OR PG5. STOPPING";
    const std::string overland =
        " OLF1 -- OVERLAND FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: PG4, LMG OR PG5. STOPPING";
    EXPECT_EQ(run.listing(), (std::vector<std::string>{channel, channel, overland}));
}

// Density species inside the flow iterations beside species that are not
// cannot share a process that couples the species: each density call would
// react the others again and the per-step transport the density species.
// Every species a density species, the density transport lagged, a
// transport-only run or no coupling process goes on.
TEST_F(Rules, DensitySpeciesInsideTheFlowIterationsRefuseSpeciesCoupledToThem) {
    struct Case {
        int run_mode, nspeci, ndens, ilag;
        int kinetics, kinetics_immobile, ieqpart, slc;
        bool stops;
    };
    const Case cases[] = {
        {1, 3, 1, 0, 1, 0, 0, 0, true},
        {1, 3, 2, 0, 0, 2, 0, 0, true},   // the immobile domain's reactions
        {1, 3, 1, 0, -1, 0, 0, 0, true},  // a negative module still couples in the tests
        {1, 2, 1, 0, 0, 0, 2, 0, true},
        {1, 2, 1, 0, 0, 0, 0, 1, true},
        {1, 3, 3, 0, 1, 0, 2, 1, false},  // every species a density species
        {1, 3, 1, 1, 1, 0, 2, 1, false},  // lagged: every species once per step
        {2, 3, 1, 0, 1, 0, 0, 0, false},  // no flow iterations
        {1, 3, 1, 0, 0, 0, 1, 0, false},  // air-water partitioning couples nothing
        {1, 3, 0, 0, 1, 0, 0, 0, false},
    };
    auto pk = std::make_unique<Packages>();
    for (const Case& c : cases) {
        s = SharedData{};
        s.RUN_MODE = c.run_mode;
        s.NSPECI = c.nspeci;
        s.NDENS = c.ndens;
        s.ILAG = c.ilag;
        s.SLC_ACTIVE = c.slc;
        pk->rct1.mobile.KINETICS = c.kinetics;
        pk->rct1.immobile.KINETICS = c.kinetics_immobile;
        pk->tra1.IEQPART = c.ieqpart;
        EXPECT_EQ(status_of([&] { check_density_coupling(s, *pk); }), c.stops ? 1 : -1)
            << c.ndens << " of " << c.nspeci;
    }
    const std::string head = " TRA1 -- ONLY ";
    const std::string tail = " COUPLES THEM TO THE OTHERS: MAKE EVERY SPECIES A DENSITY SPECIES (NDENS = NSPECI) OR "
                             "LAG THE DENSITY TRANSPORT (ILAG = 1). STOPPING";
    const std::string inside = " SPECIES ARE DENSITY SPECIES TRANSPORTED INSIDE THE FLOW ITERATIONS (ILAG = 0), BUT THE ";
    EXPECT_EQ(run.listing(), (std::vector<std::string>{
                                 head + "1 OF THE 3" + inside + "KINETIC REACTION PACKAGE" + tail,
                                 head + "2 OF THE 3" + inside + "KINETIC REACTION PACKAGE" + tail,
                                 head + "1 OF THE 3" + inside + "KINETIC REACTION PACKAGE" + tail,
                                 head + "1 OF THE 2" + inside + "NAPL PARTITIONING (IEQPART = 2)" + tail,
                                 head + "1 OF THE 2" + inside + "SALT-CHEMISTRY PACKAGE" + tail,
                             }));
}

// A transport run with the pipes of the conduit flow process stops: the
// water the pipes exchange with their cells would carry no solute. Conduit
// layers alone, a flow-only run or no conduit process go on.
TEST_F(Rules, TransportRefusesThePipesOfTheConduitProcess) {
    struct Case {
        int run_mode, cfp_slot, cfp_mode;
        bool stops;
    };
    const Case cases[] = {
        {1, 45, 1, true}, {2, 45, 3, true},    // pipes; pipes and layers, transport on saved flows
        {1, 45, 2, false},                     // conduit layers only
        {0, 45, 1, false},                     // flow only
        {1, 0, 1, false},                      // no conduit process
    };
    auto pk = std::make_unique<Packages>();
    for (const Case& c : cases) {
        s = SharedData{};
        s.RUN_MODE = c.run_mode;
        if (c.cfp_slot) s.iunit(c.cfp_slot) = 60;
        pk->cfp1.CFP_MODE = c.cfp_mode;
        EXPECT_EQ(status_of([&] { check_conduit_transport(s, *pk); }), c.stops ? 1 : -1)
            << c.run_mode << " " << c.cfp_mode;
    }
    auto line = [](int mode) {
        return " CFP -- THE CONDUIT FLOW PROCESS WITH PIPES (CFP_MODE = " + std::to_string(mode) +
               ") CANNOT RUN WITH TRANSPORT: THE SOLUTE CARRIED BY THE WATER THE PIPES EXCHANGE WITH THE CELLS IS "
               "NOT SIMULATED. USE CONDUIT LAYERS ONLY (CFP_MODE = 2) OR A FLOW-ONLY RUN. STOPPING";
    };
    EXPECT_EQ(run.listing(), (std::vector<std::string>{line(1), line(3)}));
}

TEST_F(Rules, InogwsIsClearedByTheSolversThatSolveTheSubsurface) {
    struct Case {
        std::vector<int> slots;
        int inogws;
        std::vector<std::string> lines;
        int inogws_after;
    };
    const std::string lmg = " INOGWS FLAG TURNED OFF: LMG SOLVER IS USED";
    const std::string pcg5 = " INOGWS FLAG TURNED OFF: PCG5 SOLVER IS USED";
    const Case cases[] = {
        {{35}, 1, {pcg5}, 0},
        {{34, 35}, 1, {lmg, pcg5}, 0},
        {{34}, 1, {lmg}, 0},
        {{34}, 0, {}, 0},
        {{13}, 1, {}, 1},  // PCG4 solves the surface rows alone
        {{9}, 1, {}, 1},
    };
    for (const Case& c : cases) {
        test::InProcessRun own;
        own.open_listing();
        SharedData t;
        for (int slot : c.slots) t.iunit(slot) = 30 + slot;
        t.INOGWS = c.inogws;
        apply_inogws_rule(t);
        EXPECT_EQ(t.INOGWS, c.inogws_after);
        EXPECT_EQ(own.listing(), c.lines);
    }
}

// A run that solves flow needs a solver, and a flow package unless INOGWS 1
// with PG4 alone leaves the subsurface out. A run of no stress period and
// transport on saved flows (RUN_MODE 2) solve no flow and need neither.
TEST_F(Rules, SolverAndFlowPackageAreNamed) {
    struct Case {
        std::vector<int> slots;
        int inogws;
        bool stops;
        int nper = 1;
        int run_mode = 0;
    };
    // Named by a name file, the run names it.
    const std::string no_solver = " NAME FILE m.nam NAMES NO SOLVER PACKAGE: ADD A LINE FOR ONE OF SIP, DE4, SOR, "
                                  "PG2, PG4, LMG OR PG5 (ITS TYPE, A UNIT AND ITS FILE).  STOPPING!";
    const std::string no_flow = " NAME FILE m.nam NAMES NO FLOW PACKAGE: ADD A LINE FOR ONE OF BCF OR GFD (ITS TYPE, "
                                "A UNIT AND ITS FILE), OR LEAVE THE SUBSURFACE OUT WITH INOGWS = 1 IN THE GRID RECORD "
                                "OF THE BASIC FILE AND THE PG4 SOLVER.  STOPPING!";
    const Case cases[] = {
        {{1, 9}, 0, false},  {{29, 35}, 0, false}, {{1, 10}, 0, false}, {{1, 11}, 0, false}, {{1, 15}, 0, false},
        {{1, 34}, 0, false}, {{13}, 1, false},
        {{}, 0, false, 0},     // no stress period: nothing is solved
        {{}, 0, false, 1, 2},  // transport on saved flows
        {{1}, 0, true},        // no solver
        {{}, 1, true},
        {{1}, 0, true, 1, 1},  // flow and transport solve flow
        {{9}, 0, true},        // no flow package
        {{13}, 0, true},
        {{9}, 1, true},        // a cell solver solves the subsurface whatever INOGWS says
        {{13, 34}, 1, true},   // LMG clears INOGWS
        {{35}, 1, true},
    };
    for (const Case& c : cases) {
        s = SharedData{};
        s.NAME_FILE_MODE = -1;
        s.NAME_FILE_PATH = "m.nam";
        for (int slot : c.slots) s.iunit(slot) = 40 + slot;
        s.INOGWS = c.inogws;
        s.NPER = c.nper;
        s.RUN_MODE = c.run_mode;
        EXPECT_EQ(status_of([&] { check_solver_and_flow_packages(s); }), c.stops ? 1 : -1) << c.slots.size();
    }
    EXPECT_EQ(run.listing(), (std::vector<std::string>{no_solver, no_solver, no_solver, no_flow, no_flow, no_flow,
                                                        no_flow, no_flow}));
}

TEST_F(Rules, SolverRowsOfTheGlobalSystem) {
    struct Case {
        int inogws, idecoup, first, last;
    };
    // 12 subsurface nodes, 20 in all.
    for (const Case& c : {Case{0, 0, 1, 20}, Case{1, 0, 13, 20}, Case{0, 1, 1, 12}, Case{1, 1, 13, 12}}) {
        s.SUBSURFACE_NODE_COUNT = 12;
        s.TOTAL_NODE_COUNT = 20;
        s.INOGWS = c.inogws;
        s.IDECOUP = c.idecoup;
        set_solver_rows(s);
        EXPECT_EQ(s.SOLVER_ROW_FIRST, c.first);
        EXPECT_EQ(s.SOLVER_ROW_LAST, c.last);
    }
}

TEST_F(Rules, LakeAndStreamPackagesOfDifferentVersionsStop) {
    struct Case {
        int lak, sfr;
        int status;   // -1: the link routine returns
        std::vector<std::string> lines;
    };
    const std::string mixed = " *** USE NEW/OLD LAK AND SFR PACKAGE CONSISTENTLY";
    // Matching versions run their link routine: with no lakes and no
    // segments it lists two empty tables with their maxima of 0.
    const std::vector<std::string> empty_links = {
        "      LAKE     INFLOWING STREAM SEGMENT", "", " MAXIMUM NUMBER OF STREAMS INFLOWING TO A LAKE IS    0", "",
        "      LAKE     OUTFLOWING STREAM SEGMENT", "", " MAXIMUM NUMBER OF STREAMS OUTFLOWING FROM A LAKE IS    0",
        ""};
    const Case cases[] = {
        {1, 0, 1, {mixed}},
        {0, 1, 1, {mixed}},
        {1, 1, -1, empty_links},
        {0, 0, -1, empty_links},
    };
    for (const Case& c : cases) {
        test::InProcessRun own;
        own.open_listing();
        SharedData t;
        Lak3Package lake;
        t.LAK_VERSION_SWITCH = c.lak;
        t.SFR_VERSION_SWITCH = c.sfr;
        EXPECT_EQ(status_of([&] { link_lakes_and_streams(t, lake); }), c.status);
        EXPECT_EQ(own.listing(), c.lines);
    }
}

TEST_F(Rules, ElapsedTimeAndAllocationFailureLayouts) {
    // F12.6 after the text; a time that does not fit shows asterisks.
    write_simulation_time(s, 9000.0f);
    write_simulation_time(s, 100000.0f);
    write_allocation_failure(6, "X Array of", 123456789, 1);
    write_allocation_failure(6, "RX AND IR", 22, 12);
    EXPECT_EQ(run.listing(),
              (std::vector<std::string>{"", "", B10 + "******* SIMULATION TIME =  9000.000000SECS *******", "",
                                        "", "", B10 + "******* SIMULATION TIME = ************SECS *******", "",
                                        " ERROR - Allocating Memory",
                                        "   Attempted to allocate for X Array of  123456789 Elements",
                                        "   Memory Error:     1", " ERROR - Allocating Memory",
                                        "   Attempted to allocate for RX AND IR         22 Elements",
                                        "   Memory Error:    12"}));
    // The elapsed time is in seconds since the clock start, counted forward
    // on the monotonic clock: a start 2.5 s back reads at least 2.5 (a
    // reversed difference would be negative, milliseconds would be 2500).
    state.clock_start = std::chrono::steady_clock::now() - std::chrono::milliseconds(2500);
    const float elapsed = elapsed_seconds(state);
    EXPECT_GE(elapsed, 2.5f);
    EXPECT_LT(elapsed, 62.5f);
    EXPECT_LE(elapsed, elapsed_seconds(state));  // never runs backwards
}

}  // namespace
}  // namespace pelorin
