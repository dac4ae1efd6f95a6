// The Newton terms of the channel rows, against an independent Jacobian:
// the central difference of the residual r(h) = NR_A(h) h - NR_RHS(h) that
// the channel formulation builds at perturbed heads, and against values by
// hand at the edges (activity, schemes, sections, structures and rules).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/rsf4.hpp"
#include "channel/channel_rows_fixture.hpp"
#include "channel/chf1_formulate.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "newton/nr_chf_derivatives.hpp"
#include "overland/ifl1.hpp"
#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_nr_chf_derivatives_test {

// A channel network over a grid with overland nodes; every segment a
// trapezoid (bottom 5, side slopes 1, length 100, Manning 0.03, bank 20,
// exchange factor 0.01) unless a test changes it; steady period.
std::size_t at(int k) { return static_cast<std::size_t>(k); }

struct Network : ChannelNetwork {
    InfiltrationPackage ifl;
    RechargePackage rsf4;

    Network(int ncol, int nrow, std::vector<int> cells, std::vector<std::array<int, 2>> reaches,
            std::vector<std::vector<int>> junctions = {}, std::vector<std::array<int, 3>> links = {})
        : ChannelNetwork(ncol, nrow, 1, true, cells, reaches, junctions, links) {
        for (int k = 1; k <= s.MXCHN; ++k) {
            set_segment(k, CHF_SEG_SECTION_TYPE, CHF_SECTION_TRAPEZOID);
            set_segment(k, CHF_SEG_SIDE_SLOPE_1, 1.0);
            set_segment(k, CHF_SEG_SIDE_SLOPE_2, 1.0);
            set_segment(k, CHF_SEG_BOTTOM_WIDTH, 5.0);
            set_segment(k, CHF_SEG_ROUGHNESS, 0.03);
            set_segment(k, CHF_SEG_CONDUCTANCE, 0.01);
            set_segment(k, CHF_SEG_BANK, 20.0);
            set_segment(k, CHF_SEG_LENGTH, 100.0);
            set_segment(k, CHF_SEG_RILL, 1.0e-6);
            set_segment(k, CHF_SEG_OBSTRUCTION, 1.0e-9);
        }
        p.GRAVCH = 9.81f;
        p.CWEIRCH = 1.0f;
        p.IMPGCH = 1;
        s.ISS = 1;
        s.KITER = 2;
        s.NR_FLAG = 1;
        s.NR_PERTURBATION = 1.0e-6f;
        s.NO_FLOW_HEAD = -999.0f;
    }
    // Structures: one Q-H (Q = 10 D over D 0..1), one channel structure
    // (two trapezoid sides 50 long) and one Darcy structure (K 2), numbered
    // 1, 2, 3; the Q-H structure on segment `qh_segment` (0: none).
    void structures(int qh_segment) {
        p.MXQH = p.MXSTRCH = p.MXQDAR = 1;
        p.NSTRUCT = 3;
        p.MXQHIPT = 2;
        p.NQH = {2};
        p.QHREL = channel_table<float>(2, 1, 2, {0.0f, 1.0f, 0.0f, 10.0f});
        p.QDAR = {2.0f};
        p.STRCHNL = channel_table<double>(2, 11, 1, {});
        for (int r = 1; r <= 2; ++r) {
            p.STRCHNL(r, CHF_SEG_SECTION_TYPE) = CHF_SECTION_TRAPEZOID;
            p.STRCHNL(r, CHF_SEG_SIDE_SLOPE_1) = 1.0;
            p.STRCHNL(r, CHF_SEG_SIDE_SLOPE_2) = 1.0;
            p.STRCHNL(r, CHF_SEG_BOTTOM_WIDTH) = 5.0;
            p.STRCHNL(r, CHF_SEG_ROUGHNESS) = 0.03;
            p.STRCHNL(r, CHF_SEG_CONDUCTANCE) = 0.01;
            p.STRCHNL(r, CHF_SEG_BANK) = 20.0;
            p.STRCHNL(r, CHF_SEG_LENGTH) = 50.0;
            p.STRCHNL(r, CHF_SEG_RILL) = 1.0e-6;
            p.STRCHNL(r, CHF_SEG_OBSTRUCTION) = 1.0e-9;
        }
        if (qh_segment > 0) {
            p.ISTRUCTR = 1;
            p.ISTRUCTYP.assign(static_cast<std::size_t>(s.MXCHN), 0);
            p.ISTRUCTYP[static_cast<std::size_t>(qh_segment - 1)] = 1;
        }
    }
    void overland_bed(int o, double z) { s.OLF_STATIC_PLANE(OLF_PLANE_BED).set(at(o), z); }
    // The rows of the formulation at the present heads, from an empty system.
    void formulate_all() {
        std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0);
        for (int i = 1; i <= s.TOTAL_NODE_COUNT; ++i) s.NR_RHS().set(at(i), 0.0);
        CHF1_FORMULATE(s, p, ifl, rsf4);
    }
    void newton() { NR_CHF_DERIVATIVES(s, p, ifl); }
    double residual(int i) {
        double sum = -rhs(i);
        for (int q = s.NR_IA[at(i - 1)]; q < s.NR_IA[at(i)]; ++q)
            sum += s.NR_A[at(q - 1)] * s.HNEW().get(at(s.NR_JA[at(q - 1)]));
        return sum;
    }
    std::vector<double> channel_residuals() {
        std::vector<double> r;
        for (int k = 1; k <= s.MXCHN; ++k) r.push_back(residual(node(k)));
        return r;
    }
    DoubleRef h(int g) { return s.HNEW()(at(g)); }
};

