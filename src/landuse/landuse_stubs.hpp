#pragma once
// Water supply: the solute terms, not built yet. Each stops the run with the
// line that it is not available in this build (the input, the duty update
// and the flow are built: landuse/wss.hpp, landuse/wss_flow.hpp). They
// replace this file when they are built.
#include <array>

#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// The water-supply extraction and reapplication terms of species `species`
// in the transport system, through TRA1_FORMULATE_NODE_TERM.
void WSS_TRANSPORT_TERMS(SharedData& s, int species);
// The water-supply mass fluxes of the species: {rate in, rate out} of the
// step, with their records; the transport budget keeps the cumulative masses.
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
