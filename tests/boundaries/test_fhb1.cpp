// The flow-and-head boundary package at routine level, on a grid of 3
// columns, 2 rows and 2 layers (12 cells), with 6 overland nodes after the
// cells, then channel nodes and the nodes of multi-node wells where a case
// asks for them: the define and static input with their echoes and checks,
// the time interpolation of each step, and the formulation and budget of
// the flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/fhb1.hpp"
#include "boundaries/list_fixture.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr int FHB_UNIT = 23;
constexpr int CBB_UNIT = 40;

// The sixteen fields of the first record.
struct FirstRecord {
    int times = 3, gw_flows = 0, gw_heads = 0, steady = 0, cbc = 0, flow_aux = 0, head_aux = 0;
    int olf_flows = 0, olf_heads = 0, chf_flows = 0, chf_heads = 0, ithtfhb = 0, mass_flux = 0;
    int fwl_flows = 0, fwl_heads = 0, last = 0;
    std::string text() const {
        std::vector<std::string> f;
        for (int v : {times, gw_flows, gw_heads, steady, cbc, flow_aux, head_aux, olf_flows, olf_heads, chf_flows,
                      chf_heads, ithtfhb, mass_flux, fwl_flows, fwl_heads, last})
            f.push_back(std::to_string(v));
        return fields(f);
    }
};

class FlowHeadTest : public UtilitiesTest {
protected:
    // The grid with `overland` nodes (0 or 6) after the cells; HNEW, HOLD,
    // IBOUND, NR_RHS over all nodes, RHS and BUFF over the cells; the
    // package defined from `text`; then X, every node active, `before_read`,
    // and the static input.
    void define(int overland, const std::string& text, const std::function<void()>& before_read = {}) {
        s_.NCOL = 3;
        s_.NROW = 2;
        s_.NLAY = 2;
        s_.SUBSURFACE_NODE_COUNT = 12;
        s_.iunit(slots::OLF) = overland > 0 ? 1 : 0;
        s_.OLF_NODE_COUNT = overland;
        s_.iunit(slots::CHF) = channels > 0 ? 1 : 0;
        s_.MXCHN = channels;
        define_wells();
        s_.TOTAL_NODE_COUNT = 12 + overland + channels + s_.WL5_NODE_TOTAL;
        s_.HNEW_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.HOLD_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_AT = s_.ws.reserve_x(s_.TOTAL_NODE_COUNT);
        s_.NR_RHS_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.RHS_AT = s_.ws.reserve_x(12);
        s_.BUFF_AT = s_.ws.reserve_x(12);
        reserved_before = s_.ws.X_NEXT_FREE;
        input_on(FHB_UNIT, "model.fhb", text);
        s_.iunit(slots::FHB) = FHB_UNIT;
        FHB1_ALLOCATE(s_, p);
        if (s_.iunit(slots::FHB) == 0) return;
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& b : s_.IBOUND()) b = 1;
        if (before_read) before_read();
        FHB1_READ_STATIC(s_, p);
    }
    // The well table of `wells` (first and last layer of each, at row 1,
    // column 1), as the multi-node-well package leaves it after its define
    // pass.
    void define_wells() {
        if (wells.empty()) return;
        s_.iunit(slots::WL5) = 1;
        s_.MXFWEL5 = static_cast<int>(wells.size());
        s_.WL5_VALUES_PER_WELL = 8;
        s_.FWEL5.assign(8 * wells.size(), 0.0f);
        s_.LENDFWL5.clear();
        int nodes = 0;
        for (std::size_t w = 0; w < wells.size(); ++w) {
            s_.FWEL5[8 * w] = static_cast<float>(wells[w][0]);
            s_.FWEL5[8 * w + 1] = static_cast<float>(wells[w][1]);
            s_.FWEL5[8 * w + 2] = s_.FWEL5[8 * w + 3] = 1.0f;
            nodes += wells[w][1] - wells[w][0] + 1;
            s_.LENDFWL5.push_back(nodes);
        }
        s_.WL5_NODE_TOTAL = s_.WL5_NODE_COUNT = nodes;
    }
    // One step from t1 to t2.
    void step(double t1, double t2) {
        s_.TOTIM = t2;
        s_.DELT = t2 - t1;
        FHB1_ADVANCE(s_, p);
    }
    // A fresh listing, shared data and package for the next case.
    void reset() {
        restart_listing();
        s_ = SharedData{};
        p = FlowHeadPackage{};
        channels = 0;
        wells.clear();
    }
    int& ibound(int node) { return s_.IBOUND()(static_cast<std::size_t>(node)); }
    double hnew(int node) { return s_.HNEW().get(static_cast<std::size_t>(node)); }
    double hold(int node) { return s_.HOLD().get(static_cast<std::size_t>(node)); }
    float rate(int i) { return p.flow_current(s_, 1, i); }
    // Value k of series `block` (0 main, j auxiliary j) of flow or head entry i.
    float table(bool heads, int i, int block, int k) {
        const int rows = heads ? p.HEAD_TABLE_ROWS : p.FLOW_TABLE_ROWS;
        const View<float> t = heads ? p.FHB_HEAD_TABLE(s_) : p.FHB_FLOW_TABLE(s_);
        return t(static_cast<std::size_t>(rows * (i - 1) + block * p.FHB_TIME_COUNT + k));
    }
    std::vector<std::string> trimmed_listing() {
        std::vector<std::string> lines;
        for (const std::string& line : listing()) lines.push_back(rtrim(line));
        return lines;
    }

    FlowHeadPackage p;
    int reserved_before = 0;
    int channels = 0;                          // channel nodes after the overland nodes
    std::vector<std::array<int, 2>> wells;     // first and last layer of each multi-node well
};

std::string dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

// ---------------------------------------------------------------- define and static input

