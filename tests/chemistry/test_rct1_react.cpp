// The reaction step against hand values and closed forms: the
// instantaneous modules 1 and 2, first-order chains with and without
// sorption, the invariants of modules 3 and 4, Monod kinetics, the cells
// that are skipped, clamped or prescribed, the shared capacity routines and
// the failures of the integration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rct1_fixture.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_rct1_react_test {

const double PHI = static_cast<double>(0.3f);   // the fixture's porosity, as the capacity rounds it

std::string none(int n) { return uniform(std::vector<double>(static_cast<std::size_t>(n), 0.0)); }

TEST(Rct1React, Module1ConsumesTheSmallerAmountWhole) {
    struct Case {
        double c1, c2, c3, out1, out2;
    };
    // R = 0.3: M1 = 0.3 C1, M2 = 0.3 C2 and D = M2 / 0.5. C1 = 2, C2 = 3:
    // D = 1.8 > M1 = 0.6 and Out(2) = (1.8 - 0.6) 0.5 / 0.3 = 2. C1 = 6 is
    // the tie. C1 = 10: Out(1) = (3 - 1.8) / 0.3 = 4. Component 3 is left alone.
    const Case cases[] = {{2, 3, 7, 0, 2}, {6, 3, 7, 0, 0}, {10, 3, 7, 4, 0}};
    for (const Case& c : cases) {
        ReactionRun run(1, 3);
        run.read("0\n" + options(1, 1, 0, 1, 0, 0) + uniform({0.5}));
        run.C(1, 1) = c.c1;
        run.C(1, 2) = c.c2;
        run.C(1, 3) = c.c3;
        RCT1_REACT(run.s, run.r, run.step(1.0));
        EXPECT_NEAR(run.C(1, 1), c.out1, 1e-12) << c.c1;
        EXPECT_NEAR(run.C(1, 2), c.out2, 1e-12) << c.c1;
        EXPECT_EQ(run.C(1, 3), 7.0);
        EXPECT_NEAR(run.change(1, 1), c.out1 - c.c1, 1e-12);
        EXPECT_NEAR(run.change(1, 2), c.out2 - c.c2, 1e-12);
        EXPECT_EQ(run.change(1, 3), 0.0);
    }
}

TEST(Rct1React, Module2UsesTheAcceptorsInTurn) {
    struct Case {
        const char* name;
        std::vector<double> start, out;
        double pool1, pool2;
    };
    // Porosity 0.5: every amount is half the concentration; all ratios 1;
    // pools 0.3 and 0.4 in place of acceptors 4 and 6.
    const Case cases[] = {
        // 50 - 0.5 - 0.5 - 0.15 - 0.5 - 0.2 = 48.15 of donor left.
        {"enough donor", {100, 1, 1, 0.5, 1, 0.25}, {96.3, 0, 0, 0.8, 0, 0.65}, 0, 0},
        // 0.75 - 0.5 leaves 0.25 for acceptor 3's 2: (2 - 0.25) / 0.5 = 3.5.
        {"donor runs out on acceptor 3", {1.5, 1, 4, 0.5, 1, 0.25}, {0, 0, 3.5, 0.5, 1, 0.25}, 0.3, 0.4},
    };
    for (const Case& c : cases) {
        ReactionRun run(2, 6);
        run.porosity.assign(2, 0.5f);
        run.read("0\n" + options(2, 7, 0, 1, 0, 0) + uniform({0.3, 0.4, 1, 1, 1, 1, 1}));
        for (int k = 1; k <= 6; ++k) run.C(2, k) = c.start[static_cast<std::size_t>(k - 1)];
        RCT1_REACT(run.s, run.r, run.step(1.0));
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR(run.C(2, k), c.out[static_cast<std::size_t>(k - 1)], 1e-6) << c.name << " component " << k;
        const View<float> pools = run.r.mobile.RCT1_VARYING_PARAMS(run.s);
        EXPECT_NEAR(pools(2), c.pool1, 1e-7) << c.name;
        EXPECT_NEAR(pools(4), c.pool2, 1e-7) << c.name;
    }
}

