// The factors of the overland face conductances on small grids of 10 x 10
// nodes, against values by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "overland/olf1_face_factors.hpp"
#include "overland_rows_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr double FLAT = 15000.000378931882;

class FaceFactors : public OverlandRowsTest {
protected:
    // Levels of every node as heads well above a bed of 0.
    void levels(const std::vector<double>& l) {
        for (int k = 1; k <= n; ++k) head(g(k)) = l[static_cast<std::size_t>(k - 1)];
    }
};

TEST_F(FaceFactors, RelativeConductanceOfTheHigherNode) {
    struct Case {
        const char* name;
        double hA, hB, bedA;
        int upstream_switch;
        double expected;
    };
    // Node values 2 (A) and 5 (B); bases bed + 0.001.
    const Case cases[] = {
        {"equal levels: B's", 1.0, 1.0, 0.0, 1, 5.0},
        {"A higher", 1.2, 1.0, 0.0, 1, 2.0},
        {"B higher", 1.0, 1.2, 0.0, 1, 5.0},
        {"A dry on a higher base takes its base as level", 0.0, 1.0, 2.0, 1, 2.0},
        {"switch other than 1: the mean", 1.2, 1.0, 0.0, 0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 2, 1);
        plane(OLF_PLANE_BED, 1) = c.bedA;
        p.OLF_REL_CONDUCTANCE(s_)(1) = 2.0;
        p.OLF_REL_CONDUCTANCE(s_)(2) = 5.0;
        p.OLF_UPSTREAM_SWITCH = c.upstream_switch;
        levels({c.hA, c.hB});
        EXPECT_EQ(OLF1_FACE_REL_CONDUCTANCE(s_, p, 1, 2, OLF_FACE_X), c.expected);
    }
    // Per side (KRSILOL 1), 2 x 2 nodes: the sides of the two nodes that face
    // each other, whichever node is passed first.
    define({{13, "1"}}, 2, 2);
    auto side = [&](int k, int sd) -> double& { return p.EKRSIL[static_cast<std::size_t>((sd - 1) * 4 + k - 1)]; };
    side(1, 1) = 7.0;    // node 1 towards the next column
    side(2, 2) = 9.0;    // node 2 towards the previous column
    side(1, 3) = 11.0;   // node 1 towards the next row
    side(3, 4) = 13.0;   // node 3 towards the previous row
    levels({1.0, 1.0, 1.0, 1.0});
    EXPECT_EQ(OLF1_FACE_REL_CONDUCTANCE(s_, p, 1, 2, OLF_FACE_X), 9.0);
    EXPECT_EQ(OLF1_FACE_REL_CONDUCTANCE(s_, p, 2, 1, OLF_FACE_X), 7.0);
    EXPECT_EQ(OLF1_FACE_REL_CONDUCTANCE(s_, p, 1, 3, OLF_FACE_Y), 13.0);
    EXPECT_EQ(OLF1_FACE_REL_CONDUCTANCE(s_, p, 3, 1, OLF_FACE_Y), 11.0);
}

TEST_F(FaceFactors, GradientFactorFromNormalAndTransverseDifferences) {
    // 3 x 3 nodes. Widths 10: a normal difference dL across a face is
    // dL / 10; transverse differences are central (dL over 20) or one-sided
    // (dL over 10) on the first and last row and beside an inactive node.
    auto bowl = [](int k) {   // level rising with the square of the row: 1.001, 1.004, 1.009
        const int i = (k - 1) / 3 + 1;
        return 1.0 + 0.001 * i * i;
    };
    struct Case {
        const char* name;
        int ncol, nrow;
        std::function<double(int)> level;
        std::function<void(FaceFactors&)> set;
        int direction, a, b;
        double slope;   // the square root of the slope magnitude is sqrt(slope)
    };
    const Case cases[] = {
        {"plane, first row: one-sided transverse 0.004, normal 0.003", 3, 3,
         [](int k) { const int i = (k - 1) / 3 + 1, j = k - (i - 1) * 3; return 1.0 + 0.03 * (j - 1) + 0.04 * (i - 1); },
         {}, OLF_FACE_X, 1, 2, 0.005},
        {"first row: transverse 2 (1.004 - 1.001) / 20", 3, 3, bowl, {}, OLF_FACE_X, 1, 2, 0.0003},
        {"middle row: central (1.009 - 1.001) / 20", 3, 3, bowl, {}, OLF_FACE_X, 4, 5, 0.0004},
        {"last row: one-sided 2 (1.009 - 1.004) / 20", 3, 3, bowl, {}, OLF_FACE_X, 7, 8, 0.0005},
        {"beside an inactive node: one-sided at A, central at B", 3, 3, bowl,
         [](FaceFactors& t) { t.activity(7) = 0; }, OLF_FACE_X, 4, 5, 0.5 * (0.0003 + 0.0004)},
        {"y face: normal (1.004 - 1.001) / 10, no change along the row", 3, 3, bowl, {}, OLF_FACE_Y, 2, 5, 0.0003},
        {"one row: no transverse part", 3, 1, [](int k) { return k == 2 ? 1.05 : 1.0; }, {}, OLF_FACE_X, 1, 2, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, c.ncol, c.nrow);
        for (int k = 1; k <= n; ++k) head(g(k)) = c.level(k);
        if (c.set) c.set(*this);
        EXPECT_NEAR(OLF1_GRADIENT_FACTOR(s_, p, c.direction, c.a, c.b), 1.0 / std::sqrt(c.slope),
                    1e-9 / std::sqrt(c.slope));
    }
}