// Nine segments over a 4 x 3 grid (cells 1..9 beneath segments 1..9):
// a reach of five (beds 10.0 .. 9.2) with the Q-H structure on segment 3,
// two reaches of two (6, 7 and 8, 9) leaving a junction of the reach end
// with both reach starts, a channel structure linking segments 7 and 9
// (ICHLNKS 2, so its sides exchange with the cells beneath too), a Darcy
// link from cell 10 to segment 2, and a bank weir from segment 1 (bank
// 10.3, water 0.1 above it) to the overland node above, which stands below
// the bank (a free weir). Depths 0.4 everywhere; direction heads at least
// 0.2 apart, so every conductance grows with both heads; cell 2 stands
// above its segment, the others below theirs. Two schemes: ISCHEMEC 0
// (smoothed heads in the reaches, junctions and the channel structure) and
// ISCHEMEC 1 (depth fractions on the exchanges).
//
// The bank weir's conductance is differentiated at the unperturbed
// difference of its two levels, so its rows take the flow's derivative
// plus the lagged conductance K itself: K more towards the overland head
// and K less on the diagonal than the central difference. Everything else
// is the central difference.
TEST(NrChfDerivatives, ChannelRowsAreTheCentralDifferenceJacobianAndKeepTheirResidual) {
    for (const int scheme : {0, 1}) {
        SCOPED_TRACE("ISCHEMEC " + std::to_string(scheme));
        const int off = 24;
        Network n(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{1, 5}, {6, 7}, {8, 9}}, {{5, 6, 8}},
                  {{off + 7, off + 9, 2}, {10, off + 2, 3}});
        n.structures(3);
        n.p.ICHLNKS = 2;
        n.s.ICHFCPL = scheme;
        const double beds[9] = {10.0, 9.8, 9.6, 9.4, 9.2, 9.0, 8.8, 8.7, 8.4};
        for (int k = 1; k <= 9; ++k) {
            n.set_segment(k, CHF_SEG_BED, beds[k - 1]);
            n.h(n.node(k)) = beds[k - 1] + 0.4;
            n.h(k) = beds[k - 1] + 0.2;
        }
        n.p.STRCHNL(1, CHF_SEG_BED) = 8.8;
        n.p.STRCHNL(2, CHF_SEG_BED) = 8.4;
        n.h(2) = 10.5;
        n.h(10) = 9.0;
        n.set_segment(1, CHF_SEG_BANK, 10.3);
        n.overland_bed(1, 10.2);
        n.h(13) = 10.25;
        n.build();

        n.formulate_all();
        const std::vector<double> before = n.channel_residuals();
        const double K = n.a(n.node(1), 13);   // the lagged weir conductance
        EXPECT_GT(K, 0.0);
        n.newton();
        const std::vector<double> after = n.channel_residuals();
        for (int k = 1; k <= 9; ++k)
            EXPECT_NEAR(after[at(k - 1)], before[at(k - 1)], 1e-9 * (1.0 + std::fabs(before[at(k - 1)]))) << k;
        std::vector<std::vector<double>> jacobian(9, std::vector<double>(at(n.s.TOTAL_NODE_COUNT) + 1, 0.0));
        for (int k = 1; k <= 9; ++k)
            for (int j = 1; j <= n.s.TOTAL_NODE_COUNT; ++j) jacobian[at(k - 1)][at(j)] = n.a(n.node(k), j);

        const double step = 1e-4;
        int compared = 0;
        for (int j = 1; j <= n.s.TOTAL_NODE_COUNT; ++j) {
            const double kept = n.h(j);
            n.h(j) = kept + step;
            n.formulate_all();
            const std::vector<double> up = n.channel_residuals();
            n.h(j) = kept - step;
            n.formulate_all();
            const std::vector<double> down = n.channel_residuals();
            n.h(j) = kept;
            for (int k = 1; k <= 9; ++k) {
                double expected = (up[at(k - 1)] - down[at(k - 1)]) / (2.0 * step);
                if (k == 1 && j == 13) expected += K;
                if (k == 1 && j == n.node(1)) expected -= K;
                const double got = jacobian[at(k - 1)][at(j)];
                EXPECT_NEAR(got, expected, 1e-3 * std::fabs(expected) + 1e-9) << "segment " << k << " column " << j;
                if (expected != 0.0) ++compared;
            }
        }
        EXPECT_GE(compared, 30);
    }
}

