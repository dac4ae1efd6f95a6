#pragma once
// Transport set-up, boundary terms, solution, budget and output, not built
// yet. A run with transport (RUN_MODE not 0) stops at the transport define
// step with the line that transport is not available in this build; the
// other steps are never reached. Transport replaces this file when it is
// built. `species` is the species number of the driver's species loops.
#include "basic/shared_data.hpp"

namespace pelorin {

void TRA1_ALLOCATE(SharedData& s);
void TRA1_DENSITY_ALLOCATE(SharedData& s);
void PCN1_ALLOCATE(SharedData& s);
void TRA1_READ_STATIC(SharedData& s);
void TROL_READ_STATIC(SharedData& s);
void TRCH_READ_STATIC(SharedData& s);
void HCN1_ALLOCATE(SharedData& s);
void HCN1_READ_PERIOD(SharedData& s);
void PCN1_READ_PERIOD(SharedData& s);

// TRANSPORT_STEP_FLAGS from the transport output flags.
void TRA1_OUTPUT_FLAGS(SharedData& s);
void TRA1_IMMOBILE_UPDATE(SharedData& s, int species);
void TRA1_PRINT_CHANGES(SharedData& s, int species);
void TRA1_OUTPUT(SharedData& s, int species);
void TRA1_BUDGET(SharedData& s, int species);
void TRA1_OUTPUT_IMMOBILE(SharedData& s, int species);
void TRA1_BUDGET_IMMOBILE(SharedData& s, int species);
void TRA1_SPECIES_MASS(SharedData& s);
// Transports the species of TRANSPORT_SPECIES_RANGE over DELT.
void TRA1_SOLVE(SharedData& s);

}  // namespace pelorin
