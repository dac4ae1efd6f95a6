// The check for values that are not finite numbers: a NaN or an infinity
// planted in each domain is found and named by its domain and its node, and
// a run holding only finite values passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "driver/finite_check.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr float NaN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Two layers of 2 rows by 3 columns (12 cells), 6 overland nodes, 2 channel
// nodes and 2 multi-node-well nodes; two species; three pipe nodes and two
// tubes; a budget table of two terms. Every value finite.
struct Model {
    SharedData s;
    ConduitData c;
    Str1Package str;   // off unless a case turns the streams with a reach list on
    Lak2Package lak2;  // off unless a case turns the lakes of version 2 on
    Model() {
        s.NLAY = 2;
        s.NROW = 2;
        s.NCOL = 3;
        s.SUBSURFACE_NODE_COUNT = 12;
        s.OLF_NODE_COUNT = 6;
        s.MXCHN = 2;
        s.WL5_NODE_COUNT = 2;
        s.TOTAL_NODE_COUNT = 22;
        s.NSPECI = 2;
        s.TRANSPORT_ARRAYS_RESERVED = 1;
        s.HNEW_AT = 1;
        s.CONC_AT = 1 + 2 * 22;
        s.ws.X.assign(2 * 22 + 2 * 2 * 22 + 10, 0.0f);
        for (std::size_t n = 1; n <= 22; ++n) s.HNEW()(n) = 10.0;
        s.BUDGET_TABLE.resize(2);
        s.BUDGET_TABLE[0].label = "         STORAGE";
        s.BUDGET_TABLE[1].label = "           WELLS";
        s.BUDGET_TERM_COUNT = 2;
        s.KSTP = 3;
        s.KPER = 2;
        c.CFP_MODE = 1;
        c.MXNODE = 3;
        c.MXTUBE = 2;
        c.HCON.create(s, "HCON", 3);
        c.TUBE_FLOW.create(s, "TUBE_FLOW", 2, 2);
        c.TUBE_RE.create(s, "TUBE_RE", 2);
    }
};

// Three stream reaches: reaches 1 and 2 of segment 1, reach 1 of segment 2.
constexpr int REACH_SEGMENT[] = {1, 1, 2};
constexpr int REACH_NUMBER[] = {1, 2, 1};

// A streamflow-routing package (slot 38) with its reach table of `width`
// values per reach (18 for the older form, 24 for the newer) and its index
// in the stream-lake interface; every value finite.
void routed_streams(Model& m, int width) {
    m.s.iunit(slots::SFR) = 30;
    StreamLakeInterface& i = m.s.stream_lake;
    i.NSS = 2;
    i.NSTRM = 3;
    i.REACH_TABLE_WIDTH = width;
    m.s.ws.RX.assign(static_cast<std::size_t>(3 * width), 1.0f);
    m.s.ws.IR.assign(15, 1);
    reserve_slice(m.s.ws, i.SFR2_REACH_TABLE, 3 * width);
    reserve_slice(m.s.ws, i.SFR2_REACH_INDEX, 15);
    for (int l = 1; l <= 3; ++l) {
        i.reach_index(m.s.ws, 4, l) = REACH_SEGMENT[l - 1];
        i.reach_index(m.s.ws, 5, l) = REACH_NUMBER[l - 1];
    }
}

// The streams with a reach list (slot 14), their reach table in X after
// the model's arrays; every value finite.
void listed_streams(Model& m) {
    m.s.iunit(slots::STR) = 14;
    m.str.MXSTRM = m.str.NSTREM = 3;
    m.str.REACH_TABLE_AT = static_cast<int>(m.s.ws.X.size()) + 1;
    m.str.REACH_CELLS_AT = m.str.REACH_TABLE_AT + 3 * STR_REACH_VALUES;
    m.s.ws.X.resize(m.s.ws.X.size() + 3 * (STR_REACH_VALUES + STR_REACH_CELL_VALUES), 1.0f);
    const StrTables t = STR_TABLES(m.s, m.str);
    for (int l = 1; l <= 3; ++l) {
        t.cell(4, l) = REACH_SEGMENT[l - 1];
        t.cell(5, l) = REACH_NUMBER[l - 1];
    }
}