// Two segments of one reach over a row of two cells with overland nodes
// (channel nodes 5 and 6, cells 1 and 2, overland nodes 3 and 4): beds 1.0
// and 0.8, stages 1.4 and 1.2, cells 0.9 and 0.7 (below the channel), no
// bank weir flow (bank 20). The lagged rows, then the Newton terms.
struct Pair : Network {
    std::vector<double> A0, b0;
    Pair() : Network(2, 1, {1, 2}, {{1, 2}}) {
        set_segment(1, CHF_SEG_BED, 1.0);
        set_segment(2, CHF_SEG_BED, 0.8);
        h(5) = 1.4;
        h(6) = 1.2;
        h(1) = 0.9;
        h(2) = 0.7;
    }
    void lagged() {
        formulate_all();
        A0 = s.NR_A;
        b0.clear();
        for (int i = 1; i <= s.TOTAL_NODE_COUNT; ++i) b0.push_back(rhs(i));
    }
    double lagged_a(int i, int j) const {
        for (int q = s.NR_IA[at(i - 1)]; q < s.NR_IA[at(i)]; ++q)
            if (s.NR_JA[at(q - 1)] == j) return A0[at(q - 1)];
        return 0.0;
    }
    bool row_unchanged(int i) {
        for (int q = s.NR_IA[at(i - 1)]; q < s.NR_IA[at(i)]; ++q)
            if (s.NR_A[at(q - 1)] != A0[at(q - 1)]) return false;
        return rhs(i) == b0[at(i - 1)];
    }
    bool entry_unchanged(int i, int j) const { return a(i, j) == lagged_a(i, j); }
};

