// Rate routines of modules 3, 4, 6 and 7 against derivatives worked by hand
// on a cell of porosity 0.5 and saturation 1 (Vw = R = 0.5 without
// sorption), and the immobile domain's phase state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rct1_fixture.hpp"

namespace pelorin::test {
namespace test_rct1_rates_test {

using Cell = RateCell;

// Module 6: chain steps 0.1 i, second pathways 0.01, all yields 1. Every
// component k = 2..5 then changes by -(0.1 k + 0.01) + 0.1 (k - 1) = -0.11;
// component 6 gains sum over i = 1..4 of (5 - i) 0.01 + 0.1 i = 1.1, and
// component 5 adds nothing to it.
TEST(Rct1Rates, Module6ChainWithASecondPathwayAndItsProduct) {
    for (double y5 : {1.0, 2.0}) {
        Cell cell(6, 48);
        std::vector<double>& p = cell.c.p;
        for (int i = 1; i <= 5; ++i) {
            p[static_cast<std::size_t>(i)] = 0.1 * i;
            p[static_cast<std::size_t>(20 + i)] = 0.01;
        }
        for (int i = 41; i <= 48; ++i) p[static_cast<std::size_t>(i)] = 1.0;
        const double y[6] = {1, 1, 1, 1, y5, 0};
        double ydot[6];
        RCT1_RATES_MODULE6(cell.c, 6, y, ydot);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(ydot[k], -0.11, 1e-12) << k + 1;
        EXPECT_NEAR(ydot[4], -0.51 * y5 + 0.4, 1e-12);
        EXPECT_NEAR(ydot[5], 1.1, 1e-12) << y5;
    }
}

// Modules 4 and 7 on the attached biomass: K = 1 makes S1 = S2 = 1 and both
// Monod factors 0.5, so gs = p(2) / 4 = 0.5 (module 7) or 0.5 p(21) = 2
// (module 4, s = 4); R = 0.5 + 1 = 1.5.
TEST(Rct1Rates, Modules4And7OnTheAttachedBiomass) {
    struct Case {
        int module;
        double d1, d3, d4;
    };
    const Case cases[] = {
        // y'(4) = 0.5 0.4 + 0.1 0.5 - 0.2 - 0.3, without a division.
        {7, -0.5 / 1.5, (-0.05 + 0.2) / 1.5, -0.25},
        // y'(4) = (2 0.4 + 0.05 - 0.2 4 - 0.3 4) / 4.
        {4, -2.0 / 1.5, (-0.05 + 0.8) / 1.5, -1.15 / 4.0},
    };
    for (const Case& c : cases) {
        Cell cell(4, 21, 1.0f);
        std::vector<double>& p = cell.c.p;
        p[2] = 2.0;
        p[6] = p[10] = 1.0;
        p[13] = 0.4;
        p[14] = 1.0;
        p[16] = 0.3;
        p[19] = 0.1;
        p[20] = 0.2;
        p[21] = 4.0;
        const double y[4] = {1, 1, 1, 1};
        double ydot[4];
        (c.module == 4 ? RCT1_RATES_MODULE4 : RCT1_RATES_MODULE7)(cell.c, 4, y, ydot);
        EXPECT_NEAR(ydot[0], c.d1, 1e-7) << c.module;
        EXPECT_NEAR(ydot[1], c.d1, 1e-7) << c.module;   // p(14) = 1
        EXPECT_NEAR(ydot[2], c.d3, 1e-7) << c.module;
        EXPECT_NEAR(ydot[3], c.d4, 1e-7) << c.module;
    }
}

// Acceptor 2 far above its inhibition constant 0.01 holds acceptor 3 to the
// fraction 0.01 / 100.01 of its rate without acceptor 2.
TEST(Rct1Rates, Module3InhibitionByAnEarlierAcceptor) {
    double rate[2] = {};
    for (int i = 0; i < 2; ++i) {
        Cell cell(6, 63);
        std::vector<double>& p = cell.c.p;
        p[4] = 1.0;     // acceptor 3 in water
        p[24] = 0.1;
        p[43] = 0.01;   // inhibition by acceptor 2
        p[60] = 1.0;
        const double y[6] = {1, i == 0 ? 0.0 : 100.0, 1, 0, 0, 0};
        double ydot[6];
        RCT1_RATES_MODULE3(cell.c, 6, y, ydot);
        rate[i] = ydot[2];
        EXPECT_NEAR(ydot[0], ydot[2], 1e-12);   // ratio 1: the donor loses what acceptor 3 loses
    }
    EXPECT_NEAR(rate[0], -static_cast<float>(1.0 / 1.1) * 0.5 / 0.5, 1e-7);
    EXPECT_NEAR(rate[1] / rate[0], static_cast<float>(0.01 / 100.01), 1e-9);
}

// The immobile domain reacts at saturation 1 without air or NAPL terms,
// whatever the flow state and the partitioning of the mobile domain.
TEST(Rct1Rates, ImmobileDomainHasSaturationOneAndNoAirTerms) {
    ReactionRun run(1, 4, 1);
    std::vector<double> p(19, 0.0);
    p[0] = 0.1;   // water
    p[8] = 5.0;   // air
    run.read("1\n" + options(5, 19, 0, 1, 0, 0) + uniform(p) + tolerances(4, "1.0E-14 1.0E-10"));
    run.C(1, 1) = 1.0;
    std::vector<float> air(4, 2.0f);
    run.saturation.assign(1, 0.25);
    ReactionStepInput in = run.step(2.0, 0, 1);
    in.IEQPART = 1;
    in.air_water = View<float>(air.data(), air.size());
    RCT1_REACT(run.s, run.r, in);
    EXPECT_NEAR(run.C(1, 1), std::exp(-0.2), 1e-7);
}

}  // namespace test_rct1_rates_test
}  // namespace pelorin::test