// Two lakes of version 3 (slot 39), their stages and volumes in the
// stream-lake interface; every value finite.
void lakes_v3(Model& m) {
    m.s.iunit(slots::LK3) = 39;
    StreamLakeInterface& i = m.s.stream_lake;
    i.NLAKES = 2;
    m.s.ws.RX.resize(m.s.ws.RX.size() + 4, 100.0f);
    reserve_slice(m.s.ws, i.LAKE_STAGE, 2);
    reserve_slice(m.s.ws, i.LAK3_VOLUME, 2);
}
float& lake_v3(Model& m, RealSlice StreamLakeInterface::*array, int lake) {
    return slice_view(m.s.ws, m.s.stream_lake.*array)(static_cast<std::size_t>(lake));
}

// Two lakes of version 2 (slot 18), their state table in X after the
// model's arrays; every value finite.
void lakes_v2(Model& m) {
    m.s.iunit(slots::LAK) = 18;
    m.s.stream_lake.NLAKES = 2;
    m.lak2.LAKE_STATE_AT = static_cast<int>(m.s.ws.X.size()) + 1;
    m.lak2.reserved[1] = 2 * LAK2_STATE_VALUES;
    m.s.ws.X.resize(m.s.ws.X.size() + 2 * LAK2_STATE_VALUES, 1.0f);
}
float& lake_v2_stage(Model& m, int lake) { return LAK2_TABLES(m.s, m.lak2).value(1, lake); }

float& routed(Model& m, int column, int reach) { return m.s.stream_lake.reach_value(m.s.ws, column, reach); }
float& listed(Model& m, int column, int reach) { return STR_TABLES(m.s, m.str).value(column, reach); }

struct Case {
    const char* name;
    std::function<void(Model&)> plant;
    std::string domain, node;
    // The package whose arrays the case needs, turned on before the model
    // is checked as all finite.
    std::function<void(Model&)> hold = [](Model&) {};
};

