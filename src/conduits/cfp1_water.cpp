/*
 * Turns the conduit water temperature into a density and a kinematic viscosity in the model's
 * units. CFP1_WATER_PROPERTIES drives the chain: the dynamic viscosity comes first, which stops
 * the run on a temperature outside 0 to 100, then the density, then their quotient, all in SI
 * units. Only after that are the two results converted, each on its own, and stored in the conduit
 * data. Gravity stands apart: it is looked up by unit codes and depends on no temperature.
 */
#include "conduits/cfp1_water.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <string_view>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr double SQUARE_FEET_PER_SQUARE_METRE = 10.761024160000002;   // 3.2804^2
constexpr double CUBIC_METRES_PER_CUBIC_FOOT = 0.028328239815443405;  // 1 / 3.2804^3
constexpr double SQUARE_CENTIMETRES_PER_SQUARE_METRE = 10000.0;
constexpr double CUBIC_METRES_PER_CUBIC_CENTIMETRE = 1e-6;

// 9.80665 m/s^2 carried into each unit pair: rows ITMUNI 1..5, columns
// LENUNIT 1 feet, 2 metres, 3 centimetres.
constexpr std::array<std::array<double, 3>, 5> GRAVITY_TABLE = {{
    {32.16973466, 9.80665, 980.665},
    {115811.04477600001, 35303.939999999995, 3530394.0},
    {416919761.19360006, 127094183.99999999, 12709418400.0},
    {240145782447.51364, 73206249983.99998, 7320624998400.0},
    {31993421866570004.0, 9752902654118398.0, 9.7529026541184e17},
}};

}  // namespace

double water_density(double T) {
    const double t2 = T * T;
    const double t3 = t2 * T;
    const double t4 = t3 * T;
    const double t5 = t4 * T;
    return (999.83952 + 16.945176 * T - 0.0079870401 * t2 - 4.6170461e-5 * t3 + 1.0556302e-7 * t4 -
            2.8054253e-10 * t5) /
           (1.0 + 0.01687985 * T);
}

bool is_known_water_temperature(double T) { return T >= 0.0 && T <= 100.0; }

// Both laws give thousandths of a kg/(m s), hence the division by 1000. At T = 20 the second law
// applies with d = 0 and gives 0.001002.
double CFP1_DYNAMIC_VISCOSITY(double T) {
    const double d = T - 20.0;
    if (T >= 0.0 && T < 20.0) {
        return std::pow(10.0, 1301.0 / (998.33 + 8.1855 * d + 0.00585 * d * d) - 1.30233) / 1000.0;
    }
    if (T >= 20.0 && T <= 100.0) {
        return 1.002 * std::pow(10.0, (-1.3272 * d - 0.001053 * d * d) / (T + 105.0)) / 1000.0;
    }
    fio::check_write(fio::write_line(0, "Bad temperature input!"));
    stop_run(EXIT_INPUT_ERROR, "conduit water temperature outside 0 to 100");
}

double CFP1_KINEMATIC_VISCOSITY(double T, double dynamic_viscosity) { return dynamic_viscosity / water_density(T); }

double viscosity_in_model_units(double nu, int itmuni, int lenunit) {
    if (lenunit < 1 || lenunit > 3 || itmuni < 1 || itmuni > 5) return nu;
    if (lenunit == 1) nu *= SQUARE_FEET_PER_SQUARE_METRE;
    if (lenunit == 3) nu *= SQUARE_CENTIMETRES_PER_SQUARE_METRE;
    if (itmuni == 2) nu *= 60.0;
    // The tests are cumulative: days take 3600 and 24, years also 365. For 1e-6 m^2/s in feet and
    // days, 1e-6 * 10.76102416 * 3600 * 24 is about 0.9298.
    if (itmuni >= 3) nu *= 3600.0;
    if (itmuni >= 4) nu *= 24.0;
    if (itmuni == 5) nu *= 365.0;
    return nu;
}

double density_in_model_units(double rho, int lenunit) {
    if (lenunit == 1) return rho * CUBIC_METRES_PER_CUBIC_FOOT;
    if (lenunit == 3) return rho * CUBIC_METRES_PER_CUBIC_CENTIMETRE;
    return rho;
}

// Unlike the two converters above, this has no fallback for an undefined unit code 0, so the
// caller must rule it out.
double gravity_in_model_units(int itmuni, int lenunit) {
    assert(itmuni >= 1 && itmuni <= 5 && lenunit >= 1 && lenunit <= 3);
    return GRAVITY_TABLE[static_cast<std::size_t>(itmuni - 1)][static_cast<std::size_t>(lenunit - 1)];
}

void CFP1_WATER_PROPERTIES(SharedData& s, ConduitData& c, int LENUNIT) {
    const double mu = CFP1_DYNAMIC_VISCOSITY(c.WATER_TEMP_CL);
    c.DENSITY_CL = water_density(c.WATER_TEMP_CL);
    // The quotient needs the density still in kg/m^3, so it must be taken before the next line
    // overwrites DENSITY_CL with the converted value.
    c.KIN_VISC_CL = mu / c.DENSITY_CL;
    c.DENSITY_CL = density_in_model_units(c.DENSITY_CL, LENUNIT);
    c.KIN_VISC_CL = viscosity_in_model_units(c.KIN_VISC_CL, s.ITMUNI, LENUNIT);
    fio::check_write(fio::write_list(s.LIST_UNIT, std::string_view(" DENSITY OF WATER IS [Kg/L^3]="), c.DENSITY_CL));
}

}  // namespace pelorin
