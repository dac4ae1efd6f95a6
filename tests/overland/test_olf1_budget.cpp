// The overland budget terms at routine level, on grids laid out in memory:
// the rates of each entry against hand values, the entry list, the nodal
// balance against the flows of the assembled rows, infiltration at a fixed
// node, flows between fixed heads, the flow-only pass, listings and a
// failed listing write.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "overland/olf1_budget.hpp"
#include "overland_rows_fixture.hpp"

namespace pelorin::test {
namespace {

const std::vector<std::string> BASE_LABELS = {"     STORAGE OLF", "CONSTANT HEADOLF", "  FROM OLF TO GW",
                                              "  FROM GW TO OLF", "OLF INFILTRATION", "SOURCE-SINKS OLF",
                                              "SPECIAL BOUNDARY"};

class OverlandBudget : public OverlandRowsTest {
protected:
    // The point source and the special boundary of the default option
    // record, both at node 1, and the recharge arrays (one column each).
    void lists(int sources, int boundaries, float rate = 0.0f) {
        p.OLF_SOURCE_COUNT = sources;
        p.OLF_SOURCE_ILOC(s_)(1) = 1;
        p.OLF_SOURCE_JLOC(s_)(1) = 1;
        p.OLF_SOURCE_RATES(s_)(1) = rate;
        p.OLF_SBC_COUNT = boundaries;
        p.OLF_SBC_COL(s_)(1) = 1;
        p.OLF_SBC_ROW(s_)(1) = 1;
        p.OLF_SBC_TYPE(s_)(1) = 0;   // critical depth
        p.OLF_SBC_DIRECTION(s_)(1) = 0;
        p.OLF_SBC_SLOPE(s_)(1) = 0.01f;
    }
    void recharge_on(float rech, float pndel) {
        s_.iunit(slots::RCH) = 8;
        recharge.RECH_AT = extra_at;
        recharge.PNDEL_AT = extra_at + n;
        for (int k = 1; k <= n; ++k) {
            recharge.RECH(s_)(static_cast<std::size_t>(k)) = rech;
            recharge.PNDEL(s_)(static_cast<std::size_t>(k)) = pndel;
        }
    }
    void nodal_balance_on() {
        s_.NODAL_BALANCE_FLAG = 1;
        s_.ALISTMB.assign(2 * static_cast<std::size_t>(s_.TOTAL_NODE_COUNT), 0.0f);
    }
    // One budget phase; the entries by label.
    std::map<std::string, BudgetEntry> budget() {
        BUDGET_BEGIN_PHASE(s_);
        s_.BUDGET_PASS_FLAG = 1;
        OLF1_BUDGET(s_, p, infiltration, recharge);
        std::map<std::string, BudgetEntry> m;
        for (int t = 1; t < s_.BUDGET_TERM_COUNT; ++t) {
            const BudgetEntry& e = s_.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
            m[e.label] = e;
        }
        return m;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> v;
        for (int t = 1; t < s_.BUDGET_TERM_COUNT; ++t) v.push_back(s_.BUDGET_TABLE[static_cast<std::size_t>(t - 1)].label);
        return v;
    }
    // A Kostiakov infiltration entry (K 0.01, a 0.5) at node 1, ponded from time 0.
    void kostiakov_at_node_1() {
        s_.iunit(slots::PRL) = 27;
        infiltration.IKOSTI = 1;
        InfiltrationList& list = infiltration.overland;
        list.maximum = 1;
        list.map_size = n;
        list.MAP_AT = extra_at;
        list.FIRST_PARAMETER_AT = extra_at + n;
        list.SECOND_PARAMETER_AT = extra_at + n + 1;
        list.PONDING_TIME_AT = extra_at + n + 2;
        list.PONDING_FLAG_AT = extra_at + n + 3;
        list.MAP(s_)(1) = 1;
        list.FIRST_PARAMETER(s_)(1) = 0.01f;
        list.SECOND_PARAMETER(s_)(1) = 0.5f;
        list.PONDING_FLAG(s_)(1) = 1;
        list.PONDING_TIME(s_)(1) = 0.0f;
    }
};

// One active node of 10 x 10 over an active cell far below (no leakance):
// each volumetric term against its hand value. Critical-depth outflow
// sqrt(g d) W d with d the depth over bed + rill.
TEST_F(OverlandBudget, VolumetricTermsOfOneNode) {
    struct Case {
        const char* name;
        double depth, old_depth;   // above the bed
        float source;
        int boundaries;
        int activity;
        std::map<std::string, std::pair<double, double>> rates;   // label: in, out
    };
    const double d = 0.101 - static_cast<double>(static_cast<float>(0.001));
    const double critical = std::sqrt(9.81 * d) * 10.0 * d;
    const std::vector<Case> cases = {
        {"a sink at its bed takes nothing", 0.0, 0.0, -2.0f, 0, 1, {{"SOURCE-SINKS OLF", {0.0, 0.0}}}},
        {"a sink with 0.001 of water takes its rate", 0.001, 0.001, -2.0f, 0, 1,
         {{"SOURCE-SINKS OLF", {0.0, 2.0}}}},
        {"a source gives its rate", 0.0, 0.0, 3.0f, 0, 1, {{"SOURCE-SINKS OLF", {3.0, 0.0}}}},
        {"a rise of 0.1 is stored", 0.101, 0.001, 0.0f, 0, 1,
         {{"     STORAGE OLF", {0.0, 10.0}}, {"SPECIAL BOUNDARY", {0.0, 0.0}}}},
        {"critical-depth outflow", 0.101, 0.101, 0.0f, 1, 1, {{"SPECIAL BOUNDARY", {0.0, critical}}}},
        {"a boundary at bed plus rill discharges nothing", 0.001, 0.001, 0.0f, 1, 1,
         {{"SPECIAL BOUNDARY", {0.0, 0.0}}}},
        {"a boundary on a fixed node discharges nothing", 0.101, 0.101, 0.0f, 1, -1,
         {{"SPECIAL BOUNDARY", {0.0, 0.0}}, {"     STORAGE OLF", {0.0, 0.0}}}},
        {"a sink on a fixed node takes nothing", 0.101, 0.101, -2.0f, 0, -1, {{"SOURCE-SINKS OLF", {0.0, 0.0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1, 1, 2);
        build();
        s_.ISS = 0;
        activity(1) = c.activity;
        head(1) = -100.0;
        head(g(1)) = c.depth;
        old_head(g(1)) = c.old_depth;
        lists(1, c.boundaries, c.source);
        const auto entries = budget();
        // The special-boundary entry stays in a period without boundaries.
        EXPECT_EQ(labels(), BASE_LABELS);
        for (const auto& [label, rate] : c.rates) {
            SCOPED_TRACE(label);
            EXPECT_NEAR(entries.at(label).rate_in, rate.first, 1e-6 * (1.0 + rate.first));
            EXPECT_NEAR(entries.at(label).rate_out, rate.second, 1e-6 * (1.0 + rate.second));
        }
    }
}

// Recharge in full below the ponding elevation, else Cr (PNDEL - h) with
// the tie of the formulation, whatever the solver did to the matrix since.
TEST_F(OverlandBudget, RechargeTakesTheTieOfTheSolvedEquations) {
    struct Case {
        const char* name;
        double pndel_above_head;
        double in, out;
    };
    const Case cases[] = {
        {"room below the ponding elevation: in full", 1.0, 0.5, 0.0},
        {"1e-5 of room: 10000 x 1e-5", 1.0e-5, 0.1, 0.0},
        {"above the ponding elevation: an outflow", -1.0e-5, 0.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1, 1, 2);
        build();
        lists(0, 0);
        head(1) = -100.0;
        head(g(1)) = 0.5;
        recharge_on(0.5f, 0.0f);
        recharge.PNDEL(s_)(1) = static_cast<float>(0.5 + c.pndel_above_head);
        formulate();
        // A solver that scales the matrix in place.
        for (double& a : s_.NR_A) a *= -1000.0;
        const double room = static_cast<double>(recharge.PNDEL(s_)(1)) - 0.5;
        const auto entries = budget();
        const BudgetEntry& e = entries.at("   OLF  RECHARGE");
        const double expected = std::min(0.5, 10000.0 * room);
        EXPECT_NEAR(e.rate_in, expected > 0 ? expected : 0.0, 1e-6);
        EXPECT_NEAR(e.rate_out, expected < 0 ? -expected : 0.0, 1e-6);
        EXPECT_NEAR(expected > 0 ? c.in : -c.out, expected, 2e-3);
    }
}

// Every active node's nodal balance equals the net flow of its assembled
// row at the same heads: faces, leakance, storage, a sink, the special
// boundary, recharge and evaporation, on 3 x 2 nodes over one layer.
TEST_F(OverlandBudget, NodalBalanceOfEveryActiveNodeMatchesItsRow) {
    define({{5, "1"}, {2, "1"}}, 3, 2, 1, 12);
    for (int k = 1; k <= n; ++k) {
        plane(OLF_PLANE_BED, k) = 0.02 * (k % 3) + 0.01 * ((k - 1) / 3);
        plane(OLF_PLANE_BED_CONDUCTANCE, k) = 0.5;
    }
    build();
    p.ICHCOL = 1;   // face flows on; ICBCFL 0 writes no record
    s_.ISS = 0;
    const std::vector<double> depth = {0.05, 0.03, 0.011, 0.04, 0.002, 0.02};
    depths(depth);
    for (int k = 1; k <= n; ++k) {
        old_head(g(k)) = head(g(k)) - 0.003 * k;
        head(k) = plane(OLF_PLANE_BED, k) - 0.01 * k;
    }
    lists(1, 1, -0.5f);
    p.OLF_SOURCE_ILOC(s_)(1) = 2;
    p.OLF_SBC_COL(s_)(1) = 3;
    recharge_on(0.02f, 10.0f);
    for (int k = 1; k <= n; ++k) p.OLF_EVAPORATION(s_)(static_cast<std::size_t>(k)) = -0.01f;
    formulate();
    nodal_balance_on();
    budget();
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE("node " + std::to_string(k));
        const double row = residual(g(k));
        EXPECT_NEAR(alistmb(s_, g(k), 1), row, 2e-5 * (1.0 + alistmb(s_, g(k), 2)));
    }
    // The cells receive what the surface leaks into them.
    for (int c = 1; c <= n; ++c)
        EXPECT_NEAR(alistmb(s_, c, 1), 0.5 * (head(g(c)) - head(c)), 1e-6) << "cell " << c;
}

// A fixed node with Kostiakov infiltration (K 0.01, a 0.5, area 100, depth
// 0.01, DELT 1): the water leaves the model at K a t^(a-1) x area and the
// constant-head term supplies it; the exchange entries stay 0.
TEST_F(OverlandBudget, InfiltrationAtAFixedNodeLeavesTheModel) {
    define({}, 1, 1, 1, 8);
    plane(OLF_PLANE_BED, 1) = 1.0;
    plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
    build();
    lists(0, 0);
    activity(1) = -1;
    head(1) = 0.0;
    head(g(1)) = old_head(g(1)) = 1.01;
    kostiakov_at_node_1();
    nodal_balance_on();
    for (const auto& [step, rate] : std::vector<std::pair<int, double>>{{1, 0.5}, {2, 0.35355339}}) {
        SCOPED_TRACE("step " + std::to_string(step));
        s_.TOTIM = step;
        const auto entries = budget();
        EXPECT_NEAR(entries.at("OLF INFILTRATION").rate_out, rate, 1e-6);
        EXPECT_EQ(entries.at("OLF INFILTRATION").rate_in, 0.0f);
        EXPECT_NEAR(entries.at("CONSTANT HEADOLF").rate_in, rate, 1e-6);
        EXPECT_EQ(entries.at("  FROM OLF TO GW").rate_out, 0.0f);
        EXPECT_EQ(entries.at("  FROM GW TO OLF").rate_in, 0.0f);
        EXPECT_EQ(alistmb(s_, 1, 1), 0.0f);   // the cell beneath receives nothing
    }
}

// Two fixed nodes over fixed cells: with ICHFLG 0 neither the face between
// them nor their links count; with ICHFLG 1 both do (leakance 1 each, heads
// 1.5 and 1.2 over cells at 1: 0.5 + 0.2 into the aquifer).
TEST_F(OverlandBudget, FlowsBetweenFixedHeadsFollowIchflg) {
    for (int ichflg : {0, 1}) {
        SCOPED_TRACE("ICHFLG " + std::to_string(ichflg));
        define({}, 2, 1, 1, 2);
        for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_BED_CONDUCTANCE, k) = 1.0;
        build();
        p.ICHCOL = 1;
        s_.ICHFLG = ichflg;
        lists(0, 0);
        for (int k = 1; k <= 2; ++k) {
            activity(k) = -1;
            cell_activity(k) = -1;
            head(k) = 1.0;
        }
        head(g(1)) = 1.5;
        head(g(2)) = 1.2;
        formulate();
        const auto entries = budget();
        const BudgetEntry& ch = entries.at("CONSTANT HEADOLF");
        const BudgetEntry& down = entries.at("  FROM OLF TO GW");
        if (ichflg == 0) {
            EXPECT_EQ(ch.rate_in, 0.0f);
            EXPECT_EQ(ch.rate_out, 0.0f);
            EXPECT_EQ(down.rate_out, 0.0f);
        } else {
            EXPECT_GT(ch.rate_out, 0.0f);   // the face flow into the lower node
            EXPECT_NEAR(ch.rate_in - ch.rate_out, 0.7, 1e-5);
            EXPECT_NEAR(down.rate_out, 0.7, 1e-6);
            EXPECT_NEAR(entries.at("  FROM GW TO OLF").rate_in, 0.7, 1e-6);
        }
    }
}

// The flow-only pass (output flag 0) with ICHCOL 0 in a flow-only run:
// the exchange reaches the nodal balance, no face flow does, and the
// budget table is left alone.
TEST_F(OverlandBudget, FlowOnlyPassFillsTheBalanceAndNothingElse) {
    define({}, 2, 1, 1, 2);
    for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_BED_CONDUCTANCE, k) = 2.0;
    build();
    depths({0.05, 0.01});
    head(1) = -1.0;
    head(2) = -1.0;
    nodal_balance_on();
    restart_listing();
    s_.BUDGET_TERM_COUNT = 1;
    s_.BUDGET_PASS_FLAG = 0;
    OLF1_FLOW_BUDGET(s_, p, infiltration, OLF_NO_RECORD, s_.BUDGET_PASS_FLAG);
    int mode = OLF_NO_RECORD;
    OLF1_CONSTANT_HEAD_BUDGET(s_, p, infiltration, mode, s_.BUDGET_PASS_FLAG);
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 1);
    EXPECT_TRUE(s_.BUDGET_TABLE.empty());
    EXPECT_NEAR(alistmb(s_, g(1), 1), -2.0 * 1.05, 1e-6);
    EXPECT_NEAR(alistmb(s_, g(2), 1), -2.0 * 1.01, 1e-6);
    EXPECT_NEAR(alistmb(s_, 1, 1), 2.0 * 1.05, 1e-6);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

// Listed lines (ICHCOL < 0) on the listing and the print unit: the special
// boundary even with ICBCFL 0, the sink and the fixed node only with
// ICBCFL set.
TEST_F(OverlandBudget, ListedRates) {
    for (int icbcfl : {0, 1}) {
        SCOPED_TRACE("ICBCFL " + std::to_string(icbcfl));
        define({}, 2, 1, 1, 2);
        build();
        restart_listing();
        ASSERT_TRUE(fio::open(45, "olf.txt", fio::Form::Formatted, fio::Status::Replace));
        p.ICHCOL = -45;
        s_.ICBCFL = icbcfl;
        s_.KPER = 2;
        s_.KSTP = 3;
        s_.TOTIM = 1.0;
        s_.LIST_UNIT = 6;
        lists(1, 1, 0.0f);
        activity(2) = -1;
        head(1) = -100.0;
        head(2) = -100.0;
        std::vector<std::string> expected = {
            " ", " SOURCE-SINKS OLF   PERIOD       2   STEP       3 SINK #       1   ROW     1   COL    1   RATE   0.000000    ",
            " ", " SPECIAL BOUNDARY PERIOD         2 STEP         3 ZDGo  #         1 COLUMN     1 ROW    1 RATE   0.000000     TOTIM   1.000000    "};
        if (icbcfl == 0) expected.erase(expected.begin(), expected.begin() + 2);
        if (icbcfl != 0) {
            expected.insert(expected.begin(), {" ", " CONSTANT HEADOLF   PERIOD       2   STEP       3",
                                               " TOTAL NODE #       4 OLF NODE #       2 COL    2 ROW    1 RATE    0.00000    "});
        }
        budget();
        fio::close(45);
        EXPECT_EQ(listing(), expected);
        EXPECT_EQ(read_lines(dir_ / "olf.txt"), expected);
    }
}

// The records of one transient step on 2 x 1 nodes (node 1 active, node 2
// fixed, both 0.5 over cells at 0.1 with leakance 1, node 1 risen by 0.1),
// full (ICBCFL 1) and compact (ICBCFL 2), raw and framed: storage V / DELT
// = 10, constant head 0.4 at node 2, no face flow (equal heads), exchange
// 0.4 at both, zero sources and boundaries. One row: no front-face record.
TEST_F(OverlandBudget, RecordsByteForByte) {
    for (const bool framed : {false, true})
        for (const int icbcfl : {1, 2}) {
            SCOPED_TRACE(std::string(framed ? "framed" : "raw") + " ICBCFL " + std::to_string(icbcfl));
            define({}, 2, 1, 1, 2);
            for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_BED_CONDUCTANCE, k) = 1.0;
            build();
            ASSERT_TRUE(fio::open(40, "olf.cbc", framed ? fio::Form::Framed : fio::Form::Stream, fio::Status::Replace));
            p.ICHCOL = 40;
            s_.ICBCFL = icbcfl;
            s_.ISS = 0;
            s_.KSTP = 2;
            s_.KPER = 1;
            s_.DELT = 1.0;
            s_.PERTIM = 2.0;
            s_.TOTIM = 2.0;
            s_.LIST_UNIT = 6;
            lists(1, 0, 0.0f);
            activity(2) = -1;
            for (int k = 1; k <= 2; ++k) {
                head(k) = 0.1;
                head(g(k)) = 0.5;
            }
            old_head(g(1)) = 0.4;
            old_head(g(2)) = 0.5;
            formulate();
            budget();
            fio::close(40);
            const Bytes times = Bytes().r4(1.0f).r4(2.0f).r4(2.0f);
            auto full = [](const std::string& label, float a, float b) {
                return std::vector<Bytes>{Bytes().i4(2).i4(1).r4(2.0f).r4(2.0f).text(label).i4(2).i4(1).i4(1),
                                          Bytes().r4(a).r4(b)};
            };
            auto compact = [&](const std::string& label, float a, float b) {
                return std::vector<Bytes>{Bytes().i4(2).i4(1).text(label).i4(2).i4(1).i4(-1),
                                          Bytes().i4(1).append(times), Bytes().r4(a).r4(b)};
            };
            std::vector<std::vector<Bytes>> records;
            if (icbcfl == 1) {
                records = {full("     STORAGE OLF", 10.0f, 0.0f), full("CONSTANT HEADOLF", 0.0f, 0.4f),
                           full("FLOW RIGHT OLF N", 0.0f, 0.0f), full("FLOW OLF TO G-W ", 0.4f, 0.4f)};
            } else {
                records = {compact("     STORAGE OLF", 10.0f, 0.0f),
                           {Bytes().i4(2).i4(1).text("CONSTANT HEADOLF").i4(2).i4(1).i4(-1), Bytes().i4(2).append(times),
                            Bytes().i4(1), Bytes().i4(2).r4(0.4f)},
                           compact("FLOW RIGHT OLF N", 0.0f, 0.0f), compact("FLOW OLF TO G-W ", 0.4f, 0.4f)};
            }
            records.push_back(full("SOURCE-SINKS OLF", 0.0f, 0.0f));
            records.push_back(full("SPECIAL BOUNDARY", 0.0f, 0.0f));
            Bytes expected;
            for (const auto& record : records)
                for (const Bytes& r : record) expected.append(framed ? r.framed() : r);
            EXPECT_EQ(read_bytes(dir_ / "olf.cbc"), expected.bytes());
        }
}

TEST_F(OverlandBudget, FailedListingWriteStops) {
    define({}, 1, 1, 1, 2);
    build();
    p.ICHCOL = -77;   // connected to nothing
    lists(0, 1);
    head(1) = -100.0;
    EXPECT_EQ(expect_stop([&] { budget(); }), " Error: in writing the output file\n");
}

}  // namespace
}  // namespace pelorin::test
