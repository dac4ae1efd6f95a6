// The overland rows of the global system at routine level, against values
// by hand: faces, the link to the groundwater, storage, sources and sinks,
// evaporation, special boundaries, recharge, infiltration and the rows of
// fixed, inactive and empty nodes. A node's "flow" below is what its row
// carries at the present heads: sum_j NR_A(g, j) h(j) - NR_RHS(g), positive
// into the node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland_rows_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr double E = 0.6666666865348816;   // Manning's depth exponent, 4-byte 2/3
constexpr double TIE = 1.0000000200408773e20;

double kr(double a) { return std::pow(a, E) * a; }
// The depth factor s^(2 (1 - s)) between 0 and 1.
double f_of(double s) { return std::pow(s, 2.0 * (1.0 - s)); }

class OverlandRows : public OverlandRowsTest {};

// Three nodes in a row, Manning n 0.05: the static factor of a face is
// 20 x 2 x 10 / 20 = 20; depths 0.1, 0.05 and 0.01 above bed + rill
// height; one row, so the gradient factor is 1 / sqrt(|dh| / 10).
TEST_F(OverlandRows, FaceConductancesOfActiveFixedAndInactiveNodes) {
    struct Case {
        const char* name;
        int third;   // IBOUNDOL of node 3
    };
    for (const Case c : {Case{"all active", 1}, Case{"node 3 fixed (-2 is fixed too)", -2}, Case{"node 3 inactive", 0}}) {
        SCOPED_TRACE(c.name);
        define({}, 3, 1);
        activity(3) = c.third;
        build();
        depths({0.101, 0.051, 0.011});
        formulate();
        const double c12 = kr(0.1) * 20.0 / std::sqrt(0.05 / 10.0);
        const double c23 = kr(0.05) * 20.0 / std::sqrt(0.04 / 10.0);
        EXPECT_NEAR(a(g(1), g(2)), c12, 1e-12 * c12);
        EXPECT_NEAR(a(g(2), g(1)), c12, 1e-12 * c12);
        EXPECT_NEAR(a(g(1), g(1)), -c12, 1e-12 * c12);
        if (c.third == 0) {
            EXPECT_EQ(a(g(2), g(3)), 0.0);
            EXPECT_NEAR(a(g(2), g(2)), -c12, 1e-12 * c12);
            // The inactive node is held: its row is the diagonal alone.
            EXPECT_EQ(a(g(3), g(2)), 0.0);
            EXPECT_EQ(a(g(3), g(3)), 1e15);
            EXPECT_EQ(rhs(g(3)), 1e15 * head(g(3)));
        } else {
            EXPECT_NEAR(a(g(2), g(3)), c23, 1e-12 * c23);
            EXPECT_NEAR(a(g(2), g(2)), -c12 - c23, 1e-12 * c12);
        }
        if (c.third < 0) {
            EXPECT_EQ(a(g(3), g(3)), 1e15);
            EXPECT_EQ(rhs(g(3)), 1e15 * head(g(3)));
            EXPECT_NEAR(a(g(3), g(2)), c23, 1e-12 * c23);   // the other entries of the row stay
        }
    }
}

