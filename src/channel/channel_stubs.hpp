#pragma once
// The steps of channel flow that are not built yet: the channel solute
// sources. The channel input (channel/chf1.hpp), the channel rows of the
// global system (channel/chf1_formulate.hpp), the structure rules
// (channel/rul1.hpp) and the channel budget (channel/chf1_budget.hpp) are
// built; a channel transport run reaches these stubs, and each stops the
// run with the line that it is not available in this build.
#include <array>

#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"

namespace pelorin {

// The channel solute sources of species `species` in the transport system:
// the point sources (flow in column 2, inflow concentration in column 2 +
// species) and the special boundaries with C = 0, each at an active channel
// node through TRA1_FORMULATE_NODE_TERM.
void CHF1_TRANSPORT_SOURCES(SharedData& s, int species);
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, int species);

// The channel parts of the species mass budget: A the channel nodes, B the
// two structure sides of each channel-structure link (each end's STRCHNL
// structure-side row, as the matrix takes them). Rates and accumulators as
// OLF1_MASS_BUDGET (overland/overland_stubs.hpp).
std::array<double, 8> CHF1_TRANSPORT_BUDGET_A(SharedData& s, int species, float depth_floor, int old_saturation_flag,
                                              int cbc_flag);
std::array<double, 8> CHF1_TRANSPORT_BUDGET_B(SharedData& s, int species, float depth_floor, int old_saturation_flag,
                                              int cbc_flag);
// The channel point-source and special-boundary mass fluxes: {rate in,
// rate out} of the step, with their list lines and records.
std::array<double, 2> CHF1_PRINT_SOURCES(SharedData& s, int species, int cbc_flag);
std::array<double, 2> CHF1_PRINT_SPECIAL_BOUNDARIES(SharedData& s, int species, int cbc_flag);

}  // namespace pelorin
