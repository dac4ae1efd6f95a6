// The pipe network joined to the aquifer, in-process on small chains: the
// exchange coefficients of the step (dry tests and wetted surfaces), the
// solve and coupling of an outer iteration against a hand solve of the
// five-cell row, the non-convergence report, the routing of the conduit
// recharge over the periods and steps, and the conduit recharge file.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "pipe_fixture.hpp"

namespace pelorin::test {
namespace cfp1_coupling_test {

constexpr double PI = 3.141592654;

class PipeCoupling : public PipeTest {
protected:
    // A row of `ncol` cells with HNEW, IBOUND, HDIAG and RHS; the nodes of
    // the chain keep their columns.
    void set_row(int ncol) {
        s_.NCOL = ncol;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = ncol;
        s_.ws = Workspaces{};
        s_.HNEW_AT = s_.ws.reserve_x_double(ncol);
        s_.IBOUND_AT = s_.ws.reserve_x(ncol);
        s_.HDIAG_AT = s_.ws.reserve_x(ncol);
        s_.RHS_AT = s_.ws.reserve_x(ncol);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE), 0.0f);
        for (int j = 1; j <= ncol; ++j) s_.IBOUND()(static_cast<std::size_t>(j)) = 1;
    }
    // Node i at (x, 0, z), its elevation z.
    void place(int i, double x, double z, double y = 0.0) {
        c.NODE_XYZ(i, 2) = x;
        c.NODE_XYZ(i, 3) = y;
        c.NODE_XYZ(i, 4) = z;
        c.GEOHIGHT(i) = z;
    }
    std::vector<std::string> lines_with(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : trimmed_listing())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
};

// ---------------------------------------------------------------- exchange set-up

