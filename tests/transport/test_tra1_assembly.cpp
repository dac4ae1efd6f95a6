// The assembly helpers together: a steady one-dimensional column against
// its analytic solution, and the conservation of every connection family.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "assembly_fixture.hpp"
#include "basic/slots.hpp"
#include "support/dense_reference.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_matrix.hpp"

namespace pelorin::test {
namespace {

// ---------------------------------------------------------------- steady column

// 101 cells of 0.1 m in a row, unit cross-section, longitudinal
// dispersivity 1 m, Darcy flux 1 from the first cell to the last, no
// molecular diffusion; the two end rows hold 1 and 0.
std::vector<double> steady_column(int iaclvl) {
    AssemblyModel m(101, 1, 1);
    m.layout();
    for (int j = 1; j <= 101; ++j) m.delr(j) = 0.1f;
    m.dispersivities(1.0f, 0.0f, 0.0f, 0.0f);
    // Face n lies between cells n and n + 1, so 101 cells have 100 faces and the last cell gets no
    // flow.
    for (int n = 1; n <= 100; ++n) m.q(0, n) = 1.0f;
    m.p.IACLVL = iaclvl;
    m.build_pattern();
    for (int n = 1; n <= 101; ++n) TRA1_DISPERSION_3D(m.s, m.p, n, 1.0f, 1.0, SpeciesDiffusion{});
    View<float> aL = m.p.DISP_LONG(m.s);
    for (int n = 1; n <= 100; ++n) {
        AdvectionConnection c;
        c.n = n;
        c.m = n + 1;
        c.Q = m.q(0, n);
        c.ln = c.lm = 0.1f;
        // Only scheme 1 derives a weight for each connection; scheme 0 leaves ALFX as the model
        // set it.
        if (iaclvl == 1) m.p.ALFX = TRA1_PECLET_WEIGHT(c.ln, c.lm, aL(n), aL(n + 1));
        c.weight = m.p.ALFX;
        TRA1_ADVECTION_PAIR(m.s, m.p, c, 1);
    }
    // ALFX still holds the weight of the last pair. The cells are uniform, so this one value
    // speaks for all 100: spacing 0.1 over dispersivity 1 gives Peclet 0.1.
    if (iaclvl == 1) {
        EXPECT_EQ(m.p.ALFX, 0.0f) << "cell Peclet number 0.1: midstream weighting";
    }
    std::vector<double> rhs(101, 0.0);
    // Both end rows are overwritten with identity rows, so they read c = rhs and hold their values
    // exactly. This has to follow the assembly, which adds coefficients to these same rows.
    for (const int held : {1, 101}) {
        // NR_IA and NR_JA count from 1: row r occupies entries NR_IA[r - 1] to NR_IA[r] - 1, and
        // each is shifted down by one to index the vectors.
        for (int at = m.s.NR_IA[held - 1]; at < m.s.NR_IA[held]; ++at)
            m.s.NR_A[at - 1] = m.s.NR_JA[at - 1] == held ? 1.0 : 0.0;
    }
    rhs[0] = 1.0;
    return solve_csr_system(101, m.s.NR_IA, m.s.NR_JA, m.s.NR_A, rhs);
}

// C(x) = (e^(Pe x/L) - e^Pe)/(1 - e^Pe), Pe = L/alpha, x from the first cell centre.
double column_reference(double x, double alpha) {
    // L spans the first to the last cell centre, 100 spacings of 0.1 m, not the 10.1 m that the
    // 101 cells cover. Pe is then 10 for alpha 1.
    const double L = 10.0, Pe = L / alpha;
    // At x = 0 the quotient is 1 and at x = L it is 0, the same values that the two held rows
    // impose.
    return (std::exp(Pe * x / L) - std::exp(Pe)) / (1.0 - std::exp(Pe));
}

double largest_difference(const std::vector<double>& c, double alpha) {
    double worst = 0.0;
    for (int n = 1; n <= 101; ++n) worst = std::max(worst, std::abs(c[n - 1] - column_reference(0.1 * (n - 1), alpha)));
    return worst;
}

TEST(SteadyColumn, MidstreamWeightingMatchesTheAnalyticSolution) {
    EXPECT_LT(largest_difference(steady_column(1), 1.0), 1.0e-3);
}

TEST(SteadyColumn, UpstreamWeightingAddsItsNumericalDispersion) {
    // Fully upstream weighting smears the front as if the dispersion were
    // alpha q + q dx/2 (here 1 + 0.05): it matches that solution and misses
    // the plain one by about 0.018.
    const std::vector<double> c = steady_column(0);
    EXPECT_LT(largest_difference(c, 1.05), 1.0e-3);
    // The second bound shows that the two solutions can be told apart: a scheme 0 that behaved
    // like midstream weighting would pass neither check.
    EXPECT_GT(largest_difference(c, 1.0), 0.01);
}

// ---------------------------------------------------------------- conservation of every family

// A 2 x 2 x 2 grid (cells 1..8) with overland nodes 9..12, three segments
// 13, 14, 15 (reach 13..14, reach 15; junction {14, 15}; links 13-15 and
// 14-11) over cells 1, 2, 4, and one multi-node well through layers 1 and
// 2 of row 1, column 2 (nodes 16, 17).
class AllFamilies : public ::testing::Test {
protected:
    // The node count has to match the numbering used below: 8 cells, 4 overland nodes, 3 segments
    // and 2 well nodes make 17.
    AssemblyModel m{2, 2, 2, true, 3, 2};
    SyntheticChannel chf{3, 2, 1, 2, 2};
    SyntheticWells wells{1, 2};

