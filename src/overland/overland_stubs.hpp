#pragma once
// The steps of the surface-water coupling that are not built yet: the
// decoupled surface iteration and the overland solute sources. The overland input, formulation and budget
// are built (overland/olf1.hpp, overland/ifl1.hpp, overland/olf1_formulate.hpp,
// overland/olf1_budget.hpp); a decoupled run reaches the coupling stubs at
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

// The overland solute sources of species `species` in the transport system:
// the overland wells (flow in column 2 of their table, inflow concentration
// in column 2 + species), and the other overland sources with C = 0, each
// at an active overland node through TRA1_FORMULATE_NODE_TERM. Built with
// the overland transport terms.
void OLF1_WELL_MASS_SOURCES(SharedData& s, int species);
void OLF1_MASS_SOURCES(SharedData& s, int species);

}  // namespace pelorin
