/*
 * Works out how much of one species a cell holds per unit concentration, and inverts that
 * relation. RCT1_RETARDATION sums the phase shares and takes the sorbed one from RCT1_ISOTHERM;
 * RCT1_DISSOLVED_FROM_TOTAL calls it again for each new guess when sorption depends on
 * concentration. The caller loads a SorptionCommon for the cell first, and nothing is kept between
 * calls.
 */
#include "chemistry/rct1_capacity.hpp"

#include <algorithm>
#include <cmath>

namespace pelorin {

float RCT1_ISOTHERM(double K, double c, double n, double f, int code) {
    if (code <= 1) return static_cast<float>(K * f);
    if (c <= 0.0) return 0.0f;
    const float exponent = static_cast<float>(n) - 1.0f;
    const float value = static_cast<float>(K * std::pow(f * c, static_cast<double>(exponent)) * f);
    return std::min(value, 1.0e15f);
}

double RCT1_RETARDATION(SharedData&, const SorptionCommon& cell, double c, int) {
    // Soil-function codes of 11 and more make air the active phase: the
    // air-water coefficient then divides, and the NAPL share is the
    // NAPL-air one.
    const double vphi = static_cast<float>(cell.porosity * cell.volume);
    const bool air_active = cell.phase_code >= 11;
    double R = cell.saturation * vphi;
    if (cell.IEQPART > 0)
        R += air_active ? cell.inactive_saturation * vphi / cell.kgw : cell.inactive_saturation * vphi * cell.kgw;
    if (cell.IEQPART == 2) R += vphi * cell.napl_saturation * (air_active ? cell.kng : cell.knw);
    if (cell.LINR != 0)
        R += cell.volume * RCT1_ISOTHERM(cell.sorption, c, cell.exponent, cell.conversion, cell.LINR);
    return R;
}

double RCT1_DISSOLVED_FROM_TOTAL(SharedData& s, const SorptionCommon& cell, double T, double& R, int species) {
    if (R == 0.0) return 0.0;
    double c = T / R;
    // Codes 0 and 1 give a capacity independent of c, so one division is enough and R stays as
    // passed in.
    if (cell.LINR < 2) return c;
    constexpr double FIXED_POINT_TOL = 1.0e-10f;
    double next = c;
    for (int pass = 1; pass <= 20; ++pass) {
        R = RCT1_RETARDATION(s, cell, c, species);
        next = R == 0.0 ? 0.0 : T / R;
        if (std::abs(c - next) < FIXED_POINT_TOL) break;
        c = next;
    }
    // After an early break R was computed at c, which lies within the tolerance of next.
    return next;
}

float RCT1_MONOD_RATIO(double c, double K) {
    if (c <= 0.0) return 0.0f;
    if (K + c <= 0.0) return 1.0f;
    return static_cast<float>(c / (K + c));
}

}  // namespace pelorin