TEST_F(FaceFactors, GradientFactorOfFlatAndDrySurfaces) {
    define({}, 2, 1);
    // Flat: the quadratic's top; just below the 4-byte threshold 1e-4 of o.
    head(g(1)) = head(g(2)) = 1.0;
    EXPECT_EQ(OLF1_GRADIENT_FACTOR(s_, p, OLF_FACE_X, 1, 2), FLAT);
    const double o = 5.0e-5;   // normal difference o^2 = 2.5e-9: dL = 2.5e-8
    head(g(2)) = 1.0 + o * o * 10.0;
    EXPECT_NEAR(OLF1_GRADIENT_FACTOR(s_, p, OLF_FACE_X, 1, 2), FLAT - 0.5 * o * o / 9.999999242136274e-13, 1e-4);
    // Above the threshold: 1/o.
    head(g(2)) = 1.0 + 1.0e-6 * 10.0;   // slope 1e-6, o = 1e-3
    EXPECT_NEAR(OLF1_GRADIENT_FACTOR(s_, p, OLF_FACE_X, 1, 2), 1000.0, 1e-6);
    // Two dry nodes keep the gradient of their bases: beds 1 and 1.1.
    plane(OLF_PLANE_BED, 1) = 1.0;
    plane(OLF_PLANE_BED, 2) = 1.1;
    head(g(1)) = head(g(2)) = 0.0;
    EXPECT_NEAR(OLF1_GRADIENT_FACTOR(s_, p, OLF_FACE_X, 1, 2), 10.0, 1e-9);   // slope 0.01
    // IMPGOL 2: bases only, whatever the heads.
    p.IMPGOL = 2;
    head(g(1)) = 5.0;
    head(g(2)) = 1.2;
    EXPECT_NEAR(OLF1_GRADIENT_FACTOR(s_, p, OLF_FACE_X, 1, 2), 10.0, 1e-9);
}

TEST(OverlandFaceFactors, DerivativeRatioAndWettedFraction) {
    const double r = 1.0e-11;
    struct Case {
        const char* name;
        double hA, hB;
        double expected;
    };
    // Bases 1, bands 0.1.
    const Case cases[] = {
        {"both wet: 1", 1.5, 1.2, 1.0},
        {"heads closer than 1e-6 divide by 1e-6 (4-byte)", 1.5, 1.5 + 1.0e-7, 1.0e-7 / 9.999999974752427e-07},
        {"a level change below 1e-10 counts as 1e-10 (4-byte)", -5.0, -4.0, 1.000000013351432e-10},
        // A 0.05 into the band: smoothed depth -0.05 + (1 - r) 0.5 / 0.1 x 0.0025.
        {"in the band", 0.95, 1.0, (0.05 - 0.0125 * (1.0 - r)) / 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double factor = 2.0;
        OLF1_DERIVATIVE_RATIO(c.hA, c.hB, 1.0, 1.0, 0.1, 0.1, factor);
        EXPECT_NEAR(factor, 2.0 * c.expected, 1e-8 * std::fabs(c.expected));
    }
    // The wetted fraction of a coefficient of hQ - hP cut off at a level.
    EXPECT_EQ(OLF1_WETTED_FRACTION(10.0, 4.0, 4.0005), 1.0);   // closer than 0.001
    EXPECT_EQ(OLF1_WETTED_FRACTION(3.5, 4.0, 3.0), 0.5);       // |(3.5 - 4) / (3 - 4)|
    EXPECT_EQ(OLF1_WETTED_FRACTION(2.0, 4.0, 3.0), 1.0);       // the level below both
    EXPECT_EQ(OLF1_WETTED_FRACTION(5.0, 4.0, 3.0), 1.0);       // |(5 - 4) / (3 - 4)|
}

// Laminar Darcy-Weisbach: with S the rest of the face conductance the
// passes q = S F dh / W, F = sqrt(q / (K nu)), settle at q = (S dh / W)^2 /
// (K nu), where f = K nu / q is the laminar factor of the face's discharge.
TEST_F(FaceFactors, LaminarFrictionFactorOfTheFaceDischarge) {
    define({{6, "3"}}, 2, 1);
    for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_ROUGHNESS_X, k) = 24.0;
    const double nu = static_cast<double>(1.0e-6f), K = 24.0, W = 10.0;
    head(g(1)) = 1.01;
    head(g(2)) = 1.0;
    const double S = 0.5, dh = 0.01;
    const double q = (S * dh / W) * (S * dh / W) / (K * nu);
    double factor = 3.0, F = 0.0;
    const std::string out = console_of([&] { F = OLF1_DW_FRICTION_FACTOR(s_, p, 1, 2, OLF_FACE_X, S, true, factor); });
    // The passes end on the relative change 1e-4 of q; F is from the q of
    // the last pass, half as close in its logarithm.
    EXPECT_NEAR(p.OLF_DW_FACTOR(s_)(1), q, 2e-4 * q);
    EXPECT_NEAR(F, 1.0 / std::sqrt(K * nu / q), 2e-4 / std::sqrt(K * nu / q));
    EXPECT_EQ(factor, 3.0 * F);
    EXPECT_EQ(p.OLF_DW_FACTOR(s_)(3), p.OLF_DW_MIN_DISCHARGE);   // the y direction is untouched
    // Without passes: F from the stored discharge.
    const float stored = p.OLF_DW_FACTOR(s_)(1);
    factor = 1.0;
    EXPECT_EQ(OLF1_DW_FRICTION_FACTOR(s_, p, 1, 2, OLF_FACE_X, 0.0, false, factor),
              std::sqrt(static_cast<double>(stored) / (K * nu)));
    EXPECT_EQ(out, "");
}

