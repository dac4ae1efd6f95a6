// Searches for the node upstream of an upstream node in every domain, and
// the explicit flux-limiter correction of the right-hand side.
#include <gtest/gtest.h>

#include <functional>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace tra1_upstream_test {

const ChannelNetwork no_channel;
const MultiNodeWells no_wells;

TEST(UpstreamSearch, GridCandidatesInOrderTheEarlierWinningTies) {
    // U is the centre cell 14 of a 3 x 3 x 3 grid; cell volume DELR DELC b = 2 * 3 * 1.
    struct Case {
        const char* name;
        std::function<void(AssemblyModel&)> flows;
        int node;
    };
    const Case cases[] = {
        {"previous column and next row tie: the next row comes first",
         [](AssemblyModel& m) {
             m.q(0, 13) = 2.0f;    // from 13 into 14
             m.q(1, 14) = -2.0f;   // from 17 into 14
         },
         17},
        {"a strictly larger later inflow wins",
         [](AssemblyModel& m) {
             m.q(0, 13) = 3.0f;
             m.q(1, 14) = -2.0f;
         },
         13},
        {"from the layer above", [](AssemblyModel& m) { m.q(2, 5) = 1.0f; }, 5},
        {"from the layer below", [](AssemblyModel& m) { m.q(2, 14) = -1.0f; }, 23},
        {"from the previous row", [](AssemblyModel& m) { m.q(1, 11) = 1.0f; }, 11},
        {"from the next column", [](AssemblyModel& m) { m.q(0, 14) = -1.0f; }, 15},
        {"every flow leaves U",
         [](AssemblyModel& m) {
             m.q(0, 14) = 1.0f;
             m.q(0, 13) = -1.0f;
             m.q(2, 14) = 1.0f;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(3, 3, 3);
        m.layout();
        for (int a = 1; a <= 9; ++a) {
            m.s.DELR()(a) = 2.0f;
            m.s.DELC()(a) = 3.0f;
        }
        c.flows(m);
        const UpstreamNode uu = TRA1_UPSTREAM_NODE(m.s, 14, no_channel, no_wells);
        EXPECT_EQ(uu.node, c.node);
        EXPECT_EQ(uu.volume, c.node == 0 ? 0.0 : 6.0);
    }
}

TEST(UpstreamSearch, TheOverlandNodeFeedsOnlyTheFirstActiveCellOfItsColumn) {
    struct Case {
        const char* name;
        bool top_active;
        int U;
        int node;   // 0, or the overland node 5
    };
    const Case cases[] = {
        {"layer-1 cell", true, 1, 5},
        {"layer-2 cell below an inactive one", false, 3, 5},
        {"layer-2 cell below an active one", true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(2, 1, 2, true);   // cells 1..4, overland nodes 5, 6
        m.layout();
        m.delr(1) = 2.0f;
        m.delc(1) = 3.0f;
        if (!c.top_active) m.ibound(1) = 0;
        m.qo(2, 1) = 5.0f;   // overland node 5 down into its column
        // The overland node is dry: its depth counts with the 1e-20 floor.
        m.set_bed(1, 10.0);
        m.set_head(5, 9.0);
        const UpstreamNode uu = TRA1_UPSTREAM_NODE(m.s, c.U, no_channel, no_wells);
        EXPECT_EQ(uu.node, c.node);
        EXPECT_EQ(uu.volume, c.node == 0 ? 0.0 : 2.0 * 3.0 * 1.0e-20);
    }
}

TEST(UpstreamSearch, ChannelAndWellNodesFeedingACell) {
    // A 1 x 1 x 2 grid with an overland node (3), two segments (4, 5) over
    // cell 1 and a well (6, 7) through both cells.
    AssemblyModel m(1, 1, 2, true, 2, 2);
    m.layout();
    SyntheticChannel chf(2, 1, 0, 1, 0);
    chf.reach(1, 4, 5);
    chf.gw_connect = {1, 1};
    for (int g = 1; g <= 2; ++g) {
        chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 2.0;
        chf.prop(g, ChannelNetwork::LENGTH) = 5.0;
    }
    m.set_head(4, 0.5);   // 0.5 above its bed of 0: volume 5 * 2 * 0.5
    SyntheticWells wells(1, 2);
    wells.well(1, 1, 2, 1, 1, -2.0f, 0.5f);
    const ChannelNetwork net = chf.network();
    const MultiNodeWells w = wells.tables();

    // Only the first segment over the cell is examined.
    m.qc(1, 2) = 9.0f;
    m.qc(1, 1) = 3.0f;
    UpstreamNode uu = TRA1_UPSTREAM_NODE(m.s, 1, net, w);
    EXPECT_EQ(uu.node, 4);
    EXPECT_DOUBLE_EQ(uu.volume, 5.0);
    // The well node of the cell's layer, with pi r^2 times the cell's thickness.
    wells.flow(2, 1, 1) = 4.0f;
    uu = TRA1_UPSTREAM_NODE(m.s, 1, net, wells.tables());
    EXPECT_EQ(uu.node, 6);
    EXPECT_DOUBLE_EQ(uu.volume, 3.1415927f * 0.5 * 0.5 * 1.0);
}

TEST(UpstreamSearch, OverlandNode) {
    // 2 x 1 x 2 grid with overland nodes 5, 6 and one segment 7 whose cell
    // is in layer 2 under overland node 5.
    AssemblyModel m(2, 1, 2, true, 1);
    m.layout();
    SyntheticChannel chf(1, 1, 0, 1, 0);
    chf.reach(1, 7, 7);
    chf.gw_connect = {3};
    chf.prop(1, ChannelNetwork::BOTTOM_WIDTH) = 1.0;
    chf.prop(1, ChannelNetwork::LENGTH) = 4.0;
    m.set_head(7, 2.0);
    const ChannelNetwork net = chf.network();
    m.set_head(6, 0.25);   // overland node 6 holds 0.25 over its bed of 0
    m.ibound(1) = 0;       // the subsurface candidate of node 5 is cell 3

    m.qo(0, 1) = -1.0f;    // from 6 into 5
    EXPECT_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).node, 6);
    EXPECT_DOUBLE_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).volume, 0.25);
    m.qo(2, 1) = -2.0f;    // water rising from cell 3
    EXPECT_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).node, 3);
    EXPECT_DOUBLE_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).volume, 1.0);
    m.qc(2, 1) = 3.0f;     // the segment over cell 3 into node 5
    EXPECT_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).node, 7);
    EXPECT_DOUBLE_EQ(TRA1_UPSTREAM_NODE_OLF(m.s, 5, net).volume, 4.0 * 1.0 * 2.0);
}

