#pragma once
// Water properties of the conduit process in the model's own units: density
// and viscosity from the water temperature, and the gravitational
// acceleration from the model's time and length units. Unit codes: ITMUNI 1
// seconds, 2 minutes, 3 hours, 4 days, 5 years of 365 days; LENUNIT 1 feet,
// 2 metres, 3 centimetres; 0 undefined in both. Feet are 3.2804 to the metre.
#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

// Density of water at T degrees Celsius, kg/m^3 (T^3, T^4, T^5 by repeated
// multiplication).
double water_density(double T);
// True for a temperature the viscosity law covers: 0 to 100 degrees
// Celsius (a value that is not a number is not covered).
bool is_known_water_temperature(double T);
// Dynamic viscosity at T degrees Celsius, kg/(m s). A temperature outside
// 0..100 (or not a number) writes "Bad temperature input!" on the console
// and stops the run; the input read refuses such a temperature first, at
// its record.
double CFP1_DYNAMIC_VISCOSITY(double T);
// Kinematic viscosity, m^2/s: the dynamic viscosity over the density at T.
double CFP1_KINEMATIC_VISCOSITY(double T, double dynamic_viscosity);
// A kinematic viscosity in m^2/s converted to L^2/T: by the length unit
// first, then by the time unit as successive products (days: 3600, then
// 24). Unit codes outside 1..3 or 1..5 leave it in m^2/s.
double viscosity_in_model_units(double nu, int itmuni, int lenunit);
// A density in kg/m^3 converted to kg per cubed model length unit; metres
// and undefined units leave it unchanged.
double density_in_model_units(double rho, int lenunit);
// 9.80665 m/s^2 in the model's units, from the fixed table; itmuni 1..5 and
// lenunit 1..3.
double gravity_in_model_units(int itmuni, int lenunit);

// The conduit layers' water: from WATER_TEMP_CL sets DENSITY_CL (kg per
// cubed length unit) and KIN_VISC_CL (L^2/T) and lists the density.
void CFP1_WATER_PROPERTIES(SharedData& s, ConduitData& c, int LENUNIT);

}  // namespace pelorin
