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

}  // namespace pelorin