TEST(UpstreamSearch, ChannelNode) {
    // Three segments (nodes 5, 6, 7) over a 2 x 1 x 1 grid with overland
    // nodes 3, 4; reach 5..6; junction 1 lists 5 and 6, junction 2 lists 5
    // and 7.
    AssemblyModel m(2, 1, 1, true, 3);
    m.layout();
    SyntheticChannel chf(3, 1, 2, 2, 0);
    chf.reach(1, 5, 6);
    chf.junction(1, {5, 6});
    chf.junction(2, {5, 7});
    chf.gw_connect = {1, 2, 2};
    for (int g = 1; g <= 3; ++g) {
        chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 1.0;
        chf.prop(g, ChannelNetwork::LENGTH) = 1.0;
        m.set_head(4 + g, 0.1 * g);   // volumes 0.1, 0.2, 0.3
    }
    m.set_head(3, -1.0);              // overland node 3 dry
    struct Case {
        const char* name;
        std::function<void(AssemblyModel&, SyntheticChannel&)> flows;
        int node;
        double volume;
    };
    const Case cases[] = {
        {"only the first junction that lists U is searched",
         [](AssemblyModel&, SyntheticChannel& c) {
             c.junction_flow(1, 1, 2) = -1.0f;   // from 6 into 5
             c.junction_flow(2, 1, 2) = -5.0f;   // from 7 into 5, not examined
         },
         6, 0.2},
        {"the next node of the reach", [](AssemblyModel& m, SyntheticChannel&) { m.qc(0, 1) = -1.0f; }, 6, 0.2},
        {"its cell", [](AssemblyModel& m, SyntheticChannel&) { m.qc(1, 1) = -1.0f; }, 1, 1.0},
        {"the overland node above its cell, floored depth",
         [](AssemblyModel& m, SyntheticChannel&) { m.qc(2, 1) = -1.0f; }, 3, 1.0e-20},
        {"all flows out", [](AssemblyModel& m, SyntheticChannel&) { m.qc(0, 1) = m.qc(1, 1) = 1.0f; }, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int d = 0; d < 3; ++d)
            for (int g = 1; g <= 3; ++g) m.qc(d, g) = 0.0f;
        std::fill(chf.junction_flows.begin(), chf.junction_flows.end(), 0.0f);
        c.flows(m, chf);
        const UpstreamNode uu = TRA1_UPSTREAM_NODE_CHF(m.s, 5, chf.network());
        EXPECT_EQ(uu.node, c.node);
        EXPECT_NEAR(uu.volume, c.volume, 1e-12 * c.volume);
    }
}