TEST_F(FlowHeadTest, FirstRecordWithoutEntriesCancelsThePackage) {
    // Counts of 0, and of -1 beside 0, name no entry: nothing is reserved
    // and nothing after the first record is read.
    for (const char* count : {"0", "-1"}) {
        SCOPED_TRACE(count);
        reset();
        FirstRecord r;
        r.gw_flows = std::stoi(count);
        define(0, r.text());
        EXPECT_EQ(s_.iunit(slots::FHB), 0);
        EXPECT_EQ(s_.ws.X_NEXT_FREE, reserved_before);
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {" SPECIFIED FLOW AND HEAD BOUNDARY OPTION CANCELLED.",
                                     " NO BOUNDARY CELLS WERE SPECIFIED."}),
                  0)
            << joined(lines);
    }
}

TEST_F(FlowHeadTest, DefineEchoesOptionsAuxiliaryNamesAndReservesTheTables) {
    // T = 3, F = 2 (one auxiliary variable), H = 1: 2T + 2F + T(1+AF)F +
    // (AF+2)F + 2H + T(1+AH)H + AH H = 6 + 4 + 12 + 6 + 2 + 3 + 0 = 33.
    FirstRecord r;
    r.gw_flows = 2;
    r.gw_heads = 1;
    r.flow_aux = 1;
    r.ithtfhb = 1;
    define(0, r.text() + "conc 0.5 the rest of the line is ignored\n"
                         "23 1.0 0\n0.0 5.0 10.0\n"
                         "23 1.0 0\n1 1 1 0 1.0 2.0 3.0\n1 1 2 0 4.0 5.0 6.0\n"
                         "23 1.0 0\n7.0 8.0 9.0\n1.5 2.5 3.5\n"
                         "23 1.0 0\n2 2 3 0 10.0 11.0 12.0\n");
    EXPECT_EQ(p.FHB_FLOW_AUX_NAMES[0], "CONC            ");
    EXPECT_FLOAT_EQ(p.FHB_FLOW_AUX_WEIGHTS[0], 0.5f);
    EXPECT_EQ(s_.FHB_EVENT_FLAG, 1);
    EXPECT_EQ(p.FHB_FLOW_COUNT, 2);
    EXPECT_EQ(p.FHB_HEAD_COUNT, 1);
    EXPECT_EQ(p.flow_node(s_, 2), 2);
    EXPECT_EQ(p.head_node(s_, 1), 12);
    EXPECT_EQ(table(false, 2, 1, 3), 3.5f);
    const auto lines = trimmed_listing();
    EXPECT_TRUE(has_blocks_in_order(
        lines,
        {{"0FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96 INPUT READ FROM 23",
          " TOTAL OF    3 TIMES WILL BE USED TO DEFINE VARIATIONS IN FLOW AND HEAD.",
          " FLOW WILL BE SPECIFIED AT A TOTAL OF    2 GROUND CELLS    0 OVERLAND CELLS    0 CHANNEL CELLS AND    0 "
          "FWL5 WELLS",
          " HEAD WILL BE SPECIFIED AT A TOTAL OF    1 GROUND CELLS    0 OVERLAND CELLS    0 CHANNEL CELLS AND    0 "
          "FWL5 NODES",
          " FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,", " SIMULATION IS TRANSIENT.",
          "  1 AUXILIARY VARIABLES FOR SPECIFIED-FLOW CELLS WILL", "  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.",
          "       NAME      WEIGHTING FACTOR", " " + dashes(32), " CONC                   0.50",
          "  0 AUXILIARY VARIABLES FOR SPECIFIED-HEAD CELLS WILL", "  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.",
          "     INDEX FOR FHB TIME INTERPOLATION .......(ITHTFHB) =          1",
          "        = 1 INTERPOLATE AND HIT TIME VALUES EXACTLY",
          "        = 2 USE STEP FUNCTION OF VALUE TILL NEXT THIT",
          "       33 ELEMENTS IN X ARRAY ARE USED BY FHB1"}}))
        << joined(lines);
}