TEST_F(OverlandRows, LinkToTheGroundwaterCellBySchemeAndWettedFraction) {
    // One node, bed 10, rill height 0.2, bed conductance 1, over one cell.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> options;
        double h, hg;
        double C;        // the link conductance; 0: no link
    };
    const Case cases[] = {
        {"ISCHEME 0: the bed conductance", {}, 10.05, 5.0, 1.0},
        {"ISCHEME 1: f(0.05 / 0.2) = 0.25^1.5", {{9, "1"}}, 10.05, 5.0, 0.125},
        {"ISCHEME 1, the aquifer higher: f(0.1 / 0.2) = 0.5", {{9, "1"}}, 10.05, 10.1, 0.5},
        {"ISCHEME 1, both at or below the bed", {{9, "1"}}, 10.0, 9.0, 0.0},
        {"IOLWADI 1: cut off at the bed, 0.05 / 5.05", {{14, "1"}}, 10.05, 5.0, 0.05 / 5.05},
        {"ISCHEME 2: no link", {{9, "2"}}, 10.05, 5.0, 0.0},
        {"ISCHEME 3: no link", {{9, "3"}}, 10.05, 5.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define(c.options, 1, 1);
        plane(OLF_PLANE_BED, 1) = 10.0;
        plane(OLF_PLANE_RILL, 1) = 0.2;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
        build();
        head(g(1)) = c.h;
        head(1) = c.hg;
        formulate();
        EXPECT_NEAR(a(g(1), 1), c.C, 1e-12);
        EXPECT_NEAR(a(1, g(1)), c.C, 1e-12);
        EXPECT_NEAR(a(1, 1), -c.C, 1e-12);
        if (c.C > 0.0) {
            EXPECT_NEAR(a(g(1), g(1)), -c.C, 1e-12);
        } else {
            // Nothing else in the row: tied to its head by 1 (ISCHEME not 0).
            EXPECT_EQ(a(g(1), g(1)), -1.0);
            EXPECT_EQ(rhs(g(1)), -c.h);
        }
    }
}

// A ponded node over two cells: while the top cell is active the node is
// linked to it; once the top cell has dried (IBOUND 0) the link moves to the
// cell beneath, and the pond's storage loss in one implicit step is exactly
// what that link carries.
TEST_F(OverlandRows, LinkFollowsTheUppermostActiveCellAsTheTopCellDries) {
    define({}, 1, 1, 2);
    plane(OLF_PLANE_BED, 1) = 10.0;
    plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 2.0;
    build();
    EXPECT_TRUE(has_entry(g(1), 1) && has_entry(g(1), 2) && has_entry(1, g(1)) && has_entry(2, g(1)));
    s_.ISS = 0;
    s_.DELT = 10.0;
    head(g(1)) = old_head(g(1)) = 10.5;
    head(1) = 9.0;
    head(2) = 4.0;
    formulate();
    EXPECT_EQ(a(g(1), 1), 2.0);
    EXPECT_EQ(a(g(1), 2), 0.0);

    // The top cell dries; the cell beneath holds its head. The entries of the
    // previous iteration stay (the loader of the cell rows leaves links alone).
    cell_activity(1) = 0;
    cell_activity(2) = -1;
    OLF1_FORMULATE(s_, p, infiltration, recharge);
    EXPECT_EQ(a(g(1), 1), 0.0);
    EXPECT_EQ(a(1, g(1)), 0.0);
    EXPECT_EQ(a(g(1), 2), 2.0);
    EXPECT_EQ(a(2, g(1)), 2.0);
    // Solve the node's row with the cell's head: A_gg h + A_g2 h2 = b.
    const double h = (rhs(g(1)) - a(g(1), 2) * head(2)) / a(g(1), g(1));
    const double area = 100.0;
    const double stored_loss = area * (10.5 - h) / s_.DELT;
    const double link_flow = 2.0 * (h - 4.0);
    EXPECT_NEAR(stored_loss, link_flow, 1e-12 * link_flow);
    EXPECT_NEAR(h - 4.0, (10.5 - 4.0) / (1.0 + s_.DELT * 2.0 / area), 1e-12);
}