// A discharge of 3.7e22 from the floor 1e-10: the log of q halves its
// distance in every pass, ln(3.7e32) = 75 takes 20 passes to below 1e-4.
TEST_F(FaceFactors, TwentyPassesAreReportedOnTheConsole) {
    define({{6, "3"}}, 2, 1);
    for (int k = 1; k <= 2; ++k) plane(OLF_PLANE_ROUGHNESS_X, k) = 24.0;
    head(g(1)) = 2.0;
    head(g(2)) = 1.0;
    double factor = 1.0;
    const std::string out = console_of([&] { OLF1_DW_FRICTION_FACTOR(s_, p, 1, 2, OLF_FACE_X, 9.4e9, true, factor); });
    EXPECT_NE(out.find("FCAL IT EXCEED"), std::string::npos) << out;
    EXPECT_NE(out.find("20"), std::string::npos) << out;
}

// One density species (reference concentration 35, density 1025, viscosity
// 0.0012; RFRESH 1000, EMUO 0.001), concentrations 10 at A and 20 at B
// weighted 1 : 3: the connection concentration 17.5.
TEST_F(FaceFactors, DensityFactorOfOneSpecies) {
    define({}, 2, 1, 1, 0);
    const int total = s_.TOTAL_NODE_COUNT;
    s_.CONC_AT = s_.ws.reserve_x_double(total);
    s_.DENSITY_SPECIES_REF_AT = s_.ws.reserve_x(3);
    s_.ws.X.resize(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
    s_.TRANSPORT_ARRAYS_RESERVED = 1;
    s_.NSPECI = s_.NDENS = 1;
    s_.RFRESH = 1000.0f;
    s_.EMUO = 0.001f;
    s_.DENSITY_SPECIES_REF()(1) = 35.0f;
    s_.DENSITY_SPECIES_REF()(2) = 1025.0f;
    s_.DENSITY_SPECIES_REF()(3) = 0.0012f;
    s_.CONC()(static_cast<std::size_t>(g(1))) = 10.0;
    s_.CONC()(static_cast<std::size_t>(g(2))) = 20.0;
    const double slope = static_cast<double>(25.0f / 35.0f);   // (rho - RFRESH) / c0, 4-byte
    s_.KEFFECT = 1;
    double c = 2.0;
    OLF1_DENSITY_FACTOR(s_, g(1), g(2), 1.0, 3.0, 1.0, 1.0, c);
    EXPECT_NEAR(c, 2.0 * (1000.0 + slope * 17.5) / 1000.0, 1e-12);
    s_.KEFFECT = 2;
    c = 2.0;
    OLF1_DENSITY_FACTOR(s_, g(1), g(2), 1.0, 3.0, 1.0, 1.0, c);
    const double mu = static_cast<double>(0.001f) + static_cast<double>((0.0012f - 0.001f) / 35.0f) * 17.5;
    EXPECT_NEAR(c, 2.0 * (1000.0 + slope * 17.5) / 1000.0 * static_cast<double>(0.001f) / mu, 1e-12);
}

}  // namespace
}  // namespace pelorin::test
