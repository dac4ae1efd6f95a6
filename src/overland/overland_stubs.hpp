#pragma once
// The steps of overland flow that are not built yet: the overland terms of
// solute transport. The overland input, formulation, budget and the
// decoupled iteration are built (overland/olf1.hpp, overland/ifl1.hpp,
// overland/olf1_formulate.hpp, overland/olf1_budget.hpp, overland/swcpl.hpp);
// each of these stops the run with the line that it is not available in
// this build.
#include <array>

#include "basic/shared_data.hpp"

namespace pelorin {

// The overland solute sources of species `species` in the transport system:
// the overland wells (flow in column 2 of their table, inflow concentration
// in column 2 + species), and the other overland sources with C = 0, each
// at an active overland node through TRA1_FORMULATE_NODE_TERM. Built with
// the overland transport terms.
void OLF1_WELL_MASS_SOURCES(SharedData& s, int species);
void OLF1_MASS_SOURCES(SharedData& s, int species);

// The overland part of the species mass budget: storage, decay and parent
// gains of the wet overland nodes with the depth floor, the old volumes
// those of now when old_saturation_flag is 0. Returns the step rates in the
// order water storage loss, water storage gain, soil storage loss, soil
// storage gain, decay in water, decay on soil, gain in water from parent,
// gain on soil from parent, and adds them times DELT to the species'
// accumulators.
std::array<double, 8> OLF1_MASS_BUDGET(SharedData& s, int species, float depth_floor, int old_saturation_flag,
                                       int cbc_flag);
// The overland well and special-boundary mass fluxes of the species:
// {rate in, rate out} of the step; list lines and records by the
// package's mass-flux unit when cbc_flag is on. The transport budget keeps
// their cumulative masses.
std::array<double, 2> OLF1_WELL_MASS_FLUX(SharedData& s, int species, int cbc_flag);
std::array<double, 2> OLF1_SPECIAL_BOUNDARY_MASS_FLUX(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
