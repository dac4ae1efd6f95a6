#pragma once
// Water supply: the flow terms, the budget and the solute terms, not built
// yet. Each stops the run with the line that it is not available in this
// build (the input and the duty update are built: landuse/wss.hpp). They
// replace this file when they are built.
#include <array>

#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

void WSS_FORMULATE(SharedData& s);
void WSS_BUDGET(SharedData& s);
// The water-supply extraction and reapplication terms of species `species`
// in the transport system, through TRA1_FORMULATE_NODE_TERM.
void WSS_TRANSPORT_TERMS(SharedData& s, int species);
// The water-supply mass fluxes of the species: {rate in, rate out} of the
// step, with their records; the transport budget keeps the cumulative masses.
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