TEST_F(FlowHeadTest, TimesMustStartAtZeroAndNeverDecrease) {
    // Each fault names the line that ends the times (line 3; line 4 when
    // they run on over two lines); both are told before the stop.
    const std::string zero = " File model.fhb, line 3: STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING.";
    const std::string increase = " File model.fhb, line 3: TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.";
    struct Case {
        int count;
        const char* control;
        const char* times;
        bool accepted;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {4, "23 1.0 0", "0.0 5.0 5.0 10.0", true, {}},
        {1, "23 1.0 0", "0.0", true, {}},
        {3, "23 1.0 0", "0.0 5.0 4.0", false, {increase}},
        {3, "23 1.0 0", "1.0 5.0 10.0", false, {zero}},
        {3, "23 2.0 0", "0.5 5.0 10.0", false, {zero}},
        {1, "23 1.0 0", "1.0", false, {zero}},
        {3, "23 1.0 0", "1.0 5.0 4.0", false, {zero, increase}},
        {3, "23 1.0 0", "0.0 5.0\n4.0", false,
         {" File model.fhb, line 4: TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        reset();
        FirstRecord r;
        r.times = c.count;
        r.gw_flows = 1;
        std::string rates;
        for (int k = 0; k < c.count; ++k) rates += " 1.0";
        const std::string text = r.text() + c.control + "\n" + c.times + "\n23 1.0 0\n1 1 1 0" + rates + "\n";
        if (c.accepted) {
            define(0, text);
            EXPECT_EQ(p.FHB_FLOW_COUNT, 1);
        } else {
            expect_stop([&] { define(0, text); });
        }
        const auto lines = trimmed_listing();
        if (c.count == 1) {
            EXPECT_GE(find_block(lines, {"  SPECIFIED FLOW AND HEAD VALUES WILL REMAIN CONSTANT FOR ENTIRE SIMULATION."}),
                      0)
                << joined(lines);
        }
        if (c.accepted) {
            EXPECT_LT(find_block(lines, {zero}), 0);
            EXPECT_LT(find_block(lines, {increase}), 0);
        } else {
            EXPECT_GE(find_block(lines, c.messages), 0) << joined(lines);
        }
    }
}

TEST_F(FlowHeadTest, DefineStopsOnBadCountsAndWeights) {
    const std::string weights = "Aborting. Weights for Auxiliary variables cannot be less than 0.0 or greater than 1.0.";
    struct Case {
        const char* name;
        FirstRecord record;
        std::string aux_lines;
        std::vector<std::string> message;
    };
    auto with = [](const std::function<void(FirstRecord&)>& edit) {
        FirstRecord r;
        r.gw_flows = 1;
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"no times", with([](FirstRecord& r) { r.times = 0; }), "",
         {" File model.fhb, line 1: SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR FHB1 PACKAGE."}},
        {"six auxiliary variables", with([](FirstRecord& r) { r.head_aux = 6; }), "",
         {" File model.fhb, line 1: ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB."}},
        {"weight above 1", with([](FirstRecord& r) { r.flow_aux = 2; }), "a 1.0\nb 1.01\n",
         {" B                      1.01", " File model.fhb, line 3: " + weights}},
        {"weight below 0", with([](FirstRecord& r) { r.head_aux = 1; }), "a -0.1\n", {" File model.fhb, line 2: " + weights}},
        {"negative count beside entries", with([](FirstRecord& r) { r.gw_heads = -1; }), "",
         {" File model.fhb, line 1: FHB1: FHB_GW_HEAD_COUNT(      -1) IS LESS THAN 0"}},
        {"negative auxiliary count", with([](FirstRecord& r) { r.flow_aux = -1; }), "",
         {" File model.fhb, line 1: FHB1: FHB_FLOW_AUX_COUNT(      -1) IS LESS THAN 0"}},
        {"tables too long for X", with([](FirstRecord& r) { r.times = r.gw_flows = 100000; }), "",
         {" File model.fhb, line 1: FHB1: FHB_FLOW_TABLE IS TOO LONG FOR THE X ARRAY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        expect_stop([&] { define(0, c.record.text() + c.aux_lines); });
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, c.message), 0) << joined(lines);
        EXPECT_LT(find_block(lines, {"       33 ELEMENTS IN X ARRAY ARE USED BY FHB1"}), 0);
    }
    // The bounds of a weight are accepted.
    reset();
    FirstRecord r;
    r.gw_flows = 1;
    r.flow_aux = 2;
    define(0, r.text() + "a 0.0\nb 1.0\n23 1.0 0\n0 1 2\n23 1.0 0\n1 1 1 0 1 1 1\n23 1.0 0\n0 0 0\n23 1.0 0\n0 0 0\n");
    EXPECT_FLOAT_EQ(p.FHB_FLOW_AUX_WEIGHTS[0], 0.0f);
    EXPECT_FLOAT_EQ(p.FHB_FLOW_AUX_WEIGHTS[1], 1.0f);
}

TEST_F(FlowHeadTest, EntriesOfAMissingDomainOrWithACellSolverStopAtDefine) {
    // Entries at nodes the run does not have, and entries off the grid when
    // the solver of the run solves the grid cells alone, stop before
    // anything is reserved, naming the first record, the package, the count
    // and what is missing.
    struct Case {
        const char* name;
        int overland, channel_nodes;
        bool with_wells;
        int solver_slot;
        std::function<void(FirstRecord&)> edit;
        std::string message;
    };
    const std::string solver = " OF THIS RUN SOLVES THE GRID CELLS ONLY";
    const Case cases[] = {
        {"overland entries without overland flow", 0, 0, false, 0, [](FirstRecord& r) { r.olf_heads = 2; },
         " FHB1: FHB_OLF_HEAD_COUNT(       2) NAMES OVERLAND NODES, BUT OVERLAND FLOW IS OFF"},
        {"channel flows without channels", 6, 0, false, 0, [](FirstRecord& r) { r.chf_flows = 1; },
         " FHB1: FHB_CHF_FLOW_COUNT(       1) NAMES CHANNEL NODES, BUT THE CHANNEL PACKAGE IS OFF"},
        {"channel heads without channels", 0, 0, true, 0, [](FirstRecord& r) { r.chf_heads = 3; },
         " FHB1: FHB_CHF_HEAD_COUNT(       3) NAMES CHANNEL NODES, BUT THE CHANNEL PACKAGE IS OFF"},
        {"well flows without multi-node wells", 0, 4, false, 0, [](FirstRecord& r) { r.fwl_flows = 1; },
         " FHB1: FHB_FWL5_FLOW_COUNT(       1) NAMES MULTI-NODE-WELL NODES, BUT THE MULTI-NODE-WELL PACKAGE IS OFF"},
        {"well heads without multi-node wells", 0, 0, false, 0, [](FirstRecord& r) { r.fwl_heads = 1; },
         " FHB1: FHB_FWL5_HEAD_COUNT(       1) NAMES MULTI-NODE-WELL NODES, BUT THE MULTI-NODE-WELL PACKAGE IS OFF"},
        {"overland heads with SIP", 6, 0, false, 9, [](FirstRecord& r) { r.olf_heads = 1; },
         " FHB1: FHB_OLF_HEAD_COUNT(       1) NAMES OVERLAND NODES, BUT THE SOLVER SIP" + solver},
        {"channel flows with PCG2", 0, 4, false, 15, [](FirstRecord& r) { r.chf_flows = 2; },
         " FHB1: FHB_CHF_FLOW_COUNT(       2) NAMES CHANNEL NODES, BUT THE SOLVER PCG2" + solver},
        {"well heads with DE4", 0, 0, true, 10, [](FirstRecord& r) { r.fwl_heads = 1; },
         " FHB1: FHB_FWL5_HEAD_COUNT(       1) NAMES MULTI-NODE-WELL NODES, BUT THE SOLVER DE4" + solver},
        {"well flows with SOR", 0, 0, true, 11, [](FirstRecord& r) { r.fwl_flows = 1; },
         " FHB1: FHB_FWL5_FLOW_COUNT(       1) NAMES MULTI-NODE-WELL NODES, BUT THE SOLVER SOR" + solver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        channels = c.channel_nodes;
        if (c.with_wells) wells = {{1, 2}};
        if (c.solver_slot > 0) s_.iunit(c.solver_slot) = 5;
        FirstRecord r;
        r.gw_flows = 1;
        c.edit(r);
        expect_stop([&] { define(c.overland, r.text()); });
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {" File model.fhb, line 1:" + c.message}), 0) << joined(lines);
        EXPECT_EQ(s_.ws.X_NEXT_FREE, reserved_before);
    }
    // Subsurface entries with a cell solver are the grid's own.
    reset();
    s_.iunit(slots::SIP) = 5;
    FirstRecord r;
    r.times = 1;
    r.gw_flows = 1;
    define(0, r.text() + "23 1.0 0\n0.0\n23 1.0 0\n1 1 1 0 1.0\n");
    EXPECT_EQ(p.FHB_FLOW_COUNT, 1);
}