TEST_F(OverlandRows, StorageInTheSmoothedDepth) {
    // One node, bed 1, rill 0.01, obstruction 0.02, DELT 2, area 100: A/DELT 50.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> options;
        int steady;
        double a, a0;           // heads above bed + band
        double flow, diagonal;
    };
    const double w = 0.03;
    const Case cases[] = {
        {"wet: the change of depth", {}, 0, 0.3, 0.1, -50.0 * 0.2, -50.0},
        {"IOBKROL 2: the band is the rill height alone", {{12, "2"}}, 0, 0.3 + 0.02, 0.1 + 0.02, -50.0 * 0.2, -50.0},
        {"far below the band, ISCHEME 0: slope 1e-11 (4-byte)", {}, 0, -2 * w, -2 * w, 0.0, -50.0 * static_cast<double>(1e-11f)},
        {"far below the band, ISCHEME 1: slope 0.001 (4-byte)", {{9, "1"}}, 0, -2 * w, -2 * w, 0.0, -50.0 * static_cast<double>(0.001f)},
        {"steady: no storage", {}, 1, 0.3, 0.1, 0.0, -TIE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define(c.options, 1, 1);
        plane(OLF_PLANE_BED, 1) = 1.0;
        plane(OLF_PLANE_RILL, 1) = 0.01;
        plane(OLF_PLANE_OBSTRUCTION, 1) = 0.02;
        build();
        s_.ISS = c.steady;
        s_.DELT = 2.0;
        head(g(1)) = 1.0 + w + c.a;
        old_head(g(1)) = 1.0 + w + c.a0;
        formulate();
        EXPECT_NEAR(residual(g(1)), c.flow, 1e-10);
        EXPECT_NEAR(a(g(1), g(1)), c.diagonal, 1e-9 * std::fabs(c.diagonal));
    }
}

// One node over bed 1 linked by a conductance of 1 to a cell at its own
// head (the link carries nothing and gives the row its diagonal).
void linked_node(OverlandRowsTest& t, double depth) {
    t.head(t.g(1)) = 1.0 + depth;
    t.head(1) = t.head(t.g(1));
}

TEST_F(OverlandRows, PointSourcesSinksAndEvaporation) {
    // A source of rate q at the node; evaporation -0.5 (IOLEVP 1).
    struct Case {
        const char* name;
        float q;
        double depth;   // above the bed
        int node_activity;
        double source_flow;
    };
    const Case cases[] = {
        {"an injection enters in full at any depth", 2.0f, 0.0002, 1, 2.0},
        {"a sink deeper than 0.001 in full", -2.0f, 0.003, 1, -2.0},
        // The scale is 4-byte: s = 0.0005 / 0.001f, just below 0.5.
        {"a sink at half of 0.001: f(0.5) = 0.5", -2.0f, 0.0005, 1, -2.0 * f_of(0.0005 / static_cast<double>(0.001f))},
        {"a sink at the bed vanishes", -2.0f, 0.0, 1, 0.0},
        {"a fixed node: no source term", 2.0f, 0.1, -1, 0.0},
        {"an inactive node: no source term", 2.0f, 0.1, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1);
        plane(OLF_PLANE_BED, 1) = 1.0;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
        activity(1) = c.node_activity;
        build();
        p.OLF_SOURCE_COUNT = 1;
        p.OLF_SOURCE_ILOC(s_)(1) = 1;
        p.OLF_SOURCE_JLOC(s_)(1) = 1;
        p.OLF_SOURCE_RATES(s_)(1) = c.q;
        linked_node(*this, c.depth);
        formulate();
        if (c.node_activity > 0) {
            EXPECT_NEAR(residual(g(1)), c.source_flow, 1e-12);
        } else {
            EXPECT_EQ(rhs(g(1)), 1e15 * head(g(1)));
            EXPECT_EQ(a(g(1), g(1)), 1e15);
        }
    }
    // The sink's slope at s = 0.5: q / 0.001 x 0.5 x (2 + 2 ln 2).
    define({}, 1, 1);
    plane(OLF_PLANE_BED, 1) = 1.0;
    plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
    build();
    p.OLF_SOURCE_COUNT = 1;
    p.OLF_SOURCE_ILOC(s_)(1) = p.OLF_SOURCE_JLOC(s_)(1) = 1;
    p.OLF_SOURCE_RATES(s_)(1) = -2.0f;
    linked_node(*this, 0.0005);
    formulate();
    const double slope = -2000.0 * 0.5 * (2.0 + 2.0 * std::log(2.0));
    EXPECT_NEAR(a(g(1), g(1)) + 1.0, slope, 1e-2 * std::fabs(slope));

    // Evaporation over the scale max(0.001, rill 0.002): depth 0.001 is s = 0.5.
    for (const int node_activity : {1, -1}) {
        SCOPED_TRACE(node_activity);
        define({{5, "1"}}, 1, 1);
        plane(OLF_PLANE_BED, 1) = 1.0;
        plane(OLF_PLANE_RILL, 1) = 0.002;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
        activity(1) = node_activity;
        build();
        p.OLF_EVAPORATION(s_)(1) = -0.5f;
        linked_node(*this, 0.001);
        formulate();
        if (node_activity > 0)
            EXPECT_NEAR(residual(g(1)), -0.5 * f_of(0.001 / static_cast<double>(0.002f)), 1e-12);
        else
            EXPECT_EQ(rhs(g(1)), 1e15 * head(g(1)));
    }
}

