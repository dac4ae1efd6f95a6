#pragma once
// Water supply, not built yet. The land-use read step calls its static
// input when IWSS is not 0, which stops the run with the line that it is
// not available in this build; its other steps are never reached. They
// replace this file when they are built.
#include <array>

#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// The water-supply input on `unit` (the land-use file or its own).
void WSS_READ_STATIC(SharedData& s, int unit);
// The duty factors of the step, from the land-use advance.
void WSS_UPDATE_DUTY(SharedData& s);
void WSS_FORMULATE(SharedData& s);
void WSS_BUDGET(SharedData& s);
// The water-supply extraction and reapplication terms of species `species`
// in the transport system, through TRA1_FORMULATE_NODE_TERM.
void WSS_TRANSPORT_TERMS(SharedData& s, int species);
// The water-supply mass fluxes of the species: {rate in, rate out} of the
// step, with their records; the transport budget keeps the cumulative masses.
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
