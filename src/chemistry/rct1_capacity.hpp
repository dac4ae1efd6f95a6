#pragma once
// The capacity of a cell for one species: the total amount held in the
// cell's phases (water, air, NAPL, sorbed on the soil) per unit
// concentration of the active phase. Shared by the reactions and the
// transport mass budget.
#include "basic/shared_data.hpp"

namespace pelorin {

// The cell scratch of the capacity (SORPTION_COMMON): what the caller loads
// for one cell and species before it asks for the cell's capacity.
struct SorptionCommon {
    double volume = 0.0, porosity = 0.0, saturation = 0.0, saturation_old = 0.0;
    double inactive_saturation = 0.0, inactive_saturation_old = 0.0;
    double napl_saturation = 0.0, napl_saturation_old = 0.0;
    int phase_code = 0, IEQPART = 0, LINR = 0;
    double knw = 0.0, kgw = 0.0, kng = 0.0, conversion = 1.0, sorption = 0.0, exponent = 1.0;
};

// The sorbed amount per unit concentration: K·f for a linear isotherm
// (code 0 or 1); for a Freundlich isotherm (code 2 or more) 0 at c <= 0,
// else K·(f·c)^(n-1)·f in 4-byte arithmetic, capped at 1e15.
float RCT1_ISOTHERM(double K, double c, double n, double f, int code);

// The cell's capacity for species `species` at concentration c: V·φ·S of the
// active phase, plus the inactive phase's share (with partitioning on), plus
// the NAPL's (with NAPL partitioning), plus the sorbed amount (with an
// isotherm). V·φ is rounded to a 4-byte real.
double RCT1_RETARDATION(SharedData& s, const SorptionCommon& cell, double c, int species);

// From a total amount T in the cell and the capacity R at a first guess,
// the concentration c with c·R(c) = T: one division for no or linear
// sorption; with a Freundlich isotherm a fixed-point iteration of at most 20
// passes, closed at 1e-10. R becomes the capacity at the result. A cell
// that holds nothing (R = 0) gives 0.
double RCT1_DISSOLVED_FROM_TOTAL(SharedData& s, const SorptionCommon& cell, double T, double& R, int species);

// The Monod ratio c / (K + c) in 4-byte precision: 0 for c <= 0, 1 when
// K + c <= 0. With the arguments swapped, (K, c), the inhibition factor.
float RCT1_MONOD_RATIO(double c, double K);

}  // namespace pelorin