// The cell exchange: with ISCHEMEC 0 a rectangle's exchange conductance
// does not change with the stage and takes no derivative, a trapezoid's
// (wetted perimeter) does; with ISCHEMEC 1 a rectangle within the depth
// fraction's band (rill 0.2, stage 0.05 above the bed) does too. A node
// listed for analytic infiltration takes none, but keeps its bank weir; a
// decoupled scheme (ISCHEMEC 2) leaves the cell rows as the formulation
// left them (their exchange is not in these rows).
TEST(NrChfDerivatives, CellExchangeDerivativeByScheme) {
    struct Case {
        const char* name;
        int scheme;
        int section;
        bool listed;
        bool derivative;
    };
    const Case cases[] = {
        {"ISCHEMEC 0, rectangle", 0, CHF_SECTION_RECTANGLE, false, false},
        {"ISCHEMEC 0, trapezoid", 0, CHF_SECTION_TRAPEZOID, false, true},
        {"ISCHEMEC 1, rectangle in the depth band", 1, CHF_SECTION_RECTANGLE, false, true},
        {"ISCHEMEC 0, trapezoid listed for infiltration", 0, CHF_SECTION_TRAPEZOID, true, false},
        {"ISCHEMEC 2, trapezoid", 2, CHF_SECTION_TRAPEZOID, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair n;
        n.s.ICHFCPL = c.scheme;
        n.set_segment(1, CHF_SEG_SECTION_TYPE, c.section);
        if (c.scheme == 1) {
            n.set_segment(1, CHF_SEG_RILL, 0.2);
            n.h(5) = 1.05;
            n.h(6) = 0.9;
        }
        // A bank weir at segment 1: bank 1.3 below its stage, the overland
        // node above it at 1.2 on a bed of 1.1.
        n.set_segment(1, CHF_SEG_BANK, c.scheme == 1 ? 1.0 : 1.3);
        n.overland_bed(1, c.scheme == 1 ? 0.9 : 1.1);
        n.h(3) = c.scheme == 1 ? 0.95 : 1.2;
        n.build();
        n.lagged();
        if (c.listed) {
            n.s.iunit(slots::PRL) = 1;
            n.ifl.channel.map_size = 2;
            n.ifl.channel.MAP_AT = n.s.ws.reserve_x(2);
            n.s.ws.X.resize(static_cast<std::size_t>(n.s.ws.X_NEXT_FREE) + 10, 0.0f);
            n.ifl.channel.MAP(n.s)(1) = 1;
        }
        n.newton();
        EXPECT_EQ(!n.entry_unchanged(1, 5), c.derivative) << "cell row, channel column";
        EXPECT_EQ(n.row_unchanged(1), !c.derivative) << "cell row";
        EXPECT_NE(n.a(3, 5), n.lagged_a(3, 5)) << "the bank weir in the overland row";
        EXPECT_TRUE(n.entry_unchanged(2, 6) || c.scheme < 2) << "segment 2's cell row";
    }
}

// A reach pair with an inactive node takes no terms in either row; a
// junction of the two segments as consecutive negative entries adds
// nothing to the reach, as positive entries it adds the pair once more.
TEST(NrChfDerivatives, PairsOfInactiveNodesAndJunctionEntries) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> junctions;
        int activity2;
    };
    const Case cases[] = {{"segment 2 inactive", {}, 0}, {"reach alone", {}, 1}, {"-1, -2", {{-1, -2}}, 1},
                          {"+1, +2", {{1, 2}}, 1}};
    std::vector<double> reach_alone;   // the Newton entries of row 5 without a junction
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Network n(2, 1, {1, 2}, {{1, 2}}, c.junctions);
        for (int k = 1; k <= 2; ++k) n.set_segment(k, CHF_SEG_CONDUCTANCE, 0.0);
        n.set_segment(1, CHF_SEG_BED, 1.0);
        n.set_segment(2, CHF_SEG_BED, 0.8);
        n.h(5) = 1.4;
        n.h(6) = 1.2;
        n.s.IBOUND()(6) = c.activity2;
        n.build();
        n.formulate_all();
        const std::vector<double> A0 = n.s.NR_A;
        const double b5 = n.rhs(5);
        n.newton();
        const std::vector<double> row5 = {n.a(5, 5), n.a(5, 6), n.rhs(5)};
        if (c.activity2 == 0) {
            EXPECT_EQ(n.s.NR_A, A0);
            EXPECT_EQ(n.rhs(5), b5);
            continue;
        }
        if (reach_alone.empty()) {
            reach_alone = row5;
            continue;
        }
        if (c.junctions[0][0] < 0) EXPECT_EQ(row5, reach_alone);
        else EXPECT_NE(row5, reach_alone);
    }
}

