// Courant numbers of the transport step by hand: grid, overland and channel
// families, dry nodes, empty families and the channel-overland divisor.
#include <gtest/gtest.h>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace tra1_courant_test {

const ChannelNetwork no_channel;

// A 2 x 2 x 2 grid, DELR 2, DELC 3, thickness 2, porosity 0.5; cell 1 at
// saturation 0.8 stores 3 * 2 * 0.5 * 0.8 * 2 = 4.8 per unit length of flow.
AssemblyModel grid_model(int nlay) {
    AssemblyModel m(2, 2, nlay);
    m.layout();
    for (int a = 1; a <= 4; ++a) {
        m.s.DELR()(a) = 2.0f;
        m.s.DELC()(a) = 3.0f;
    }
    for (int c = 1; c <= m.s.SUBSURFACE_NODE_COUNT; ++c) {
        const int k = (c - 1) / 4 + 1;
        m.top(c) = -2.0f * (k - 1);
        m.bottom(c) = -2.0f * k;
        m.p.POROSITY(m.s)(c) = 0.5f;
    }
    m.s.SATURATION()(1) = 0.8;
    m.q(0, 1) = 4.8f;
    m.q(1, 1) = -9.6f;
    m.q(2, 1) = 14.4f;
    return m;
}

TEST(CourantNumbers, GridCellByHand) {
    AssemblyModel m = grid_model(2);
    const CourantNumbers c = TRA1_COURANT_NUMBERS(m.s, m.p, no_channel);
    EXPECT_FLOAT_EQ(c.grid_x, 1.0f);
    EXPECT_FLOAT_EQ(c.grid_y, 2.0f);
    EXPECT_FLOAT_EQ(c.grid_z, 3.0f);
    EXPECT_FLOAT_EQ(c.overall, 3.0f);
    // Families without connections report 0.
    for (double family : {c.olf_x, c.olf_y, c.olf_vertical, c.reach, c.junction, c.channel_cell, c.channel_olf})
        EXPECT_EQ(family, 0.0);
}

TEST(CourantNumbers, DryCellsInactiveNeighboursAndOneLayer) {
    {
        SCOPED_TRACE("a dry cell counts with saturation 1e-10");
        AssemblyModel m = grid_model(2);
        m.s.SATURATION()(1) = 0.0;
        const CourantNumbers c = TRA1_COURANT_NUMBERS(m.s, m.p, no_channel);
        EXPECT_FLOAT_EQ(c.grid_x, 0.8f / 1.0e-10f);
        EXPECT_FLOAT_EQ(c.overall, 3.0f * 0.8f / 1.0e-10f);
    }
    {
        SCOPED_TRACE("an inactive neighbour has no face");
        AssemblyModel m = grid_model(2);
        m.ibound(2) = 0;
        const CourantNumbers c = TRA1_COURANT_NUMBERS(m.s, m.p, no_channel);
        EXPECT_EQ(c.grid_x, 0.0);
        EXPECT_FLOAT_EQ(c.grid_y, 2.0f);
    }
    {
        SCOPED_TRACE("one layer has no z family");
        AssemblyModel m = grid_model(1);
        const CourantNumbers c = TRA1_COURANT_NUMBERS(m.s, m.p, no_channel);
        EXPECT_EQ(c.grid_z, 0.0);
        EXPECT_FLOAT_EQ(c.overall, 2.0f);
    }
}

