// The surface-water kernels against values worked out by hand: the smoothed
// depth and its slope at the ends of the band and below it, the friction
// coefficients and depth exponents of the four laws in 4-byte arithmetic,
// and the relative conductance of an overland node with its base and
// obstruction rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "overland/olf1_depth_functions.hpp"

namespace pelorin {
namespace {

TEST(OverlandDepthFunctions, SmoothedDepthAndItsSlope) {
    struct Case {
        double a;       // head above the datum
        double r, c;
        double depth, slope;
    };
    const double r = 0.001, c = 0.01;
    const Case cases[] = {
        {0.5, r, c, 0.5, 1.0},
        {0.0, r, c, 0.0, 1.0},                                   // joins the line d = a with slope 1
        {-c / 2, r, c, -c / 2 + (1 - r) / (8 * c) * c * c, (1 + r) / 2},
        {-c, r, c, -(1 + r) * c / 2, r},                         // joins the lower line with slope r
        {-2 * c, r, c, -(3 * r + 1) * c / 2, r},
        {-2e-5, 1e-11, 1e-5, -(3e-11 + 1) * 1e-5 / 2, 1e-11},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("a = " + std::to_string(k.a));
        const double z = 3.0;
        double d = -99.0, slope = -99.0;
        UTIL_SMOOTHED_DEPTH(z + k.a, z, k.r, d, k.c);
        UTIL_SMOOTHED_DEPTH_DERIVATIVE(z + k.a, z, k.r, slope, k.c);
        EXPECT_NEAR(d, k.depth, 1e-14);
        EXPECT_NEAR(slope, k.slope, 1e-12);
    }
    // The slope is exactly 1 above the datum and exactly r below the band.
    double slope = 0.0;
    UTIL_SMOOTHED_DEPTH_DERIVATIVE(10.25, 10.0, r, slope, c);
    EXPECT_EQ(slope, 1.0);
    UTIL_SMOOTHED_DEPTH_DERIVATIVE(9.0, 10.0, r, slope, c);
    EXPECT_EQ(slope, r);
}

TEST(OverlandDepthFunctions, FrictionCoefficientsAndDepthExponents) {
    struct Case {
        float n, g;
        int law;
        double coefficient, exponent;
    };
    const Case cases[] = {
        {0.05f, 9.81f, OLF_LAW_MANNING, 20.0, 0.6666666865348816},
        {35.0f, 9.81f, OLF_LAW_CHEZY, 35.0, 0.5},
        {8.0f, 9.81f, OLF_LAW_DARCY_WEISBACH, static_cast<double>(std::sqrt(9.81f)), 0.5},
        {0.3f, 9.81f, OLF_LAW_DARCY_WEISBACH_COMPUTED, static_cast<double>(std::sqrt(8.0f * 9.81f)), 0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.law);
        EXPECT_EQ(OLF1_FRICTION_COEFF(k.n, k.g, k.law), k.coefficient);
        EXPECT_EQ(OLF1_DEPTH_EXPONENT(k.law), k.exponent);
    }
    // An unknown code keeps the previous result and has no depth exponent.
    EXPECT_EQ(OLF1_FRICTION_COEFF(0.05f, 9.81f, OLF_LAW_MANNING), 20.0);
    EXPECT_EQ(OLF1_FRICTION_COEFF(1.0f, 1.0f, 7), 20.0);
    EXPECT_EQ(OLF1_DEPTH_EXPONENT(7), 0.0);
}

TEST(OverlandDepthFunctions, NodeRelativeConductance) {
    // Two overland nodes; planes 1 bed, 5 rill height, 6 obstruction height.
    const int size = 2;
    std::vector<double> planes(6 * size, 0.0);
    const DoubleView block(planes.data(), planes.size());
    auto set = [&](int plane, int node, double v) { planes[static_cast<std::size_t>((plane - 1) * size + node - 1)] = v; };
    set(OLF_PLANE_BED, 1, 1.0);
    set(OLF_PLANE_RILL, 1, 0.5);           // base of node 1: 1.5
    set(OLF_PLANE_OBSTRUCTION, 1, 0.1);
    set(OLF_PLANE_BED, 2, 1.5);
    set(OLF_PLANE_RILL, 2, 0.25);          // base of node 2: 1.75
    set(OLF_PLANE_OBSTRUCTION, 2, 0.5);
    const double e = 0.6666666865348816;   // Manning
    struct Case {
        const char* name;
        double h;
        int krsilol, iobkrol;
        double k;
    };
    const Case cases[] = {
        {"head at the base", 1.5, 0, 0, 0.0},
        {"head below the base", 1.0, 0, 1, 0.0},
        {"depth 0.5 above node 1's base", 2.0, 0, 0, std::pow(0.5, e) * 0.5},
        {"obstruction below the depth: F = 1", 2.0, 0, 1, std::pow(0.5, e) * 0.5},
        // Node 2's base is higher: depth 0.25, obstruction 0.5, s = 0.5,
        // F = 0.5^(2 x 0.5) = 0.5.
        {"higher base of node 2", 2.0, 1, 0, std::pow(0.25, e) * 0.25},
        {"higher base of node 2, obstructed", 2.0, 1, 1, std::pow(0.25, e) * 0.25 * 0.5},
        {"other KRSILOL values take node 1 alone", 2.0, 2, 0, std::pow(0.5, e) * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double k = -1.0;
        OLF1_NODE_REL_CONDUCTANCE(1, 2, block, size, c.h, 123.0, k, OLF_LAW_MANNING, c.krsilol, c.iobkrol);
        EXPECT_NEAR(k, c.k, 1e-15);
    }
    // Chezy: exponent 0.5, K = a^1.5.
    double k = 0.0;
    OLF1_NODE_REL_CONDUCTANCE(1, 2, block, size, 2.0, 0.0, k, OLF_LAW_CHEZY, 0, 0);
    EXPECT_NEAR(k, std::pow(0.5, 1.5), 1e-15);
}

// The depth factor: 0 at and below the floor, the full value from one band
// height above it, s^(2 (1 - s)) times the full value between (s = 0.5 gives
// 0.5^1 = 0.5, s = 0.25 gives 0.25^1.5 = 0.125); a negative full value is
// scaled, not clipped.
TEST(OverlandDepthFunctions, DepthConveyanceFactor) {
    struct Case {
        double h;
        float q;
        double factor;
    };
    const float z = 2.0f, b = 0.5f;
    const Case cases[] = {
        {1.0, 1.0f, 0.0},  {2.0, 1.0f, 0.0},   {2.25, 1.0f, 0.5},   {2.125, 1.0f, 0.125},
        {2.5, 1.0f, 1.0},  {7.0, 3.0f, 3.0},   {2.25, -2.0f, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("h = " + std::to_string(c.h) + ", q = " + std::to_string(c.q));
        double factor = -99.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, c.h, factor, b, c.q);
        EXPECT_NEAR(factor, c.factor, 1e-15);
    }
}

}  // namespace
}  // namespace pelorin