TEST(FiniteCheck, FindsTheValueOfEachDomainAndNamesItsNode) {
    const std::vector<Case> cases = {
        {"grid cell", [](Model& m) { m.s.HNEW()(11) = NaN; }, "GROUNDWATER HEAD", "LAYER 2, ROW 2, COLUMN 2"},
        {"overland node", [](Model& m) { m.s.HNEW()(12 + 5) = INF; }, "OVERLAND STAGE", "ROW 2, COLUMN 2"},
        {"channel node", [](Model& m) { m.s.HNEW()(18 + 2) = -INF; }, "CHANNEL STAGE", "NODE 2"},
        {"multi-node-well node", [](Model& m) { m.s.HNEW()(20 + 1) = NaN; }, "MULTI-NODE WELL HEAD", "NODE 1"},
        {"conduit head", [](Model& m) { m.c.HCON(3) = NaN; }, "CONDUIT HEAD", "NODE 3"},
        {"tube flow", [](Model& m) { m.c.TUBE_FLOW(2, 1) = NaN; }, "CONDUIT FLOW", "TUBE 2"},
        {"Reynolds number", [](Model& m) { m.c.TUBE_RE(1) = INF; }, "CONDUIT REYNOLDS NUMBER", "TUBE 1"},
        {"concentration in a cell", [](Model& m) { m.s.CONC()(22 + 7) = NaN; }, "CONCENTRATION OF SPECIES 2 (GROUNDWATER)",
         "LAYER 2, ROW 1, COLUMN 1"},
        {"concentration in a channel", [](Model& m) { m.s.CONC()(19) = INF; }, "CONCENTRATION OF SPECIES 1 (CHANNEL)",
         "NODE 1"},
        {"budget rate", [](Model& m) { m.s.BUDGET_TABLE[1].rate_out = std::numeric_limits<float>::infinity(); },
         "BUDGET ENTRY WELLS RATE OUT", ""},
        {"budget volume", [](Model& m) { m.s.BUDGET_TABLE[0].cumulative_in = std::numeric_limits<float>::quiet_NaN(); },
         "BUDGET ENTRY STORAGE CUMULATIVE IN", ""},
        {"pipe budget", [](Model& m) { m.c.PB_EXCH_OUT_RATE = NaN; }, "CONDUIT PIPE BUDGET EXCHANGE OUT RATE", ""},
        // The heads come first: a NaN head and the NaN flows it leads to
        // are reported at the head.
        {"head before flow", [](Model& m) { m.c.TUBE_FLOW(1, 1) = NaN; m.s.HNEW()(1) = NaN; }, "GROUNDWATER HEAD",
         "LAYER 1, ROW 1, COLUMN 1"},
        // Stream reaches: the older streamflow routing (18 values per
        // reach), the newer (24) and the streams with a reach list. The
        // reach is named by its segment and its number in the segment, the
        // first one in routing order, and within a reach the value the
        // routing forms first.
        {"older stream depth", [](Model& m) { routed(m, 7, 3) = NaN_F; routed(m, 9, 3) = NaN_F; }, "STREAM DEPTH",
         "SEGMENT 2, REACH 1", [](Model& m) { routed_streams(m, 18); }},
        {"older stream outflow", [](Model& m) { routed(m, 9, 2) = INF_F; }, "STREAM OUTFLOW", "SEGMENT 1, REACH 2",
         [](Model& m) { routed_streams(m, 18); }},
        {"newer stream leakage", [](Model& m) { routed(m, 11, 2) = -INF_F; routed(m, 7, 3) = NaN_F; },
         "STREAM LEAKAGE", "SEGMENT 1, REACH 2", [](Model& m) { routed_streams(m, 24); }},
        {"newer stream stage", [](Model& m) { routed(m, 15, 1) = NaN_F; }, "STREAM STAGE", "SEGMENT 1, REACH 1",
         [](Model& m) { routed_streams(m, 24); }},
        {"reach-list stream inflow", [](Model& m) { listed(m, 10, 3) = NaN_F; }, "STREAM INFLOW", "SEGMENT 2, REACH 1",
         listed_streams},
        {"reach-list stream stage", [](Model& m) { listed(m, 2, 2) = INF_F; listed(m, 11, 2) = NaN_F; },
         "STREAM STAGE", "SEGMENT 1, REACH 2", listed_streams},
        {"head before stream", [](Model& m) { routed(m, 11, 1) = NaN_F; m.s.HNEW()(4) = NaN; }, "GROUNDWATER HEAD",
         "LAYER 1, ROW 2, COLUMN 1", [](Model& m) { routed_streams(m, 18); }},
        // Lakes, named by their number: the stages of every lake come
        // before the volumes; a stream reach that the lake's NaN reached
        // is reported first, the head before both.
        {"lake stage", [](Model& m) { lake_v3(m, &StreamLakeInterface::LAKE_STAGE, 2) = NaN_F; }, "LAKE STAGE", "LAKE 2",
         lakes_v3},
        {"lake volume after the stages",
         [](Model& m) {
             lake_v3(m, &StreamLakeInterface::LAK3_VOLUME, 1) = INF_F;
             lake_v3(m, &StreamLakeInterface::LAKE_STAGE, 2) = NaN_F;
         },
         "LAKE STAGE", "LAKE 2", lakes_v3},
        {"lake volume", [](Model& m) { lake_v3(m, &StreamLakeInterface::LAK3_VOLUME, 2) = -INF_F; }, "LAKE VOLUME",
         "LAKE 2", lakes_v3},
        {"lake of version 2", [](Model& m) { lake_v2_stage(m, 2) = NaN_F; }, "LAKE STAGE", "LAKE 2", lakes_v2},
        {"stream before lake",
         [](Model& m) {
             lake_v3(m, &StreamLakeInterface::LAKE_STAGE, 1) = NaN_F;
             routed(m, 15, 3) = NaN_F;
         },
         "STREAM STAGE", "SEGMENT 2, REACH 1",
         [](Model& m) {
             routed_streams(m, 24);
             lakes_v3(m);
         }},
        {"head before lake",
         [](Model& m) {
             lake_v2_stage(m, 1) = INF_F;
             m.s.HNEW()(12) = NaN;
         },
         "GROUNDWATER HEAD", "LAYER 2, ROW 2, COLUMN 3", lakes_v2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        c.hold(m);
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        c.plant(m);
        const auto found = find_non_finite(m.s, m.c, m.str, m.lak2);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->domain, c.domain);
        EXPECT_EQ(found->node, c.node);
    }
}