// The derivatives of a plain conductance by each head, against the lagged
// rows: row 5's diagonal takes V + S = max(0, d1) dH (smoothed heads above
// their datums: s = 1) and its entry of node 6 U - V = max(0, d2) dH, dH =
// h2 - h1 < 0. A
// conductance that falls as the upstream head rises (a drop of 0.01 under a
// depth of 0.6: the gradient falls faster than the conveyance grows) and a
// full circular pipe at node 1 (radius 0.25, depth 0.6) leave the diagonal
// as it was; node 2's derivative still enters.
TEST(NrChfDerivatives, DerivativesCutAtZeroAndFullPipes) {
    struct Case {
        const char* name;
        double h1;
        int section;
        bool diagonal_changes;
    };
    const Case cases[] = {{"conductance grows with both heads", 1.4, CHF_SECTION_TRAPEZOID, true},
                          {"conductance falls as h1 rises", 1.41, CHF_SECTION_TRAPEZOID, false},
                          {"full pipe at node 1", 1.6, CHF_SECTION_PIPE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Network n(2, 1, {1, 2}, {{1, 2}});
        for (int k = 1; k <= 2; ++k) n.set_segment(k, CHF_SEG_CONDUCTANCE, 0.0);
        n.set_segment(1, CHF_SEG_SECTION_TYPE, c.section);
        if (c.section == CHF_SECTION_PIPE) n.set_segment(1, CHF_SEG_BOTTOM_WIDTH, 0.25);
        n.set_segment(1, CHF_SEG_BED, 1.0);
        n.set_segment(2, CHF_SEG_BED, 0.8);
        n.h(5) = c.h1;
        n.h(6) = c.section == CHF_SECTION_TRAPEZOID && c.h1 > 1.405 ? 1.4 : 1.2;
        n.build();
        n.formulate_all();
        const double diagonal = n.a(5, 5), V = n.a(5, 6);
        n.newton();
        EXPECT_EQ(n.a(5, 5) != diagonal, c.diagonal_changes) << n.a(5, 5) - diagonal;
        if (!c.diagonal_changes) EXPECT_NEAR(n.a(5, 5), diagonal, 1e-12 * std::fabs(diagonal));
        EXPECT_LT(n.a(5, 6), V) << "d2 > 0";
    }
}

// A Darcy link from a cell to segment 1 whose cell stands higher: its
// conductance K f((h_c - b) / 0.1), f(x) = x^(2 (1 - x)), fades in over
// 0.1 above the cell bottom b = 0.5 (not the cell's top or the channel's
// datum). The channel row's entry of the cell becomes
// V + (-V - S) = -S = V - dV/dh_c (h_s - h_c).
TEST(NrChfDerivatives, CellLinkFadesFromTheCellBottom) {
    Network n(2, 1, {1, 2}, {{1, 2}}, {}, {{1, 5, 1}});
    n.p.MXQDAR = 1;
    n.p.NSTRUCT = 1;
    n.p.QDAR = {2.0f};
    n.s.LAYCON[0] = 1;
    n.s.LAYAVG[0] = 0;
    n.s.BOTTOM()(1) = 0.5f;
    for (int k = 1; k <= 2; ++k) n.set_segment(k, CHF_SEG_CONDUCTANCE, 0.0);
    n.set_segment(1, CHF_SEG_BED, 0.2);
    n.set_segment(2, CHF_SEG_BED, 0.1);
    n.h(1) = 0.55;   // x = 0.5 above the bottom of 4 bytes
    n.h(5) = 0.4;
    n.h(6) = 0.3;
    n.build();
    n.formulate_all();
    n.newton();
    const double x = (0.55 - static_cast<double>(0.5f)) / static_cast<double>(0.1f);
    const double f = std::pow(x, 2.0 * (1.0 - x));
    const double slope = f * (2.0 * (1.0 - x) / x - 2.0 * std::log(x)) / static_cast<double>(0.1f);
    const double V = 2.0 * f, dV = 2.0 * slope;
    EXPECT_NEAR(n.a(5, 1), V - dV * (0.4 - 0.55), 1e-4 * std::fabs(V));
}

// A channel row still empty after all terms is tied at its head: -1e20 with
// ISCHEMEC 0, -1 otherwise; an isolated dry segment whose row the
// formulation left empty stands for it.
TEST(NrChfDerivatives, EmptyRowsAreTiedAtTheirHeads) {
    struct Case {
        int scheme;
        double tie;
    };
    for (const Case c : {Case{0, 1.0000000200408773e20}, Case{1, 1.0}}) {
        SCOPED_TRACE(c.scheme);
        Network n(2, 1, {1, 2}, {{1, 1}, {2, 2}});
        for (int k = 1; k <= 2; ++k) n.set_segment(k, CHF_SEG_CONDUCTANCE, 0.0);
        n.s.ICHFCPL = c.scheme;
        n.h(5) = 0.25;
        n.build();
        n.s.NR_A.assign(n.s.NR_A.size(), 0.0);
        n.newton();
        EXPECT_EQ(n.a(5, 5), -c.tie);
        EXPECT_EQ(n.rhs(5), -c.tie * 0.25);
    }
}

// Two neighbouring water bodies have no law of their own: the run stops
// (no exchange, decoupled scheme, and no bank weir, inactive overland
// nodes: the reach pair is the first term).
TEST(NrChfDerivatives, TwoAdjacentWaterBodiesStopTheRun) {
    Network n(2, 1, {1, 2}, {{1, 2}});
    for (int k = 1; k <= 2; ++k) n.set_segment(k, CHF_SEG_SECTION_TYPE, CHF_SECTION_WATER_BODY);
    n.s.ICHFCPL = 2;
    n.s.IBOUND()(3) = n.s.IBOUND()(4) = 0;
    n.build();
    const StopOutcome outcome = run_until_stop([&] { n.newton(); });
    EXPECT_NE(outcome.console.find("TWO SURFACE WATER BODIES ADJESCENT TO EACH OTHER\n"), std::string::npos);
    EXPECT_NE(outcome.console.find("NEED STRUCTURE INBETWEEN TO GOVERN FLOW\n"), std::string::npos);
}

}  // namespace test_nr_chf_derivatives_test
}  // namespace pelorin::test
