#pragma once
// The transport steps not built yet: the transport solution, budget and
// output. The basic transport input (transport/tra1.hpp), the
// prescribed-concentration and prescribed-head concentration input
// (transport/pcn1.hpp, transport/hcn1.hpp) and the matrix terms are built;
// a transport run stops at the first of these it reaches with the line that
// the step is not available in this build. `species` is the species number
// of the driver's species loops.
#include "basic/shared_data.hpp"

namespace pelorin {

// TRANSPORT_STEP_FLAGS from the transport output flags.
void TRA1_OUTPUT_FLAGS(SharedData& s);
void TRA1_PRINT_CHANGES(SharedData& s, int species);
void TRA1_OUTPUT(SharedData& s, int species);
void TRA1_BUDGET(SharedData& s, int species);
void TRA1_OUTPUT_IMMOBILE(SharedData& s, int species);
void TRA1_BUDGET_IMMOBILE(SharedData& s, int species);
void TRA1_SPECIES_MASS(SharedData& s);
// Transports the species of TRANSPORT_SPECIES_RANGE over DELT.
void TRA1_SOLVE(SharedData& s);

}  // namespace pelorin
