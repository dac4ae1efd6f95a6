// Water-supply flow on a layout built by hand: two columns of two layers
// (cells 1-4, layers of 10 between 10, 0 and -10, so a band of 0.1), two
// overland nodes (5, 6; beds 2.3 and 1.0), one channel node (7; bed 1.7)
// and one multi-node well over both layers of column 2 (nodes 8, 9; bottom
// -8 with the top of its last-layer cell at 0, so a band of 0.08). The
// global system holds only the diagonals.
//
// The shared walk: the conveyance scaling in each domain; the terms of
// the global system and the outdoor and indoor split; the budget's
// observation fluxes, transport rates, well charges and failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/shared_data.hpp"
#include "landuse/wss_flow.hpp"
#include "landuse/wss_walk.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_wss_flow_test {

constexpr int NODES = 9;

// Q s^(2 (1 - s)) and its slope in h, s = (h - z) / b: the scaled rate by hand.
double slope_by_hand(double Q, double s, double b) {
    return Q * std::pow(s, 2.0 * (1.0 - s)) * (-2.0 * std::log(s) + 2.0 * (1.0 - s) / s) / b;
}

class WssFlow : public ::testing::Test {
protected:
    WssFlow() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        fio::reset_for_tests();
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        s.NCOL = 2;
        s.NROW = 1;
        s.NLAY = 2;
        s.SUBSURFACE_NODE_COUNT = 4;
        s.OLF_NODE_COUNT = 2;
        s.MXCHN = 1;
        s.MXCHN_DIM = 1;
        s.MXFWEL5 = 1;
        s.TOTAL_NODE_COUNT = NODES;
        s.NTOP = s.NBOT = 2;
        s.LAYCON[0] = s.LAYCON[1] = 3;
        s.DELT = 1.0;
        Workspaces& ws = s.ws;
        s.HNEW_AT = ws.reserve_x_double(NODES);
        s.IBOUND_AT = ws.reserve_x(NODES);
        s.TOP_AT = ws.reserve_x(4);
        s.BOTTOM_AT = ws.reserve_x(4);
        s.NR_RHS_AT = ws.reserve_x_double(NODES);
        s.OLF_STATIC_BLOCK_AT = ws.reserve_x_double(12);
        s.CHF_SEGPROP_AT = ws.reserve_x_double(11);
        s.CHF_ARRAYS_RESERVED = 1;
        s.OBS_WSS_RESERVED = 1;
        s.MXOBSWSS = 3;
        s.OBS_WSS_POINTS_AT = ws.reserve_x(6);
        s.OBS_WSS_FLUXES_AT = ws.reserve_x(3);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        const float top[4] = {10, 10, 0, 0}, bottom[4] = {0, 0, -10, -10};
        for (int c = 1; c <= 4; ++c) {
            s.TOP()(c) = top[c - 1];
            s.BOTTOM()(c) = bottom[c - 1];
        }
        for (int n = 1; n <= NODES; ++n) s.IBOUND()(n) = 1;
        s.OLF_STATIC_PLANE(1)(1) = 2.3;
        s.OLF_STATIC_PLANE(1)(2) = 1.0;
        s.SEGPROP()(5) = 1.7;   // column 5, the bed
        s.WL5_VALUES_PER_WELL = 9;
        s.FWEL5 = {1, 2, 1, 2, -8, 0, 0, 0, 0};
        s.NR_IA.clear();
        s.NR_JA.clear();
        for (int n = 1; n <= NODES; ++n) {
            s.NR_IA.push_back(n);
            s.NR_JA.push_back(n);
        }
        s.NR_IA.push_back(NODES + 1);
        s.NR_NNZ = NODES;
        s.NR_A.assign(NODES, 0.0);
        system_of_reference();
    }
    ~WssFlow() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }

    // One system: an inactive point at node 2 (Q 99) before a point at node
    // 1 (Q 10), imported water 5, indoor fraction 0.2; two land-use types
    // with duty fractions 0.25 and 0.75, type 1 all on column 1 and type 2
    // all on column 2 of the one zone array.
    void system_of_reference() {
        p = WaterSupplyPackage{};
        p.NWSS = 1;
        p.NEN = {2};
        p.NENTOT = 2;
        p.IWELWSS = {2, 1};
        p.QWSS = {99.0f, 10.0f, 5.0f};
        p.IMPWSS = 1;
        p.ILOSWSSF = 1;
        p.FRACLOSWSS = {0.2f};
        p.NTLUC = 2;
        p.DUTYFRAC = {0.25f, 0.75f};
        p.NINDXWSS = 1;
        p.INDXWSS = {1, 1};
        p.FTOTLUC = {1.0f, 0.0f, 0.0f, 1.0f};
        p.QLUC.assign(2, 0.0f);
        p.QINSIDE.assign(1, 0.0f);
        p.QINDF.assign(1, 0.0f);
        s.IBOUND()(2) = 0;
        s.HNEW()(1) = 5.0;
    }
    void clear_system() {
        for (int n = 1; n <= NODES; ++n) s.NR_RHS()(n) = 0.0;
        std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0);
    }
    double rhs(int n) { return s.NR_RHS()(n); }

    TempDir dir_{"wss_flow"};
    std::filesystem::path previous_;
    SharedData s;
    WaterSupplyPackage p;
};