TEST_F(FlowHeadTest, ChannelAndWellEntriesTakeTheirNodesBeyondTheGrid) {
    // 12 cells, overland nodes 13..18, channel nodes 19..22, well 1 (layers
    // 1 and 2) at nodes 23 and 24, well 2 (layer 2 alone) at node 25. A
    // flow entry at a well enters the node of its last layer; a head entry
    // holds the node of its layer. Channel node 4 (global 22) is inactive:
    // its head entry is reported and kept. The well nodes take their codes
    // from the well input of each period, so the well entries are held, or
    // reported (well 2's node is off), at the start of the period.
    channels = 4;
    wells = {{1, 2}, {2, 2}};
    FirstRecord r;
    r.times = 1;
    r.chf_flows = 1;
    r.fwl_flows = 2;
    r.chf_heads = 2;
    r.fwl_heads = 2;
    define(6,
           r.text() + "23 1.0 1\n0.0\n23 1.0 1\n3 0 5.0\n2 0 6.0\n1 0\n-2.0\n23 1.0 1\n2 0 7.0\n4 0 8.0\n"
                      "1 1 0 9.0\n2 2 0 1.5\n",
           [&] {
               ibound(22) = 0;
               ibound(25) = 0;
           });
    EXPECT_EQ(p.FHB_FLOW_COUNT, 3);
    EXPECT_EQ(p.FHB_HEAD_COUNT, 4);
    const std::vector<int> flow_nodes = {p.flow_node(s_, 1), p.flow_node(s_, 2), p.flow_node(s_, 3)};
    EXPECT_EQ(flow_nodes, std::vector<int>({21, 25, 24}));
    const std::vector<int> head_nodes = {p.head_node(s_, 1), p.head_node(s_, 2), p.head_node(s_, 3),
                                         p.head_node(s_, 4)};
    EXPECT_EQ(head_nodes, std::vector<int>({20, 22, 23, 25}));
    auto codes = [&] {
        std::vector<int> c;
        for (int n = 19; n <= 25; ++n) c.push_back(ibound(n));
        return c;
    };
    EXPECT_EQ(codes(), std::vector<int>({1, -1, 1, 0, 1, 1, 0}));
    const std::string ignored_well = " SPECIFIED-HEAD VALUE IGNORED AT FWL5 NODE    2.";
    std::vector<std::string> lines = trimmed_listing();
    EXPECT_TRUE(has_blocks_in_order(lines, {{"        3    0   5.00000", "        2    0   6.00000",
                                             "        1    0  -2.00000"},
                                            {"        2    0   7.00000",
                                             " SPECIFIED-HEAD VALUE IGNORED AT CHANNEL NODE    4.",
                                             "        1    1    0   9.00000", "        2    2    0   1.50000"}}))
        << joined(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ignored_well), 0) << joined(lines);
    FHB1_SET_HEAD_CELLS(s_, p);
    EXPECT_EQ(codes(), std::vector<int>({1, -1, 1, 0, -1, 1, 0}));
    lines = trimmed_listing();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ignored_well), 1) << joined(lines);
    EXPECT_EQ(lines.back(), ignored_well);
    // Every step holds the heads at all four nodes, the ignored ones too.
    step(0.0, 1.0);
    const std::vector<double> held = {hnew(20), hnew(22), hnew(23), hnew(25)};
    EXPECT_EQ(held, std::vector<double>({7.0, 8.0, 9.0, 1.5}));
}

