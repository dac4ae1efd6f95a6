#pragma once
// Reactions, not built yet: the reaction define step stops the run with the
// line that the package is not available in this build; the other steps are
// never reached. The reactions replace this file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

// Whether the NAPL flash (equilibrium partitioning of the species between
// NAPL, water and air) is part of this build. The transport set-up stops a
// run that asks for it (IEQPART 2) while it is not; the chemistry that
// builds the flash sets this to true.
constexpr bool NAPL_FLASH_BUILT = false;

void RCT1_DEFINE(SharedData& s);
// domain: 0 the active domain, 1 the immobile domain.
void RCT1_READ_STATIC(SharedData& s, int domain);


// The cell scratch of the retardation capacity (SORPTION_COMMON): what the
// species budget loads for one cell and species before it asks for the
// cell's mass per unit concentration.
struct SorptionCommon {
    double volume = 0.0, porosity = 0.0, saturation = 0.0, saturation_old = 0.0;
    double inactive_saturation = 0.0, inactive_saturation_old = 0.0;
    double napl_saturation = 0.0, napl_saturation_old = 0.0;
    int phase_code = 0, IEQPART = 0, LINR = 0;
    double knw = 0.0, kgw = 0.0, kng = 0.0, conversion = 1.0, sorption = 0.0, exponent = 1.0;
};
// The cell's mass per unit concentration at concentration c of species
// `species` (reached only with reactions or salt chemistry on).
double RCT1_RETARDATION(SharedData& s, const SorptionCommon& cell, double c, int species);

}  // namespace pelorin
