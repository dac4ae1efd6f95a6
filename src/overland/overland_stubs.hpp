#pragma once
// The steps of overland flow and of the surface-water coupling that are not
// built yet: the budget of the overland package and the decoupled surface
// iteration. The overland input and formulation are built
// (overland/olf1.hpp, overland/ifl1.hpp, overland/olf1_formulate.hpp); a
// coupled run with overland flow reaches the budget stub after its first
// time step, a decoupled run the coupling stubs at its first attempt, and
// each stops the run with the line that it is not available in this build.
#include "basic/shared_data.hpp"

namespace pelorin {

void OLF1_BUDGET(SharedData& s);

void SWCPL_ALLOCATE(SharedData& s);
void SWCPL_ZERO(SharedData& s);
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s);
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s);
// HOLD of the overland and channel nodes := SURFACE_HOLD_SAVE.
void SWCPL_COPY_REAL(SharedData& s);

}  // namespace pelorin
