// The channel budget at routine level, on networks laid out in memory: the
// nodal balance of every segment against its assembled row, the exchanges
// by hand with both ends fixed, the constant-head term, point sources, the
// entry list, records byte for byte, listed lines, the transport-flow pass,
// the recharge hand-over and the failures that stop the run.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_budget.hpp"
#include "channel/chf1_formulate.hpp"
#include "channel_rows_fixture.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace test_chf1_budget_test {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

class ChannelBudget : public UtilitiesTest {
protected:
    std::unique_ptr<ChannelNetwork> net;
    InfiltrationPackage ifl;
    RechargePackage rsf4;

    SharedData& s() { return net->s; }
    ChannelPackage& p() { return net->p; }

    // Rectangles 5 wide and 100 long, Manning n 0.03, bed 10, bank 11, no
    // leakance, over a row of `ncol` cells of 1 x 1; one point source and
    // one special boundary reserved (none in force); steady, Picard.
    void network(int ncol, bool overland, std::vector<int> cells, std::vector<std::array<int, 2>> reaches,
                 std::vector<std::vector<int>> junctions = {}, std::vector<std::array<int, 3>> links = {}) {
        net = std::make_unique<ChannelNetwork>(ncol, 1, 1, overland, cells, reaches, junctions, links);
        SharedData& x = net->s;
        for (int k = 1; k <= x.MXCHN; ++k) {
            net->set_segment(k, CHF_SEG_SECTION_TYPE, 1.0);
            net->set_segment(k, CHF_SEG_BOTTOM_WIDTH, 5.0);
            net->set_segment(k, CHF_SEG_ROUGHNESS, 0.03);
            net->set_segment(k, CHF_SEG_BED, 10.0);
            net->set_segment(k, CHF_SEG_BANK, 11.0);
            net->set_segment(k, CHF_SEG_LENGTH, 100.0);
            net->set_segment(k, CHF_SEG_RILL, 1.0e-6);
            net->set_segment(k, CHF_SEG_OBSTRUCTION, 1.0e-9);
        }
        if (overland)
            for (int k = 1; k <= ncol; ++k) x.OLF_STATIC_PLANE(OLF_PLANE_BED).set(at(k), 11.0);
        Workspaces& ws = x.ws;
        ChannelPackage& q = net->p;
        q.TRANSPORT_FACE_FLOWS_AT = ws.reserve_x(3 * x.MXCHN_DIM);
        q.JUNCTION_FLOWS_AT = ws.reserve_x(x.MXBRN * x.MXBRN * x.MXJUN_DIM);
        x.MXPNTLD = 1;
        q.IPNT_SEG_AT = ws.reserve_x(1);
        q.PNT_VALUES_AT = ws.reserve_x(1);
        x.MXZDGC = 1;
        q.BC_SLOPE_AT = ws.reserve_x(2);
        q.BC_TYPE_AT = ws.reserve_x(1);
        q.BC_SEG_AT = ws.reserve_x(1);
        ws.X.resize(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        q.GRAVCH = 9.81f;
        q.CWEIRCH = 1.0f;
        x.ISS = 1;
        x.KITER = 1;
        x.KSTP = x.KPER = 1;
        x.DELT = 1.0;
        x.NR_PERTURBATION = 1.0e-6f;
        x.NO_FLOW_HEAD = -999.0f;
        x.LIST_UNIT = 6;
        net->build();
    }
    void point_source(int k, float rate) {
        p().NPNTLD = 1;
        p().IPNT_SEG(s())(1) = k;
        p().PNT_VALUES(s())(1) = rate;
    }
    void special_boundary(int k, int type, float slope) {
        p().NZDGC = 1;
        p().BC_SEG(s())(1) = k;
        p().BC_TYPE(s())(1) = type;
        p().BC_SLOPE(s())(1) = slope;
    }
    void head(int g, double h) { s().HNEW().set(at(g), h); }
    void old_head(int g, double h) { s().HOLD().set(at(g), h); }
    int& activity(int g) { return s().IBOUND()(at(g)); }
    void nodal_balance_on() {
        s().NODAL_BALANCE_FLAG = 1;
        s().ALISTMB.assign(2 * at(s().TOTAL_NODE_COUNT), 0.0f);
    }
    // One budget phase; the entries by label.
    std::map<std::string, BudgetEntry> budget() {
        BUDGET_BEGIN_PHASE(s());
        s().BUDGET_PASS_FLAG = 1;
        CHF1_BUDGET(s(), p(), ifl, rsf4);
        std::map<std::string, BudgetEntry> m;
        for (int t = 1; t < s().BUDGET_TERM_COUNT; ++t) {
            const BudgetEntry& e = s().BUDGET_TABLE[at(t - 1)];
            m[e.label] = e;
        }
        return m;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> v;
        for (int t = 1; t < s().BUDGET_TERM_COUNT; ++t) v.push_back(s().BUDGET_TABLE[at(t - 1)].label);
        return v;
    }
    // Net inflow of row g of the assembled rows at the present heads.
    double row_inflow(int g) {
        double sum = -net->rhs(g);
        for (int q = s().NR_IA[at(g - 1)]; q < s().NR_IA[at(g)]; ++q)
            sum += s().NR_A[at(q - 1)] * s().HNEW().get(at(s().NR_JA[at(q - 1)]));
        return sum;
    }
};

// Four segments in two reaches joined at a junction, over four cells and
// under four overland nodes, with storage, a sink, a critical-depth outlet
// and bank weirs both ways (one overland head below its datum): the nodal
// balance of every active segment equals the net inflow of its row at the
// same heads, and the balance of a fixed segment is closed by its
// constant-head flow.
TEST_F(ChannelBudget, NodalBalanceOfEverySegmentIsItsRow) {
    struct Case {
        const char* name;
        int fixed;   // segment held at its head, 0 none
        int ichflg;
    };
    const std::vector<Case> cases = {{"all active", 0, 0}, {"outlet fixed", 4, 0}, {"junction end fixed", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network(4, true, {1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{2, 3}});
        const double beds[4] = {10.3, 10.2, 10.1, 10.0}, heads[4] = {11.2, 10.8, 10.6, 10.4};
        const double overland_heads[4] = {10.9, 11.1, 11.000001, 11.000001};
        for (int k = 1; k <= 4; ++k) {
            net->set_segment(k, CHF_SEG_BED, beds[k - 1]);
            net->set_segment(k, CHF_SEG_CONDUCTANCE, 0.5);
            head(net->node(k), heads[k - 1]);
            old_head(net->node(k), heads[k - 1] - 0.05);
            head(k, 9.0);
            head(4 + k, overland_heads[k - 1]);
        }
        s().ISS = 0;
        s().DELT = 100.0;
        s().ICHFLG = c.ichflg;
        point_source(3, -0.2f);
        special_boundary(4, CHF_BC_CRITICAL_DEPTH, 0.0f);
        if (c.fixed != 0) activity(net->node(c.fixed)) = -1;
        CHF1_FORMULATE(s(), p(), ifl, rsf4);
        nodal_balance_on();
        budget();
        for (int k = 1; k <= 4; ++k) {
            const int g = net->node(k);
            const double booked = alistmb(s(), g, 1);
            if (k == c.fixed) {
                EXPECT_NEAR(booked, 0.0, 1e-5 * alistmb(s(), g, 2)) << "fixed segment " << k;
            } else {
                EXPECT_NEAR(booked, row_inflow(g), 1e-5 * alistmb(s(), g, 2)) << "segment " << k;
            }
        }
        // Bank weirs both ways: segment 1 spills, segment 2 takes water.
        EXPECT_GT(alistmb(s(), 5, 1), 0.0f);
        EXPECT_LT(alistmb(s(), 6, 1), 0.0f);
    }
}

// A fixed segment with a point source and a Darcy link (K 0.3) to an
// active segment: the source is not booked (the fixed head supplies what
// the node exchanges), the link flow is part of the constant-head term, so
// the table's net inflow is the net inflow of the active rows, and the
// fixed segment's nodal balance closes. No bed leakance, no overland flow:
// the channel entries are the whole table.
TEST_F(ChannelBudget, SourceAndLinkAtAFixedSegmentKeepTheTableClosed) {
    for (const int fixed : {0, 3}) {
        SCOPED_TRACE("fixed segment " + std::to_string(fixed));
        network(3, false, {1, 2, 3}, {{1, 2}, {3, 3}}, {}, {{3 + 3, 3 + 1, 1}});
        p().MXQDAR = p().NSTRUCT = 1;
        p().QDAR = {0.3f};
        s().ISS = 0;
        s().DELT = 10.0;
        const double heads[3] = {10.4, 10.35, 10.9};
        for (int k = 1; k <= 3; ++k) {
            head(net->node(k), heads[k - 1]);
            old_head(net->node(k), heads[k - 1] - 0.01);
        }
        point_source(3, 1.5f);
        special_boundary(2, CHF_BC_CRITICAL_DEPTH, 0.0f);
        if (fixed != 0) activity(net->node(fixed)) = -1;
        CHF1_FORMULATE(s(), p(), ifl, rsf4);
        nodal_balance_on();
        budget();
        double table = 0.0, rows = 0.0, scale = 0.0;
        for (int e = 1; e < s().BUDGET_TERM_COUNT; ++e) {
            const BudgetEntry& x = s().BUDGET_TABLE[at(e - 1)];
            table += static_cast<double>(x.rate_in) - static_cast<double>(x.rate_out);
            scale += static_cast<double>(x.rate_in) + static_cast<double>(x.rate_out);
        }
        for (int k = 1; k <= 3; ++k)
            if (k != fixed) rows += row_inflow(net->node(k));
        EXPECT_GT(scale, 1.0);
        EXPECT_NEAR(table, rows, 1e-6 * scale);
        if (fixed != 0) {
            EXPECT_NEAR(alistmb(s(), net->node(fixed), 1), 0.0, 1e-6 * scale);
            EXPECT_GT(s().BUDGET_TABLE[1].rate_in, 0.0f);   // the link takes water from the fixed head
        }
    }
}

// One segment (stage hc) over a cell (head 10) and under an overland node
// (datum 10.000001), all three fixed: the bank weir by hand,
// sqrt(2 g) (2/3) (hc - bank)^1.5 x 2 L over a free fall, times (hc - ho)
// / (hc - max(datum, ho)) when the overland head lies below its datum; the
// exchange k (hc - hg) with the conductance factor k = 0.5; nothing over the
// bank while both levels are at or below it. The constant-head term carries
// both only with ICHFLG (flows between fixed heads).
TEST_F(ChannelBudget, ExchangesByHandWithBothEndsFixed) {
    struct Case {
        const char* name;
        double hc, ho;
        bool over_bank;
    };
    const double g = static_cast<double>(9.81f);
    const double free_weir = std::sqrt(2.0 * g) * (2.0 / 3.0) * std::pow(0.2, 1.5) * 200.0;
    EXPECT_NEAR(free_weir, 52.8242, 1e-4);
    const std::vector<Case> cases = {
        {"overland head between its datum and the bank", 11.2, 10.5, true},
        {"overland head below its datum: the solved flow", 11.2, 9.5, true},
        {"both at or below the bank", 10.9, 10.95, false},
    };
    for (const Case& c : cases)
        for (int ichflg : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + ", ICHFLG " + std::to_string(ichflg));
            network(1, true, {1}, {{1, 1}});
            s().OLF_STATIC_PLANE(OLF_PLANE_BED).set(1, 10.0);
            net->set_segment(1, CHF_SEG_CONDUCTANCE, 0.5);
            const double weir_datum = 10.0 + 1.0e-6;
            const double weir =
                c.over_bank ? free_weir * (c.hc - c.ho) / (c.hc - std::max(weir_datum, c.ho)) : 0.0;
            s().ICHFLG = ichflg;
            for (int n = 1; n <= 3; ++n) activity(n) = -1;
            head(1, 10.0);
            head(2, c.ho);
            head(3, c.hc);
            const auto e = budget();
            const double exchange = 0.5 * (c.hc - 10.0);
            EXPECT_NEAR(e.at(" FROM CHF TO OLF").rate_out, weir, 1e-5 * free_weir);
            EXPECT_NEAR(e.at(" FROM OLF TO CHF").rate_in, weir, 1e-5 * free_weir);
            EXPECT_EQ(e.at(" FROM CHF TO OLF").rate_in, e.at(" FROM OLF TO CHF").rate_out);
            EXPECT_NEAR(e.at("  FROM CHF TO GW").rate_out, exchange, 1e-6);
            EXPECT_NEAR(e.at("  FROM GW TO CHF").rate_in, exchange, 1e-6);
            EXPECT_NEAR(e.at("CONSTANT HEADCHF").rate_in, ichflg != 0 ? weir + exchange : 0.0, 1e-5 * free_weir);
            EXPECT_EQ(e.at("CONSTANT HEADCHF").rate_out, 0.0f);
        }
}

// Point sources: an inflow in full; a withdrawal faded out over the last
// 0.001 above the bed, r (d / 0.001)^(2 (1 - d / 0.001)), so r x 0.5 at
// 0.0005; nothing at or below the bed; nothing at a fixed segment (its head
// supplies what the node exchanges).
TEST_F(ChannelBudget, PointSourcesAtActiveSegments) {
    struct Case {
        const char* name;
        float rate;
        double depth;
        int activity;
        double in, out;
    };
    const std::vector<Case> cases = {
        {"inflow into a dry segment", 3.0f, -0.5, 1, 3.0, 0.0},
        {"withdrawal with 1 of water", -2.0f, 1.0, 1, 0.0, 2.0},
        {"withdrawal 0.0005 above the bed", -2.0f, 0.0005, 1, 0.0, 1.0},
        {"withdrawal at the bed", -2.0f, 0.0, 1, 0.0, 0.0},
        {"withdrawal below the bed", -2.0f, -0.1, 1, 0.0, 0.0},
        {"inflow at a fixed segment", 3.0f, 1.0, -1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network(1, false, {1}, {{1, 1}});
        point_source(1, c.rate);
        activity(2) = c.activity;
        head(2, 10.0 + c.depth);
        const auto e = budget();
        EXPECT_NEAR(e.at("SOURCE-SINKS CHF").rate_in, c.in, 1e-6);
        EXPECT_NEAR(e.at("SOURCE-SINKS CHF").rate_out, c.out, 1e-6);
    }
}

// The entry list of the run's options: the same labels in every step,
// the special-boundary entry too in a period without boundaries.
TEST_F(ChannelBudget, EntryListFollowsTheOptionsAndStaysFromStepToStep) {
    const std::vector<std::string> base = {"     STORAGE CHF", "CONSTANT HEADCHF", "  FROM CHF TO GW",
                                           "  FROM GW TO CHF", "CHF INFILTRATION"};
    network(1, false, {1}, {{1, 1}});
    head(2, 10.5);
    std::vector<std::string> expected = base;
    expected.insert(expected.end(), {"SOURCE-SINKS CHF", "CHF SP. BOUNDARY"});
    for (int nzdgc : {1, 0}) {
        SCOPED_TRACE("NZDGC " + std::to_string(nzdgc));
        if (nzdgc == 1) special_boundary(1, CHF_BC_CRITICAL_DEPTH, 0.0f);
        else p().NZDGC = 0;
        const auto e = budget();
        EXPECT_EQ(labels(), expected);
        if (nzdgc == 0) {
            EXPECT_EQ(e.at("CHF SP. BOUNDARY").rate_out, 0.0f);
        } else {
            EXPECT_GT(e.at("CHF SP. BOUNDARY").rate_out, 0.0f);
        }
    }
    network(2, true, {1, 2}, {{1, 2}});
    s().MXZDGC = 0;
    head(5, 10.5);
    head(6, 10.4);
    budget();
    expected = base;
    expected.insert(expected.end(), {" FROM CHF TO OLF", " FROM OLF TO CHF", "SOURCE-SINKS CHF"});
    EXPECT_EQ(labels(), expected);
}

// The transport-flow pass fills the face flows and the junction flows and
// leaves the table, the records, the listing and the flow trigger of a rule
// alone; the budget pass then stores the trigger: the flow of its segment.
TEST_F(ChannelBudget, TransportFlowPassWritesNothing) {
    network(3, false, {1, 2, 3}, {{1, 2}, {3, 3}}, {{2, 3}});
    const double heads[3] = {10.6, 10.5, 10.3};
    for (int k = 1; k <= 3; ++k) head(net->node(k), heads[k - 1]);
    p().MXRULS = p().rules.MXRULS = 1;
    p().rules.rules_read = 1;
    p().rules.ISTRMGT.assign(8, 0);
    p().rules.item(1, 1) = -1;   // a flow trigger
    p().rules.item(6, 1) = net->node(1);
    s().KSTP = 2;
    s().RUN_MODE = 1;
    p().ICHCB = 40;
    s().ICBCFL = 1;
    int save_flag = 0;
    restart_listing();
    BUDGET_BEGIN_PHASE(s());
    CHF1_BUDGET_CONSTANT_HEAD(s(), p(), ifl, save_flag, CHF_TRANSPORT_FLOW_PASS);
    CHF1_CELL_BY_CELL_FLOWS(s(), p(), ifl, save_flag, CHF_TRANSPORT_FLOW_PASS);
    EXPECT_EQ(s().BUDGET_TERM_COUNT, 1);
    EXPECT_TRUE(s().BUDGET_TABLE.empty());
    EXPECT_EQ(save_flag, 0);
    EXPECT_EQ(listing(), std::vector<std::string>{});
    const View<float> faces = p().TRANSPORT_FACE_FLOWS(s()), junctions = p().JUNCTION_FLOWS(s());
    EXPECT_GT(faces(1), 0.0f);      // segment 1 to 2, downhill
    EXPECT_EQ(faces(2), 0.0f);      // the last segment of its reach
    EXPECT_GT(junctions(3), 0.0f);  // branch 1 (segment 2) to branch 2 (segment 3)
    EXPECT_EQ(junctions(2), -junctions(3));
    EXPECT_EQ(p().rules.trigger(2, 2), 0.0);
    s().RUN_MODE = 0;
    p().ICHCB = 0;
    budget();
    EXPECT_EQ(p().rules.trigger(2, 2), static_cast<double>(faces(1)));
}

// The records of one transient step, raw and framed, with both header
// options: three rectangles 5 x 100 in two reaches joined at a junction,
// all at 10.5 from 10.25 (storage 5 x 100 x 0.25 = 125 each), no
// conductance, a source of 2 at segment 1; no fixed segment (a record of
// zeros). The junction record: with option 0 a 36-byte header ending in
// MXJUN, a record of MXBRN, one record of MXBRN^2 per junction; otherwise
// one record of NJUNDIM MXBRN^2 values.
TEST_F(ChannelBudget, RecordsByteForByte) {
    for (const bool framed : {false, true})
        for (const int option : {0, 1}) {
            SCOPED_TRACE(std::string(framed ? "framed" : "raw") + ", header option " + std::to_string(option));
            network(3, false, {1, 2, 3}, {{1, 2}, {3, 3}}, {{2, 3}});
            s().MXZDGC = 0;
            ASSERT_TRUE(fio::open(40, "chf.cbc", framed ? fio::Form::Framed : fio::Form::Stream, fio::Status::Replace));
            p().ICHCB = 40;
            s().ICBCFL = 1;
            s().BUDGET_HEADER_OPTION = option;
            s().ISS = 0;
            s().KSTP = 2;
            s().KPER = 1;
            s().PERTIM = s().TOTIM = 2.0;
            point_source(1, 2.0f);
            for (int k = 1; k <= 3; ++k) {
                head(net->node(k), 10.5);
                old_head(net->node(k), 10.25);
            }
            budget();
            fio::close(40);
            auto header = [&](const std::string& label, int n) {
                Bytes b;
                b.i4(2).i4(1);
                if (option == 0) b.r4(2.0f).r4(2.0f);
                return b.text(label).i4(n).i4(1).i4(1);
            };
            auto three = [](float a, float b, float c) { return Bytes().r4(a).r4(b).r4(c); };
            std::vector<Bytes> records = {header("     STORAGE CHF", 3), three(125.0f, 125.0f, 125.0f),
                                          header("CONSTANT HEADCHF", 3), three(0.0f, 0.0f, 0.0f),
                                          header("FLOW SEGS OF CHF", 3), three(0.0f, 0.0f, 0.0f)};
            if (option == 0) {
                records.push_back(Bytes().i4(2).i4(1).r4(2.0f).r4(2.0f).text("FLOW JUNC OF CHF").i4(1));
                records.push_back(Bytes().i4(2));
                records.push_back(Bytes().r4(0.0f).r4(0.0f).r4(0.0f).r4(0.0f));
            } else {
                records.push_back(header("FLOW JUNC OF CHF", 4));
                records.push_back(Bytes().r4(0.0f).r4(0.0f).r4(0.0f).r4(0.0f));
            }
            records.insert(records.end(), {header("FLOW CHF TO G-W ", 3), three(0.0f, 0.0f, 0.0f),
                                           header("SOURCE-SINKS CHF", 3), three(2.0f, 0.0f, 0.0f)});
            EXPECT_EQ(records[0].bytes().size(), option == 0 ? 44u : 36u);
            Bytes expected;
            for (const Bytes& r : records) expected.append(framed ? r.framed() : r);
            EXPECT_EQ(read_bytes(dir_ / "chf.cbc"), expected.bytes());
        }
}

// ICHCB negative: the records are printed on the listing, the point
// sources and special boundaries also as formatted lines on unit -ICHCB;
// no junction record.
TEST_F(ChannelBudget, ListedLinesWithANegativeUnit) {
    network(1, false, {1}, {{1, 1}}, {});
    restart_listing();
    ASSERT_TRUE(fio::open(45, "chf.txt", fio::Form::Formatted, fio::Status::Replace));
    p().ICHCB = -45;
    s().ICBCFL = 1;
    s().KPER = 2;
    s().KSTP = 3;
    s().TOTIM = 1.0;
    point_source(1, 2.0f);
    special_boundary(1, CHF_BC_CRITICAL_DEPTH, 0.0f);
    head(2, 10.4);
    budget();
    fio::close(45);
    const std::vector<std::string> lines = read_lines(dir_ / "chf.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], " SOURCE-SINKS CHF PERIOD    2 STEP    3 SINK #    1 SEGMENT     1 RATE   2.000000    TOTIM   "
                        "1.000000    ");
    EXPECT_EQ(lines[2], " ");
    const std::string prefix =
        " CHF SP. BOUNDARY PERIOD         2 STEP         3 ZDGC  #         1 SEGMENT          1 RATE";
    ASSERT_EQ(lines[3].substr(0, prefix.size()), prefix);
    // Critical depth over a rectangle: sqrt(g d) w d leaves, d above bed + rill.
    const double d = 0.4 - 1.0e-6;
    const double outflow = std::sqrt(static_cast<double>(9.81f) * d) * 5.0 * d;
    std::istringstream rest(lines[3].substr(prefix.size()));
    double rate = 0.0, totim = 0.0;
    std::string word;
    rest >> rate >> word >> totim;
    EXPECT_NEAR(rate, -outflow, 1e-6 * outflow);
    EXPECT_EQ(word, "TOTIM");
    EXPECT_EQ(totim, 1.0);
    const std::vector<std::string> listed = listing();
    const std::string joined_listing = joined(listed);
    EXPECT_NE(joined_listing.find("\"CONSTANT HEADCHF\" BUDGET VALUES AT END OF TIME STEP"), std::string::npos);
    EXPECT_EQ(joined_listing.find("FLOW JUNC OF CHF"), std::string::npos);
    EXPECT_NE(joined_listing.find(lines[1]), std::string::npos);
}

// A segment whose cell lies beneath it hands the recharge of its covered
// share back to exactly the term that booked it: the recharge budget's
// call takes it from the receiving cell (no overland flow, or an inactive
// overland node above it), the overland budget's call from an active
// overland node; neither takes it twice.
TEST_F(ChannelBudget, RechargeShareLeavesTheTermThatBookedIt) {
    struct Case {
        const char* name;
        bool overland;
        int overland_activity;
        ChannelRechargeCaller caller;
        double taken;
    };
    const std::vector<Case> cases = {
        {"recharge budget, no overland flow", false, 1, ChannelRechargeCaller::Recharge, 0.05},
        {"overland budget, no overland flow", false, 1, ChannelRechargeCaller::Overland, 0.0},
        {"recharge budget under an active overland node", true, 1, ChannelRechargeCaller::Recharge, 0.0},
        {"overland budget under an active overland node", true, 1, ChannelRechargeCaller::Overland, 0.05},
        {"overland budget under an inactive overland node", true, 0, ChannelRechargeCaller::Overland, 0.0},
        {"recharge budget under an inactive overland node", true, 0, ChannelRechargeCaller::Recharge, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network(1, c.overland, {1}, {{1, 1}});
        Workspaces& ws = s().ws;
        rsf4.RECH_AT = ws.reserve_x(1);
        p().CHF_RECHARGE_AT = ws.reserve_x(1);
        ws.X.resize(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        s().iunit(slots::RCH) = 1;
        s().ICHRCH = 2;
        rsf4.RECHARGE_OPTION = 1;
        rsf4.RECH(s())(1) = 0.2f;
        p().CHF_RECHARGE(s())(1) = 0.25f;
        if (c.overland) activity(2) = c.overland_activity;
        nodal_balance_on();
        double in = 1.0, out = 0.0;
        CHF1_RECHARGE_TO_CHANNELS(s(), p(), rsf4, c.caller, View<float>(), 1, in, out);
        EXPECT_NEAR(1.0 - in, c.taken, 1e-9);
        EXPECT_EQ(out, 0.0);
        EXPECT_NEAR(s().BUFF()(1), -c.taken, 1e-9);
        const int booked = c.overland && c.overland_activity != 0 ? 2 : 1;
        EXPECT_NEAR(alistmb(s(), booked, 1), -c.taken, 1e-9);
        // The channel entry books the share at the active segment.
        const auto e = budget();
        EXPECT_NEAR(e.at("   CHF  RECHARGE").rate_in, 0.05, 1e-9);
    }
}

TEST_F(ChannelBudget, FailuresStopTheRun) {
    network(1, false, {1}, {{1, 1}});
    p().allocation_fails = [](std::string_view name) { return name == "BUFF1D2"; };
    EXPECT_EQ(expect_stop([&] { budget(); }), "allocating BUFF1D2 failed\n");
    network(1, false, {1}, {{1, 1}});
    p().ICHCB = -77;   // connected to nothing
    point_source(1, 1.0f);
    EXPECT_EQ(expect_stop([&] { budget(); }), " Error: in writing the output file\n");
    network(1, false, {1}, {{1, 1}});
    p().ICHCB = 78;   // connected to nothing
    s().ICBCFL = 1;
    EXPECT_EQ(expect_stop([&] { budget(); }), " ERROR: IN WRITING THE OUTPUT FILE\n");
}

}  // namespace test_chf1_budget_test
}  // namespace pelorin::test