TEST_F(OverlandRows, SpecialBoundaries) {
    // One node, bed 2, rill 0.001 (the level bed + rill rounded to 4 bytes),
    // DELR 5, DELC 10, slope 0.01.
    const double level = static_cast<float>(2.0 + 0.001);
    const double d = 0.04;
    struct Case {
        const char* name;
        int type, direction;
        double depth;   // above the level
        double outflow;
    };
    const Case cases[] = {
        {"critical depth across x: W sqrt(g) d^1.5, W = DELC", 0, 0, d, 10.0 * std::sqrt(static_cast<double>(9.81f)) * std::pow(d, 1.5)},
        {"zero depth gradient across y: W d^(5/3) sqrt(S) / n, W = DELR", 1, 1, d, 5.0 * 20.0 * std::pow(d, 1.0 + E) * 0.1},
        {"diagonal: W = sqrt(DELR^2 + DELC^2)", 1, 2, d, std::sqrt(125.0) * 20.0 * std::pow(d, 1.0 + E) * 0.1},
        {"at the level nothing leaves", 1, 0, 0.0, 0.0},
        {"below the level nothing leaves", 0, 0, -0.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1);
        s_.DELR()(1) = 5.0f;
        plane(OLF_PLANE_BED, 1) = 2.0;
        build();
        p.OLF_SBC_COUNT = 1;
        p.OLF_SBC_COL(s_)(1) = p.OLF_SBC_ROW(s_)(1) = 1;
        p.OLF_SBC_TYPE(s_)(1) = c.type;
        p.OLF_SBC_DIRECTION(s_)(1) = c.direction;
        p.OLF_SBC_SLOPE(s_)(1) = 0.01f;
        head(g(1)) = level + c.depth;
        formulate();
        EXPECT_NEAR(residual(g(1)), -c.outflow, 1e-7 * c.outflow + 1e-12);
        if (c.outflow > 0.0) {
            // The slope d(outflow)/dh: (1 + exponent) outflow / d.
            const double e = c.type == 1 ? 1.0 + E : 1.5;
            EXPECT_NEAR(a(g(1), g(1)), -e * c.outflow / d, 1e-4 * e * c.outflow / d);
        }
    }
}

TEST_F(OverlandRows, RechargeInFullOrTiedToThePondingElevation) {
    struct Case {
        const char* name;
        double pndel_above_head;
        double flow;
    };
    const Case cases[] = {
        {"room below the ponding elevation: in full", 1.0, 0.5},
        {"1e-4 of room takes 1 at the least tie 10000", 1.0e-4, 0.5},
        {"above the ponding elevation: drawn to it", -1.0e-5, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1, 1, 2);
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;   // a diagonal of -1 before the recharge
        build();
        s_.iunit(slots::RCH) = 8;
        recharge.RECH_AT = extra_at;
        recharge.PNDEL_AT = extra_at + 1;
        head(g(1)) = 0.5;
        head(1) = 0.0;
        recharge.RECH(s_)(1) = 0.5f;
        recharge.PNDEL(s_)(1) = static_cast<float>(0.5 + c.pndel_above_head);
        formulate();
        const double pndel = recharge.PNDEL(s_)(1);
        const double link = -1.0 * (0.5 - 0.0);
        const double expected = c.flow > 0.0 ? c.flow : 10000.0 * (pndel - 0.5);
        EXPECT_NEAR(residual(g(1)), link + expected, 1e-6);
    }
}

