#pragma once
// The steps of the surface-water coupling that are not built yet: the
// decoupled surface iteration. The overland input, formulation, budget and
// transport terms are built (overland/olf1.hpp, overland/ifl1.hpp,
// overland/olf1_formulate.hpp, overland/olf1_budget.hpp,
// overland/olf1_transport.hpp); a decoupled run reaches the coupling stubs at
// its first attempt, and each stops the run with the line that it is not
// available in this build.
#include "basic/shared_data.hpp"

namespace pelorin {

void SWCPL_ALLOCATE(SharedData& s);
void SWCPL_ZERO(SharedData& s);
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s);
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s);
// HOLD of the overland and channel nodes := SURFACE_HOLD_SAVE.
void SWCPL_COPY_REAL(SharedData& s);

}  // namespace pelorin
