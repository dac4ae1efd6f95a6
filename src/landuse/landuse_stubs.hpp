#pragma once
// Land use and water supply, not built yet. The define step of land use
// (LUP1) stops the run with the line that it is not available in this
// build; its other steps and the water-supply routines are never reached.
// They replace this file when they are built.
#include <array>

#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

void LUP1_ALLOCATE(SharedData& s);
void LUP1_READ_STATIC(SharedData& s);
// Sets LUP_NEXT_TIME, the time of the next land-use change.
void LUP1_ADVANCE(SharedData& s, RateArray potential_et);
void WSS_FORMULATE(SharedData& s);
void WSS_BUDGET(SharedData& s);
// The water-supply extraction and reapplication terms of species `species`
// in the transport system, through TRA1_FORMULATE_NODE_TERM.
void WSS_TRANSPORT_TERMS(SharedData& s, int species);
// The water-supply mass fluxes of the species: {rate in, rate out} of the
// step, with their records; the transport budget keeps the cumulative masses.
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