// A row without conductance is tied to its head once every term is in it:
// by 1e20 with ISCHEME 0 while it carries no flow either, by 1 otherwise, so
// that a node receiving water it cannot pass on moves by that inflow instead
// of being held; the recharge drawing a node to its ponding elevation is a
// conductance, after which the row is not empty.
TEST_F(OverlandRows, EmptyRowsAreTiedByScheme) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> options;
        float source;       // a point source into the node, 0 for none
        bool ponded;        // recharge 0.5 on a node above its ponding elevation
        double diagonal, right_hand_side;
    };
    const Case cases[] = {
        {"ISCHEME 0, nothing in the row", {}, 0.0f, false, -TIE, -TIE * 3.0},
        {"ISCHEME 1, nothing in the row", {{9, "1"}}, 0.0f, false, -1.0, -3.0},
        {"ISCHEME 0, an inflow of 2 and no outlet", {}, 2.0f, false, -1.0, -3.0 - 2.0},
        {"ISCHEME 0, drawn to the ponding elevation 2.5", {}, 0.0f, true, -10000.0, -10000.0 * 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define(c.options, 1, 1, 1, 2);
        build();
        head(g(1)) = 3.0;
        if (c.source > 0.0f) {
            p.OLF_SOURCE_COUNT = 1;
            p.OLF_SOURCE_ILOC(s_)(1) = p.OLF_SOURCE_JLOC(s_)(1) = 1;
            p.OLF_SOURCE_RATES(s_)(1) = c.source;
        }
        if (c.ponded) {
            s_.iunit(slots::RCH) = 8;
            recharge.RECH_AT = extra_at;
            recharge.PNDEL_AT = extra_at + 1;
            recharge.RECH(s_)(1) = 0.5f;
            recharge.PNDEL(s_)(1) = 2.5f;
        }
        formulate();
        EXPECT_EQ(a(g(1), g(1)), c.diagonal);
        EXPECT_EQ(rhs(g(1)), c.right_hand_side);
    }
}

// With IBONO an inactive node has no row: none of its terms is written
// (its diagonal position would be the next row's first entry), and a node
// that was active when the pattern was built but is inactive now gets the
// hold row instead of an empty equation.
TEST_F(OverlandRows, RowsOfTheActiveNodeViewAreNeverOverrun) {
    define({{5, "1"}}, 3, 1);
    for (int k = 1; k <= 3; ++k) plane(OLF_PLANE_BED_CONDUCTANCE, k) = 1.0;
    activity(2) = 0;
    build(1);
    EXPECT_EQ(s_.NR_IA[static_cast<std::size_t>(g(2) - 1)], s_.NR_IA[static_cast<std::size_t>(g(2))]);
    for (int k = 1; k <= 3; ++k) p.OLF_EVAPORATION(s_)(static_cast<std::size_t>(k)) = -1.0f;
    p.OLF_SOURCE_COUNT = 1;
    p.OLF_SOURCE_ILOC(s_)(1) = 2;
    p.OLF_SOURCE_JLOC(s_)(1) = 1;
    p.OLF_SOURCE_RATES(s_)(1) = 5.0f;
    // Node 2 shallow (its sinks have slopes), node 3 deep; transient, area
    // 100, DELT 1; every cell at the head of its node.
    depths({0.1, 0.0005, 0.1});
    for (int k = 1; k <= 3; ++k) head(k) = old_head(g(k)) = head(g(k));
    s_.ISS = 0;
    activity(2) = 1;   // switched on after the build: still no row
    activity(1) = 0;   // switched off after the build
    formulate();
    EXPECT_EQ(rhs(g(2)), 0.0);
    // Node 3: its link, its storage and its own full evaporation only.
    EXPECT_NEAR(a(g(3), g(3)), -1.0 - 100.0, 1e-9);
    EXPECT_NEAR(residual(g(3)), -1.0, 1e-9);
    // Node 1 is held.
    EXPECT_EQ(a(g(1), g(1)), 1e15);
    EXPECT_EQ(a(g(1), 1), 0.0);
    EXPECT_EQ(rhs(g(1)), 1e15 * head(g(1)));
}

