// Water properties of the conduit process against hand values, the unit
// conversions of the viscosity and density, the gravitational acceleration
// of every unit pair, and the temperatures that stop the run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "conduits/cfp1_water.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace {

// nu of water at 20 degrees, m^2/s: 1.002e-3 / 998.2041322.
constexpr double NU_20 = 1.0038026969404e-6;

TEST(ConduitWater, DensityAndViscosityAtTheHandValues) {
    struct Case {
        double T;
        double rho, mu, nu;   // to the digits given
        double rho_tol, mu_tol, nu_tol;
    };
    const Case cases[] = {
        // At 20 degrees the second viscosity formula has the power 10^0.
        {20.0, 998.20413, 1.002e-3, 1.0038027e-6, 5e-6, 0.0, 5e-14},
        {10.0, 999.69963, 1.3071758e-3, 1.3075685e-6, 5e-6, 5e-11, 5e-14},
        // At 0 the density is the constant term.
        {0.0, 999.83952, 1.78691995e-3, 1.7872068e-6, 0.0, 5e-12, 5e-14},
        {100.0, 958.36366, 2.8187845e-4, 2.9412472e-7, 5e-6, 5e-12, 5e-15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.T);
        const double rho = water_density(k.T);
        const double mu = CFP1_DYNAMIC_VISCOSITY(k.T);
        EXPECT_NEAR(rho, k.rho, k.rho_tol);
        if (k.mu_tol == 0.0) EXPECT_EQ(mu, k.mu);
        else EXPECT_NEAR(mu, k.mu, k.mu_tol);
        EXPECT_NEAR(CFP1_KINEMATIC_VISCOSITY(k.T, mu), k.nu, k.nu_tol);
    }
}

TEST(ConduitWater, ViscosityInModelUnits) {
    struct Case {
        int itmuni, lenunit;
        double expected;
        double tolerance;   // 0: exact
    };
    const Case cases[] = {
        {4, 2, 0.086728553, 5e-10},
        {4, 1, 0.93328805, 5e-9},
        // Feet, then 3600, then 24, as successive products.
        {4, 1, ((NU_20 * 10.761024160000002) * 3600.0) * 24.0, 0.0},
        {5, 1, (((NU_20 * 10.761024160000002) * 3600.0) * 24.0) * 365.0, 0.0},
        {2, 3, (NU_20 * 10000.0) * 60.0, 0.0},
        {3, 2, NU_20 * 3600.0, 0.0},
        {1, 2, NU_20, 0.0},
        // Undefined or unknown units leave m^2/s.
        {0, 1, NU_20, 0.0},
        {4, 0, NU_20, 0.0},
        {6, 1, NU_20, 0.0},
        {4, 4, NU_20, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.itmuni) + " " + std::to_string(k.lenunit));
        const double nu = viscosity_in_model_units(NU_20, k.itmuni, k.lenunit);
        if (k.tolerance == 0.0) EXPECT_EQ(nu, k.expected);
        else EXPECT_NEAR(nu, k.expected, k.tolerance);
    }
}

TEST(ConduitWater, DensityInModelUnits) {
    const double rho = 998.2041322005837;
    EXPECT_EQ(density_in_model_units(rho, 1), rho * 0.028328239815443405);
    EXPECT_NEAR(density_in_model_units(rho, 1), 28.277366, 5e-6);
    EXPECT_EQ(density_in_model_units(rho, 3), rho * 1e-6);
    EXPECT_EQ(density_in_model_units(rho, 2), rho);
    EXPECT_EQ(density_in_model_units(rho, 0), rho);
}

TEST(ConduitWater, GravityOfEveryUnitPair) {
    // 9.80665 m/s^2 in feet (3.2804 to the metre), metres and centimetres
    // per second, minute, hour, day and year squared.
    const double table[5][3] = {
        {32.16973466, 9.80665, 980.665},
        {115811.04477600001, 35303.939999999995, 3530394.0},
        {416919761.19360006, 127094183.99999999, 12709418400.0},
        {240145782447.51364, 73206249983.99998, 7320624998400.0},
        {31993421866570004.0, 9752902654118398.0, 9.7529026541184e17},
    };
    for (int t = 1; t <= 5; ++t)
        for (int l = 1; l <= 3; ++l) EXPECT_EQ(gravity_in_model_units(t, l), table[t - 1][l - 1]) << t << " " << l;
    // The stored values are g carried into the units to their last digits.
    EXPECT_NEAR(gravity_in_model_units(4, 2) / (9.80665 * 86400.0 * 86400.0), 1.0, 1e-15);
    EXPECT_NEAR(gravity_in_model_units(1, 1) / (9.80665 * 3.2804), 1.0, 1e-15);
}

class ConduitTemperature : public UtilitiesTest {};

TEST_F(ConduitTemperature, OutsideZeroToHundredStopsTheRun) {
    for (double T : {-0.1, 100.1, -1e30, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(T);
        EXPECT_EQ(expect_stop([&] { CFP1_DYNAMIC_VISCOSITY(T); }), "Bad temperature input!\n");
    }
    for (double T : {0.0, 19.999, 100.0}) EXPECT_GT(CFP1_DYNAMIC_VISCOSITY(T), 0.0) << T;
}

}  // namespace
}  // namespace pelorin::test