    void SetUp() override {
        m.p.IEQPART = 1;
        m.layout();
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j) {
                // Widths, thicknesses and dispersivities differ between neighbours, so a helper
                // that used one node's value in one row and the other's in the partner row would
                // leave a column sum that does not cancel.
                m.delr(j, i) = static_cast<float>(j);
                m.delc(j, i) = 1.0f + i;
            }
        for (int n = 1; n <= 8; ++n) {
            // Cells 1..4 give layer 1, 1 thick, and cells 5..8 layer 2, 2 thick.
            const int k = (n - 1) / 4 + 1;
            m.top(n) = k == 1 ? 0.0f : -1.0f;
            m.bottom(n) = k == 1 ? -1.0f : -3.0f;
            m.s.SATURATION()(n) = 0.4 + 0.05 * n;
            m.p.POROSITY(m.s)(n) = 0.3f;
        }
        for (int n = 1; n <= 17; ++n) {
            m.p.DISP_LONG(m.s)(n) = 1.0f + 0.1f * n;
            m.p.DISP_TRANS(m.s)(n) = 0.3f + 0.01f * n;
            m.p.DISP_VTRANS(m.s)(n) = 0.2f + 0.02f * n;
            if (n <= 8) m.p.DISP_VLONG(m.s)(n) = 0.5f;
            m.set_conc(n, 1.0 + std::sin(1.7 * n));
        }
        // Face flows of every kind, of both signs.
        for (int n = 1; n <= 8; ++n)
            for (int d = 0; d < 3; ++d) m.q(d, n) = static_cast<float>(std::cos(0.9 * n + 2.1 * d));
        for (int a = 1; a <= 4; ++a) {
            // Overland heads run from 0.3 to 0.6. The top of layer 1 is at 0, so a head is also a
            // water depth, and assemble() uses it as such.
            m.set_head(8 + a, 0.2 + 0.1 * a);
            for (int d = 0; d < 3; ++d) m.qo(d, a) = static_cast<float>(0.5 * std::sin(1.3 * a + d));
        }
        chf.reach(1, 13, 14);
        chf.reach(2, 15, 15);
        chf.junction(1, {14, 15});
        // A junction flow is stored once for each order of the pair, with opposite signs: 0.6
        // leaves node 14 for node 15.
        chf.junction_flow(1, 1, 2) = 0.6f;
        chf.junction_flow(1, 2, 1) = -0.6f;
        chf.gw_connect = {1, 2, 4};
        chf.link(1, 13, 15, 0.7f);
        // A negative flow runs from the second node to the first, so this link carries water from
        // overland node 11 into segment 14.
        chf.link(2, 14, 11, -0.4f);
        for (int g = 1; g <= 3; ++g) {
            chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 2.0;
            chf.prop(g, ChannelNetwork::LENGTH) = 4.0;
            chf.prop(g, ChannelNetwork::BANK) = 1.0;
            for (int d = 0; d < 3; ++d) m.qc(d, g) = static_cast<float>(0.3 * std::cos(g + 1.1 * d));
        }
        // With the bank at 1, segments 13 and 14 stand above it and 15 below, so both states are
        // assembled.
        m.set_head(13, 1.2);
        m.set_head(14, 1.5);
        m.set_head(15, 0.8);
        wells.well(1, 1, 2, 1, 2, -2.5f, 0.1f);
        wells.flow(1, 1, 1) = 0.3f;
        wells.flow(2, 1, 1) = -0.2f;
        wells.flow(2, 2, 1) = 0.5f;
        // The grid and overland connections come with the pattern itself; the pairs listed are the
        // channel, link and well ones. A connection that assemble() adds must have its place here.
        m.build_pattern({{13, 14}, {14, 15}, {13, 15}, {14, 11}, {13, 1}, {14, 2}, {15, 4}, {13, 9}, {14, 10},
                         {15, 12}, {16, 17}, {16, 2}, {17, 6}});
    }

