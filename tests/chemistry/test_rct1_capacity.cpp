// The capacity of a cell for one species, against values worked by hand.
#include <gtest/gtest.h>

#include "basic/shared_data.hpp"
#include "chemistry/rct1_capacity.hpp"

namespace pelorin {
namespace test_rct1_capacity_test {

// A cell of 10 m3, porosity 0.3, water saturation 0.6, NAPL saturation 0.1.
SorptionCommon cell(int phase_code, int ieqpart, int linr) {
    SorptionCommon c;
    c.volume = 10.0;
    c.porosity = 0.3;
    c.saturation = 0.6;
    c.inactive_saturation = 0.4;
    c.napl_saturation = 0.1;
    c.phase_code = phase_code;
    c.IEQPART = ieqpart;
    c.LINR = linr;
    c.kgw = 0.5;
    c.knw = 20.0;
    c.kng = 40.0;
    c.conversion = 1.0;
    c.sorption = 2.0;
    c.exponent = 0.5;
    return c;
}

TEST(Rct1Capacity, PhasesAndIsothermsAddTheirShares) {
    struct Case {
        const char* name;
        int phase_code, ieqpart, linr;
        double c, expected;
    };
    // V·φ = 3: water 1.8, air 1.2·0.5 = 0.6 (or 1.2/0.5 = 2.4 air active),
    // NAPL 0.3·20 = 6 (0.3·40 = 12 air active), linear sorbed 10·2 = 20,
    // Freundlich at c = 4: 10·2·4^-0.5 = 10.
    const Case cases[] = {
        {"water only", 1, 0, 0, 1.0, 1.8},
        {"air partitioning", 1, 1, 0, 1.0, 2.4},
        {"air partitioning, air active", 11, 1, 0, 1.0, 1.8 + 2.4},
        {"NAPL", 1, 2, 0, 1.0, 1.8 + 0.6 + 6.0},
        {"NAPL, air active", 11, 2, 0, 1.0, 1.8 + 2.4 + 12.0},
        {"linear sorption", 1, 0, 1, 1.0, 1.8 + 20.0},
        {"Freundlich", 1, 0, 2, 4.0, 1.8 + 10.0},
        {"Freundlich at zero concentration", 1, 0, 2, 0.0, 1.8},
    };
    SharedData s;
    for (const Case& k : cases)
        EXPECT_NEAR(RCT1_RETARDATION(s, cell(k.phase_code, k.ieqpart, k.linr), k.c, 1), k.expected, 1e-5) << k.name;
}

TEST(Rct1Capacity, FreundlichIsothermIsCappedAndLinearIgnoresTheConcentration) {
    EXPECT_FLOAT_EQ(RCT1_ISOTHERM(2.0, 1.0e-40, 0.1, 1.0, 2), 1.0e15f);
    EXPECT_FLOAT_EQ(RCT1_ISOTHERM(2.0, -1.0, 0.5, 1.0, 2), 0.0f);
    EXPECT_FLOAT_EQ(RCT1_ISOTHERM(2.0, -1.0, 0.5, 3.0, 1), 6.0f);
}

}  // namespace test_rct1_capacity_test
}  // namespace pelorin