TEST(UpstreamSearch, MultiNodeWellNode) {
    // A well through the three layers of a 1 x 1 x 3 grid of thickness 2;
    // U is its node in layer 2 (global node 5).
    AssemblyModel m(1, 1, 3, false, 0, 3);
    m.layout();
    for (int c = 1; c <= 3; ++c) {
        m.top(c) = -2.0f * (c - 1);
        m.bottom(c) = -2.0f * c;
    }
    SyntheticWells wells(1, 3);
    wells.well(1, 1, 3, 1, 1, -6.0f, 0.5f);
    const double bore = 3.1415927f * 0.25 * 2.0;
    struct Case {
        const char* name;
        float above, own_down, own_cell;
        int node;
        double volume;
    };
    const Case cases[] = {
        {"the node above", 3.0f, 0.0f, -2.0f, 4, bore},
        {"its cell", 1.0f, 0.0f, -2.0f, 2, 2.0},
        {"the node below", 0.0f, -1.0f, 0.0f, 6, bore},
        {"all flows out", -1.0f, 1.0f, 1.0f, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wells.flow(1, 1, 1) = c.above;
        wells.flow(1, 2, 1) = c.own_down;
        wells.flow(2, 2, 1) = c.own_cell;
        const UpstreamNode uu = TRA1_UPSTREAM_NODE_WL5(m.s, 1, 2, wells.tables());
        EXPECT_EQ(uu.node, c.node);
        EXPECT_NEAR(uu.volume, c.volume, 1e-12);
    }
}

// ---------------------------------------------------------------- explicit correction

TEST(TvdExplicitRhs, FluxLimitedCorrectionOfAColumnOfCells) {
    // Four cells in a row, flow 2 through the three inner faces. Current
    // concentrations 0 1 2 3, old 0 2 4 6, theta 0.5. Face 2-3: U 2, UU 1,
    // r = 1, psi = 1; F = 2 * 0.5 * (0.5 * 1 + 0.5 * 2) = 1.5. Face 3-4 the
    // same; face 1-2 has no node upstream of cell 1.
    AssemblyModel m(4, 1, 1);
    m.layout();
    m.build_pattern();
    for (int n = 1; n <= 4; ++n) {
        m.set_conc(n, n - 1.0);
        m.set_conc_old(n, 2.0 * (n - 1));
        if (n < 4) m.q(0, n) = 2.0f;
    }
    TRA1_TVD_EXPLICIT_RHS(m.s, m.p, 1, 0.5f, no_channel, no_wells);
    const double expected[] = {0.0, 1.5, 0.0, -1.5};
    for (int n = 1; n <= 4; ++n) EXPECT_NEAR(m.rhs(n), expected[n - 1], 1e-12) << n;
    for (double v : m.s.NR_A) EXPECT_EQ(v, 0.0);
}

TEST(TvdExplicitRhs, NoLimiterLeavesTheRightHandSideUntouched) {
    AssemblyModel m(4, 1, 1);
    m.layout();
    m.build_pattern();
    for (int n = 1; n <= 4; ++n) {
        m.set_conc(n, 7.0);
        m.set_conc_old(n, n);
        m.s.NR_RHS()(n) = 0.5 * n;
        if (n < 4) m.q(0, n) = 2.0f;
    }
    TRA1_TVD_EXPLICIT_RHS(m.s, m.p, 1, 0.5f, no_channel, no_wells);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(m.rhs(n), 0.5 * n);
}

TEST(TvdExplicitRhs, ADryUpstreamOverlandNodeHoldsNoWater) {
    // Three overland nodes in a row over a 3 x 1 x 1 grid, flow 2 to the
    // next column, concentrations 0 1 2. Face o2-o3 with o2 wet: UU = o1,
    // psi 1, F = 2 * 0.5 * 1 = 1. With o2 dry its volume is 0, not
    // 1e-20: psi is exactly 0 and the face has no correction.
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "upstream node dry" : "upstream node wet");
        AssemblyModel m(3, 1, 1, true);
        m.layout();
        m.build_pattern();
        for (int a = 1; a <= 3; ++a) {
            m.set_head(3 + a, 1.0);
            m.set_conc(3 + a, a - 1.0);
            m.set_conc_old(3 + a, a - 1.0);
        }
        m.qo(0, 1) = m.qo(0, 2) = 2.0f;
        if (dry) m.set_head(5, -1.0);
        TRA1_TVD_EXPLICIT_RHS(m.s, m.p, 1, 0.5f, no_channel, no_wells);
        EXPECT_EQ(m.rhs(5), dry ? 0.0 : 1.0);
        EXPECT_EQ(m.rhs(6), dry ? 0.0 : -1.0);
        EXPECT_EQ(m.rhs(4), 0.0);
    }
}

}  // namespace tra1_upstream_test
}  // namespace pelorin::test