    // Every column sums to 0 (relative to its entries), and every family
    // has entered: grid, overland, exchange, reach, junction, links,
    // channel-cell, channel-overland and the well.
    void expect_every_family_conserving() const {
        // A flux between two nodes leaves one row and enters the other with the same coefficient,
        // so each column cancels up to rounding. An empty column also passes, as 0 <= 0, which is
        // why the entries are checked afterwards.
        for (int col = 1; col <= 17; ++col) {
            double scale = 0.0;
            for (int row = 1; row <= 17; ++row) scale += std::abs(m.a(row, col));
            EXPECT_LE(std::abs(m.column_sum(col)), 1e-12 * scale) << "column " << col;
        }
        const std::pair<int, int> entries[] = {{1, 2}, {1, 5}, {9, 10}, {9, 1}, {13, 14}, {14, 15}, {13, 15},
                                               {14, 11}, {13, 1}, {14, 10}, {16, 17}, {16, 2}, {17, 6}};
        // Either direction will do, because upstream weighting can put an advective coefficient in
        // the upstream node's column alone.
        for (const auto& [r, c] : entries) EXPECT_TRUE(m.a(r, c) != 0.0 || m.a(c, r) != 0.0) << r << "-" << c;
    }

    // Every dispersion and advection helper over every connection, as the
    // transport step calls them.
    void assemble(int iaclvl) {
        // The helpers add to the matrix, so without clearing, entries from an earlier scheme could
        // satisfy the check that every family has entered.
        m.clear_system();
        m.p.IACLVL = iaclvl;
        m.p.ALFX = m.p.ALFY = m.p.ALFZ = 1.0f;
        const ChannelNetwork net = chf.network();
        const MultiNodeWells w = wells.tables();
        const SpeciesDiffusion d{0.01, 0.002, 1.5};
        for (int n = 1; n <= 8; ++n) {
            const double S = std::min(1.0, std::max(1.0e-20, m.s.SATURATION().get(n)));
            TRA1_DISPERSION_3D(m.s, m.p, n, m.top(n) - m.bottom(n), S, d);
        }
        for (int a = 1; a <= 4; ++a) {
            const float depth = static_cast<float>(m.s.HNEW()(8 + a));
            // The vertical distance joins the two centres, half the cell plus half the water
            // depth: for node 1, 0.5 + 0.15 = 0.65.
            TRA1_DISPERSION_2D(m.s, m.p, a, depth, a, (m.top(a) - m.bottom(a)) / 2.0f + depth / 2.0f, 0.01);
        }
        TRA1_DISPERSION_CHF(m.s, m.p, net, 0.01);

        View<float> aL = m.p.DISP_LONG(m.s), aT = m.p.DISP_TRANS(m.s), aV = m.p.DISP_VTRANS(m.s);
        auto b = [&](int c) { return m.top(c) - m.bottom(c); };
        // The node number selects the family's own search: up to 8 cells, up to 12 overland, up to
        // 15 segments. Beyond that, nodes 16 and 17 are nodes 1 and 2 of well 1.
        auto upstream_of = [&](int U) {
            if (U <= 8) return TRA1_UPSTREAM_NODE(m.s, U, net, w);
            if (U <= 12) return TRA1_UPSTREAM_NODE_OLF(m.s, U, net);
            if (U <= 15) return TRA1_UPSTREAM_NODE_CHF(m.s, U, net);
            return TRA1_UPSTREAM_NODE_WL5(m.s, 1, U - 15, w);
        };
        // Positive Q runs from n to mm. The weight is taken by reference, so under scheme 1 each
        // call leaves its Peclet weight in ALFX, ALFY or ALFZ.
        auto advect = [&](int n, int mm, float Q, float ln, float lm, float a1, float a2, float& alf) {
            AdvectionConnection c;
            c.n = n;
            c.m = mm;
            c.Q = Q;
            c.ln = ln;
            c.lm = lm;
            if (iaclvl == 1) alf = TRA1_PECLET_WEIGHT(ln, lm, a1, a2);
            c.weight = alf;
            if (iaclvl >= 2) {
                const int U = Q > 0.0f ? n : mm;
                const UpstreamNode uu = upstream_of(U);
                c.UU = uu.node;
                c.VUU = uu.volume;
                // VU and VD are arbitrary but different for each node, 2.3 and 2.4 for flow from
                // 13 to 14; conservation must not depend on them.
                c.VU = 1.0 + 0.1 * U;
                c.VD = 1.0 + 0.1 * (Q > 0.0f ? mm : n);
            }
            TRA1_ADVECTION_PAIR(m.s, m.p, c, 1);
        };
        float& ALFX = m.p.ALFX;
        float& ALFY = m.p.ALFY;
        float& ALFZ = m.p.ALFZ;
        for (int n = 1; n <= 8; ++n) {
            // Cell 6, for example, gives layer 2, row 1, column 2. The tests below enter each
            // inner face once, from its lower-numbered cell, and pass over the flows set on outer
            // faces.
            int k = (n - 1) / 4 + 1, i = ((n - 1) % 4) / 2 + 1, j = (n - 1) % 2 + 1;
            if (j < 2) advect(n, n + 1, m.q(0, n), m.delr(j, i), m.delr(j + 1, i), aL(n), aL(n + 1), ALFX);
            if (i < 2) advect(n, n + 2, m.q(1, n), m.delc(j, i), m.delc(j, i + 1), aL(n), aL(n + 2), ALFY);
            if (k < 2) advect(n, n + 4, m.q(2, n), b(n), b(n + 4), aL(n), aL(n + 4), ALFZ);
        }
        for (int a = 1; a <= 4; ++a) {
            const int o = 8 + a, j = (a - 1) % 2 + 1, i = (a - 1) / 2 + 1;
            const float depth = std::max(1.0e-20f, static_cast<float>(m.s.HNEW()(o)));
            if (j < 2) advect(o, o + 1, m.qo(0, a), m.delr(j, i), m.delr(j + 1, i), aL(o), aL(o + 1), ALFX);
            if (i < 2) advect(o, o + 2, m.qo(1, a), m.delc(j, i), m.delc(j, i + 1), aL(o), aL(o + 2), ALFY);
            advect(o, a, m.qo(2, a), depth, b(a), aV(o), aV(o), ALFZ);
        }
        for (int g = 1; g <= 3; ++g) {
            // Segment 3 is node 15, over cell 4 and overland node 12.
            const int X = 12 + g, c = chf.gw_connect[g - 1], o = 8 + c;
            const float stage = std::max(1.0e-20f, static_cast<float>(m.s.HNEW()(X)));
            advect(X, c, m.qc(1, g), stage, b(c), aV(X), aV(X), ALFZ);
            advect(X, o, m.qc(2, g), 1.0f, (m.delr(1) + m.delc(1)) / 4.0f, aT(X), aT(X), ALFY);
        }
        // Only segment 1 has a successor within its reach; 14 and 15 end theirs and connect
        // through the junction. The lengths of 4 are those set in SetUp.
        advect(13, 14, m.qc(0, 1), 4.0f, 4.0f, aL(13), aL(14), ALFX);
        advect(14, 15, chf.junction_flow(1, 1, 2), 4.0f, 4.0f, aL(14), aL(15), ALFX);
        advect(13, 15, chf.qlinks[0], 4.0f, 4.0f, aL(13), aL(15), ALFX);
        advect(14, 11, chf.qlinks[1], 4.0f, 0.5f, aL(14), aL(11), ALFX);
        // The well: its last node reaches down to the well bottom.
        advect(16, 17, wells.flow(1, 1, 1), b(2), m.top(6) - (-2.5f), aL(2), aL(6), ALFX);
        // Positive flow leaves the well: -0.2 draws from cell 2 into node 16, while 0.5 goes from
        // node 17 into cell 6.
        advect(16, 2, wells.flow(2, 1, 1), b(2), b(2), aV(2), aV(2), ALFZ);
        advect(17, 6, wells.flow(2, 2, 1), b(6), b(6), aV(6), aV(6), ALFZ);
    }
};

TEST_F(AllFamilies, EveryColumnSumsToZero) {
    for (const int iaclvl : {0, 1, 2}) {
        SCOPED_TRACE("IACLVL " + std::to_string(iaclvl));
        assemble(iaclvl);
        expect_every_family_conserving();
    }
}

TEST_F(AllFamilies, AssemblyOfEveryConnectionConservesMass) {
    // The whole assembly with its catalogue: every column of the matrix
    // sums to 0 before storage and boundary terms, for every scheme, with
    // and without the link ends' second exchanges.
    for (const int ichlnks : {0, 2})
        for (const int iaclvl : {0, 1, 2}) {
            SCOPED_TRACE("ICHLNKS " + std::to_string(ichlnks) + ", IACLVL " + std::to_string(iaclvl));
            // Set before chf.network() is called, so that the tables handed to the assembly carry
            // it.
            chf.ICHLNKS = ichlnks;
            TransportNetworks nets;
            nets.chf = chf.network();
            nets.wells = wells.tables();
            TransportMatrixState st;
            st.TIME_WEIGHT = 0.5f;
            m.p.IACLVL = iaclvl;
            // Reset on each pass, so that no scheme starts from weights left by the one before.
            m.p.ALFX = m.p.ALFY = m.p.ALFZ = 1.0f;
            m.p.NOMATRIX = 1;
            TRA1_ASSEMBLE(m.s, m.p, st, 1, nets);
            expect_every_family_conserving();
        }
}

TEST(TestPattern, IsTheGlobalSystemsPatternForTheGridAndOverlandNodes) {
    AssemblyModel m(2, 2, 2, true);
    m.layout();
    m.build_pattern();
    // These are copies, since UTIL_NR_BUILD_STRUCTURE writes its own pattern into the same two
    // arrays.
    const std::vector<std::int32_t> ia = m.s.NR_IA, ja = m.s.NR_JA;
    m.s.iunit(slots::OLF) = 1;
    UTIL_NR_BUILD_STRUCTURE(m.s);
    EXPECT_EQ(m.s.NR_IA, ia);
    EXPECT_EQ(m.s.NR_JA, ja);
}

}  // namespace
}  // namespace pelorin::test