// Node 1 of a chain of three at elevation 5: tube 1 (D 1: bottom 4.5, top
// 5.5) to node 2 ten to the right, so H = 5 and the wall measure S = 5 pi;
// node 2 also has tube 2 (D 0.2: bottom 4.9) to node 3. EXCH_COEF 2.
TEST_F(PipeCoupling, ExchangeCoefficientsByWettingTable) {
    struct Case {
        const char* name;
        int sa_flag, node;
        double hc, hn;   // cell head, conduit level
        double expected;
        double tolerance = 1e-9;
        double node3_z = 5.0;       // moves node 3 (tube 2's far end)
        double tortuosity2 = 1.0;
    };
    // The segment at the centre line: theta = 2 pi - 2 asin(1).
    const double centre_theta = 6.283185308 - 2.0 * std::asin(1.0);
    const double centre_F1 = (centre_theta - std::sin(centre_theta)) * 1.0 / (8.0 * PI);   // ~1/8
    const double centre_F2 = (centre_theta - std::sin(centre_theta)) * 0.2 / (8.0 * PI);   // ~1/40
    const Case cases[] = {
        {"off: both tubes wet", 0, 2, 5.0, 0.0, 2.0},
        {"off: one dry tube among two", 0, 2, 4.7, 4.7, 0.0},
        {"off: every bottom at or above both heads", 0, 2, 4.5, 4.4, 0.0},
        {"off: the conduit level wets a tube above the cell head", 0, 2, 4.4, 4.95, 2.0},
        {"on: full by the cell head", 1, 1, 5.5, 0.0, 2.0 * 5.0 * PI},
        {"on: cell head inside, full by the conduit level", 1, 1, 5.0, 5.5, 2.0 * 5.0 * PI},
        {"on: both heads below the bottom", 1, 1, 4.0, 4.4, 0.0},
        {"on: cell head at the bottom, conduit full", 1, 1, 4.5, 6.0, 0.0},
        {"on: cell head inside, conduit level at the bottom", 1, 1, 5.0, 4.5, 0.0},
        {"on: cell head below, half full by the conduit", 1, 1, 4.0, 5.0, 2.0 * 5.0 * PI * centre_F1},
        {"on: both inside, the higher conduit level counts", 1, 1, 4.75, 5.0, 2.0 * 5.0 * PI * centre_F1},
        {"on: both inside, the higher cell head counts", 1, 1, 5.0, 4.75, 2.0 * 5.0 * PI * centre_F1},
        {"on: just below the top the fraction tends to D/4", 1, 1, 4.0, 5.5 - 1e-12, 2.0 * 5.0 * PI * 0.25, 1e-4},
        {"on: two partly filled tubes add both walls, F of the later", 1, 2, 4.0, 5.0,
         2.0 * (5.0 + 5.0) * PI * centre_F2},
        {"on: a vertical tube counts with the whole height", 1, 3, 7.0, 0.0, 2.0 * 3.0 * PI, 1e-9, 2.0},
        {"on: a tube of length 0 gives the closed-form fraction", 1, 2, 4.0, 5.0, 2.0 * 5.0 * PI * centre_F2, 1e-9,
         5.0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_chain({0.0, 0.0, 0.0}, {PipeTube{1.0}, PipeTube{0.2}});
        s_.KPER = 1;
        s_.KSTP = 2;
        c.SA_EXCH_FLAG = k.sa_flag;
        place(1, 0.0, 5.0);
        place(2, 10.0, 5.0);
        place(3, 20.0, k.node3_z);
        if (k.node3_z != 5.0) place(3, 10.0, k.node3_z);   // straight above node 2
        c.TORTUOSITY(1) = 1.0;
        c.TORTUOSITY(2) = k.tortuosity2;
        for (int i = 1; i <= 3; ++i) {
            c.EXCH_COEF(i) = 2.0;
            c.HCON(i) = -99.0;   // not the level of a later step
            c.HCON_ITER(i) = k.hn;
            set_cell(i, 1, k.hc);
        }
        CFP1_EXCHANGE_COEFFICIENTS(s_, c);
        EXPECT_NEAR(c.EXCH_COND(k.node), k.expected, k.tolerance);
        EXPECT_EQ(c.EXCH_WORK(k.node), k.hn);
        EXPECT_EQ(lines_with("SURFACE-AREA DEPENDENT EXCHANGE IS").size(), 3u);
        restart_listing();
    }
}

TEST_F(PipeCoupling, ExchangeLevelNodeBoundsAndTheLineOfEveryNode) {
    set_chain({0.0, 0.0, 0.0}, {PipeTube{1.0}, PipeTube{0.2}});
    place(1, 0.0, 5.0);
    place(2, 10.0, 5.0);
    place(3, 20.0, 5.0);
    for (int i = 1; i <= 3; ++i) {
        c.NODE_TOP(i) = c.NODE_BOT(i) = -7.0;   // the means of the geometry step
        c.HCON(i) = 1.0;
        c.HCON_ITER(i) = 6.0;
        c.EXCH_COEF(i) = 1.0;
    }
    // A later step takes the heads of the latest coupling as conduit level.
    s_.KPER = 1;
    s_.KSTP = 2;
    std::vector<std::uint8_t> fresh;
    CFP1_ADVANCE_EXCHANGE(s_, c, 0, {}, 0, fresh);
    EXPECT_EQ(c.EXCH_WORK(2), 6.0);
    EXPECT_EQ(c.EXCH_COND(2), 1.0);
    EXPECT_DOUBLE_EQ(c.NODE_BOT(2), 4.9);   // node 2's last slot, tube 2
    EXPECT_EQ(c.NODE_TOP(2), -7.0);   // untouched without surface-area dependence
    EXPECT_EQ(c.TS_NODE_STEP, 1);
    EXPECT_EQ(c.TS_TUBE_STEP, 1);
    EXPECT_EQ(lines_with("SURFACE-AREA DEPENDENT EXCHANGE IS NOT ACTIVE").size(), 3u);

    // The run's first step takes the heads the run starts with: here, with
    // no fixed head in the chain, node 2 empty at its lowest tube bottom.
    c.SA_EXCH_FLAG = 1;
    s_.KSTP = 1;
    CFP1_EXCHANGE_COEFFICIENTS(s_, c);
    EXPECT_EQ(c.EXCH_WORK(2), 4.5);
    EXPECT_DOUBLE_EQ(c.NODE_TOP(2), 5.1);
    EXPECT_DOUBLE_EQ(c.NODE_BOT(2), 4.9);
    EXPECT_EQ(lines_with("SURFACE-AREA DEPENDENT EXCHANGE IS ACTIVE").size(), 3u);
}

// The heads the run starts with on the chain of three (tube 1 D 1, tube 2
// D 0.2, both L 100, nodes at 5): fixed heads at their values, the other
// nodes of a part with a fixed head at the laminar balance of its tubes,
// K1 (h1 - h2) = K2 (h2 - h3) with K proportional to D^4, so node 2 of a
// chain fixed at 7 and 6 stands at (7 + 6 x 0.2^4) / (1 + 0.2^4); a part
// without a fixed head, and a node whose only tube carries nothing, empty
// at the node's lowest tube bottom (4.5 for D 1, 4.9 for D 0.2).
TEST_F(PipeCoupling, StartHeadsOfTheNetwork) {
    struct Case {
        const char* name;
        std::vector<double> fixed;   // FIXED_HEAD of nodes 1 to 3
        double tube2_diameter;
        std::vector<double> expected;
    };
    const double share = std::pow(0.2, 4.0);
    const Case cases[] = {
        {"one fixed head fills its part", {7.0, -1.0, -1.0}, 0.2, {7.0, 7.0, 7.0}},
        {"two fixed heads: the laminar balance between them", {7.0, -1.0, 6.0}, 0.2,
         {7.0, (7.0 + 6.0 * share) / (1.0 + share), 6.0}},
        {"no fixed head: empty at the lowest tube bottoms", {-1.0, -1.0, -1.0}, 0.2, {4.5, 4.5, 4.9}},
        {"a tube that carries nothing leaves its far node empty", {7.0, -1.0, -1.0}, 1.0e-300, {7.0, 7.0, 5.0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_chain({0.0, 0.0, 0.0}, {PipeTube{1.0}, PipeTube{k.tube2_diameter}});
        for (int i = 1; i <= 3; ++i) c.FIXED_HEAD(i) = k.fixed[static_cast<std::size_t>(i - 1)];
        const std::vector<double> heads = CFP1_START_HEADS(s_, c);
        ASSERT_EQ(heads.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(heads[i], k.expected[i], 1e-12) << "node " << i + 1;
    }
}

// ---------------------------------------------------------------- solve and coupling

// The five-cell row: fixed heads 10 and 9 at columns 1 and 5, nodes in
// columns 2 and 4 (EXCH_COEF 1e-4) joined by one laminar tube (D 0.02,
// L 200: K = 1.9182368e-4). At the hand solution of the five equations
// the network solve against the cell heads gives the hand node heads.
struct CoupledRow {
    double h2 = 9.740462791, h3 = 9.5, h4 = 9.259537209;
    double n1 = 9.549718621, n2 = 9.450281379;
};

TEST_F(PipeCoupling, IterationCallSolvesTheNetworkAndCouplesTheNodeCells) {
    const CoupledRow hand;
    set_chain({0.0, 0.0}, {PipeTube{0.02, 200.0, 0.0, 2000.0, 1e12}});
    set_row(5);
    c.NBR(1, 2) = 2;
    c.NBR(2, 2) = 4;
    const double heads[5] = {10.0, hand.h2, hand.h3, hand.h4, 9.0};
    for (int j = 1; j <= 5; ++j) set_cell(j, j == 1 || j == 5 ? -1 : 1, heads[j - 1]);
    c.TORTUOSITY(1) = 1.0;
    for (int i = 1; i <= 2; ++i) {
        c.EXCH_COEF(i) = 1e-4;
        c.NODE_TOP(i) = 5.01;
    }
    c.CFP_NR_CRITERION = 1e-12;
    s_.KPER = s_.KSTP = 1;
    s_.KITER = 1;
    CFP1_EXCHANGE_COEFFICIENTS(s_, c);
    ASSERT_EQ(c.EXCH_COND(1), 1e-4);
    const float hdiag0 = -0.002f, rhs0 = -0.01f;
    for (int j = 1; j <= 5; ++j) {
        s_.HDIAG()(static_cast<std::size_t>(j)) = hdiag0;
        s_.RHS()(static_cast<std::size_t>(j)) = rhs0;
    }

    CFP1_SOLVE_AND_COUPLE(s_, c, 1);
    ASSERT_EQ(c.CFP_NR_CONVERGED, 1);
    EXPECT_NEAR(c.HCON_ITER(1), hand.n1, 1e-8);
    EXPECT_NEAR(c.HCON_ITER(2), hand.n2, 1e-8);
    EXPECT_EQ(c.TUBE_REGIME(1), 0);
    for (int i = 1; i <= 2; ++i) {
        const auto cell = static_cast<std::size_t>(2 * i);
        EXPECT_EQ(s_.HDIAG()(cell), static_cast<float>(static_cast<double>(hdiag0) - 1e-4));
        EXPECT_EQ(s_.RHS()(cell), static_cast<float>(static_cast<double>(rhs0) - 1e-4 * c.HCON_ITER(i)));
        EXPECT_EQ(c.HCON_CONVERGED(i), c.HCON_ITER(i));
        EXPECT_EQ(c.HCON_OLD(i), c.HCON(i));   // the run's first step
    }
    for (int j : {1, 3, 5}) {
        EXPECT_EQ(s_.HDIAG()(static_cast<std::size_t>(j)), hdiag0);
        EXPECT_EQ(s_.RHS()(static_cast<std::size_t>(j)), rhs0);
    }
    EXPECT_EQ(lines_with(" LAMINAR PRECALCULATION"), std::vector<std::string>{" LAMINAR PRECALCULATION"});

    // The final call of the step couples once more and warns of nothing.
    CFP1_SOLVE_AND_COUPLE(s_, c, 2);
    EXPECT_EQ(s_.HDIAG()(2), static_cast<float>(static_cast<double>(static_cast<float>(hdiag0 - 1e-4)) - 1e-4));
    EXPECT_EQ(lines_with(" LAMINAR PRECALCULATION").size(), 2u);
    EXPECT_TRUE(lines_with("WARNING").empty());
}

TEST_F(PipeCoupling, FixedHeadAndInactiveNodeCells) {
    const double K = laminar_conductance(0.02, 200.0);
    struct Case {
        const char* name;
        int ibound;
        double diagonal;   // of node 1 in the all-laminar system
    } cases[] = {{"fixed-head cell", -1, K + 1e-4}, {"inactive cell", 0, K}, {"active cell", 1, K + 1e-4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_chain({0.0, 0.0}, {PipeTube{0.02, 200.0, 0.0, 2000.0, 1e12}});
        set_row(2);
        set_cell(1, k.ibound, 9.7);
        set_cell(2, 1, 9.3);
        c.EXCH_COND(1) = c.EXCH_COND(2) = 1e-4;
        c.HCON_ITER(1) = c.HCON_ITER(2) = 9.5;
        CFP1_LAMINAR_SYSTEM(s_, c);
        EXPECT_NEAR(c.CFP_NR_MATRIX(1, 1), k.diagonal, 1e-15);
        EXPECT_NEAR(c.CFP_NR_MATRIX(1, 2), -K, 1e-15);
        CFP1_ADD_EXCHANGE(s_, c);
        EXPECT_EQ(s_.HDIAG()(1), k.ibound > 0 ? static_cast<float>(-1e-4) : 0.0f);
        EXPECT_EQ(s_.RHS()(1), k.ibound > 0 ? static_cast<float>(-1e-4 * 9.5) : 0.0f);
        EXPECT_EQ(s_.HDIAG()(2), static_cast<float>(-1e-4));
    }
}

// Node 1 fixed at 10 and node 3 at 9 through two wide tubes: both turn
// turbulent (a negative lower critical Reynolds number keeps them so), and
// two Newton-Raphson iterations cannot converge.
TEST_F(PipeCoupling, NetworkThatDoesNotConvergeAddsNothingAndWarnsInTheFinalCall) {
    const PipeTube wide{0.2, 100.0, 0.001, -1.0, 4000.0};
    set_chain({0.0, 0.0, 0.0}, {wide, wide});
    set_row(3);
    c.FIXED_HEAD(1) = 10.0;
    c.FIXED_HEAD(3) = 9.0;
    c.CFP_NR_MAX_ITER = 2;
    c.CFP_NR_PRINT_FLAG = 0;
    for (int j = 1; j <= 3; ++j) c.EXCH_COND(j) = 1e-3;
    s_.KPER = s_.KSTP = 1;
    CFP1_SOLVE_AND_COUPLE(s_, c, 1);
    ASSERT_EQ(c.CFP_NR_CONVERGED, 0);
    EXPECT_EQ(c.TUBE_REGIME(1), 1);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(s_.HDIAG()(static_cast<std::size_t>(j)), 0.0f);
        EXPECT_EQ(s_.RHS()(static_cast<std::size_t>(j)), 0.0f);
        EXPECT_EQ(c.HCON_CONVERGED(j), 0.0);
        EXPECT_EQ(c.HCON_OLD(j), c.HCON(j));
    }
    EXPECT_TRUE(lines_with("WARNING").empty());

    // A turbulent network starts again from the converged heads (still 0):
    // no precalculation; the final call of step 3 of period 2 warns.
    restart_listing();
    const std::vector<double> old(c.HCON_OLD.values().begin(), c.HCON_OLD.values().end());
    s_.KPER = 2;
    s_.KSTP = 3;
    CFP1_SOLVE_AND_COUPLE(s_, c, 2);
    ASSERT_EQ(c.CFP_NR_CONVERGED, 0);
    const std::vector<std::string> lst = trimmed_listing();
    EXPECT_TRUE(lines_with("LAMINAR PRECALCULATION").empty());
    ASSERT_GE(lst.size(), 2u);
    EXPECT_EQ(lst[lst.size() - 2], "");
    EXPECT_EQ(lst.back(), " !WARNING. NO CONVERGENCE IN CONDUIT IN STEP           3, PERIOD           2");
    EXPECT_EQ(std::vector<double>(c.HCON_OLD.values().begin(), c.HCON_OLD.values().end()), old);
    EXPECT_EQ(s_.HDIAG()(2), 0.0f);
}

TEST_F(PipeCoupling, ConduitLayersAloneLeaveEverythingUntouched) {
    set_chain({1.0, 2.0}, {PipeTube{}});
    set_row(2);
    c.CFP_MODE = 2;
    c.TS_NODE_STEP = 4;
    c.EXCH_COND(1) = 0.5;
    std::vector<float> recharge{3.0f, 4.0f};
    std::vector<std::uint8_t> fresh{1, 1};
    CFP1_ADVANCE_EXCHANGE(s_, c, 33, View<float>(recharge.data(), 2), 0, fresh);
    CFP1_SOLVE_AND_COUPLE(s_, c, 1);
    CFP1_SOLVE_AND_COUPLE(s_, c, 2);
    EXPECT_EQ(c.TS_NODE_STEP, 4);
    EXPECT_EQ(c.EXCH_COND(1), 0.5);
    EXPECT_EQ(c.HCON(1), 1.0);
    EXPECT_EQ(c.QDIR(1), 0.0);
    EXPECT_EQ(recharge, (std::vector<float>{3.0f, 4.0f}));
    EXPECT_EQ(fresh, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(s_.HDIAG()(1), 0.0f);
    EXPECT_EQ(s_.RHS()(1), 0.0f);
    EXPECT_TRUE(trimmed_listing().empty());
}

// ---------------------------------------------------------------- recharge routing

// Two nodes of a chain (columns 1 and 2, or both in column 1) and the
// recharge volume rates of the two columns. Each call is one step set-up.
struct RoutingCall {
    int kstp = 1;
    std::vector<std::pair<int, float>> write;   // columns the recharge writers set
    int rch_flag = 0;                           // the recharge package's reuse flag
    int crch_reuse = -1;                        // -1 keeps the fractions, else `fractions`
    std::vector<double> fractions;
};
struct RoutingCase {
    const char* name;
    std::vector<RoutingCall> calls;
    std::vector<double> qdir;       // after the last call
    std::vector<float> cells;
    bool one_cell = false;          // both nodes in column 1
    int ibound2 = 1;                // node 2's cell
};

TEST_F(PipeCoupling, RoutingMovesEachShareOnceWhateverTheCallsTable) {
    const std::vector<std::pair<int, float>> R = {{1, 100.0f}, {2, 50.0f}};
    const RoutingCall first{1, R, 0, 0, {0.4, 0.2}};
    const RoutingCase cases[] = {
        {"a step routes its fractions once", {first}, {40.0, 10.0}, {60.0f, 40.0f}},
        {"repeated attempts of step 1 and later steps route nothing more",
         {first, {1}, {1}, {2}, {2}}, {40.0, 10.0}, {60.0f, 40.0f}},
        {"old fractions on a new recharge array",
         {first, {1, {{1, 200.0f}, {2, 80.0f}}, 0, -1, {}}}, {80.0, 16.0}, {120.0f, 64.0f}},
        {"new fractions on a reused array: the old shares come back first",
         {first, {1, {}, -1, 0, {0.5, 0.25}}, {1, {}, -1, 0, {0.5, 0.25}}}, {50.0, 12.5}, {50.0f, 37.5f}},
        {"any negative flag reuses the array", {first, {1, {}, -2, 0, {0.5, 0.25}}}, {50.0, 12.5}, {50.0f, 37.5f}},
        {"both kept: the routing stays in place", {first, {1, {}, -1, -1, {}}}, {40.0, 10.0}, {60.0f, 40.0f}},
        {"a fixed-head cell keeps its recharge, also when routed again",
         {first, {1, {}, -1, 0, {0.5, 0.5}}}, {50.0, 0.0}, {50.0f, 50.0f}, false, -1},
        {"an inactive cell is routed like an active one", {first}, {40.0, 10.0}, {60.0f, 40.0f}, false, 0},
        {"two nodes in one cell, then new fractions on the reused array",
         {{1, R, 0, 0, {0.4, 0.5}}, {1, {}, -1, 0, {0.5, 0.5}}}, {50.0, 25.0}, {25.0f, 50.0f}, true},
        {"fractions of 1 and above are given back exactly",
         {{1, R, 0, 0, {1.0, 1.5}}, {1, {}, -1, 0, {0.5, 0.5}}}, {50.0, 25.0}, {50.0f, 25.0f}},
        {"an array written at step 3 is routed at step 3", {first, {2}, {3, {{1, 120.0f}, {2, 60.0f}}}},
         {48.0, 12.0}, {72.0f, 48.0f}},
        {"a column the writers leave alone keeps one share taken", {first, {3, {{1, 120.0f}}}},
         {48.0, 10.0}, {72.0f, 40.0f}},
        {"a new array equal to what the last routing left is routed as written",
         {first, {1, {{1, 60.0f}, {2, 40.0f}}, 0, -1, {}}}, {24.0, 8.0}, {36.0f, 32.0f}},
        {"new rates of 0 where a fraction of 1 took everything",
         {{1, R, 0, 0, {1.0, 1.0}}, {1, {{1, 0.0f}, {2, 0.0f}}, 0, -1, {}}}, {0.0, 0.0}, {0.0f, 0.0f}},
    };
    for (const RoutingCase& k : cases) {
        SCOPED_TRACE(k.name);
        set_chain({0.0, 0.0}, {PipeTube{}});
        if (k.one_cell) c.NBR(2, 2) = 1;
        set_cell(2, k.ibound2, 0.0);
        std::vector<float> rech(2, 0.0f), written(2, 0.0f);
        std::vector<std::uint8_t> fresh;
        for (const RoutingCall& call : k.calls) {
            s_.KSTP = call.kstp;
            for (const auto& [column, value] : call.write) {
                rech[column - 1] = written[column - 1] = value;
                fresh.resize(2);
                fresh[static_cast<std::size_t>(column - 1)] = 1;
            }
            if (!call.fractions.empty() || call.crch_reuse == -1) c.CRCH_REUSE = call.crch_reuse;
            for (std::size_t i = 0; i < call.fractions.size(); ++i)
                c.RCH_FRACTION(static_cast<int>(i) + 1) = call.fractions[i];
            CFP1_ROUTE_RECHARGE(s_, c, View<float>(rech.data(), 2), call.rch_flag, fresh);
            EXPECT_TRUE(fresh.empty());
            // Nothing is lost or counted twice.
            EXPECT_NEAR(rech[0] + rech[1] + c.QDIR(1) + c.QDIR(2), written[0] + written[1], 1e-4);
        }
        EXPECT_NEAR(c.QDIR(1), k.qdir[0], 1e-5);
        EXPECT_NEAR(c.QDIR(2), k.qdir[1], 1e-5);
        EXPECT_NEAR(rech[0], k.cells[0], 1e-5);
        EXPECT_NEAR(rech[1], k.cells[1], 1e-5);
    }
}

// ---------------------------------------------------------------- conduit recharge file

class ConduitRechargeFile : public PipeCoupling {
protected:
    void SetUp() override {
        PipeCoupling::SetUp();
        set_chain({0.0, 0.0}, {PipeTube{}});
    }
    void read() { CFP1RCH1RP(s_, c, 33); }
    std::vector<double> fractions() { return {c.RCH_FRACTION(1), c.RCH_FRACTION(2)}; }
};

TEST_F(ConduitRechargeFile, PeriodBlocksAreReadReusedAndEchoed) {
    input_on(33, "model.cfr", "period 1\n0\n1 0.4\n2, 0.2 the rest is ignored\nperiod 2\n-1\n");
    c.TS_NODE_STEP = c.TS_TUBE_STEP = 5;
    read();
    EXPECT_EQ(c.TS_NODE_STEP, 0);
    EXPECT_EQ(c.TS_TUBE_STEP, 0);
    EXPECT_EQ(c.CRCH_REUSE, 0);
    EXPECT_EQ(fractions(), (std::vector<double>{0.4, 0.2}));
    read();
    EXPECT_EQ(c.CRCH_REUSE, -1);
    EXPECT_EQ(fractions(), (std::vector<double>{0.4, 0.2}));
    read();   // past the end: the data held stay
    EXPECT_EQ(fractions(), (std::vector<double>{0.4, 0.2}));
    const std::string echo = "   0.4000000      0.2000000";
    EXPECT_EQ(trimmed_listing(), (std::vector<std::string>{
                                     "", " CFP1RCH1RP SUBROUTINE READING FROM UNIT           33",
                                     "    READING INPUT USED TO PARTICIAN RECHARGE", echo,
                                     "", " CFP1RCH1RP SUBROUTINE READING FROM UNIT           33",
                                     "    REUSING DATA FROM LAST STRESS PERIOD", echo,
                                     "", " CFP1RCH1RP SUBROUTINE READING FROM UNIT           33",
                                     "    File type \"CRCH\" not found or protected!"}));
}

TEST_F(ConduitRechargeFile, WithoutAFileOnlyTheCountersAreReset) {
    c.TS_NODE_STEP = c.TS_TUBE_STEP = 5;
    CFP1RCH1RP(s_, c, 0);
    EXPECT_EQ(c.TS_NODE_STEP, 0);
    EXPECT_EQ(c.TS_TUBE_STEP, 0);
    EXPECT_TRUE(trimmed_listing().empty());
}

TEST_F(ConduitRechargeFile, RecordsOutOfOrderOrCutShort) {
    c.RCH_FRACTION(2) = 0.9;
    input_on(33, "model.cfr", "period 1\n0\n2 0.4\n1 0.2\nperiod 2\n0\n1 0.7\n");
    EXPECT_EQ(console_of([&] { read(); }),
              "ERROR,WRONG NODE IN CRCH PACKAGE\nERROR,WRONG NODE IN CRCH PACKAGE\n");
    EXPECT_EQ(fractions(), (std::vector<double>{0.4, 0.2}));   // by position
    read();   // the block ends after node 1: node 2 keeps its fraction, no echo
    EXPECT_EQ(fractions(), (std::vector<double>{0.7, 0.2}));
    EXPECT_EQ(trimmed_listing().back(), "    File type \"CRCH\" not found or protected!");
}

TEST_F(ConduitRechargeFile, UnreadableLinesStopTheRun) {
    // The two lines of the message, then the file, the line and the line as
    // read, on the listing and on the console.
    const std::string error = " READ ERROR CONDUIT INPUT FILE. WRONG DATA TYPE";
    const struct {
        const char* name;
        std::string text;
        std::string second;
        std::vector<std::string> place;   // the lines that name the record
    } cases[] = {
        {"the flag", "period one\nminus one\n", "DATA LINE EXPECTED. LAST COMMENT LINE: period one",
         {" File model.cfr, line 2:", " minus one"}},
        {"a node record", "period one\n0\n1 0.5\n2 half\n", "DATA LINE EXPECTED. LAST COMMENT LINE: period one",
         {" File model.cfr, line 4:", " 2 half"}},
        {"line 1 of a file not opened for text", "", "COMMENT LINE EXPECTED, INSTEAD READ:", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        restart_listing();
        if (k.text.empty()) {
            write_text(std::filesystem::path("model.bin"), "xx");
            ASSERT_TRUE(fio::open(33, "model.bin", fio::Form::Framed, fio::Status::Old));
        } else {
            input_on(33, "model.cfr", k.text);
        }
        const std::vector<std::string> console = trimmed_lines_of(expect_stop([&] { read(); }));
        std::vector<std::string> message = {error, k.second};
        message.insert(message.end(), k.place.begin(), k.place.end());
        const std::vector<std::string> lst = trimmed_listing();
        ASSERT_GE(lst.size(), message.size());
        EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<long>(message.size()), lst.end()), message);
        EXPECT_EQ(console, message);
    }
}

}  // namespace cfp1_coupling_test
}  // namespace pelorin::test