// Module 5: the effective rate of species 1 is (p(1) phi + K p(5)) / (phi + K);
// with yields 1 the total amount of the chain changes only by the decay of
// component 4 (here 0).
TEST(Rct1React, Module5ChainWithAndWithoutSorption) {
    struct Case {
        int linr;
        float K;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.5f}}) {
        ReactionRun run(1, 4);
        std::vector<double> p(19, 0.0);
        p[0] = 0.2;       // water rates of 1, 2, 3
        p[1] = 0.3;
        p[2] = 0.1;
        p[4] = 0.1;       // sorbed rates of 1, 2
        p[5] = 0.05;
        p[16] = p[17] = p[18] = 1.0;
        run.read("0\n" + options(5, 19, 0, 1, 0, 0) + uniform(p) + tolerances(4, "1.0E-14 1.0E-10"));
        run.sorption.assign(4, c.K);
        run.C(1, 1) = 1.0;
        run.C(1, 3) = 0.5;
        RCT1_REACT(run.s, run.r, run.step(4.0, c.linr));
        const double K = c.K, k1 = (double(0.2f) * PHI + K * double(0.1f)) / (PHI + K);
        EXPECT_NEAR(run.C(1, 1), std::exp(-k1 * 4.0), 1e-7) << c.linr;
        const double R = PHI + K;
        double total = 0.0;
        for (int k = 1; k <= 4; ++k) total += R * run.C(1, k);
        EXPECT_NEAR(total, R * 1.5, 1e-8 * R) << c.linr;
    }
}

// Module 4: R(2) y(2) - p(14) R(1) y(1) stays constant over the step
// whatever the biomass does (constant capacities).
TEST(Rct1React, Module4KeepsTheAcceptorToSubstrateBalance) {
    for (int linr : {0, 1}) {
        ReactionRun run(1, 4);
        const std::vector<double> p = {1.0, 0.5,  0.0, 0.0,  0.5, 0.5, 1.0,  1.0, 0.3,  0.3, 1.0,
                                       1.0, 0.4,  2.0, 0.01, 0.02, 0.0, 0.0, 0.1, 0.05, 1.5};
        run.read("0\n" + options(4, 21, 0, 1, 0, 0) + uniform(p) + tolerances(4, "1.0E-14 1.0E-10"));
        run.sorption.assign(4, 0.2f);
        const double start[] = {2.0, 3.0, 0.1, 0.05};
        for (int k = 1; k <= 4; ++k) run.C(1, k) = start[k - 1];
        RCT1_REACT(run.s, run.r, run.step(5.0, linr));
        const double R = PHI + (linr == 1 ? double(0.2f) : 0.0);
        const double before = R * 3.0 - 2.0 * R * 2.0, after = R * run.C(1, 2) - 2.0 * R * run.C(1, 1);
        EXPECT_NEAR(after, before, 1e-8 * std::abs(before)) << linr;
        EXPECT_LT(run.C(1, 1), 1.9) << linr;   // the substrate did react
        EXPECT_GT(run.C(1, 4), 0.0) << linr;
    }
}

std::vector<double> module3_parameters() {
    std::vector<double> p(63, 0.0);
    p[0] = 0.4;   // pools of acceptors 4 and 6
    p[1] = 0.6;
    return p;
}

// Acceptor 2 alone, the donor in 10^6-fold excess: c follows
// K ln(c / c0) + (c - c0) = -k t with k = p(3) p(59) C1, K = p(23).
TEST(Rct1React, Module3MonodDepletionOfTheFirstAcceptor) {
    ReactionRun run(1, 6);
    run.porosity.assign(1, 0.5f);
    std::vector<double> p = module3_parameters();
    p[0] = p[1] = 0.0;
    p[2] = 1.0e-7;    // p(3)
    p[22] = 0.5;      // p(23)
    p[58] = 1.0;      // p(59)
    run.read("0\n" + options(3, 63, 0, 1, 0, 0) + uniform(p) + tolerances(6, "1.0E-14 1.0E-10"));
    run.C(1, 1) = 1.0e6;
    run.C(1, 2) = 1.0;
    RCT1_REACT(run.s, run.r, run.step(10.0));
    const double K = 0.5, kt = double(1.0e-7f) * 1.0e6 * 10.0;
    double lo = 1e-12, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (K * std::log(mid) + (mid - 1.0) + kt > 0.0 ? hi : lo) = mid;
    }
    EXPECT_NEAR(run.C(1, 2), lo, 1e-4 * lo);
    EXPECT_NEAR(run.C(1, 1), 1.0e6 - (1.0 - run.C(1, 2)), 1e-3);
}