TEST_F(FlowHeadTest, WellNumbersAndLayersOutsideTheWellTableStopTheRead) {
    // Two wells (layers 1 to 2 and 2 to 2), four channel nodes; the entry
    // stands on line 5.
    struct Case {
        const char* name;
        bool heads;
        const char* entry;
        std::string message;
    };
    const Case cases[] = {
        {"flow entry at well 3", false, "3 0 1.0", " File model.fhb, line 5: ERROR: WELL NUMBER            3> MXFWEL5"},
        {"head entry at well 5", true, "5 1 0 1.0", " File model.fhb, line 5: ERROR: WELL NUMBER            5> MXFWEL5"},
        {"head layer above the well", true, "2 1 0 1.0",
         " File model.fhb, line 5: ERROR: WRONG LAYER NUMBER FOR WELL NUMBER            2"},
        {"head layer below the grid", true, "1 3 0 1.0",
         " File model.fhb, line 5: ERROR: WRONG LAYER NUMBER FOR WELL NUMBER            1"},
        {"well 0", false, "0 0 1.0",
         " File model.fhb, line 5: FHB1 FLOW ENTRY       1: WELL NUMBER(       0) IS OUTSIDE 1 TO MXFWEL5(       2)"},
        {"channel node 5", false, "5 0 1.0",
         " File model.fhb, line 5: FHB1 FLOW ENTRY       1: CHANNEL NODE(       5) IS OUTSIDE 1 TO MXCHN(       4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        channels = 4;
        wells = {{1, 2}, {2, 2}};
        const bool channel = std::string(c.name).rfind("channel", 0) == 0;
        FirstRecord r;
        r.times = 1;
        (channel ? r.chf_flows : (c.heads ? r.fwl_heads : r.fwl_flows)) = 1;
        console_input("");
        std::string console =
            expect_stop([&] { define(0, r.text() + "23 1.0 0\n0.0\n23 1.0 0\n" + c.entry + "\n"); });
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {c.message}), 0) << joined(lines);
        // A well error is on the console before the keyboard wait and the
        // stop, and the echo of the stop message after the stop does not
        // say it again.
        const bool well_error = c.message.find(": ERROR: ") != std::string::npos;
        if (well_error) {
            EXPECT_EQ(console, c.message + "\n");
            EXPECT_TRUE(fio::stop_message().empty()) << console;
        }
        console += console_of([] { fio::echo_stop_message(); });
        std::size_t said = 0;
        for (std::size_t at = console.find(c.message); at != std::string::npos; at = console.find(c.message, at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << console;
    }
}

TEST_F(FlowHeadTest, EntriesOutsideTheGridStopTheRead) {
    struct Case {
        const char* name;
        bool heads;
        int overland;
        const char* entry;
        std::string message;
    };
    const Case cases[] = {
        {"layer 3", false, 0, "3 1 1 0 1.0",
         " File model.fhb, line 5: FHB1 FLOW ENTRY       1: LAYER(       3) IS OUTSIDE 1 TO NLAY(       2)"},
        {"row 0", true, 0, "1 0 1 0 1.0",
         " File model.fhb, line 5: FHB1 HEAD ENTRY       1: ROW(       0) IS OUTSIDE 1 TO NROW(       2)"},
        {"overland column 4", false, 6, "1 4 0 1.0",
         " File model.fhb, line 5: FHB1 FLOW ENTRY       1: COLUMN(       4) IS OUTSIDE 1 TO NCOL(       3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        FirstRecord r;
        r.times = 1;
        (c.heads ? (c.overland ? r.olf_heads : r.gw_heads) : (c.overland ? r.olf_flows : r.gw_flows)) = 1;
        expect_stop([&] { define(c.overland, r.text() + "23 1.0 0\n0.0\n23 1.0 0\n" + c.entry + "\n"); });
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {c.message}), 0) << joined(lines);
    }
}

TEST_F(FlowHeadTest, HeadEntriesMarkTheirNodesFixedOrAreReportedAtInactiveNodes) {
    // Cells 1 active, 2 inactive, 3 fixed (-1), 4 active with IBOUND 2;
    // overland node 2 (global 14) inactive. The IGNORED lines are written
    // whatever the print flag; the ignored entries stay in the list.
    for (int print : {1, 0}) {
        SCOPED_TRACE(print);
        reset();
        FirstRecord r;
        r.times = 2;
        r.gw_heads = 4;
        r.olf_heads = 1;
        const std::string control = "23 1.0 " + std::to_string(print) + "\n";
        define(6,
               r.text() + control + "0 10\n" + control +
                   "1 1 1 0 5 6\n1 1 2 0 5 6\n1 1 3 0 5 6\n1 2 1 0 5 6\n1 2 0 7 8\n",
               [&] {
                   ibound(2) = 0;
                   ibound(3) = -1;
                   ibound(4) = 2;
                   ibound(14) = 0;
               });
        EXPECT_EQ(ibound(1), -1);
        EXPECT_EQ(ibound(2), 0);
        EXPECT_EQ(ibound(3), -1);
        EXPECT_EQ(ibound(4), -2);
        EXPECT_EQ(ibound(14), 0);
        ASSERT_EQ(p.FHB_HEAD_COUNT, 5);
        EXPECT_EQ(p.head_node(s_, 2), 2);
        EXPECT_EQ(p.head_node(s_, 5), 14);
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {" SPECIFIED-HEAD VALUE IGNORED AT LAYER    1, ROW    1, AND COLUMN    2."}), 0)
            << joined(lines);
        EXPECT_GE(find_block(lines, {" SPECIFIED-HEAD VALUE IGNORED AT ROW    1, AND COLUMN    2."}), 0);
        const std::string echo = "        1    1    1    0   5.00000       6.00000";
        EXPECT_EQ(find_block(lines, {echo}) >= 0, print == 1);
        // The heads are set at every step, at ignored nodes too.
        step(0.0, 5.0);
        EXPECT_DOUBLE_EQ(hnew(2), 5.5);
        EXPECT_DOUBLE_EQ(hold(14), 7.5);
        // The marks again after a writer of IBOUND: active nodes become
        // fixed, inactive ones stay inactive.
        ibound(1) = 1;
        ibound(3) = 3;
        ibound(14) = 1;
        FHB1_SET_HEAD_CELLS(s_, p);
        EXPECT_EQ(ibound(1), -1);
        EXPECT_EQ(ibound(2), 0);
        EXPECT_EQ(ibound(3), -3);
        EXPECT_EQ(ibound(14), -1);
    }
}