TEST(CourantNumbers, OverlandNodesByHand) {
    // Two overland nodes over a 2 x 1 x 1 grid of thickness 1, DELR 2,
    // DELC 3; node 1 holds 0.5, node 2 holds 1.5.
    struct Case {
        const char* name;
        double head1;
        float x, y, vertical;
    };
    const Case cases[] = {
        // x: 6/(3 * (0.5 + 1.5)/2 * 2); y (last row): 1.5/(2 * 0.5 * 3);
        // vertical: 12/(2 * 3 * (1/2 + 0.25)).
        {"wet", 0.5, 1.0f, 0.5f, 12.0f / 4.5f},
        // depth floored at 1e-10: x 6/(3 * 0.75 * 2), y 1.5/(2 * 1e-10 * 3),
        // vertical 12/(6 * (0.5 + 1e-10)).
        {"dry", -1.0, 4.0f / 3.0f, 2.5e9f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(2, 1, 1, true);
        m.layout();
        for (int a = 1; a <= 2; ++a) {
            m.s.DELR()(a) = 2.0f;
            m.s.DELC()(a) = 3.0f;
        }
        m.set_head(3, c.head1);
        m.set_head(4, 1.5);
        m.qo(0, 1) = 6.0f;
        m.qo(1, 1) = -1.5f;
        m.qo(2, 1) = 12.0f;
        const CourantNumbers n = TRA1_COURANT_NUMBERS(m.s, m.p, no_channel);
        EXPECT_FLOAT_EQ(n.olf_x, c.x);
        EXPECT_FLOAT_EQ(n.olf_y, c.y);
        EXPECT_FLOAT_EQ(n.olf_vertical, c.vertical);
        EXPECT_FLOAT_EQ(n.overall, std::max({c.x, c.y, c.vertical}));
    }
}

// One cell of thickness 2 with its overland node (2) and three segments
// (3, 4, 5) over it: reach 3..4, junction {4, 5}; every segment 2 wide, 3
// long, bed 0, bank 1.
struct ChannelCourant {
    AssemblyModel m{1, 1, 1, true, 3};
    SyntheticChannel chf{3, 1, 1, 2, 0};

    ChannelCourant() {
        m.layout();
        m.top(1) = 0.0f;
        m.bottom(1) = -2.0f;
        chf.reach(1, 3, 4);
        chf.junction(1, {4, 5});
        chf.gw_connect = {1, 1, 1};
        for (int g = 1; g <= 3; ++g) {
            chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 2.0;
            chf.prop(g, ChannelNetwork::LENGTH) = 3.0;
            chf.prop(g, ChannelNetwork::BANK) = 1.0;
        }
        m.set_head(3, 0.5);
        m.set_head(4, 1.5);
        m.set_head(5, 0.5);
    }
};

TEST(CourantNumbers, ChannelFamiliesByHand) {
    ChannelCourant f;
    f.m.qc(0, 1) = 6.0f;                   // 6/(2 * (0.5 + 1.5)/2 * 3) = 1
    f.chf.junction_flow(1, 1, 2) = 12.0f;  // 12/(2 * 1 * 3) = 2, both orders
    f.chf.junction_flow(1, 2, 1) = -12.0f;
    f.m.qc(1, 1) = 9.0f;                   // 9/(3 * 2 * 2/2) = 1.5
    f.m.qc(2, 1) = 3.0f;                   // overland head 1.5: 3/(3 * 2 * 0.5) = 1
    f.m.set_head(2, 1.5);
    const CourantNumbers c = TRA1_COURANT_NUMBERS(f.m.s, f.m.p, f.chf.network());
    EXPECT_FLOAT_EQ(c.reach, 1.0f);
    EXPECT_FLOAT_EQ(c.junction, 2.0f);
    EXPECT_FLOAT_EQ(c.channel_cell, 1.5f);
    EXPECT_FLOAT_EQ(c.channel_olf, 1.0f);
    EXPECT_FLOAT_EQ(c.overall, 2.0f);
}

TEST(CourantNumbers, AStageAtTheBankStaysFinite) {
    // Stage 1 at the bank, overland head below it: the water column above
    // the bank is floored at 1e-10, 3/(3 * 2 * 1e-10).
    ChannelCourant f;
    f.m.set_head(3, 1.0);
    f.m.set_head(2, 0.5);
    f.m.qc(2, 1) = 3.0f;
    const CourantNumbers c = TRA1_COURANT_NUMBERS(f.m.s, f.m.p, f.chf.network());
    EXPECT_FLOAT_EQ(c.channel_olf, 5.0e9f);
    EXPECT_FLOAT_EQ(c.overall, 5.0e9f);
}

}  // namespace tra1_courant_test
}  // namespace pelorin::test
