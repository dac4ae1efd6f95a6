#pragma once
// Soil functions of variably saturated flow: the saturation of a cell from
// its head (pseudo-soil curve, van Genuchten or a table), the relative
// permeability from a saturation, and the upstream weight of a face.
//
// The kernels are pure functions of their arguments: they keep no state,
// print nothing and cannot fail, so every package (flow, overland, channel,
// wells, recharge, evapotranspiration, Newton terms, transport) calls them
// with plain values. Results are 8-byte reals written to the out argument,
// in the argument order the packages use everywhere.
//
// Soil-function codes (SOIL_FUNCTION_CODE, one value for the model):
//    0  pseudo-soil curve; Kr is the saturation clamped to [0, 1]
//    1  van Genuchten, water phase; van Genuchten-Mualem Kr
//    2  van Genuchten, water phase; Brooks-Corey Kr = Se^N
//    3  table, water phase
//    4  van Genuchten, water phase; van Genuchten-Mualem Kr up to S*,
//       exponential above S*
//   11  van Genuchten, air phase with passive water; air-phase Mualem Kr
//   12  van Genuchten, air phase with passive water; air-phase Brooks-Corey Kr
//   13  table, air phase
// For the air-phase codes (above 10) the saturation carried for a cell is the
// air saturation, 1 minus the water saturation.
//
// Soil tables (codes 3 and 13): rows ordered by strictly ascending suction
// psi = z - h; each row holds the suction, the saturation carried for the
// cell and the relative permeability. The saturation is read at the suction
// of the head; the relative permeability is read against the saturation
// column (which may rise or fall with the rows). Tables have at least one
// row: the flow package's define step stops a run whose tabular code has no
// table rows (check_soil_table_size).

#include <string_view>

namespace pelorin {

struct SharedData;

// Lower bound of the relative permeability under the floor switch: the
// 4-byte 1e-8, 9.99999993922529e-09.
inline constexpr double KR_FLOOR = 1.0e-8f;

// Codes whose retention and relative permeability come from per-cell tables.
inline bool is_tabular_soil_code(int code) { return code == 3 || code == 13; }

// Weight w of the second node in a face value (1 - w)*v1 + w*v2. With flag 1
// (upstream weighting) w is 1 when h2 >= h1 and 0 when h2 < h1 or the heads
// do not compare; any other flag gives 0.5 (central weighting). Callers skip
// the first node's value when w >= 0.99 and the second's when w <= 0.01.
void UTIL_UPSTREAM_WEIGHT(int flag, double h1, double h2, double& w);

// Pseudo-soil saturation of head h in a cell from bottom to top: a smooth
// ramp of the relative height b = (h - bottom)/max(|top - bottom|, 1e-6)
// from 0 at the bottom to 1 at the top, with cubic joints near both ends and
// a slope of 1e-5 outside, so the value may lie slightly outside [0, 1].
void SATFUN_PSEUDO_SOIL_SATURATION(double h, double& S, float top, float bottom);

// The pseudo-soil saturation clamped to [0, 1]; with the floor switch
// nonzero a value below KR_FLOOR is raised to KR_FLOOR.
void SATFUN_PSEUDO_SOIL_SAT_CLAMPED(double h, double& S, float top, float bottom, int floor_switch);

// Saturation of the active phase at head h by soil-function code.
//   alpha, n, Sr  van Genuchten parameters of the cell (m = 1 - 1/n)
//   z             reference elevation: the cell top in layer 1, the
//                 4-byte mid-point (top + bottom)*0.5 below
//   hw            water head of the passive water phase (codes above 10)
//   RHOAP, RHOWP, ATMGP, GRAV  air-phase constants (codes above 10)
//   table_head, table_sat, table_size  the cell's table (codes 3 and 13);
//                 may be null for the other codes
// Water phase: 1 at and above z. Air phase: 1e-6 (the 4-byte value) where
// the suction is not positive.
void SATFUN_VG_SATURATION(double h, double& S, float alpha, float n, float Sr, float z, float hw,
                          int code, float RHOAP, float RHOWP, float ATMGP, float GRAV,
                          const float* table_head, const float* table_sat, int table_size);

// Relative permeability of the active phase at saturation S by code.
//   n, Sr         van Genuchten parameters; N the exponent of codes 2 and 12
//   floor_switch  nonzero raises Kr below KR_FLOOR to KR_FLOOR (the flow
//                 package passes ISS: steady-state periods only)
//   S_star, D_star  joint and growth rate of code 4
//   layer_type    LAYCON of the cell's layer: type 4 always uses the
//                 saturation clamped to [0, 1], whatever the code
//   table_sat, table_kr, table_size  the cell's table, for codes 3 and 13
//                 only (a caller of the other codes leaves them out)
// For a code outside the list above, Kr keeps the value it came in with
// (before the floor).
void SATFUN_RELATIVE_PERMEABILITY(double S, double& Kr, int code, float n, float Sr, float N,
                                  int floor_switch, float S_star, float D_star, int layer_type,
                                  const float* table_sat = nullptr, const float* table_kr = nullptr,
                                  int table_size = 0);

// Define-step checks of the soil-function options, for the flow package's
// define step. Each refuses the input (the file and line named, exit status
// 1) when it is wrong, and returns otherwise.
//   - a SOIL_FUNCTION_OPTION outside 0 to 7: call right after the option
//     record was read from `unit`;
//   - a tabular code (3 or 13) with SOIL_TABLE_SIZE below 1: call with the
//     final SOIL_FUNCTION_CODE, after the layer codes have been read (a
//     model whose first layer is not variably saturated uses no tables),
//     and the place of the table-size record.
void check_soil_function_option(const SharedData& s, int unit, int SOIL_FUNCTION_OPTION);
void check_soil_table_size(const SharedData& s, std::string_view place, int SOIL_FUNCTION_CODE,
                           int SOIL_TABLE_SIZE);

}  // namespace pelorin
