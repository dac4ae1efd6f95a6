#pragma once
// The steps of overland flow and of the surface-water coupling that are not
// built yet: the formulation, relative conductances and budget of the
// overland package and the decoupled surface iteration. The overland input
// (overland/olf1.hpp, overland/ifl1.hpp) is built; a run with overland flow
// reaches these stubs at its first time step, and each stops the run with
// the line that it is not available in this build. The one exception is
// OLF1_HEAD_FLOOR, which the step start calls in every step: without overland
// and channel nodes there is no surface head to raise.
#include "basic/shared_data.hpp"

namespace pelorin {

void OLF1_FORMULATE(SharedData& s);
void OLF1_REL_CONDUCTANCE_GRID(SharedData& s);
void OLF1_REL_CONDUCTANCE_NODES(SharedData& s);
void OLF1_BUDGET(SharedData& s);

void SWCPL_ALLOCATE(SharedData& s);
void SWCPL_ZERO(SharedData& s);
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s);
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s);
// HOLD of the overland and channel nodes := SURFACE_HOLD_SAVE.
void SWCPL_COPY_REAL(SharedData& s);

// Step start: surface heads below their bed raised to it (IOLFCPL, ICHFCPL above 0).
void OLF1_HEAD_FLOOR(SharedData& s);

}  // namespace pelorin
