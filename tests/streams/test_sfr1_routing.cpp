// Depth, stage and leakage of one reach of the older streamflow-routing
// package, against closed forms and an independent bisection of the depth
// equation; the relations where they differ from the newer package's; the
// diversion rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "streams/sfr1/sfr1_formulate.hpp"
#include "streams/sfr1/sfr1_routing.hpp"
#include "streams/sfr1_fixture.hpp"

namespace pelorin {
namespace test_sfr1_routing_test {

// Root of g on [lo, hi] (g(lo) and g(hi) of opposite signs) by bisection.
double bisect(const std::function<double(double)>& g, double lo, double hi) {
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        if ((g(mid) > 0.0) == (g(lo) > 0.0)) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Wide channel: width 5, slope 0.001, n 0.03, Manning constant 1, bed top
// 100, bottom 99 (thickness 1), length 100, DLEAK 1e-4.
Sfr1Reach wide_reach(double inflow, double head, float conductivity) {
    Sfr1Reach r;
    r.length = 100.0f;
    r.slope = 0.001f;
    r.top = 100.0f;
    r.bottom = 99.0f;
    r.width = 5.0f;
    r.conductivity = conductivity;
    r.thickness = 1.0f;
    r.icalc = 1;
    r.roughness = 0.03f;
    r.manning = 1.0f;
    r.dleak = 1.0e-4f;
    r.inflow = inflow;
    r.head = head;
    return r;
}

const float RECTANGLE[16] = {0, 0, 0, 0, 5, 5, 5, 5, 10, 10, 10, 0, 0, 10, 10, 10};

TEST(Sfr1Reach, WideChannelWithoutExchangeTakesTheManningDepth) {
    Sfr1Reach r = wide_reach(10.0, 0.0, 1.0f);
    r.exchange = false;
    const Sfr1ReachResult x = sfr1_reach_solution(r);
    const double manning = std::pow(0.03 * 10.0 / (5.0 * std::sqrt(0.001)), 0.6);
    EXPECT_NEAR(manning, 1.46856, 1e-5);
    EXPECT_NEAR(x.depth, manning, 1e-6 * manning);
    EXPECT_EQ(x.leakage, 0.0);
    EXPECT_EQ(x.conductance, 0.0);
    EXPECT_DOUBLE_EQ(x.available, 10.0);
}

TEST(Sfr1Reach, RectangularSectionWithoutExchangeTakesItsNormalDepth) {
    Sfr1Reach r = wide_reach(10.0, 0.0, 1.0f);
    r.exchange = false;
    r.icalc = 2;
    r.bank_roughness = 0.03f;
    r.section = RECTANGLE;
    const Sfr1ReachResult x = sfr1_reach_solution(r);
    // The walls count in the wetted perimeter 5 + 2d.
    const double d = bisect(
        [](double y) { return 1.0 / 0.03 * 5.0 * y * std::pow(5.0 * y / (5.0 + 2.0 * y), 2.0 / 3.0) * std::sqrt(0.001) - 10.0; },
        0.1, 5.0);
    EXPECT_NEAR(d, 1.82928, 1e-5);
    EXPECT_NEAR(x.depth, d, 2.0e-4);
    EXPECT_DOUBLE_EQ(x.width, 5.0);
    EXPECT_NEAR(x.perimeter, 5.0 + 2.0 * d, 4.0e-4);
    EXPECT_EQ(x.leakage, 0.0);
}

TEST(Sfr1Reach, WideChannelDepthBalancesTheLeakageItLoses) {
    // kappa d^(5/3) = F - Lambda(d) / 2, Lambda(d) = C (top + d - max(h, bottom)),
    // C = K W l / b = 5 for K 0.01.
    struct Case {
        const char* name;
        double head;
    };
    const Case cases[] = {{"head below the bed bottom", 95.0}, {"head between bottom and top", 99.5},
                          {"head above the bed top", 100.5}};
    const double kappa = static_cast<float>(1.0 * 5.0 * std::sqrt(static_cast<double>(0.001f)) / 0.03f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sfr1Reach r = wide_reach(10.0, c.head, 0.01f);
        const Sfr1ReachResult x = sfr1_reach_solution(r);
        const double hm = std::max(c.head, 99.0);
        auto leak = [&](double d) { return 5.0 * (100.0 + d - hm); };
        const double d = bisect([&](double y) { return kappa * std::pow(y, 5.0 / 3.0) - (10.0 - 0.5 * leak(y)); }, 0.0,
                                5.0);
        EXPECT_NEAR(x.depth, d, 1.0e-4);
        EXPECT_NEAR(x.leakage, leak(d), 5.0 * 1.0e-4);
        EXPECT_NEAR(x.stage, 100.0 + x.depth, 1e-12);
        EXPECT_DOUBLE_EQ(x.conductance, 5.0);
        EXPECT_GT(x.passes, 0);
    }
}

TEST(Sfr1Reach, PowerLawAndTableDepthsBalanceTheirLeakage) {
    // Q(d) = F - Lambda(d) / 2, Lambda(d) = (K l / b) Pw(d) (top + d - bottom)
    // below a head under the bed, Pw the width of the relation at d.
    const float table[9] = {1.0f, 10.0f, 100.0f, 0.2f, 1.0f, 3.0f, 2.0f, 5.0f, 10.0f};
    auto log_line = [](double x, double x0, double x1, double y0, double y1) {
        return std::pow(10.0, std::log10(y0) + (std::log10(y1) - std::log10(y0)) * (std::log10(x) - std::log10(x0)) /
                                                   (std::log10(x1) - std::log10(x0)));
    };
    struct Case {
        const char* name;
        int icalc;
        float conductivity;
        std::function<double(double)> flow, perimeter;
    };
    const Case cases[] = {
        {"power law", 3, 0.01f, [](double d) { return std::pow(d / 0.5, 1.0 / 0.3); },
         [](double d) { return 2.0 * std::pow(std::pow(d / 0.5, 1.0 / 0.3), 0.4); }},
        {"rating table", 4, 0.002f,
         [&](double d) { return d <= 1.0 ? log_line(d, 0.2, 1.0, 1.0, 10.0) : log_line(d, 1.0, 3.0, 10.0, 100.0); },
         [&](double d) { return d <= 1.0 ? log_line(d, 0.2, 1.0, 2.0, 5.0) : log_line(d, 1.0, 3.0, 5.0, 10.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sfr1Reach r = wide_reach(10.0, 95.0, c.conductivity);
        r.icalc = c.icalc;
        r.cdpth = 0.5f;
        r.fdpth = 0.3f;
        r.awdth = 2.0f;
        r.bwdth = 0.4f;
        r.table = table;
        r.table_points = 3;
        const double klb = static_cast<double>(c.conductivity) * 100.0;
        const double d = bisect(
            [&](double y) { return c.flow(y) - (10.0 - 0.5 * klb * c.perimeter(y) * (1.0 + y)); }, 0.25, 3.0);
        const Sfr1ReachResult x = sfr1_reach_solution(r);
        EXPECT_NEAR(x.depth, d, 2.0e-4);
        EXPECT_NEAR(x.leakage, klb * c.perimeter(d) * (1.0 + d), 1e-2);
        EXPECT_NEAR(x.conductance, klb * c.perimeter(x.depth), 1e-6 * x.conductance);   // K l in 4 bytes
    }
}

TEST(Sfr1Reach, DryWideChannelOverAHighWaterTableGains) {
    const Sfr1ReachResult x = sfr1_reach_solution(wide_reach(0.0, 100.5, 0.01f));
    EXPECT_EQ(x.depth, 0.0);
    EXPECT_EQ(x.stage, 100.0);
    EXPECT_DOUBLE_EQ(x.leakage, 5.0 * (100.0 - 100.5));
    EXPECT_EQ(x.passes, 0);
}

TEST(Sfr1Reach, SpecifiedDepthLeaksByTheHeadBelowTheStage) {
    // ICALC 0: depth 1, stage 101, C = 5 x 0.01 x 100 / 1 = 5.
    struct Case {
        const char* name;
        double inflow, head, leakage;
    };
    const Case cases[] = {
        {"head below the bottom: stage - bottom", 50.0, 95.0, 5.0 * 2.0},
        {"head above the bottom: stage - head", 50.0, 99.5, 5.0 * 1.5},
        {"head above the stage: a gain", 50.0, 102.0, 5.0 * -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sfr1Reach r = wide_reach(c.inflow, c.head, 0.01f);
        r.icalc = 0;
        r.depth = 1.0f;
        const Sfr1ReachResult x = sfr1_reach_solution(r);
        EXPECT_DOUBLE_EQ(x.leakage, c.leakage);
        EXPECT_EQ(x.stage, 101.0);
        EXPECT_EQ(x.depth, 1.0);
        EXPECT_DOUBLE_EQ(x.available, c.inflow);
    }
}

// A closure (DLEAK) below the 8-byte resolution of the depth: the
// perturbed depths of the iteration round to the depth itself, so that no
// Newton slope (and no width slope) can be formed from them. Each relation
// still finds the depth and leakage of a closure the arithmetic resolves
// (1.0E-14), to that closure, and never a value that is not a number.
const float TABLE[9] = {1.0f, 10.0f, 100.0f, 0.2f, 1.0f, 3.0f, 2.0f, 5.0f, 10.0f};

// The wide reach with the data of every relation: the rectangle section,
// the power law d = 0.5 Q^0.3, w = 2 Q^0.4, and the rating table TABLE.
Sfr1Reach relation_reach(int icalc, double head, float conductivity) {
    Sfr1Reach r = wide_reach(10.0, head, conductivity);
    r.icalc = icalc;
    r.bank_roughness = 0.03f;
    r.section = RECTANGLE;
    r.cdpth = 0.5f;
    r.fdpth = 0.3f;
    r.awdth = 2.0f;
    r.bwdth = 0.4f;
    r.table = TABLE;
    r.table_points = 3;
    return r;
}

TEST(Sfr1Reach, ClosureBelowTheResolutionOfTheDepthFindsTheSameDepth) {
    struct Case {
        const char* name;
        int icalc;
        double head;
    };
    const Case cases[] = {{"wide channel", 1, 95.0},      {"wide channel gaining", 1, 100.5},
                          {"eight-point section", 2, 95.0}, {"eight-point section gaining", 2, 100.5},
                          {"power law", 3, 99.5},          {"rating table", 4, 95.0},
                          {"rating table gaining", 4, 100.5}};
    for (const Case& c : cases) {
        for (const float dleak : {1.0e-17f, 1.0e-20f}) {
            SCOPED_TRACE(std::string(c.name) + " at DLEAK " + std::to_string(dleak));
            Sfr1Reach r = relation_reach(c.icalc, c.head, c.icalc == 4 ? 0.002f : 0.01f);
            r.dleak = 1.0e-14f;
            const Sfr1ReachResult resolved = sfr1_reach_solution(r);
            r.dleak = dleak;
            const Sfr1ReachResult x = sfr1_reach_solution(r);
            ASSERT_TRUE(std::isfinite(x.depth) && std::isfinite(x.leakage) && std::isfinite(x.width));
            EXPECT_GT(x.depth, 0.5);
            EXPECT_NEAR(x.depth, resolved.depth, 1.0e-14);
            EXPECT_NEAR(x.leakage, resolved.leakage, 1.0e-12);
            EXPECT_NEAR(x.stage, 100.0 + x.depth, 1e-12);
        }
    }
}

// Where the closure lies below the spacing of 8-byte depths even once the
// bracket of the iteration is one unit of it wide, the iteration cannot meet
// it: after 100 passes the warning, with that unit as the measure, and the
// depth of a closure the arithmetic resolves.
class Sfr1ReachListing : public test::Sfr1Test {};

TEST_F(Sfr1ReachListing, ClosureThatTheArithmeticCannotMeetWarnsWithTheLastDepth) {
    Sfr1Reach r = relation_reach(3, 95.0, 0.01f);
    r.segment = 3;
    r.reach = 1;
    r.kiter = 2;
    r.dleak = 1.0e-14f;
    const Sfr1ReachResult resolved = sfr1_reach_solution(r);
    EXPECT_LT(resolved.passes, 100);
    EXPECT_TRUE(resolved.closed);
    EXPECT_EQ(listing_text().find("WARNING"), std::string::npos) << listing_text();
    r.dleak = 1.0e-17f;
    const Sfr1ReachResult x = sfr1_reach_solution(r);
    EXPECT_EQ(x.passes, 100);
    EXPECT_FALSE(x.closed);   // the flow iteration stays open
    EXPECT_NEAR(x.depth, resolved.depth, 1.0e-14);
    const std::vector<std::string> l = lines();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 3], "");
    EXPECT_EQ(l[l.size() - 2], "");
    EXPECT_EQ(l.back(), "     *** WARNING *** SFR FAILED TO CONVERGE FOR SEGMENT      3 REACH NO.      1 KESTRAN ITERATION IS "
                        "     2 LAST ITERATION     0.1110223025E-15 PREVIOUS ITERATION     0.1110223025E-15");
}

TEST(Sfr1Relations, SectionFlowAtLevels) {
    // Rectangle of width 5 and wall height 10: a level at or below the bed
    // is dry; at 10 (the point elevations of the banks) the banks stay dry;
    // above every point the section ends at X1 and X8 (its zero-length
    // banks add neither perimeter nor width).
    struct Case {
        double level, perimeter, width;
    };
    const Case cases[] = {{-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {2.0, 9.0, 5.0}, {10.0, 25.0, 5.0}, {12.0, 25.0, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const SectionFlow f = SFR1_XSEC_FLOW(c.level, RECTANGLE, 1.0f, 0.03f, 0.03f, 0.001f);
        EXPECT_NEAR(f.perimeter, c.perimeter, 1e-6);
        EXPECT_NEAR(f.width, c.width, 1e-12);
        if (c.level <= 0.0) EXPECT_EQ(f.flow, 0.0);
    }
    // The subsection coefficient kappa0 / n is a 4-byte value.
    const SectionFlow f = SFR1_XSEC_FLOW(2.0, RECTANGLE, 1.0f, 0.03f, 0.03f, 0.001f);
    const double a = 10.0, p = 9.0;
    const double expected = static_cast<double>(static_cast<float>(1.0 / static_cast<double>(0.03f))) * a *
                            static_cast<float>(std::pow(a / p, static_cast<double>(2.0f / 3.0f))) *
                            std::sqrt(static_cast<double>(0.001f));
    EXPECT_DOUBLE_EQ(f.flow, expected);
    int passes = -1;
    const SectionDepth zero = SFR1_SECANT_DEPTH(0.0, RECTANGLE, 0.001f, 1.0f, 1, 1, 0.03f, 0.03f, 6, passes);
    EXPECT_EQ(zero.depth, 0.0);
    EXPECT_EQ(passes, 0);
}

TEST(Sfr1Diversion, EachPriorityRule) {
    struct Case {
        int iprior;
        float v, q, diverted, remaining;
    };
    const Case cases[] = {
        {0, 10.0f, 4.0f, 4.0f, 6.0f},   {0, 3.0f, 4.0f, 3.0f, 0.0f},     // what is there
        {-1, 10.0f, 4.0f, 4.0f, 6.0f},  {-1, 3.0f, 4.0f, 0.0f, 3.0f},    // all or nothing
        {-2, 10.0f, 0.25f, 2.5f, 7.5f},                                  // a fraction
        {-3, 10.0f, 4.0f, 6.0f, 4.0f},  {-3, 3.0f, 4.0f, 0.0f, 3.0f},    // q stays upstream
        {1, 10.0f, 4.0f, 4.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iprior) + " " + std::to_string(c.v));
        const DiversionShare d = sfr1_diversion(c.iprior, c.v, c.q);
        EXPECT_EQ(d.diverted, c.diverted);
        EXPECT_EQ(d.remaining, c.remaining);
    }
}

}  // namespace test_sfr1_routing_test
}  // namespace pelorin