TEST_F(FlowHeadTest, ConcentrationSeriesAndDatumAdjustment) {
    // Transport with two species, datum adjustment 5, one auxiliary
    // variable on each side. Flow entry 1 (IAUX -1) reads two concentration
    // lines, entry 2 (IAUX 0) none; head entry 1 (IAUX -1) reads none and
    // is marked, head entry 2 (IAUX 1) reads two lines. Heads and head
    // auxiliary values lose the datum; flows, flow auxiliary values and
    // concentrations keep their values.
    s_.RUN_MODE = 1;
    s_.NSPECI = 2;
    s_.DATUM_ADJUSTMENT = 5.0f;
    FirstRecord r;
    r.times = 2;
    r.gw_flows = 2;
    r.gw_heads = 2;
    r.flow_aux = 1;
    r.head_aux = 1;
    define(0, r.text() + "fa 1.0\nha 0.0\n"
                         "23 1.0 0\n0 10\n"
                         "23 2.0 0\n1 1 1 -1 1 2\n0.1 0.2\n0.3 0.4\n1 1 2 0 3 4\n"
                         "23 1.0 0\n10 20\n30 40\n"
                         "23 1.0 0\n2 1 1 -1 100 110\n2 1 2 1 120 130\n0.5 0.6\n0.7 0.8\n"
                         "23 1.0 0\n50 60\n70 80\n");
    EXPECT_EQ(table(false, 1, 0, 2), 4.0f);   // multiplied by 2
    EXPECT_EQ(table(false, 2, 0, 1), 6.0f);
    EXPECT_EQ(table(false, 2, 1, 2), 40.0f);
    EXPECT_EQ(table(true, 1, 0, 1), 95.0f);
    EXPECT_EQ(table(true, 2, 0, 2), 125.0f);
    EXPECT_EQ(table(true, 2, 1, 1), 65.0f);
    // FBCONC (T, NSPECI, F): entry 1 species 1 and 2; entry 2 untouched.
    const std::vector<float> fb = {0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0, 0};
    EXPECT_EQ(p.FBCONC, fb);
    const std::vector<float> hb = {-1.0e10f, 0, 0, 0, 0.5f, 0.6f, 0.7f, 0.8f};
    EXPECT_EQ(p.HBCONC, hb);
    EXPECT_EQ(p.CBDFV, std::vector<float>(2, 0.0f));

    // A flow-only run reads no concentration line whatever IAUX is.
    reset();
    r.head_aux = 0;
    r.flow_aux = 0;
    r.gw_heads = 0;
    define(0, r.text() + "23 1.0 0\n0 10\n23 1.0 0\n1 1 1 -1 1 2\n1 1 2 5 3 4\n");
    EXPECT_EQ(table(false, 2, 0, 2), 4.0f);
    EXPECT_TRUE(p.FBCONC.empty());
}

TEST_F(FlowHeadTest, FailedAllocationsNameTheArray) {
    for (const char* array : {"FBCONC", "HBCONC", "CBDFV"}) {
        SCOPED_TRACE(array);
        reset();
        s_.RUN_MODE = 1;
        p.allocation_fails = [&](std::string_view name) { return name == array; };
        FirstRecord r;
        r.gw_flows = 1;
        expect_stop([&] { define(0, r.text()); });
        const auto lines = trimmed_listing();
        EXPECT_GE(find_block(lines, {std::string(" allocating ") + array + " failed"}), 0) << joined(lines);
    }
}

TEST_F(FlowHeadTest, RulesOfTheEchoFollowTheNumberOfTimes) {
    // Five times: the time rule has 60 dashes; the flow rule 79, 78 on a
    // line and one on the next; the head rule one line of 79; an auxiliary
    // heading repeats the rule printed last, 78 to a line.
    FirstRecord r;
    r.times = 5;
    r.gw_flows = 1;
    r.gw_heads = 1;
    r.head_aux = 1;
    define(0, r.text() + "h 1.0\n"
                         "23 1.0 1\n0 1 2 3 4\n"
                         "23 1.0 1\n1 1 1 0 1 2 3 4 5\n"
                         "23 1.0 1\n1 1 2 0 1 2 3 4 5\n"
                         "23 1.0 1\n1 2 3 4 5\n");
    const auto lines = trimmed_listing();
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{"     5 TIMES FOR SPECIFYING FLOWS AND HEADS:",
                 "                       1           2           3           4           5",
                 std::string(17, ' ') + dashes(60)},
                {" LAYER  ROW  COL IAUX              FLOW RATES", " " + dashes(78), " -",
                 "        1    1    1    0   1.00000       2.00000       3.00000       4.00000       5.00000"},
                {" LAYER  ROW  COL IAUX             HEAD VALUES", " " + dashes(79)},
                {" LAYER  ROW  COL IAUX  H", " " + dashes(78), " -",
                 "        2    0   1.00000       2.00000       3.00000       4.00000       5.00000"}}))
        << joined(lines);
}

// ---------------------------------------------------------------- time interpolation

