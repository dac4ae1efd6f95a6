// Dispersion of overland nodes and of the channel network by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace {

// A 2 x 2 grid with overland nodes 5..8 (areal 1..4), DELR 2, DELC 3,
// aL 1, aT 0.5, aV 0.25, Dm 0.1; node 1 holds 1, node 2 holds 3, nodes 3
// and 4 hold 1.
struct OverlandGrid {
    AssemblyModel m{2, 2, 1, true};
    OverlandGrid() {
        m.layout();
        m.dispersivities(1.0f, 0.5f, 0.25f, 0.0f);
        for (int a = 1; a <= 4; ++a) {
            m.s.DELR()(a) = 2.0f;
            m.s.DELC()(a) = 3.0f;
            m.set_head(4 + a, a == 2 ? 3.0 : 1.0);
        }
        m.build_pattern();
    }
};

TEST(OverlandDispersion, CouplingsOfAWetNodeByHand) {
    OverlandGrid g;
    AssemblyModel& m = g.m;
    m.qo(0, 1) = 12.0f;   // x-face depth (1 + 3)/2 = 2: vxn = 12/(3 * 2) = 2
    m.qo(1, 1) = 6.0f;    // y-face depth (1 + 1)/2 = 1: vyn = 6/(2 * 1) = 3
    m.qo(1, 2) = 2.0f;    // y velocity of node 2 at that depth: 2/(2 * 1) = 1
    m.qo(0, 3) = 6.0f;    // x velocity of node 3 at depth 2: 6/(3 * 2) = 1
    m.qo(2, 1) = -1.5f;   // up from the cell: vz = -0.25
    TRA1_DISPERSION_2D(m.s, m.p, 1, 1.0f, 1, 0.75f, 0.1);
    // x-face: vx 2, vy (3 + 1)/2 = 2, |v| = 2 sqrt 2; D = (4 + 0.5 * 4)/|v| + 0.1;
    // coefficient D DELC d / mean DELR = D * 3 * 1 / 2.
    const double Dx = 6.0 / (2.0 * std::sqrt(2.0)) + 0.1;
    // y-face: vx (2 + 1)/2 = 1.5, vy 3; D = (0.5 * 2.25 + 9)/|v| + 0.1;
    // coefficient D DELR d / mean DELC = D * 2 * 1 / 3.
    const double Dy = 10.125 / std::sqrt(11.25) + 0.1;
    // Vertical: D = 0.25 * 0.25 + 0.1; coefficient D DELR DELC / dz.
    const double Dz = 0.25 * 0.25 + 0.1;
    EXPECT_NEAR(m.a(5, 6), Dx * 1.5, 1e-12);
    EXPECT_NEAR(m.a(6, 5), Dx * 1.5, 1e-12);
    EXPECT_NEAR(m.a(5, 7), Dy * 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(m.a(5, 1), Dz * 6.0 / 0.75, 1e-12);
    EXPECT_NEAR(m.a(1, 1), -Dz * 6.0 / 0.75, 1e-12);
    EXPECT_NEAR(m.a(5, 5), -(Dx * 1.5 + Dy * 2.0 / 3.0 + Dz * 8.0), 1e-12);
    EXPECT_NEAR(m.p.last_dispersion.x, Dx, 1e-12);
    EXPECT_NEAR(m.p.last_dispersion.y, Dy, 1e-12);
    EXPECT_NEAR(m.p.last_dispersion.z, Dz, 1e-12);
    // Surface coefficients enter at their 8-byte values.
    EXPECT_NE(m.a(5, 6), static_cast<double>(static_cast<float>(m.a(5, 6))));
}

TEST(OverlandDispersion, ADryNeighbourKeepsTheDiffusionCouplingOnly) {
    OverlandGrid g;
    AssemblyModel& m = g.m;
    m.set_head(6, -0.5);   // node 2 dry
    m.qo(0, 1) = 12.0f;
    TRA1_DISPERSION_2D(m.s, m.p, 1, 1.0f, 1, 0.75f, 0.1);
    // No velocity towards the dry node: D = Dm, coefficient 0.1 * 3 * 1 / 2.
    EXPECT_NEAR(m.a(5, 6), 0.15, 1e-12);
    EXPECT_NEAR(m.p.last_dispersion.x, 0.1, 1e-12);
}

TEST(OverlandDispersion, ADryNodeIsCoupledOnlyByItsWetNeighbours) {
    // Three overland nodes in a row, the middle one dry. As the transport
    // step calls the routine (wet nodes only), the dry node is coupled to
    // the node before it, whose forward face it is, and not to the next one.
    AssemblyModel m(3, 1, 1, true);
    m.layout();
    m.dispersivities(1.0f, 1.0f, 1.0f, 0.0f);
    for (int a = 1; a <= 3; ++a) m.set_head(3 + a, a == 2 ? -1.0 : 1.0);
    m.build_pattern();
    for (int a = 1; a <= 3; ++a) {
        const double d = m.s.HNEW()(3 + a) - 0.0;
        if (d < 1.0e-20) continue;
        TRA1_DISPERSION_2D(m.s, m.p, a, static_cast<float>(d), a, 0.5f + static_cast<float>(d) / 2.0f, 0.1);
    }
    EXPECT_NEAR(m.a(4, 5), 0.1, 1e-12);
    EXPECT_EQ(m.a(5, 6), 0.0);
    EXPECT_EQ(m.a(6, 5), 0.0);
}

// ---------------------------------------------------------------- channel network

// A 2 x 1 x 1 grid (cells 1, 2 of thickness 1), overland nodes 3, 4 and
// segments 5, 6, 7: rectangles 2 wide, 4 long, bed 0, bank 1; segments 5
// and 7 over cell 1, 6 over cell 2; aL 1, aT 0.25, aV 0.5, Dm 0.1.
struct ChannelModel {
    AssemblyModel m{2, 1, 1, true, 3};
    SyntheticChannel chf;

    ChannelModel(int reaches, int junctions, int branches, int links)
        : chf(3, reaches, junctions, branches, links) {
        m.layout();
        m.dispersivities(1.0f, 0.25f, 0.5f, 0.0f);
        chf.gw_connect = {1, 2, 1};
        for (int g = 1; g <= 3; ++g) {
            chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 2.0;
            chf.prop(g, ChannelNetwork::LENGTH) = 4.0;
            chf.prop(g, ChannelNetwork::BANK) = 1.0;
        }
        m.set_head(5, 0.5);
        m.set_head(6, 1.5);
        m.set_head(7, 0.5);
        m.set_head(3, 0.2);
        m.set_head(4, 0.3);
    }
    void run(const std::vector<std::pair<int, int>>& pairs) {
        m.build_pattern(pairs);
        TRA1_DISPERSION_CHF(m.s, m.p, chf.network(), 0.1);
    }
};

TEST(ChannelDispersion, ReachesJunctionsAndExchangesByHand) {
    ChannelModel c(1, 1, 2, 0);
    c.chf.reach(1, 5, 6);
    c.chf.junction(1, {6, 7});
    c.m.qc(0, 1) = 4.0f;                   // along the reach
    c.chf.junction_flow(1, 1, 2) = 2.0f;   // from 6 to 7
    c.m.qc(1, 1) = 1.0f;                   // segment 5 into cell 1
    c.m.qc(2, 2) = 4.0f;                   // segment 6 to overland node 4
    c.m.set_head(4, 0.5);
    c.run({{5, 6}, {6, 7}, {5, 1}, {6, 2}, {7, 1}, {5, 3}, {6, 4}, {7, 3}});
    // Reach: areas 1 and 3, mean 2; D = 1 * 4/2 + 0.1; 2 D Am / (4 + 4).
    EXPECT_NEAR(c.m.a(5, 6), 2.0 * 2.1 * 2.0 / 8.0, 1e-12);
    // Junction: areas 3 and 1; D = 1 * 2/2 + 0.1.
    EXPECT_NEAR(c.m.a(6, 7), 2.0 * 1.1 * 2.0 / 8.0, 1e-12);
    // Channel to cell: perimeter 2, half depth 0.25; D = 0.5 * 1/2 + 0.1;
    // D P / (0.25 + 1/2). Segment 7 carries no flow: diffusion only.
    EXPECT_NEAR(c.m.a(5, 1), 0.35 * 2.0 / 0.75, 1e-12);
    EXPECT_NEAR(c.m.a(7, 1), 0.1 * 2.0 / 0.75, 1e-12);
    // Channel to overland, stage 1.5 above the bank: Ae = 4 (1.5 + 0.5);
    // D = 0.25 * 4/8 + 0.1; 2 D Ae / 2.
    EXPECT_NEAR(c.m.a(6, 4), 2.0 * 0.225 * 8.0 / 2.0, 1e-12);
    // Stages 0.5 and overland heads 0.2 below the bank: no coupling.
    EXPECT_EQ(c.m.a(5, 3), 0.0);
    EXPECT_EQ(c.m.a(7, 3), 0.0);
    // The exchange forms once the overland head reaches the bank.
    c.m.clear_system();
    c.m.set_head(3, 1.0);
    TRA1_DISPERSION_CHF(c.m.s, c.m.p, c.chf.network(), 0.1);
    EXPECT_NEAR(c.m.a(5, 3), 2.0 * 0.1 * 4.0 * (0.5 + 1.0) / 2.0, 1e-12);
}

TEST(ChannelDispersion, JunctionPairs) {
    struct Case {
        const char* name;
        std::vector<int> branches;
        double dry;                            // node made dry, 0 for none
        std::vector<std::pair<int, int>> formed, skipped;
    };
    const Case cases[] = {
        {"every pair", {7, 6, 5}, 0, {{7, 6}, {7, 5}, {6, 5}}, {}},
        {"a dry first node ends its branch's pairs", {7, 6, 5}, 7, {{6, 5}}, {{7, 6}, {7, 5}}},
        {"a dry second node skips its pair only", {6, 7, 5}, 7, {{6, 5}}, {{6, 7}, {7, 5}}},
        {"two negative entries one apart", {-5, -6, 7}, 0, {{5, 7}, {6, 7}}, {{5, 6}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChannelModel c(0, 1, 3, 0);
        c.chf.junction(1, k.branches);
        c.chf.gw_connect = {1, 1, 1};
        c.m.ibound(1) = 0;   // no channel-cell couplings
        if (k.dry != 0) c.m.set_head(static_cast<int>(k.dry), 0.0);
        c.run({{5, 6}, {5, 7}, {6, 7}});
        for (const auto& [a, b] : k.formed) EXPECT_GT(c.m.a(a, b), 0.0) << a << "-" << b;
        for (const auto& [a, b] : k.skipped) EXPECT_EQ(c.m.a(a, b), 0.0) << a << "-" << b;
    }
}

TEST(ChannelDispersion, DirectLinksByTheDomainsOfTheirEnds) {
    ChannelModel c(0, 0, 1, 6);
    c.chf.link(1, 5, 7, 2.0f);   // two channel nodes
    c.chf.link(2, 5, 2, 1.0f);   // channel node and cell
    c.chf.link(3, 6, 3, 3.25f);  // channel node and overland node
    c.chf.link(4, 3, 4, 0.5f);   // two overland nodes
    c.chf.link(5, 3, 2, 1.0f);   // overland node and cell
    c.chf.link(6, 1, 2, 0.5f);   // two cells
    c.run({{5, 7}, {5, 2}, {6, 3}, {3, 4}, {3, 2}, {1, 2}, {5, 1}, {6, 2}, {7, 1}, {5, 3}, {6, 4}, {7, 3}});
    const double diagonal = std::sqrt(2.0);
    // D = dispersivity |Q| / A + 0.1, coefficient D A / distance:
    //   mean area 1, distance 4; perimeter 2, distance 0.25 + 0.5;
    //   Ae = 4 (1.5 + 0.2), distance 1; mean depth 0.25, mean diagonal;
    //   mean plan area 1, distance (1 + 0.2)/2; mean half thickness 0.5.
    EXPECT_NEAR(c.m.a(5, 7), (1.0 * 2.0 / 1.0 + 0.1) * 1.0 / 4.0, 1e-12);
    EXPECT_NEAR(c.m.a(5, 2), (0.5 * 1.0 / 2.0 + 0.1) * 2.0 / 0.75, 1e-12);
    EXPECT_NEAR(c.m.a(6, 3), (0.25 * 3.25 / 6.8 + 0.1) * 6.8 / 1.0, 1e-12);
    EXPECT_NEAR(c.m.a(3, 4), (1.0 * 0.5 / 0.25 + 0.1) * 0.25 / diagonal, 1e-12);
    EXPECT_NEAR(c.m.a(3, 2), (1.0 * 1.0 / 1.0 + 0.1) * 1.0 / 0.6, 1e-12);
    EXPECT_NEAR(c.m.a(1, 2), (1.0 * 0.5 / 0.5 + 0.1) * 0.5 / diagonal, 1e-12);
}

TEST(ChannelDispersion, DryOrUnmeasurableChannelsFormNoExchange) {
    // A stage below the bed gives no perimeter; a segment without bottom
    // width has no distance to the overland node.
    ChannelModel c(0, 0, 1, 0);
    c.m.set_head(5, -0.5);
    c.m.set_head(6, 1.5);
    c.chf.prop(2, ChannelNetwork::BOTTOM_WIDTH) = 0.0;
    c.m.qc(2, 2) = 1.0f;
    c.run({{5, 1}, {6, 2}, {7, 1}, {5, 3}, {6, 4}, {7, 3}});
    EXPECT_EQ(c.m.a(5, 1), 0.0);
    EXPECT_EQ(c.m.a(6, 4), 0.0);
    for (double v : c.m.s.NR_A) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace pelorin::test