TEST_F(OverlandRows, AnalyticInfiltrationIsASinkOfTheNodeAlone) {
    // Kostiakov K 0.01, a 0.5 at t = 1 after ponding: 0.01 x 0.5 x 1 x 100 = 0.5.
    struct Case {
        const char* name;
        double depth;
        double flow, diagonal;
    };
    const double step = static_cast<double>(1.0e-6f);
    const Case cases[] = {
        {"ponded deeper than 1e-4: the full rate", 0.5, -0.5, 0.0},
        // Half of 1e-4: f(0.5) = 0.5; 1000 steps up is the full rate.
        {"at half of 1e-4", 5.0e-5, -0.25, -0.25 / step / 1000.0},
        // (Transient, area 100, DELT 1: the storage adds -100 to each diagonal.)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 1, 1, 1, 6);
        plane(OLF_PLANE_BED, 1) = 1.0;
        plane(OLF_PLANE_RILL, 1) = 1.0e-6;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 1.0;
        build();
        s_.ISS = 0;
        s_.iunit(slots::PRL) = 27;
        infiltration.IKOSTI = 1;
        InfiltrationList& list = infiltration.overland;
        list.maximum = 1;
        list.map_size = 1;
        list.MAP_AT = extra_at;
        list.FIRST_PARAMETER_AT = extra_at + 1;
        list.SECOND_PARAMETER_AT = extra_at + 2;
        list.PONDING_TIME_AT = extra_at + 3;
        list.PONDING_FLAG_AT = extra_at + 4;
        list.MAP(s_)(1) = 1;
        list.FIRST_PARAMETER(s_)(1) = 0.01f;
        list.SECOND_PARAMETER(s_)(1) = 0.5f;
        list.PONDING_FLAG(s_)(1) = 1;
        list.PONDING_TIME(s_)(1) = 4.0f;
        s_.TOTIM = 5.0;
        head(g(1)) = old_head(g(1)) = 1.0 + c.depth;
        head(1) = 0.0;
        formulate();
        EXPECT_NEAR(residual(g(1)), c.flow, 1e-7);   // the rate and the scale are 4-byte
        EXPECT_NEAR(a(g(1), g(1)), -100.0 + c.diagonal, 1e-6 * std::fabs(c.diagonal - 100.0));
        // No link, and the groundwater row is not touched.
        EXPECT_EQ(a(g(1), 1), 0.0);
        EXPECT_EQ(a(1, g(1)), 0.0);
        EXPECT_EQ(a(1, 1), 0.0);
    }
}

// The computed Darcy-Weisbach factor in the formulation: after the passes
// of the first iteration the stored discharge per width of the face is the
// face's flow C dh over its width, within the passes' tolerance.
TEST_F(OverlandRows, LaminarFactorOfTheFaceFlow) {
    define({{6, "3"}}, 2, 1);
    for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_ROUGHNESS_X, k) = 24.0;
    build();
    depths({0.021, 0.011});
    formulate();
    const double C = a(g(1), g(2)), q = p.OLF_DW_FACTOR(s_)(1);
    EXPECT_NEAR(q, C * 0.01 / 10.0, 1e-6 * q);
    // f = K nu / q is the laminar factor: C is sqrt(8 g) d^1.5 / sqrt(S) x
    // width / length x 1 / sqrt(f).
    const double f = 24.0 * static_cast<double>(1.0e-6f) / q;
    const double expected = std::sqrt(8.0 * static_cast<double>(9.81f)) * std::pow(0.02, 1.5) / std::sqrt(0.001) / std::sqrt(f);
    EXPECT_NEAR(C, expected, 2e-4 * expected);
}

}  // namespace
}  // namespace pelorin::test
