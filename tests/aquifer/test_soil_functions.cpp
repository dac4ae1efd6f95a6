// Soil-function kernels against hand values. Expected values were worked out
// by hand (or with a separate desk calculation rounding the 4-byte
// parameters and constants exactly as stated in each row), never by calling
// the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "aquifer/soil_functions.hpp"

namespace pelorin {
namespace soil_functions_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double SLOPE = 1.0e-5f;  // 9.999999747378752e-06

// ------------------------------------------------------------------ upstream weight

TEST(UpstreamWeight, FlagOneFollowsTheHigherHeadOtherFlagsAverage) {
    struct Case { int flag; double h1, h2, w; };
    const Case cases[] = {
        {1, 5.0, 5.0, 1.0},   // equal heads weight the second node
        {1, 5.0, 6.0, 1.0},
        {1, 6.0, 5.0, 0.0},
        {1, NaN, 5.0, 0.0},   // unordered comparison
        {0, 1.0, 2.0, 0.5},
        {2, 2.0, 1.0, 0.5},
        {-1, 2.0, 1.0, 0.5},
    };
    for (const auto& c : cases) {
        double w = -7.0;
        UTIL_UPSTREAM_WEIGHT(c.flag, c.h1, c.h2, w);
        EXPECT_EQ(w, c.w) << "flag " << c.flag << " h1 " << c.h1 << " h2 " << c.h2;
    }
}

// ------------------------------------------------------------------ pseudo-soil curve

TEST(PseudoSoil, ValuesAlongTheCurveOfAUnitCell) {
    // top 1, bottom 0: b equals the head.
    struct Case { double h, S; };
    const Case cases[] = {
        {-1.0, -SLOPE},                    // one thickness below the bottom
        {0.0, 0.0},
        {0.001, 0.00024802831249841486},   // lower cubic
        {0.25, 0.249493977831599},         // straight line
        {0.5, 0.5},
        {1.0, 1.0},
        {2.0, 1.0 + SLOPE},                // one thickness above the top
    };
    for (const auto& c : cases) {
        double S = NaN;
        SATFUN_PSEUDO_SOIL_SATURATION(c.h, S, 1.0f, 0.0f);
        EXPECT_NEAR(S, c.S, 1e-15) << "h " << c.h;
    }
}

TEST(PseudoSoil, CubicsMeetTheLineAtBothJoints) {
    const double lower = 0.00202f;  // the joint as the 4-byte constant
    const double upper = 1.0 - lower;
    double below = 0, at = 0, above = 0, at_upper = 0;
    SATFUN_PSEUDO_SOIL_SATURATION(std::nextafter(lower, 0.0), below, 1.0f, 0.0f);  // cubic
    SATFUN_PSEUDO_SOIL_SATURATION(lower, at, 1.0f, 0.0f);                          // line
    EXPECT_NEAR(below, at, 1e-15);
    EXPECT_NEAR(at, 0.0010120443368020204, 1e-15);
    SATFUN_PSEUDO_SOIL_SATURATION(upper, at_upper, 1.0f, 0.0f);                    // line
    SATFUN_PSEUDO_SOIL_SATURATION(std::nextafter(upper, 1.0), above, 1.0f, 0.0f);  // cubic
    EXPECT_NEAR(above, at_upper, 1e-15);
    EXPECT_NEAR(at_upper, 1.0 - 0.0010120443368020204, 1e-15);
}

TEST(PseudoSoil, CurveIsPointSymmetricAboutTheMiddle) {
    for (double b : {0.0005, 0.0015, 0.1, 0.4}) {
        double low = 0, high = 0;
        SATFUN_PSEUDO_SOIL_SATURATION(b, low, 1.0f, 0.0f);
        SATFUN_PSEUDO_SOIL_SATURATION(1.0 - b, high, 1.0f, 0.0f);
        EXPECT_NEAR(low + high, 1.0, 1e-12) << "b " << b;
    }
}

TEST(PseudoSoil, CellGeometry) {
    struct Case { double h; float top, bottom; double S; };
    const Case cases[] = {
        {15.0, 20.0f, 10.0f, 0.5},                    // halfway
        {20.0, 20.0f, 10.0f, 1.0},                    // at the top
        {10.0, 20.0f, 10.0f, 0.0},                    // at the bottom
        {5.0 + double(1.0e-6f), 5.0f, 5.0f, 1.0},     // top = bottom: 1e-6 thick
        {5.0 - double(1.0e-6f), 5.0f, 5.0f, -SLOPE},
    };
    for (const auto& c : cases) {
        double S = NaN;
        SATFUN_PSEUDO_SOIL_SATURATION(c.h, S, c.top, c.bottom);
        EXPECT_NEAR(S, c.S, 1e-12) << "h " << c.h << " top " << c.top << " bottom " << c.bottom;
    }
}

TEST(PseudoSoil, ClampedValueAndItsFloor) {
    const double floor = 9.99999993922529e-09;  // 1e-8 as a 4-byte value
    EXPECT_EQ(KR_FLOOR, floor);
    struct Case { double h; int floor_switch; double S; };
    const Case cases[] = {
        {-1.0, 0, 0.0},     // unclamped -1e-5
        {0.0, 0, 0.0},
        {2.0, 0, 1.0},      // unclamped 1.00001
        {2.0, 1, 1.0},
        {-1.0, 1, floor},   // b <= 0 with the floor on
        {0.0, 1, floor},
        {0.5, 1, 0.5},
    };
    for (const auto& c : cases) {
        double S = NaN;
        SATFUN_PSEUDO_SOIL_SAT_CLAMPED(c.h, S, 1.0f, 0.0f, c.floor_switch);
        EXPECT_EQ(S, c.S) << "h " << c.h << " floor " << c.floor_switch;
    }
}

// ------------------------------------------------------------------ retention functions

// Water-phase van Genuchten with alpha 1, n 2, Sr 0.1 (4-byte): m = 0.5 and
// S = Sr + (1 - Sr)/sqrt(1 + psi^2).
TEST(VanGenuchten, WaterPhase) {
    struct Case { double h; float z; double S; };
    const Case cases[] = {
        {-1.0, 0.0f, 0.7363960876992695},    // psi 1
        {9.0, 10.0f, 0.7363960876992695},    // psi 1 against a reference elevation of 10
        {0.0, 0.0f, 1.0},                    // psi 0: saturated
        {12.0, 10.0f, 1.0},                  // head above the reference elevation
        {-1000.0, 0.0f, 0.10090000101627461},  // far dry: close to Sr
    };
    for (int code : {1, 2, 4}) {  // codes 2 and 4 share the retention curve
        for (const auto& c : cases) {
            double S = NaN;
            SATFUN_VG_SATURATION(c.h, S, 1.0f, 2.0f, 0.1f, c.z, 0.0f, code, 0, 0, 0, 0, nullptr, nullptr, 0);
            EXPECT_NEAR(S, c.S, 1e-9) << "code " << code << " h " << c.h;
            if (c.S == 1.0) {
                EXPECT_EQ(S, 1.0);
            }
        }
    }
}

// Air phase with RHOWP 1000, RHOAP 1.2, ATMGP 101325, GRAV 9.81. At z = 0
// the suction is h - hw; at z = 10, h = 5, hw = 4 it is
// 10*(1 - (9810*5 + 101325)*1.2/((1.2*9.81*10 + 101325)*1000)) + 1
// = 10.982211635106818 (denominator term in 4-byte arithmetic).
TEST(VanGenuchten, AirPhase) {
    struct Case { double h; float z, hw; double S; };
    const Case cases[] = {
        {1.0, 0.0f, 2.0f, double(1.0e-6f)},   // suction -1: water saturated, air 1e-6
        {2.0, 0.0f, 2.0f, double(1.0e-6f)},   // suction 0
        {2.0, 0.0f, 1.0f, 0.26360391230073055},
        {5.0, 10.0f, 4.0f, 0.8183869334368037},
    };
    for (int code : {11, 12}) {
        for (const auto& c : cases) {
            double S = NaN;
            SATFUN_VG_SATURATION(c.h, S, 1.0f, 2.0f, 0.1f, c.z, c.hw, code, 1.2f, 1000.0f, 101325.0f, 9.81f,
                                 nullptr, nullptr, 0);
            EXPECT_NEAR(S, c.S, 1e-9) << "code " << code << " h " << c.h << " z " << c.z;
            if (c.S == double(1.0e-6f)) {
                EXPECT_EQ(S, double(1.0e-6f));
            }
        }
    }
}

// Table of rising suction 0, 1, 2, 4 with saturations 1, 0.8, 0.5, 0.3 and
// relative permeabilities 1, 0.5, 0.2, 0.05.
const std::vector<float> SUCTION = {0.0f, 1.0f, 2.0f, 4.0f};
const std::vector<float> TABLE_SAT = {1.0f, 0.8f, 0.5f, 0.3f};
const std::vector<float> TABLE_KR = {1.0f, 0.5f, 0.2f, 0.05f};

TEST(TabularSoil, SaturationIsReadAtTheSuctionOfTheHead) {
    struct Case { double h; float z; double S; };
    const Case cases[] = {
        {-1.5, 0.0f, 0.6500000059604645},  // psi 1.5: halfway between 0.8 and 0.5
        {8.5, 10.0f, 0.6500000059604645},  // the same suction below z = 10
        {0.5, 0.0f, 1.0},                  // negative suction: first row
        {-10.0, 0.0f, double(0.3f)},       // beyond the table: last row
        {-2.0, 0.0f, double(0.5f)},        // exactly on a row
    };
    for (int code : {3, 13}) {
        for (const auto& c : cases) {
            double S = NaN;
            SATFUN_VG_SATURATION(c.h, S, 0, 0, 0, c.z, 0.0f, code, 0, 0, 0, 0, SUCTION.data(), TABLE_SAT.data(), 4);
            EXPECT_NEAR(S, c.S, 1e-15) << "code " << code << " h " << c.h;
        }
    }
    double S = NaN;
    SATFUN_VG_SATURATION(-3.0, S, 0, 0, 0, 0.0f, 0.0f, 3, 0, 0, 0, 0, SUCTION.data(), TABLE_SAT.data(), 1);
    EXPECT_EQ(S, 1.0);  // a one-row table gives its one value
}

// ------------------------------------------------------------------ relative permeability

struct KrCase {
    const char* what;
    double S;
    int code;
    float n, Sr, N;
    int floor_switch;
    float S_star, D_star;
    int layer_type;
    double Kr;
};

TEST(RelativePermeability, ClosedForms) {
    const double floor = 9.99999993922529e-09;
    // Code 1 with n 2: Kr = sqrt(Se)*(1 - sqrt(1 - Se^2))^2; at Se = 0.5,
    // sqrt(0.5)*(1 - sqrt(0.75))^2 = 0.01269199568486913.
    const KrCase cases[] = {
        {"code 1 Se 0.5", 0.5, 1, 2.0f, 0.0f, 0, 0, 0, 0, 3, 0.01269199568486913},
        {"code 1 S 0.55 Sr 0.1", 0.55, 1, 2.0f, 0.1f, 0, 0, 0, 0, 3, 0.012691997099771844},
        {"code 1 Se 1", 1.0, 1, 2.0f, 0.0f, 0, 0, 0, 0, 3, 1.0},
        {"code 1 Se above 1", 1.2, 1, 2.0f, 0.0f, 0, 0, 0, 0, 3, 1.0},
        {"code 1 S = Sr", double(0.1f), 1, 2.0f, 0.1f, 0, 0, 0, 0, 3, 0.0},
        {"code 1 S below Sr", 0.05, 1, 2.0f, 0.1f, 0, 0, 0, 0, 3, 0.0},
        {"code 1 dry, steady floor", 0.0, 1, 2.0f, 0.0f, 0, 1, 0, 0, 3, floor},
        {"code 2 N 3 Se 0.5", 0.5, 2, 2.0f, 0.0f, 3.0f, 0, 0, 0, 3, 0.125},
        {"code 2 dry", 0.0, 2, 2.0f, 0.0f, 3.0f, 0, 0, 0, 3, 0.0},
        {"code 4 at S*", 0.5, 4, 2.0f, 0.0f, 0, 0, 0.5f, 2.0f, 3, 0.01269199568486913},
        // K* (sqrt of S* in 4 bytes) = 0.012691995467654874, times exp(2*0.25)
        {"code 4 above S*", 0.75, 4, 2.0f, 0.0f, 0, 0, 0.5f, 2.0f, 3, 0.02092556289515221},
        {"code 0", 0.4, 0, 0, 0, 0, 0, 0, 0, 3, 0.4},
        {"code 0 above 1", 1.00001, 0, 0, 0, 0, 0, 0, 0, 3, 1.0},
        {"code 0 below 0", -1e-5, 0, 0, 0, 0, 0, 0, 0, 3, 0.0},
        {"code 0 below 0, steady", -1e-5, 0, 0, 0, 0, 1, 0, 0, 3, floor},
        {"type 4 layer with code 1", 0.4, 1, 2.0f, 0.1f, 0, 0, 0, 0, 4, 0.4},
        {"type 4 layer above 1", 1.3, 1, 2.0f, 0.1f, 0, 0, 0, 0, 4, 1.0},
        {"type 4 layer dry, steady", 0.0, 11, 2.0f, 0.1f, 0, 1, 0, 0, 4, floor},
        // Air phase, S the air saturation 0.45 with Sr 0.1: Sa = Sw = 0.5.
        {"code 11", 0.45, 11, 2.0f, 0.1f, 0, 0, 0, 0, 3, 0.5303300847191645},
        {"code 12 N 2", 0.45, 12, 2.0f, 0.1f, 2.0f, 0, 0, 0, 3, 0.18750000703665956},
        {"code 11 no air", 0.0, 11, 2.0f, 0.1f, 0, 0, 0, 0, 3, 0.0},
        {"code 12 no air, steady", 0.0, 12, 2.0f, 0.1f, 2.0f, 1, 0, 0, 3, floor},
    };
    for (const auto& c : cases) {
        double Kr = NaN;
        SATFUN_RELATIVE_PERMEABILITY(c.S, Kr, c.code, c.n, c.Sr, c.N, c.floor_switch, c.S_star, c.D_star,
                                     c.layer_type);
        EXPECT_NEAR(Kr, c.Kr, 1e-12) << c.what;
    }
}

TEST(RelativePermeability, CompoundCurveIsContinuousAtTheJointAndGrowsExponentially) {
    double at = 0, just_above = 0, above = 0;
    SATFUN_RELATIVE_PERMEABILITY(0.5, at, 4, 2.0f, 0.0f, 0, 0, 0.5f, 3.0f, 3);
    SATFUN_RELATIVE_PERMEABILITY(std::nextafter(0.5, 1.0), just_above, 4, 2.0f, 0.0f, 0, 0, 0.5f, 3.0f, 3);
    SATFUN_RELATIVE_PERMEABILITY(0.9, above, 4, 2.0f, 0.0f, 0, 0, 0.5f, 3.0f, 3);
    EXPECT_NEAR(just_above, at, 1e-9);  // the joint's square root is 4-byte
    EXPECT_NEAR(above / at, std::exp(3.0 * 0.4), 1e-6);
}

TEST(RelativePermeability, UnknownCodeLeavesTheValueButTheFloorStillActs) {
    double Kr = 0.3;
    SATFUN_RELATIVE_PERMEABILITY(0.5, Kr, 7, 2.0f, 0.1f, 0, 0, 0, 0, 3);
    EXPECT_EQ(Kr, 0.3);
    Kr = 0.0;
    SATFUN_RELATIVE_PERMEABILITY(0.5, Kr, 7, 2.0f, 0.1f, 0, 1, 0, 0, 3);
    EXPECT_EQ(Kr, KR_FLOOR);
}

TEST(RelativePermeability, TableIsReadAgainstTheSaturationColumn) {
    struct Case { const char* what; double S; int floor_switch; double Kr; };
    // Water table: saturation falls with the rows.
    const Case water[] = {
        {"between rows", 0.65, 0, 0.35000000298023226},
        {"on a row", double(0.8f), 0, double(0.5f)},
        {"full", 1.0, 0, 1.0},
        {"above the wettest row", 1.2, 0, 1.0},
        {"below the driest row", 0.1, 0, double(0.05f)},
    };
    for (int code : {3, 13}) {
        for (const auto& c : water) {
            double Kr = NaN;
            SATFUN_RELATIVE_PERMEABILITY(c.S, Kr, code, 0, 0, 0, c.floor_switch, 0, 0, 3, TABLE_SAT.data(),
                                         TABLE_KR.data(), 4);
            EXPECT_NEAR(Kr, c.Kr, 1e-15) << "code " << code << " " << c.what;
        }
    }
    // Air table: air saturation rises with the rows; Kr 0 at the dry end.
    const std::vector<float> air_sat = {0.0f, 0.2f, 0.6f};
    const std::vector<float> air_kr = {0.0f, 0.1f, 0.7f};
    const double floor = 9.99999993922529e-09;
    const Case air[] = {
        {"between rows", 0.4, 0, 0.3999999523162889},
        {"no air", 0.0, 0, 0.0},
        {"no air, steady floor", 0.0, 1, floor},
        {"beyond the last row", 0.9, 0, double(0.7f)},
    };
    for (const auto& c : air) {
        double Kr = NaN;
        SATFUN_RELATIVE_PERMEABILITY(c.S, Kr, 13, 0, 0, 0, c.floor_switch, 0, 0, 3, air_sat.data(), air_kr.data(), 3);
        EXPECT_NEAR(Kr, c.Kr, 1e-7) << c.what;  // table differences are 4-byte
    }
}

TEST(RelativePermeability, FlatStretchOfATableTakesTheWettestRow) {
    // Saturated up to a suction of 1: rows 1 and 2 share saturation 1.
    const std::vector<float> sat = {1.0f, 1.0f, 0.8f};
    const std::vector<float> kr = {1.0f, 0.9f, 0.5f};
    double Kr = NaN;
    SATFUN_RELATIVE_PERMEABILITY(1.0, Kr, 3, 0, 0, 0, 0, 0, 0, 3, sat.data(), kr.data(), 3);
    EXPECT_EQ(Kr, 1.0);
    SATFUN_RELATIVE_PERMEABILITY(0.9, Kr, 3, 0, 0, 0, 0, 0, 0, 3, sat.data(), kr.data(), 3);
    EXPECT_NEAR(Kr, 0.5 + 0.5 * 0.4, 1e-7);  // between rows 3 and 2 (Kr 0.5 and 0.9)
    const std::vector<float> one_sat = {0.7f};
    const std::vector<float> one_kr = {0.25f};
    SATFUN_RELATIVE_PERMEABILITY(0.1, Kr, 3, 0, 0, 0, 0, 0, 0, 3, one_sat.data(), one_kr.data(), 1);
    EXPECT_EQ(Kr, 0.25);
}

}  // namespace soil_functions_test
}  // namespace pelorin
