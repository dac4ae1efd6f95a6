// Advective terms of one connection: the weighting of each accuracy level,
// the Peclet weight and the van Leer limiter, by hand.
#include <gtest/gtest.h>

#include <vector>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace {

TEST(PecletWeight, LeansUpstreamWithTheGridPecletNumber) {
    struct Case {
        float ln, lm, a1, a2;
        float weight;
    };
    const Case cases[] = {
        {4.0f, 4.0f, 1.0f, 1.0f, 0.75f},   // Pe 4: 1 - 1/4
        {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},    // Pe 1: midstream
        {1.0f, 3.0f, 10.0f, 10.0f, 0.0f},  // Pe 0.2
        {2.0f, 6.0f, 0.5f, 1.5f, 0.75f},   // Pe 4 from unequal lengths and dispersivities
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TRA1_PECLET_WEIGHT(c.ln, c.lm, c.a1, c.a2), c.weight);
    // No dispersivity: the 1e-9 floor gives Pe 2e9, a weight of 1 in 4 bytes.
    EXPECT_GE(TRA1_PECLET_WEIGHT(1.0f, 1.0f, 0.0f, 0.0f), 1.0f - 1.0e-7f);
}

TEST(TvdLimiter, VanLeerOnTheVolumesOfTheThreeNodes) {
    struct Case {
        const char* name;
        double c1, c2, c3;   // UU = 1, U = 2, D = 3
        int UU;
        double VU, VD, VUU;
        double psi;
    };
    const Case cases[] = {
        {"r = 1, equal volumes: 2r/(1+r)", 0, 1, 2, 1, 1, 1, 1, 1.0},
        {"r = 3, equal volumes", 0, 3, 4, 1, 1, 1, 1, 1.5},
        {"r = 1, VD = 3: 4/(4 + 2)", 0, 1, 2, 1, 1, 3, 1, 4.0 / 6.0},
        {"r = 5, VU = 10: 200/66, capped", 0, 5, 6, 1, 10, 1, 1, 2.0},
        {"local extremum at U: r < 0", 0, 2, 1, 1, 1, 1, 1, 0.0},
        {"no second-upstream node", 0, 1, 2, 0, 1, 1, 1, 0.0},
        {"equal concentrations at U and D", 0, 1, 1 + 1e-11, 1, 1, 1, 1, 0.0},
        {"no volume anywhere", 0, 1, 2, 1, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(3, 1, 1);
        m.layout();
        m.set_conc(1, c.c1);
        m.set_conc(2, c.c2);
        m.set_conc(3, c.c3);
        EXPECT_NEAR(TRA1_TVD_LIMITER(m.s, 2, 3, c.UU, c.VU, c.VD, c.VUU, 1), c.psi, 1e-12);
    }
}

TEST(AdvectionPair, CoefficientsOfEachAccuracyLevel) {
    struct Case {
        const char* name;
        int IACLVL;
        float Q, ln, lm, weight;
        int UU;
        std::vector<double> conc;   // cells 1..4
        double a22, a23, a32, a33;  // the connection runs from cell 2 to cell 3
    };
    const std::vector<double> rising{0, 1, 2, 3}, falling{3, 2, 1, 0};
    const Case cases[] = {
        {"IACLVL 0: upstream, flow forward", 0, 2, 1, 1, 1, 0, rising, -2, 0, 2, 0},
        {"IACLVL 0: upstream, flow back", 0, -2, 1, 1, 1, 0, rising, 0, 2, 0, -2},
        // t = 0.4, o = 0.5: midstream 0.4 on each entry; upstream 0.6 Q.
        {"IACLVL -1: weight as read", -1, 2, 1, 1, 0.6f, 0, rising, -1.6, -0.4, 1.6, 0.4},
        // weight 0.75: midstream 0.25 each, upstream 1.5.
        {"IACLVL 1: Peclet weight 0.75", 1, 2, 4, 4, 0.75f, 0, rising, -1.75, -0.25, 1.75, 0.25},
        // weight 0, o = lm/(ln + lm) = 0.75: the face value 0.75 C2 + 0.25 C3.
        {"IACLVL 1: pure midstream", 1, 4, 1, 3, 0.0f, 0, rising, -3, -1, 3, 1},
        {"IACLVL 1: two lengths of 0 share equally", 1, 4, 0, 0, 0.0f, 0, rising, -2, -2, 2, 2},
        // r = 1, psi = 1: the face value (C2 + C3)/2, no midstream part.
        {"IACLVL 2: limiter, flow forward", 2, 2, 1, 1, 1, 1, rising, -1, -1, 1, 1},
        // U = 3, D = 2, UU = 4: r = (C3 - C4)/(C2 - C3) = 1.
        {"IACLVL 2: limiter, flow back", 2, -2, 1, 1, 1, 4, falling, 1, 1, -1, -1},
        {"IACLVL 2: no second-upstream node", 2, 2, 1, 1, 1, 0, rising, -2, 0, 2, 0},
        {"IACLVL -2: upstream part only", -2, 2, 1, 1, 1, 1, rising, -2, 0, 2, 0},
        {"no flow", 2, 0, 1, 1, 1, 1, rising, 0, 0, 0, 0},
        {"no flow, midstream", 1, 0, 1, 1, 0.5f, 0, rising, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(4, 1, 1);
        m.layout();
        m.build_pattern();
        for (int n = 1; n <= 4; ++n) m.set_conc(n, c.conc[n - 1]);
        m.p.IACLVL = c.IACLVL;
        AdvectionConnection con;
        con.n = 2;
        con.m = 3;
        con.Q = c.Q;
        con.ln = c.ln;
        con.lm = c.lm;
        con.weight = c.weight;
        con.UU = c.UU;
        con.VU = con.VD = con.VUU = 1.0;
        TRA1_ADVECTION_PAIR(m.s, m.p, con, 1);
        EXPECT_NEAR(m.a(2, 2), c.a22, 1e-6);
        EXPECT_NEAR(m.a(2, 3), c.a23, 1e-6);
        EXPECT_NEAR(m.a(3, 2), c.a32, 1e-6);
        EXPECT_NEAR(m.a(3, 3), c.a33, 1e-6);
        // The connection touches nothing else.
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 4; ++col)
                if ((r != 2 && r != 3) || (col != 2 && col != 3)) {
                    EXPECT_EQ(m.a(r, col), 0.0);
                }
    }
}

TEST(AdvectionPair, APairMissingFromThePatternSkipsThatRowOnly) {
    AssemblyModel m(2, 1, 1);
    m.layout();
    m.build_pattern();
    m.remove_entry(1, 2);
    m.p.IACLVL = 1;
    AdvectionConnection con;
    con.n = 1;
    con.m = 2;
    con.Q = 4.0f;
    con.ln = con.lm = 1.0f;
    con.weight = 0.5f;
    TRA1_ADVECTION_PAIR(m.s, m.p, con, 1);
    // Row 1 lacks column 2: its diagonal stays too. Row 2: midstream 1 + upstream 2.
    EXPECT_EQ(m.a(1, 1), 0.0);
    EXPECT_EQ(m.a(2, 1), 3.0);
    EXPECT_EQ(m.a(2, 2), 1.0);
    double total = 0.0;
    for (double v : m.s.NR_A) total += std::abs(v);
    EXPECT_EQ(total, 4.0);
}

}  // namespace
}  // namespace pelorin::test