// The rate drawn, and its slope, against the head in every domain.
TEST_F(WssFlow, ConveyanceScalingInEveryDomain) {
    struct Case {
        const char* what;
        int node;
        double head;
        double rate;    // Q = 10
        double slope;   // -1: the slope by hand at the case's s and band
        double s, band;
    };
    const Case cases[] = {
        {"cell half a band above its bottom", 1, 0.05, 5.0, -1, 0.5, 0.1},
        {"cell a band above its bottom", 1, 0.2, 10.0, 0.0, 0, 0},
        {"cell below its bottom by more than the step", 1, -0.001, 0.0, 0.0, 0, 0},
        {"overland node half a band above its bed", 5, 2.35, 5.0, -1, 0.5, 0.1},
        {"overland node a band above its bed", 6, 1.1001, 10.0, 0.0, 0, 0},
        {"channel node half a band above its bed", 7, 1.75, 5.0, -1, 0.5, 0.1},
        {"well node of the first layer, half the last layer's band", 8, -7.96, 5.0, -1, 0.5, 0.08},
        {"well node of the last layer, a band above the bottom", 9, -7.9, 10.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WssNodePlace place = wss_node_place(s, c.node);
        const WssDraw d = wss_drawn_rate_and_derivative(place, c.head, 10.0f);
        EXPECT_NEAR(d.rate, c.rate, 1e-4);
        EXPECT_EQ(wss_drawn_rate(place, c.head, 10.0f), d.rate);
        if (c.slope < 0)
            EXPECT_NEAR(d.derivative, slope_by_hand(10.0, c.s, c.band), 5e-3 * slope_by_hand(10.0, c.s, c.band));
        else
            EXPECT_EQ(d.derivative, 0.0f);
    }
    // Floors and bands as 4-byte values; the well node's place is its well's last layer.
    EXPECT_EQ(wss_node_place(s, 5).floor, 2.3f);
    EXPECT_EQ(wss_node_place(s, 8).band, 0.01f * 8.0f);
    EXPECT_EQ(wss_node_place(s, 8).layer, 2);
    EXPECT_EQ(wss_node_place(s, 8).column, 2);
    EXPECT_EQ(wss_node_place(s, 7).column, 1);
}

// A cell whose top equals its bottom: the full rate above it, nothing at
// or below it, no slope.
TEST_F(WssFlow, ZeroBandGivesAStepWithoutSlope) {
    s.TOP()(3) = -10.0f;
    const WssNodePlace place = wss_node_place(s, 3);
    ASSERT_EQ(place.band, 0.0f);
    for (const auto& [head, rate] : {std::pair{-9.99, 10.0}, std::pair{-10.0, 0.0}, std::pair{-11.0, 0.0}}) {
        const WssDraw d = wss_drawn_rate_and_derivative(place, head, 10.0f);
        EXPECT_EQ(d.rate, rate) << head;
        EXPECT_EQ(d.derivative, 0.0f) << head;
    }
}

// The point between floor and band enters in Newton form: the row's
// residual at the current head is the rate drawn.
TEST_F(WssFlow, ExtractionEntersInNewtonForm) {
    s.HNEW()(1) = 0.05;
    WSS_FORMULATE(s, p);
    const double diagonal = s.NR_A[0];
    EXPECT_NEAR(diagonal, -slope_by_hand(10.0, 0.5, 0.1), 5e-3 * slope_by_hand(10.0, 0.5, 0.1));
    EXPECT_NEAR(rhs(1) - diagonal * 0.05, 5.0, 1e-5);
    EXPECT_EQ(s.NR_A[1], 0.0);   // the inactive point
}

// The supply of the system and its split, by hand: each case changes the
// reference system and gives the right-hand sides of nodes 1-6 and the
// indoor waters.
TEST_F(WssFlow, SupplySplitLandApplicationAndReapplication) {
    struct Case {
        const char* what;
        std::function<void(SharedData&, WaterSupplyPackage&)> change;
        std::vector<double> rhs;   // nodes 1..6
        float inside, duty_indoor;
    };
    const std::vector<Case> cases = {
        {"reference: supply 10 + 5, loss 3, 3 on A and 9 on B", [](SharedData&, WaterSupplyPackage&) {},
         {10, 0, 0, 0, -3, -9}, 3.0f, 0.0f},
        {"drawn rate counts: the point dry", [](SharedData& s, WaterSupplyPackage&) { s.HNEW()(1) = -1.0; },
         {0, 0, 0, 0, -1, -3}, 1.0f, 0.0f},
        {"requested rate counts though the point is dry",
         [](SharedData& s, WaterSupplyPackage& p) {
             s.HNEW()(1) = -1.0;
             p.IMPWSS = 0;
         },
         {0, 0, 0, 0, -3, -9}, 3.0f, 0.0f},
        {"no land-use types: no outdoor water",
         [](SharedData&, WaterSupplyPackage& p) {
             p.NTLUC = 0;
             p.QLUC.clear();
             p.DUTYFRAC.clear();
             p.FTOTLUC.clear();
         },
         {10, 0, 0, 0, 0, 0}, 3.0f, 0.0f},
        {"column 2 served by no zone array", [](SharedData&, WaterSupplyPackage& p) { p.INDXWSS = {1, 0}; },
         {10, 0, 0, 0, -3, 0}, 3.0f, 0.0f},
        {"overland node of column 2 inactive", [](SharedData& s, WaterSupplyPackage&) { s.IBOUND()(6) = 0; },
         {10, 0, 0, 0, -3, 0}, 3.0f, 0.0f},
        {"a system without points keeps its imported water",
         [](SharedData&, WaterSupplyPackage& p) {
             p.NEN = {0};
             p.NENTOT = 0;
             p.IWELWSS.clear();
             p.QWSS = {5.0f};
         },
         {0, 0, 0, 0, -1, -3}, 1.0f, 0.0f},
        {"reapplied fractions of both indoor waters at cell 3",
         [](SharedData&, WaterSupplyPackage& p) {
             p.ILOSWSSD = 1;
             p.DUTYFRACI = {0.1f, 0.1f};
             p.NREAPPLY = 1;
             p.NDREAPPLY = {3};
             p.FREAPPLYF = {0.5f};
             p.FREAPPLYDF = {0.5f};
         },
         {10, 0, -2.7, 0, -3, -9}, 3.0f, 2.4f},
        {"reapplied rates, whatever the system's water",
         [](SharedData&, WaterSupplyPackage& p) {
             p.ILOSWSSF = 0;
             p.NREAPPLY = 1;
             p.NDREAPPLY = {3};
             p.FREAPPLYF = {2.0f};
             p.FREAPPLYDF = {1.0f};
             p.WSS_REAPPLY_RATES_FLAG = 1;
         },
         {10, 0, -3, 0, -3.75, -11.25}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= NODES; ++n) s.IBOUND()(n) = 1;
        system_of_reference();
        clear_system();
        c.change(s, p);
        WSS_FORMULATE(s, p);
        for (int n = 1; n <= 6; ++n) EXPECT_NEAR(rhs(n), c.rhs[static_cast<std::size_t>(n - 1)], 1e-5) << "node " << n;
        EXPECT_FLOAT_EQ(p.QINSIDE[0], c.inside);
        EXPECT_NEAR(p.QINDF[0], c.duty_indoor, 1e-6);
        for (double a : s.NR_A) EXPECT_EQ(a, 0.0);   // full rates: no slope anywhere
    }
}

class WssBudget : public WssFlow {
protected:
    void budget() {
        s.NODAL_BALANCE_FLAG = 1;
        s.ALISTMB.assign(2 * NODES, 0.0f);
        BUDGET_BEGIN_PHASE(s);
        WSS_BUDGET(s, p, WssBudgetUnits{}, 1);
    }
};

// Two systems: the first draws at node 1 (inactive point at node 2 before
// it) and at well node 8, the second has imported water only and reapplies
// its indoor water at well node 8. The first observation naming system 1
// gets its flow, a second one of system 1 and one of a missing system stay
// 0; the transport rates follow QWSS; the well charges its last node for
// the extraction and the node itself for the reapplication.
TEST_F(WssBudget, ObservationsTransportRatesAndWellCharges) {
    s.RUN_MODE = 1;
    p.NWSS = 2;
    p.NEN = {3, 0};
    p.NENTOT = 3;
    p.IWELWSS = {2, 1, 8};
    p.QWSS = {99.0f, 10.0f, 4.0f, 5.0f, 6.0f};
    p.FRACLOSWSS = {0.2f, 0.5f};
    p.DUTYFRAC = {0.25f, 0.75f, 0.0f, 0.0f};
    p.QLUC = {3.0f, 9.0f, 0.0f, 0.0f};   // as the last flow iteration left them
    p.QINSIDE = {3.0f, 3.0f};
    p.QINDF = {0.0f, 0.0f};
    p.NREAPPLY = 1;
    p.NDREAPPLY = {8};
    p.FREAPPLYF = {0.0f, 1.0f};
    p.FREAPPLYDF = {0.0f, 0.0f};
    p.QSUMINWSS.assign(2, 0.0f);
    p.QREAPPLY.assign(2, 0.0f);
    p.QWSSFIN.assign(5, 1.0f);
    p.QLUCNOD.assign(2, 1.0f);
    s.HNEW()(8) = 0.0;
    s.NOBSWSS = 3;
    const float points[6] = {1, 1, 2, 1, 3, 5};
    for (int i = 1; i <= 6; ++i) s.OBS_WSS_POINTS()(i) = points[i - 1];
    budget();

    EXPECT_EQ(p.QWSSFIN, (std::vector<float>{0.0f, -10.0f, -4.0f, -5.0f, -6.0f}));
    EXPECT_EQ(p.QLUCNOD, (std::vector<float>{3.0f, 9.0f}));
    EXPECT_EQ(p.QREAPPLY, (std::vector<float>{0.0f, 3.0f}));
    EXPECT_EQ(p.QSUMINWSS, (std::vector<float>{0.0f, 3.0f}));
    EXPECT_FLOAT_EQ(s.OBS_WSS_FLUXES()(1), 19.0f);
    EXPECT_FLOAT_EQ(s.OBS_WSS_FLUXES()(2), 0.0f);
    EXPECT_FLOAT_EQ(s.OBS_WSS_FLUXES()(3), 0.0f);
    // The extraction of the well node of layer 1 at the well's last node 9;
    // the reapplication at node 8 itself.
    EXPECT_FLOAT_EQ(alistmb(s, 1, 1), -10.0f);
    EXPECT_FLOAT_EQ(alistmb(s, 9, 1), -4.0f);
    EXPECT_FLOAT_EQ(alistmb(s, 8, 1), 3.0f);
    EXPECT_FLOAT_EQ(alistmb(s, 5, 1), 3.0f);
    EXPECT_FLOAT_EQ(alistmb(s, 6, 1), 9.0f);
    ASSERT_EQ(s.BUDGET_TERM_COUNT, 2);
    const BudgetEntry& e = s.BUDGET_TABLE[0];
    EXPECT_EQ(e.label, "        WSS FLUX");
    EXPECT_FLOAT_EQ(e.rate_in, 15.0f);
    EXPECT_FLOAT_EQ(e.rate_out, 14.0f);
}

// A system count of 0 files no entry; a failed work array names itself.
TEST_F(WssBudget, NoSystemsAndFailedAllocations) {
    p.NWSS = 0;
    budget();
    EXPECT_EQ(s.BUDGET_TERM_COUNT, 1);
    for (const char* name : {"BUFF", "BUFF5", "BUFFOL", "BUFF1D"}) {
        SCOPED_TRACE(name);
        system_of_reference();
        p.allocation_fails = [name](std::string_view array) { return array == name; };
        const StopOutcome out = run_until_stop([&] { budget(); });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        fio::flush(6);
        bool listed = false;
        for (const std::string& line : read_lines("t.lst"))
            listed = listed || line.find(std::string("allocating ") + name + " failed") != std::string::npos;
        EXPECT_TRUE(listed);
    }
}

}  // namespace test_wss_flow_test
}  // namespace pelorin::test