TEST_F(FlowHeadTest, AverageRateOfAStepAndTheNextTime) {
    const double none = static_cast<double>(1.0e30f);
    const double passed = static_cast<double>(1.0e20f);
    struct Case {
        const char* name;
        std::vector<std::string> times, rates;
        int ithtfhb;
        double tmin;
        int iss, steady_option;
        double t1, t2;
        double rate;
        double next;
    };
    const std::vector<std::string> t3 = {"0", "10", "20"};
    const Case cases[] = {
        // (2 + 4) / 2: the exact average inside one interval.
        {"inside one interval", t3, {"0", "10", "0"}, 0, 0.0, 0, 0, 2.0, 4.0, 3.0, 10.0},
        // Trapezoids 5 x 7.5 and 5 x 7.5 over 10.
        {"across a time", t3, {"0", "10", "0"}, 0, 0.0, 0, 0, 5.0, 15.0, 7.5, 20.0},
        {"step mode at a time", t3, {"1", "2", "3"}, 2, 0.0, 0, 0, 10.0, 12.0, 2.0, 20.0},
        {"step mode after the last time", t3, {"1", "2", "3"}, 2, 0.0, 0, 0, 25.0, 30.0, 2.0, passed},
        // The line of the last interval extended: 3.5 and 4.
        {"linear after the last time", t3, {"1", "2", "3"}, 0, 0.0, 0, 0, 25.0, 30.0, 3.75, passed},
        // 9.9995 lies within TMIN of 10: the time counts as reached.
        {"end within TMIN of a time", t3, {"0", "10", "0"}, 1, 0.001, 0, 0, 9.0, 9.9995, 0.5 * (9.0 + 9.9995), 20.0},
        {"end short of a time", t3, {"0", "10", "0"}, 1, 0.001, 0, 0, 9.0, 9.99, 0.5 * (9.0 + 9.99), 10.0},
        // A zero-length interval takes its later value: q1 = 1, q2 = 1 + 10
        // x 0.2 = 3, one trapezoid 2 x 4 / 2 over 2.
        {"zero-length interval", {"0", "0", "10"}, {"5", "1", "11"}, 0, 0.0, 0, 0, 0.0, 2.0, 2.0, 10.0},
        {"steady, first values", t3, {"4", "10", "0"}, 0, 0.0, 1, 0, 5.0, 15.0, 4.0, none},
        // (5 x 17 / 2 + 5 x 15 / 2) / 10.
        {"steady, interpolated", t3, {"4", "10", "0"}, 0, 0.0, 1, 1, 5.0, 15.0, 8.0, 20.0},
        {"one time", {"0"}, {"6"}, 1, 0.0, 0, 0, 5.0, 15.0, 6.0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        FirstRecord r;
        r.times = static_cast<int>(c.times.size());
        r.gw_flows = 1;
        r.steady = c.steady_option;
        r.ithtfhb = c.ithtfhb;
        std::string times, rates;
        for (const auto& t : c.times) times += " " + t;
        for (const auto& v : c.rates) rates += " " + v;
        define(0, r.text() + "23 1.0 0\n" + times + "\n23 1.0 0\n1 1 1 0" + rates + "\n");
        s_.TMIN = c.tmin;
        s_.ISS = c.iss;
        step(c.t1, c.t2);
        EXPECT_NEAR(rate(1), c.rate, 1e-5);
        EXPECT_EQ(s_.FHB_NEXT_TIME, c.next);
        EXPECT_TRUE(std::isfinite(rate(1)));
    }
}

TEST_F(FlowHeadTest, HeadsAndAuxiliaryValuesOfAStep) {
    // Heads 100, 110, 110 at times 0, 10, 20; a package of heads only
    // leaves FHB_NEXT_TIME alone. The auxiliary values are taken at
    // TOTIM - (1 - w) DELT: weight 0 the start, 1 the end, 0.5 the middle.
    FirstRecord r;
    r.gw_heads = 1;
    r.head_aux = 1;
    define(0, r.text() + "h 1.0\n23 1.0 0\n0 10 20\n23 1.0 0\n1 1 1 0 100 110 110\n23 1.0 0\n0 100 200\n");
    s_.FHB_NEXT_TIME = 123.0;
    const double expected[] = {105.0, 110.0, 110.0, 110.0};
    for (int k = 0; k < 4; ++k) {
        step(5.0 * k, 5.0 * (k + 1));
        EXPECT_DOUBLE_EQ(hnew(1), expected[k]) << k;
        EXPECT_DOUBLE_EQ(hold(1), expected[k]) << k;
    }
    EXPECT_EQ(s_.FHB_NEXT_TIME, 123.0);
    EXPECT_FLOAT_EQ(p.FHB_HEAD_AUX_CURRENT(s_)(1), 200.0f);

    struct Case {
        const char* name;
        int ithtfhb;
        std::array<const char*, 3> weights;
        std::array<float, 3> values;   // over the step 5 to 15, series 0, 10, 20
    };
    const Case cases[] = {
        {"linear", 0, {"0.0", "1.0", "0.5"}, {5.0f, 15.0f, 10.0f}},
        {"step mode", 2, {"0.0", "1.0", "0.5"}, {0.0f, 10.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        FirstRecord f;
        f.gw_flows = 1;
        f.flow_aux = 3;
        f.ithtfhb = c.ithtfhb;
        std::string text = f.text();
        for (const char* w : c.weights) text += std::string("a ") + w + "\n";
        text += "23 1.0 0\n0 10 20\n23 1.0 0\n1 1 1 0 0 0 0\n";
        for (int j = 0; j < 3; ++j) text += "23 1.0 0\n0 10 20\n";
        define(0, text);
        step(5.0, 15.0);
        for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(p.flow_current(s_, j + 2, 1), c.values[j - 1]) << j;
    }
}

// ---------------------------------------------------------------- formulation and budget

class FlowHeadBudgetTest : public FlowHeadTest {
protected:
    // Constant rates (one time): cells 1 (5 in), 2 inactive (7), 3 fixed (9),
    // 12 (3 out); overland nodes 2 (global 14, 4 in) and 4 (global 16,
    // inactive, 6).
    void define_entries(int cbc_unit) {
        FirstRecord r;
        r.times = 1;
        r.gw_flows = 4;
        r.olf_flows = 2;
        r.cbc = cbc_unit;
        define(6, r.text() + "23 1.0 0\n0\n23 1.0 0\n1 1 1 0 5\n1 1 2 0 7\n1 1 3 0 9\n2 2 3 0 -3\n1 2 0 4\n2 1 0 6\n",
               [&] {
                   ibound(2) = 0;
                   ibound(3) = -1;
                   ibound(16) = 0;
               });
        step(0.0, 2.0);
        s_.KSTP = 1;
        s_.KPER = 1;
        s_.PERTIM = s_.TOTIM = 2.0;
        BUDGET_BEGIN_PHASE(s_);
    }
};

TEST_F(FlowHeadBudgetTest, RatesEnterTheRightHandSidesOfActiveNodesOnly) {
    define_entries(0);
    FHB1_FORMULATE(s_, p);
    FHB1_FORMULATE_SURFACE(s_, p);
    const std::vector<float> rhs(s_.RHS().begin(), s_.RHS().end());
    std::vector<float> expected(12, 0.0f);
    expected[0] = -5.0f;
    expected[11] = 3.0f;
    EXPECT_EQ(rhs, expected);
    for (int n = 1; n <= 18; ++n) EXPECT_EQ(s_.NR_RHS().get(static_cast<std::size_t>(n)), n == 14 ? -4.0 : 0.0) << n;
}

TEST_F(FlowHeadBudgetTest, CompactListHoldsEveryEntryAndTheTermCountsActiveNodes) {
    ASSERT_TRUE(fio::open(CBB_UNIT, "model.cbb", fio::Form::Stream, fio::Status::Replace));
    define_entries(CBB_UNIT);
    s_.ICBCFL = 2;
    FHB1_BUDGET(s_, p);
    fio::close(CBB_UNIT);
    const auto records = read_cell_by_cell("model.cbb", false, true);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].label, "    FHB GW FLOWS");
    const std::vector<std::pair<int, float>> list = {{1, 5.0f}, {2, 0.0f}, {3, 0.0f}, {12, -3.0f}, {14, 4.0f}, {16, 0.0f}};
    EXPECT_EQ(records[0].list, list);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(p.flow_current(s_, 2, i), list[static_cast<std::size_t>(i - 1)].second) << i;
    ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
    const BudgetEntry& e = s_.BUDGET_TABLE[0];
    EXPECT_EQ(e.label, "       FHB FLOWS");
    EXPECT_FLOAT_EQ(e.rate_in, 9.0f);
    EXPECT_FLOAT_EQ(e.rate_out, 3.0f);
    EXPECT_FLOAT_EQ(e.cumulative_in, 18.0f);
    EXPECT_FLOAT_EQ(e.cumulative_out, 6.0f);
}

TEST_F(FlowHeadBudgetTest, FullArraysAndPrintedFlows) {
    ASSERT_TRUE(fio::open(CBB_UNIT, "model.cbb", fio::Form::Stream, fio::Status::Replace));
    define_entries(CBB_UNIT);
    s_.ICBCFL = 1;
    FHB1_BUDGET(s_, p);
    fio::close(CBB_UNIT);
    const auto records = read_cell_by_cell("model.cbb", false, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "    FHB GW FLOWS");
    std::vector<float> cells(12, 0.0f);
    cells[0] = 5.0f;
    cells[11] = -3.0f;
    EXPECT_EQ(records[0].values, cells);
    EXPECT_EQ(records[1].label, "    FHB OL FLOWS");
    EXPECT_EQ(records[1].nlay, 1);
    EXPECT_EQ(records[1].values, std::vector<float>({0, 4, 0, 0, 0, 0}));

    // Printed flows: one line for each entry at an active node.
    reset();
    define_entries(-1);
    s_.ICBCFL = 1;
    FHB1_BUDGET(s_, p);
    const auto lines = trimmed_listing();
    const std::string head = "0    FHB GW FLOWS   PERIOD       1   STEP       1 SEQ NO";
    EXPECT_TRUE(has_blocks_in_order(lines, {{head + "       1   NODE       1   RATE   5.000000"},
                                            {head + "       4   NODE      12   RATE  -3.000000"},
                                            {head + "       5   NODE      14   RATE   4.000000"}}))
        << joined(lines);
    int printed = 0;
    for (const auto& line : lines) printed += line.rfind(head, 0) == 0 ? 1 : 0;
    EXPECT_EQ(printed, 3);
}

TEST_F(FlowHeadBudgetTest, ChannelAndWellFlowsGoToTheirOneDimensionalRecords) {
    // Channel node 2 (global 20) takes 4; well 1 (layers 1 and 2, nodes 23
    // and 24) takes -2 at its last node, well 2 (layer 2, node 25) 6. The
    // well record holds one value per well, each well's own flow.
    channels = 4;
    wells = {{1, 2}, {2, 2}};
    FirstRecord r;
    r.times = 1;
    r.chf_flows = 1;
    r.fwl_flows = 2;
    r.cbc = CBB_UNIT;
    ASSERT_TRUE(fio::open(CBB_UNIT, "model.cbb", fio::Form::Stream, fio::Status::Replace));
    define(6, r.text() + "23 1.0 0\n0\n23 1.0 0\n2 0 4\n2 0 6\n1 0 -2\n");
    step(0.0, 2.0);
    s_.KSTP = s_.KPER = 1;
    s_.PERTIM = s_.TOTIM = 2.0;
    BUDGET_BEGIN_PHASE(s_);
    FHB1_FORMULATE_SURFACE(s_, p);
    for (int n = 13; n <= 25; ++n)
        EXPECT_EQ(s_.NR_RHS().get(static_cast<std::size_t>(n)), n == 20 ? -4.0 : n == 25 ? -6.0 : n == 24 ? 2.0 : 0.0)
            << n;
    s_.ICBCFL = 1;
    FHB1_BUDGET(s_, p);
    s_.ICBCFL = 2;
    FHB1_BUDGET(s_, p);
    fio::close(CBB_UNIT);
    const auto records = read_cell_by_cell("model.cbb", false, true);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].label, "    FHB CH FLOWS");
    EXPECT_EQ(records[0].values, std::vector<float>({0, 4, 0, 0}));
    EXPECT_EQ(records[1].label, "    FHB FW FLOWS");
    EXPECT_EQ(records[1].values, std::vector<float>({-2, 6}));
    EXPECT_EQ(records[2].label, "    FHB GW FLOWS");
    const std::vector<std::pair<int, float>> list = {{20, 4.0f}, {25, 6.0f}, {24, -2.0f}};
    EXPECT_EQ(records[2].list, list);
    EXPECT_FLOAT_EQ(s_.BUDGET_TABLE[0].rate_in, 10.0f);
    EXPECT_FLOAT_EQ(s_.BUDGET_TABLE[0].rate_out, 2.0f);
}

}  // namespace
}  // namespace pelorin::test