TEST(FiniteCheck, ArraysTheRunDoesNotHoldArePassedOver) {
    Model m;
    m.c.CFP_MODE = 2;  // conduit layers only: the pipe arrays are not read
    m.c.PB_CH_IN_RATE = NaN;
    m.s.TRANSPORT_ARRAYS_RESERVED = 0;  // no transport: CONC holds nothing
    m.s.ws.X[static_cast<std::size_t>(m.s.CONC_AT) + 1] = std::numeric_limits<float>::quiet_NaN();
    m.s.BUDGET_TERM_COUNT = 1;  // only the first term is in use
    m.s.BUDGET_TABLE[1].rate_in = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
}

TEST(FiniteCheck, StreamReachesNotInUseArePassedOver) {
    {
        SCOPED_TRACE("streamflow routing turned off");
        Model m;
        routed_streams(m, 18);
        routed(m, 7, 1) = NaN_F;
        m.s.iunit(slots::SFR) = 0;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
    }
    {
        SCOPED_TRACE("reach beyond NSTRM, and a table row the check does not read");
        Model m;
        routed_streams(m, 24);
        m.s.stream_lake.NSTRM = 2;
        routed(m, 9, 3) = NaN_F;
        routed(m, 16, 1) = INF_F;   // streambed conductance
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
    }
    {
        SCOPED_TRACE("reach list: a reach beyond this period's reaches, and the package off");
        Model m;
        listed_streams(m);
        m.str.NSTREM = 2;
        listed(m, 9, 3) = NaN_F;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        listed(m, 9, 1) = NaN_F;
        EXPECT_TRUE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        m.s.iunit(slots::STR) = 0;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
    }
}

TEST(FiniteCheck, LakesNotInUseArePassedOver) {
    {
        SCOPED_TRACE("lakes of version 3 turned off, and a lake beyond NLAKES");
        Model m;
        lakes_v3(m);
        m.s.stream_lake.NLAKES = 1;
        lake_v3(m, &StreamLakeInterface::LAK3_VOLUME, 2) = NaN_F;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        lake_v3(m, &StreamLakeInterface::LAKE_STAGE, 1) = NaN_F;
        EXPECT_TRUE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        m.s.iunit(slots::LK3) = 0;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
    }
    {
        SCOPED_TRACE("lakes of version 2 turned off, and a state value other than the stage");
        Model m;
        lakes_v2(m);
        LAK2_TABLES(m.s, m.lak2).value(2, 1) = INF_F;   // maximum stage
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        lake_v2_stage(m, 1) = NaN_F;
        EXPECT_TRUE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
        m.s.iunit(slots::LAK) = 0;
        EXPECT_FALSE(find_non_finite(m.s, m.c, m.str, m.lak2).has_value());
    }
}

