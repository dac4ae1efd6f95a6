// Several donors sharing five acceptors (modules 8 and 9) against hand
// values: the Monod law of acceptor 4 and its product, the acceptors' use
// by donors of their own yields, the two instantaneous blocks and the caps,
// the NAPL dissolution and the rate routines' phase terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rct1_fixture.hpp"

namespace pelorin::test {
namespace test_rct1_donors_test {

// Component numbers of a model with d donors (m = d + 6 species).
struct Layout {
    int d;
    int m() const { return d + 6; }
    int product() const { return d + 1; }
    int A(int k) const { return d + 1 + k; }
    int napl(int i) const { return m() + i; }
};

// The parameters of module 8 (block 61) or 9 (block 65): 13 common ones,
// p(1) and p(2) caps far above every value, p(4) .. p(13) ratios of 1;
// per donor yields of 1, inhibition constants of 1 (an absent acceptor
// then holds nothing back) and no reaction.
struct Parameters {
    int L;
    std::vector<double> p;
    Parameters(int module, int d) : L(module == 8 ? 61 : 65), p(static_cast<std::size_t>(13 + L * d), 0.0) {
        p[0] = p[1] = 1.0e30;
        for (int i = 4; i <= 13; ++i) set(i, 1.0);
        for (int i = 1; i <= d; ++i) {
            for (int j = 41; j <= 56; ++j) e(i, j) = 1.0;
            for (int j = 57; j <= 61; ++j) e(i, j) = 1.0;
        }
        if (module == 9)
            for (int i = 1; i <= d; ++i) e(i, 64) = 1.0;
    }
    void set(int i, double v) { p[static_cast<std::size_t>(i - 1)] = v; }
    double& e(int donor, int j) { return p[static_cast<std::size_t>(13 + L * (donor - 1) + j - 1)]; }
};

// A one-cell run of module 8 or 9 with d donors, porosity 0.5 (every
// capacity 0.5 without sorption) and tight tolerances.
struct DonorRun {
    Layout at;
    int module;
    ReactionRun run;
    DonorRun(int module_, int d, const Parameters& p)
        : at{d}, module(module_), run(1, d + 6) {
        run.porosity.assign(1, 0.5f);
        const int immobile = module == 8 ? 3 : d + 3;
        const int n = d + 6 + immobile;
        run.read("0\n" + options(module, static_cast<int>(p.p.size()), 0, 1, 0, immobile) + uniform(p.p) +
                 tolerances(n, "1.0E-14 1.0E-9") + immobile_arrays(immobile));
    }
    static std::string immobile_arrays(int count) {
        std::string t;
        for (int j = 0; j < count; ++j) t += "CONSTANT 0.0\n";
        return t;
    }
    int N() const { return run.r.mobile.RCT1_COMPONENT_COUNT; }
    // Component k of the cell: a species or an immobile species.
    double get(int k) {
        if (k <= at.m()) return run.C(1, k);
        return run.r.mobile.RCT1_IMMOBILE_CONC(run.s).get(static_cast<std::size_t>(k - at.m()));
    }
    void set(int k, double v) {
        if (k <= at.m()) run.C(1, k) = v;
        else run.r.mobile.RCT1_IMMOBILE_CONC(run.s)(static_cast<std::size_t>(k - at.m())) = v;
    }
    double Q(int j) { return get(N() - 3 + j); }
    void react(double delt, ReactionStepInput in) {
        in.DELT = delt;
        RCT1_REACT(run.s, run.r, in);
    }
    void react(double delt) { react(delt, run.step(delt)); }
};

// One donor in 10^6-fold excess over acceptor 4, the only acceptor present:
// c follows K ln(c / c0) + (c - c0) = -k t with K = e(24) and
// k = e(4) e(60) C_donor, and the product gains p(10) e(60) of the donor
// mass lost; the pools and the other acceptors stay 0.
TEST(Rct1Donors, Module8MonodDepletionOfAcceptor4AndItsProduct) {
    Parameters p(8, 1);
    p.set(10, 2.0);
    p.e(1, 4) = 1.0e-7;
    p.e(1, 24) = 0.5;
    p.e(1, 60) = 0.5;
    DonorRun r(8, 1, p);
    r.set(1, 1.0e6);
    r.set(r.at.A(4), 1.0);
    r.react(10.0);
    const double K = 0.5, kt = double(1.0e-7f) * 0.5 * 1.0e6 * 10.0;
    double lo = 1e-12, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (K * std::log(mid) + (mid - 1.0) + kt > 0.0 ? hi : lo) = mid;
    }
    EXPECT_NEAR(r.get(r.at.A(4)), lo, 1e-4 * lo);
    // Capacities 0.5 throughout: masses are half the concentrations.
    const double donor_lost = 0.5 * (1.0e6 - r.get(1));
    EXPECT_GT(donor_lost, 0.1);
    EXPECT_NEAR(0.5 * r.get(r.at.product()), 2.0 * 0.5 * donor_lost, 1e-6 * donor_lost);
    EXPECT_NEAR(donor_lost * 0.5, 0.5 * (1.0 - r.get(r.at.A(4))), 1e-6 * donor_lost);
    for (int k : {r.at.A(1), r.at.A(2), r.at.A(3), r.at.A(5)}) EXPECT_EQ(r.get(k), 0.0) << k;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(r.Q(j), 0.0) << j;
    // Without acceptor 4 the product does not change.
    DonorRun idle(8, 1, p);
    idle.set(1, 1.0e6);
    idle.set(idle.at.product(), 0.25);
    idle.react(10.0);
    EXPECT_EQ(idle.get(idle.at.product()), 0.25);
    EXPECT_EQ(idle.get(1), 1.0e6);
}

// Donors sharing acceptor 1 (the only one present), each with its own rate
// and yield: the acceptor loses the sum of the donors' losses times their
// yields e_i(57). Sixteen donors (NSPECI 22, 25 components, 989 parameters)
// run with work arrays sized from the component count.
TEST(Rct1Donors, Module8AcceptorUseIsTheSumOverDonorsOfTheirYields) {
    for (int d : {2, 16}) {
        Parameters p(8, d);
        for (int i = 1; i <= d; ++i) {
            p.e(i, 1) = 0.05 * i;           // water rate with acceptor 1
            p.e(i, 21) = 0.2;
            p.e(i, 57) = 0.5 + 0.25 * i;    // yield
        }
        DonorRun r(8, d, p);
        for (int i = 1; i <= d; ++i) r.set(i, 1.0 + i);
        r.set(r.at.A(1), 5.0);
        r.react(2.0);
        double used = 0.0;
        for (int i = 1; i <= d; ++i) {
            const double lost = 1.0 + i - r.get(i);
            EXPECT_GT(lost, 0.0) << d << " donor " << i;
            used += lost * (0.5 + 0.25 * i);
        }
        EXPECT_NEAR(5.0 - r.get(r.at.A(1)), used, 1e-6 * used) << d;
        EXPECT_EQ(r.get(r.at.product()), 0.0) << d;
    }
}

// The first instantaneous block, all rates 0 so that only the blocks act.
// Ratios p(4) .. p(9) = 2, 3, 4, 5, 0.5, 0.25; a = A1, b = A2, c = A3,
// e = A4; every capacity 0.5, so the amounts are proportional to the
// concentrations and the block is worked in concentrations.
TEST(Rct1Donors, FirstInstantaneousBlock) {
    struct Case {
        const char* name;
        double a, b, c, e, Q1, Q3;          // start
        double a1, b1, c1, e1, Q11, Q31;    // after
    };
    const Case cases[] = {
        // a < 2c: c keeps 1 - 1/2, Q1 gains 1/2; b < 3 (1/2): c keeps 1/2 - 1/3.
        {"a and then b run out on c", 1, 1, 1, 1, 0, 1, 0, 0, 1.0 / 6.0, 1, 0.5, 1},
        // b = 2 > 3 (1/2) leaves 1/2 of b; 1/2 < 5 Q3: Q3 loses 1/10, e gains 1/2 / 0.25.
        {"c runs out on b, Q3 outlasts b", 1, 2, 1, 0, 0, 1, 0, 0, 0, 2, 0.5, 0.9},
        // a = 3 > 2: a keeps 1, c used whole into Q1; 1 < 4 (1/2): Q3 loses 1/4;
        // b = 1 < 5 (1/4): Q3 loses 1/5; e = 1 / 0.5 + 1 / 0.25.
        {"c runs out on a, Q3 outlasts a and b", 3, 1, 1, 0, 0.25, 0.5, 0, 0, 0, 6, 1.25, 0.05},
        // a keeps 1 > 4 (0.1): a keeps 0.6, Q3 used whole, b untouched.
        {"Q3 runs out on a", 3, 1, 1, 0, 0, 0.1, 0.6, 1, 0, 0.8, 1, 0},
        // a = 2 c and b = 5 Q3: the ties use the acceptor whole.
        {"ties of a with c and b with Q3", 2, 1.25, 1, 0, 0, 0.25, 0, 0, 0, 5, 1, 0},
        {"tie of b with the rest of c", 1, 1.5, 1, 0, 0, 1, 0, 0, 0, 0, 0.5, 1},
        {"tie of a with Q3", 3, 0, 0.5, 0, 0, 0.5, 0, 0, 0, 4, 0.5, 0},
    };
    for (int module : {8, 9}) {
        for (const Case& c : cases) {
            Parameters p(module, 1);
            const double ratio[] = {2, 3, 4, 5, 0.5, 0.25};
            for (int i = 0; i < 6; ++i) p.set(4 + i, ratio[i]);
            DonorRun r(module, 1, p);
            const Layout& at = r.at;
            r.set(at.A(1), c.a);
            r.set(at.A(2), c.b);
            r.set(at.A(3), c.c);
            r.set(at.A(4), c.e);
            r.set(r.N() - 2, c.Q1);
            r.set(r.N(), c.Q3);
            r.react(1.0);
            const std::string name = std::string(c.name) + ", module " + std::to_string(module);
            EXPECT_NEAR(r.get(at.A(1)), c.a1, 1e-12) << name;
            EXPECT_NEAR(r.get(at.A(2)), c.b1, 1e-12) << name;
            EXPECT_NEAR(r.get(at.A(3)), c.c1, 1e-12) << name;
            EXPECT_NEAR(r.get(at.A(4)), c.e1, 1e-12) << name;
            EXPECT_NEAR(r.Q(1), c.Q11, 1e-12) << name;
            EXPECT_NEAR(r.Q(2), 0.0, 1e-12) << name;
            EXPECT_NEAR(r.Q(3), c.Q31, 1e-12) << name;
        }
    }
}

// The second block (g = product of acceptor 4, h = A3; ratios p(11) = 2,
// p(12) = 0.5, p(13) = 3) and the caps of module 8: A3 and A5 are held to
// the input values of parameters 1 and 2 before the second block; module 9
// has no caps.
TEST(Rct1Donors, SecondInstantaneousBlockAndTheCaps) {
    struct Case {
        const char* name;
        int module;
        double cap1, cap2, g, h, A5;
        double g1, h1, A51, Q31;
    };
    const Case cases[] = {
        // g = 1 < 2 h: h loses 1/2, Q3 gains 0.5 g.
        {"g runs out", 8, 1e30, 1e30, 1, 1, 0, 0, 0.5, 0, 1.5},
        // g = 3 > 2 h: g keeps 1, Q3 gains 3 h.
        {"h runs out", 8, 1e30, 1e30, 3, 1, 0, 1, 0, 0, 4},
        {"tie", 8, 1e30, 1e30, 2, 1, 0, 0, 0, 0, 4},
        // The caps first: h = 0.375, A5 = 0.5; then g = 0.2 < 0.75.
        {"caps of module 8", 8, 0.375, 0.5, 0.2, 1, 2, 0, 0.275, 0.5, 1.1},
        {"no caps in module 9", 9, 0.375, 0.5, 0.2, 1, 2, 0, 0.9, 2, 1.1},
    };
    for (const Case& c : cases) {
        Parameters p(c.module, 1);
        p.set(1, c.cap1);
        p.set(2, c.cap2);
        p.set(11, 2.0);
        p.set(12, 0.5);
        p.set(13, 3.0);
        DonorRun r(c.module, 1, p);
        r.set(r.at.product(), c.g);
        r.set(r.at.A(3), c.h);
        r.set(r.at.A(5), c.A5);
        r.set(r.N(), 1.0);
        r.react(1.0);
        EXPECT_NEAR(r.get(r.at.product()), c.g1, 1e-12) << c.name;
        EXPECT_NEAR(r.get(r.at.A(3)), c.h1, 1e-12) << c.name;
        EXPECT_NEAR(r.get(r.at.A(5)), c.A51, 1e-12) << c.name;
        EXPECT_NEAR(r.Q(3), c.Q31, 1e-12) << c.name;
    }
}

// What the pools Q1 and Q2 lose to the donor in the integration becomes
// dissolved A3 and A5 and is gone from the pools: pool and product together
// keep the amount, and the donor's loss is the pools' use.
TEST(Rct1Donors, PoolsGiveWhatTheyReleaseAsProducts) {
    for (int module : {8, 9}) {
        Parameters p(module, 1);
        p.e(1, 3) = 0.05;   // water rates with A3 and A5: the pools
        p.e(1, 5) = 0.02;
        p.e(1, 23) = p.e(1, 25) = 0.1;
        DonorRun r(module, 1, p);
        r.set(1, 3.0);
        r.set(r.N() - 2, 1.0);
        r.set(r.N() - 1, 2.0);
        r.react(2.0);
        const std::string name = "module " + std::to_string(module);
        EXPECT_LT(r.Q(1), 0.99) << name;
        EXPECT_LT(r.Q(2), 1.99) << name;
        // Capacity and water content 0.5: amounts are half the concentrations.
        EXPECT_NEAR(r.Q(1) + r.get(r.at.A(3)), 1.0, 1e-9) << name;
        EXPECT_NEAR(r.Q(2) + r.get(r.at.A(5)), 2.0, 1e-9) << name;
        EXPECT_NEAR(3.0 - r.get(1), r.get(r.at.A(3)) + r.get(r.at.A(5)), 1e-7) << name;
    }
}

// Module 9's dissolution before the integration (all rates 0): the donor
// moves toward E = e62 x e64 e65 at e63 (E - C) per time; what dissolves
// leaves the NAPL, an amount that would be exhausted dissolves whole and
// leaves 1e-12. One donor: x = 1 / w, so E = e62 e65 = 3 whatever w is.
// Two donors: mole fractions n / S / w with S = sum n / w.
TEST(Rct1Donors, Module9NaplDissolution) {
    struct Case {
        const char* name;
        int d;
        std::vector<double> n, w, C;   // NAPL amounts, molecular weights, dissolved donors
        std::vector<double> E;         // equilibrium concentrations by hand
        std::vector<bool> exhausted;
    };
    const Case cases[] = {
        {"one donor", 1, {10}, {3}, {1}, {3}, {false}},
        {"one donor exhausted", 1, {1}, {3}, {1}, {3}, {true}},
        // S = 2/2 + 6/3 = 3: x = 1/3, 2/3; E = x w = 2/3, 2.
        {"two donors", 2, {2, 6}, {2, 3}, {0, 0}, {2.0 / 3.0, 2}, {false, false}},
        // S = 1e-7 <= 1e-6: every fraction 0.
        {"two donors, too little NAPL", 2, {0.5e-7, 1.0e-7}, {1, 2}, {0, 0}, {0, 0}, {false, false}},
    };
    for (const Case& c : cases) {
        Parameters p(9, c.d);
        for (int i = 1; i <= c.d; ++i) {
            p.e(i, 62) = c.d == 1 ? 2.0 : 1.0;
            p.e(i, 63) = 0.1;
            p.e(i, 64) = c.w[static_cast<std::size_t>(i - 1)];
            p.e(i, 65) = c.d == 1 ? 1.5 : 1.0;
        }
        DonorRun r(9, c.d, p);
        for (int i = 1; i <= c.d; ++i) {
            r.set(i, c.C[static_cast<std::size_t>(i - 1)]);
            r.set(r.at.napl(i), c.n[static_cast<std::size_t>(i - 1)]);
        }
        // Saturation 0.9, NAPL saturation 0.1 without NAPL partitioning:
        // capacity 0.45, NAPL content 0.05.
        std::vector<double> sat(1, 0.9), napl(1, 0.1);
        std::vector<float> zero(static_cast<std::size_t>(c.d + 6), 0.0f);
        ReactionStepInput in = r.run.step(1.0);
        in.saturation = in.saturation_old = DoubleView(sat.data(), 1);
        in.napl_sat = in.napl_sat_old = DoubleView(napl.data(), 1);
        in.IEQPART = 2;
        in.air_water = in.napl_water = in.napl_air = View<float>(zero.data(), zero.size());
        r.react(1.0, in);
        const double phi_n = static_cast<float>(0.5 * 0.1), R = 0.5 * 0.9;
        for (int i = 1; i <= c.d; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            const double E = c.E[k], C0 = c.C[k], n0 = c.n[k];
            const double rate = C0 < E ? static_cast<float>((static_cast<float>(E) - C0) * 0.1) : 0.0;
            const double dissolved = c.exhausted[k] ? n0 * phi_n : rate;
            const std::string name = std::string(c.name) + ", donor " + std::to_string(i);
            EXPECT_NEAR(r.get(i), C0 + dissolved / R, 1e-6) << name;
            EXPECT_NEAR(r.get(r.at.napl(i)), c.exhausted[k] ? double(1.0e-12f) : n0 - dissolved / phi_n,
                        1e-6 * std::max(1.0, n0))
                << name;
            // The donor's mass in water and NAPL is kept.
            if (!c.exhausted[k])
                EXPECT_NEAR(R * r.get(i) + phi_n * r.get(r.at.napl(i)), R * C0 + phi_n * n0, 1e-6) << name;
        }
    }
}

// ------------------------------------------------------------------ rate routines

// A rate cell with element j of the first donor's block at e(j).
struct Cell : RateCell {
    using RateCell::RateCell;
    double& e(int j) { return c.p[static_cast<std::size_t>(13 + j)]; }
};

// A depleted acceptor 1 neither reacts nor holds back acceptor 2, however
// strong its inhibition constant: acceptor 2 then reacts at its full rate
// e2 C M(A2, e22) Vw; with acceptor 1 present it is held to e41 / (e41 + A1).
TEST(Rct1DonorRates, DepletedAcceptorDoesNotInhibit) {
    struct Case {
        int module;
        double A1, fraction;
    };
    const Case cases[] = {{8, 0.0, 1.0}, {9, 0.0, 1.0}, {8, 1.0, static_cast<float>(0.01 / 1.01)},
                          {9, 1.0, static_cast<float>(0.01 / 1.01)}};
    for (const Case& k : cases) {
        const int n = k.module == 8 ? 7 : 8;
        Cell cell(n, k.module == 8 ? 74 : 78);
        cell.e(2) = 0.4;     // A2 in water; A1 does not react
        cell.e(22) = 1.0;
        cell.e(41) = 0.01;   // inhibition by A1
        cell.e(58) = 2.0;
        std::vector<double> y(static_cast<std::size_t>(n), 0.0), ydot(static_cast<std::size_t>(n), 9.0);
        y[0] = 1.0;
        y[2] = k.A1;
        y[3] = 1.0;
        (k.module == 8 ? RCT1_RATES_MODULE8 : RCT1_RATES_MODULE9)(cell.c, n, y.data(), ydot.data());
        // R = Vw = 0.5: y'(A2) = -0.4 x 1 x 0.5 x 0.5 x fraction x 2 / 0.5.
        const double rho2 = -0.4 * 0.5 * 0.5 * k.fraction;
        EXPECT_NEAR(ydot[3], rho2 * 2.0 / 0.5, 1e-7) << k.module << " " << k.A1;
        EXPECT_EQ(ydot[2], 0.0) << k.module << " " << k.A1;   // acceptor 1 has no rate here
        EXPECT_NEAR(ydot[0], rho2 / 0.5, 1e-7) << k.module << " " << k.A1;
    }
}

// Module 9's NAPL terms (NAPL partition 2 for the donor, 1 for A1): water
// rate 0.2 and NAPL rate 0.4 with half-saturation 0 give 0.08 each at
// Vw = 0.4, Vn = 0.1; the NAPL amount loses 0.08 / Vn and A1 both terms.
// With Vn at most 1e-4 the NAPL amount keeps its value and A1 loses only
// the water term.
TEST(Rct1DonorRates, Module9NaplTermsOnlyWithNapl) {
    struct Case {
        double napl_saturation, dnapl, dA1;
    };
    const Case cases[] = {
        {0.2, -0.08 / 0.1, -0.16 / (0.4 + 0.5 * 0.2)},
        {1.0e-4, 0.0, -0.08 / (0.4 + 0.5 * 1.0e-4)},
    };
    for (const Case& k : cases) {
        Cell cell(8, 78);
        cell.c.phases.saturation = 0.8;
        cell.c.phases.napl_saturation = k.napl_saturation;
        cell.c.phases.IEQPART = 2;
        cell.c.napl[1] = 2.0f;
        cell.c.napl[3] = 1.0f;
        cell.e(1) = 0.2;
        cell.e(16) = 0.4;
        cell.e(57) = 1.0;
        const double y[8] = {1, 0, 1, 0, 0, 0, 0, 5};
        double ydot[8];
        RCT1_RATES_MODULE9(cell.c, 8, y, ydot);
        EXPECT_NEAR(ydot[7], k.dnapl, 1e-6) << k.napl_saturation;
        EXPECT_NEAR(ydot[2], k.dA1, 1e-6) << k.napl_saturation;
        // The dissolved donor loses only the water term.
        EXPECT_NEAR(ydot[0], -0.08 / (0.4 + 0.5 * k.napl_saturation * 2.0), 1e-6) << k.napl_saturation;
    }
}

}  // namespace test_rct1_donors_test
}  // namespace pelorin::test