// The donor mass consumed equals the sum over the acceptors of their mass
// consumed over their ratio; acceptors 2, 3, 5 in their capacity, the pools
// of 4 and 6 in the water volume.
TEST(Rct1React, Module3DonorAndAcceptorsBalance) {
    ReactionRun run(1, 6);
    std::vector<double> p = module3_parameters();
    for (int a = 0; a < 5; ++a) {
        p[static_cast<std::size_t>(2 + a)] = 0.3;    // water rates
        p[static_cast<std::size_t>(22 + a)] = 0.1;   // half-saturation
    }
    for (int b = 0; b < 4; ++b) p[static_cast<std::size_t>(42 + b)] = 0.05;   // inhibition in water
    const double ratio[] = {1.0, 2.0, 0.5, 4.0, 1.5};
    for (int a = 0; a < 5; ++a) p[static_cast<std::size_t>(58 + a)] = ratio[a];
    run.read("0\n" + options(3, 63, 0, 1, 0, 0) + uniform(p) + tolerances(6, "1.0E-14 1.0E-10"));
    run.sorption.assign(6, 0.2f);
    const double start[] = {5.0, 0.2, 0.3, 0.0, 0.5, 0.0};
    for (int k = 1; k <= 6; ++k) run.C(1, k) = start[k - 1];
    RCT1_REACT(run.s, run.r, run.step(3.0, 1));
    const double R = PHI + double(0.2f), Vw = PHI;
    const View<float> pools = run.r.mobile.RCT1_VARYING_PARAMS(run.s);
    const double donor = R * (5.0 - run.C(1, 1));
    const double used = R * (0.2 - run.C(1, 2)) / 1.0 + R * (0.3 - run.C(1, 3)) / 2.0 +
                        Vw * (0.4 - double(pools(1))) / 0.5 + R * (0.5 - run.C(1, 5)) / 4.0 +
                        Vw * (0.6 - double(pools(2))) / 1.5;
    EXPECT_GT(donor, 0.05);
    EXPECT_NEAR(donor, used, 1e-5 * donor);
    // The pools' loss became dissolved products 4 and 6.
    EXPECT_NEAR(R * run.C(1, 4), Vw * (0.4 - double(pools(1))), 1e-6);
    EXPECT_NEAR(R * run.C(1, 6), Vw * (0.6 - double(pools(2))), 1e-6);
}

// IBOUND 0 is skipped (a negative value and the stored change stay);
// IBOUND < 0 reacts; negative values are clamped; a prescribed
// concentration is imposed again after the reactions; the immobile
// component's change accumulates over the outer iterations while the
// mobile ones are replaced.
TEST(Rct1React, SkippedClampedPrescribedAndAccumulatedCells) {
    ReactionRun run(3, 3);
    std::vector<double> p(19, 0.0);
    p[0] = 0.1;
    p[2] = 0.2;       // component 3 decays into the immobile 4
    p[16] = p[18] = 1.0;
    run.read("0\n" + options(5, 19, 0, 1, 0, 1) + uniform(p) + tolerances(4, "1.0E-14 1.0E-10") + "CONSTANT 0.0\n");
    run.s.IBOUND()(1) = 0;
    run.s.IBOUND()(2) = -1;
    const DoubleView change = run.r.mobile.RCT1_REACTION_CHANGE(run.s);
    change(1) = 7.0;
    run.C(1, 1) = -1.0;
    run.C(2, 1) = 1.0;
    run.C(3, 1) = 1.0;
    run.C(3, 2) = -0.5;
    run.C(2, 3) = run.C(3, 3) = 1.0;
    ReactionStepInput in = run.step(1.0);
    in.prescribed = {{1, 3, 0.75f}};
    RCT1_REACT(run.s, run.r, in);
    EXPECT_EQ(run.C(1, 1), -1.0);
    EXPECT_EQ(change.get(1), 7.0);
    EXPECT_NEAR(run.C(2, 1), std::exp(-0.1), 1e-7);
    EXPECT_NEAR(run.C(3, 2), 1.0 - std::exp(-0.1), 1e-7);   // from 0, not from -0.5
    EXPECT_EQ(run.C(3, 1), 0.75);
    EXPECT_NEAR(run.change(3, 1), std::exp(-0.1) - 1.0, 1e-7);
    const DoubleView immobile = run.r.mobile.RCT1_IMMOBILE_CONC(run.s);
    const double first = immobile.get(2);
    EXPECT_NEAR(first, 1.0 - std::exp(-0.2), 1e-7);
    in.outer_iteration = 2;
    RCT1_REACT(run.s, run.r, in);
    EXPECT_NEAR(immobile.get(2), 1.0 - std::exp(-0.4), 1e-7);
    EXPECT_NEAR(run.change(2, 4), immobile.get(2), 1e-12);   // both iterations' gains
    EXPECT_NEAR(run.change(2, 1), std::exp(-0.2) - std::exp(-0.1), 1e-7);   // the second only
}

