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

#include "driver/finite_check.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Two layers of 2 rows by 3 columns (12 cells), 6 overland nodes, 2 channel
// nodes and 2 multi-node-well nodes; two species; three pipe nodes and two
// tubes; a budget table of two terms. Every value finite.
struct Model {
    SharedData s;
    ConduitData c;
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

struct Case {
    const char* name;
    std::function<void(Model&)> plant;
    std::string domain, node;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        EXPECT_FALSE(find_non_finite(m.s, m.c).has_value());
        c.plant(m);
        const auto found = find_non_finite(m.s, m.c);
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
    EXPECT_FALSE(find_non_finite(m.s, m.c).has_value());
}

TEST(FiniteCheck, MessageNamesDomainValueNodeStepAndPeriod) {
    Model m;
    EXPECT_EQ(non_finite_message(m.s, {"OVERLAND STAGE", "ROW 2, COLUMN 3", -INF}),
              "           ****OVERLAND STAGE IS NOT A FINITE NUMBER (-Infinity) AT ROW 2, COLUMN 3 IN TIME STEP        3"
              " OF STRESS PERIOD       2****");
    EXPECT_NE(non_finite_message(m.s, {"CONDUIT FLOW", "TUBE 1", NaN}).find("(NaN) AT TUBE 1 IN"), std::string::npos);
    EXPECT_NE(non_finite_message(m.s, {"BUDGET ENTRY WELLS RATE IN", "", INF}).find("(Infinity) IN TIME STEP"),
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

}  // namespace
}  // namespace pelorin