TEST(FiniteCheck, MessageNamesDomainValueNodeStepAndPeriod) {
    Model m;
    EXPECT_EQ(non_finite_message(m.s, {"OVERLAND STAGE", "ROW 2, COLUMN 3", -INF}),
              "           ****OVERLAND STAGE IS NOT A FINITE NUMBER (-Infinity) AT ROW 2, COLUMN 3 IN TIME STEP        3"
              " OF STRESS PERIOD       2****");
    EXPECT_NE(non_finite_message(m.s, {"CONDUIT FLOW", "TUBE 1", NaN}).find("(NaN) AT TUBE 1 IN"), std::string::npos);
    EXPECT_NE(non_finite_message(m.s, {"BUDGET ENTRY WELLS RATE IN", "", INF}).find("(Infinity) IN TIME STEP"),
              std::string::npos);
    EXPECT_NE(non_finite_message(m.s, {"LAKE STAGE", "LAKE 2", NaN}).find("****LAKE STAGE IS NOT A FINITE NUMBER (NaN) AT LAKE 2 IN"),
              std::string::npos);
}

// Row model R (one layer, one row, eleven 10 by 10 columns, transmissivity
// 100, column 1 fixed) with its well at column 11 raised to 1.0E30, one
// steady step of 1.0E10 and closures of 1.0E25, so that the first solve
// converges: the rates of 1.0E30 fit a 4-byte budget entry, the volumes of
// 1.0E40 do not. The run stops as a failed step naming the entry, on the
// console and in the listing, and never ends as a success.
TEST(FiniteCheck, InfiniteBudgetEntryStopsTheRunAsAFailedStep) {
    test::ProgramModelRun m("tests/models/row_model_r",
                            {{"r.wel", "     -50.0", "   -1.0E30"},
                             {"r.bas", "       1.0         1       1.0", "    1.0E10         1       1.0"},
                             {"r.pcg", "    1.0E-6      0.01", "    1.0E25    1.0E25"}});
    const test::RunResult r = m.run("wel.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const std::string stop = "           ****BUDGET ENTRY CONSTANT HEAD CUMULATIVE IN IS NOT A FINITE NUMBER (Infinity) "
                             "IN TIME STEP        1 OF STRESS PERIOD       1****";
    EXPECT_NE(r.console.find("\n\n" + stop + "\n"), std::string::npos) << r.console;
    const std::vector<std::string> lst = m.lines("r.lst");
    const auto at = std::find(lst.begin(), lst.end(), stop);
    ASSERT_NE(at, lst.end()) << test::joined(lst);
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(r.console.find("END OF SIMULATION"), std::string::npos);
}

// Runs `fixture` with `edits` and checks that the run stops as a failed step
// with the line of `what` in time step 1 of stress period 1, after a blank
// line, on the console and in the listing, and never ends as a success.
test::RunResult expect_failed_step_stop(const char* fixture, const std::vector<test::FileEdit>& edits,
                                        const char* name_file, const char* listing, const char* what) {
    test::ProgramModelRun m(fixture, edits);
    const test::RunResult r = m.run(name_file);
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const std::string stop = std::string("           ****") + what + " IN TIME STEP        1 OF STRESS PERIOD       1****";
    EXPECT_NE(r.console.find("\n\n" + stop + "\n"), std::string::npos) << r.console;
    const std::vector<std::string> lst = m.lines(listing);
    const auto at = std::find(lst.begin(), lst.end(), stop);
    EXPECT_NE(at, lst.end()) << test::joined(lst);
    if (at != lst.end()) EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(r.console.find("END OF SIMULATION"), std::string::npos);
    return r;
}

// A stream reach whose value is not finite stops the run as a failed step
// at the first check after the solution, naming the value and the reach on
// the console and in the listing: a specified inflow of 3.0E38 in the first
// segment of the streams with a reach list gives an infinite stage.
// An inflow of 1.0E39 (infinite in 4 bytes) never reaches a step: each
// stream package's reader (the older streamflow routing, the newer, the
// streams with a reach list) refuses it, naming the file and the line.
TEST(FiniteCheck, NonFiniteStreamValueStopsTheRunAsAFailedStep) {
    expect_failed_step_stop("tests/models/str_manning_stage", {{"str.str", "           10.0", "         3.0E38"}},
                            "str.nam", "str.lst",
                            "STREAM STAGE IS NOT A FINITE NUMBER (Infinity) AT SEGMENT 1, REACH 1");
    struct StreamCase {
        const char* fixture;
        const char* name_file;
        test::FileEdit edit;
        const char* place;
    };
    const StreamCase cases[] = {
        {"tests/models/sfr1_network", "s.nam", {"s.sfr", "1 0 4 0 2.5 8.0", "1 0 4 0 1.0E39 8.0"},
         " File s.sfr, line 8:"},
        {"tests/models/sfr2_network", "s.nam", {"s.sfr", "1 0 3 0 100.0 0.0", "1 0 3 0 1.0E39 0.0"},
         " File s.sfr, line 9:"},
        {"tests/models/str_manning_stage", "str.nam", {"str.str", "           10.0", "         1.0E39"},
         " File str.str, line 3:"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.edit.to);
        test::ProgramModelRun m(c.fixture, {c.edit});
        const test::RunResult r = m.run(c.name_file);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::vector<std::string> console = test::trimmed_lines_of(r.console);
        const int at = test::find_block(console, {" Error: In reading the input file", c.place});
        ASSERT_GE(at, 0) << r.console;
        EXPECT_EQ(console.at(static_cast<std::size_t>(at) + 3),
                  " The value \"1.0E39\" is not a finite number: it is beyond the range of a 4-byte real");
        EXPECT_EQ(r.console.find("STRESS PERIOD =      1"), std::string::npos) << r.console;
    }
}

// A value that is not finite inside the iterations of the pipe node system
// stops the run as a failed step, naming the conduit node, before the
// factorisation of the system could take it for a singular matrix: the
// coupled pipe row with a fixed head of 1.0E300 at node 1 (the cell heads
// overflow and the next iteration's node heads are NaN), a tortuosity of
// 1.0E-300 (the laminar start overflows the node heads), an exchange
// coefficient of 1.0E308 (the node heads become NaN with a finite matrix;
// the check after the solution names them), and the same coefficient with
// the surface-area exchange on, whose wall area (pi times the half distance
// of 100) makes the system's own coefficient infinite, with finite heads.
// (An exchange coefficient that is itself infinite is refused when read.)
TEST(FiniteCheck, NonFinitePipeSystemStopsTheRunAsAFailedStep) {
    struct PipeCase {
        std::vector<test::FileEdit> edits;
        const char* what;
    };
    const PipeCase cases[] = {
        {{{"r.cfp", "1 -1.0", "1 1.0E300"}}, "CONDUIT HEAD IS NOT A FINITE NUMBER (NaN) AT NODE 1"},
        {{{"r.cfp", "1 0.02 1.0 0.0", "1 0.02 1.0E-300 0.0"}},
         "CONDUIT HEAD IS NOT A FINITE NUMBER (Infinity) AT NODE 1"},
        {{{"r.cfp", "1 1.0E-4", "1 1.0E308"}}, "CONDUIT HEAD IS NOT A FINITE NUMBER (NaN) AT NODE 1"},
        {{{"r.cfp", "1 1.0E-4", "1 1.0E308"}, {"r.cfp", "(0 OFF)\n0", "(0 OFF)\n1"}},
         "CONDUIT EQUATION COEFFICIENT IS NOT A FINITE NUMBER (Infinity) AT NODE 1"},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.edits.front().to + (c.edits.size() > 1 ? " with " + c.edits.back().to : std::string()));
        const test::RunResult r =
            expect_failed_step_stop("tests/models/cfp_coupled_row", c.edits, "r.nam", "r.lst", c.what);
        EXPECT_EQ(r.console.find("Singular Matrix"), std::string::npos) << r.console;
    }
    test::ProgramModelRun m("tests/models/cfp_coupled_row", {{"r.cfp", "1 1.0E-4", "1 1.0E309"}});
    const test::RunResult r = m.run("r.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    EXPECT_NE(r.console.find("EXCHANGE COEFFICIENTS"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("r.cfp"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("STRESS PERIOD =      1"), std::string::npos) << r.console;
}

}  // namespace
}  // namespace pelorin