// A domain of 25 components: the integrator's work arrays follow the count.
TEST(Rct1React, ManyComponentsIntegrate) {
    ReactionRun run(1, 25);
    std::vector<double> p(19, 0.0);
    p[0] = 0.1;
    run.read("0\n" + options(5, 19, 0, 1, 0, 0) + uniform(p) + tolerances(25, "1.0E-14 1.0E-10"));
    for (int k = 1; k <= 25; ++k) run.C(1, k) = 1.0;
    RCT1_REACT(run.s, run.r, run.step(2.0));
    EXPECT_NEAR(run.C(1, 1), std::exp(-0.2), 1e-7);
    for (int k = 2; k <= 25; ++k) EXPECT_EQ(run.C(1, k), 1.0) << k;
}

TEST(Rct1SharedRoutines, DissolvedFromTotalAndMonodRatio) {
    SharedData s;
    SorptionCommon cell;
    cell.volume = 1.0;
    cell.porosity = 0.3;
    cell.saturation = 1.0;
    cell.sorption = 2.0;
    cell.exponent = 0.5;
    // Linear or none: one division, R unchanged.
    cell.LINR = 1;
    double R = 1.5;
    EXPECT_EQ(RCT1_DISSOLVED_FROM_TOTAL(s, cell, 3.0, R, 1), 2.0);
    EXPECT_EQ(R, 1.5);
    // A cell that holds nothing.
    R = 0.0;
    EXPECT_EQ(RCT1_DISSOLVED_FROM_TOTAL(s, cell, 3.0, R, 1), 0.0);
    // Freundlich: 0.3 c + 2 c^0.5 = 5.2 at c = 4; 20 passes of a contraction
    // of about 0.39 from c = 5.2 / 0.3.
    cell.LINR = 2;
    R = PHI;
    const double c = RCT1_DISSOLVED_FROM_TOTAL(s, cell, 5.2, R, 1);
    EXPECT_NEAR(c, 4.0, 1e-5);
    EXPECT_NEAR(R, PHI + 2.0 / std::sqrt(c), 1e-4);
    struct Monod {
        double c, K;
        float expected;
    };
    for (const Monod& m : {Monod{0.0, 1.0, 0.0f}, Monod{-1.0, 1.0, 0.0f}, Monod{1.0, -2.0, 1.0f},
                           Monod{2.0, 3.0, 0.4f}, Monod{3.0, 0.0, 1.0f}})
        EXPECT_EQ(RCT1_MONOD_RATIO(m.c, m.K), m.expected) << m.c << " " << m.K;
}

// ------------------------------------------------------------------ failures of the integration

std::string integrate_console(double rtol, double atol, double y0, double w, double end) {
    ReactionIntegrator integ;
    integ.size_for(1);
    integ.rtol[0] = rtol;
    integ.atol[0] = atol;
    lsoda_state() = LSODA_STATE{};
    double y = y0;
    const StopOutcome stop = run_until_stop([&] {
        RCT1_INTEGRATE(integ, 1, end, &y, [w](const int&, double t, const double*, double* ydot) {
            ydot[0] = std::cos(w * t);
        });
    });
    if (!stop.stopped) EXPECT_NEAR(y, y0 + std::sin(w * end) / w, 1e-5);
    return (stop.stopped ? "stopped " + std::to_string(stop.status) + "\n" : std::string()) + stop.console;
}

TEST(Rct1Integrate, FailuresWriteTheirDiagnosisAndStop) {
    const std::string close = " Run tracer simulations to check the transport\n Check the values of rxn kinetic constants\n";
    EXPECT_EQ(integrate_console(1e-6, 0.0, 0.0, 1.0, 10.0),
              "stopped 1\n Reaction solver failed....\n Illegal input detected\n" + close);
    EXPECT_EQ(integrate_console(1e-6, 1e-6, 1.0, 1.0e4, 10.0),
              "stopped 1\n Reaction solver failed....\n Excessive amount of work done while solving rxn eqn\n"
              " Try reducing the time steps\n" +
                  close);
}

// A problem of more than 500 steps completes through continuation calls
// and writes nothing.
TEST(Rct1Integrate, ContinuationCallsCompleteALongIntegration) {
    EXPECT_EQ(integrate_console(1e-8, 1e-10, 0.0, 100.0, 10.0), "");
    EXPECT_GT(lsoda_state().nst, 500);
}

}  // namespace test_rct1_react_test
}  // namespace pelorin::test
