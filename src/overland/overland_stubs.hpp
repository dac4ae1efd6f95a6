#pragma once
// Overland flow, analytic infiltration and the surface-water coupling, not
// built yet. The overland define step stops the run with the line that the
// package is not available in this build; the other steps are never reached
// (the infiltration define and the decoupled-iteration arrays are reached
// only with overland or channel flow on). The one exception is
// OLF1_HEAD_FLOOR, which the step start calls in every step: without overland
// and channel nodes there is no surface head to raise. The overland package
// replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void OLF1_ALLOCATE(SharedData& s);
void OLF1_READ_STATIC(SharedData& s);
void OLF1_READ_PERIOD(SharedData& s);
void OLF1_READ_PERIOD_ARRAYS(SharedData& s);
void OLF1_FORMULATE(SharedData& s);
void OLF1_REL_CONDUCTANCE_GRID(SharedData& s);
void OLF1_REL_CONDUCTANCE_NODES(SharedData& s);
void OLF1_BUDGET(SharedData& s);

void IFL1_DEFINE(SharedData& s);
void IFL1_READ_PERIOD(SharedData& s);

void SWCPL_ALLOCATE(SharedData& s);
void SWCPL_ZERO(SharedData& s);
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s);
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s);
// HOLD of the overland and channel nodes := SURFACE_HOLD_SAVE.
void SWCPL_COPY_REAL(SharedData& s);

// Step start: surface heads below their bed raised to it (IOLFCPL, ICHFCPL above 0).
void OLF1_HEAD_FLOOR(SharedData& s);

}  // namespace pelorin
