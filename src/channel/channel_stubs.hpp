#pragma once
// The steps of channel flow that are not built yet: the channel budget, the
// recharge hand-over and the channel solute sources. The channel input
// (channel/chf1.hpp), the channel rows of the global system
// (channel/chf1_formulate.hpp) and the structure rules (channel/rul1.hpp)
// are built; a channel run reaches these stubs at the end of its first time
// step, and each stops the run with the line that
// it is not available in this build.
#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"

namespace pelorin {

void CHF1_BUDGET(SharedData& s);
// The recharge budget's hand-over of the recharge of columns that hold
// channel nodes (ICHRCH 2): each active channel node takes its share of
// RECH out of the caller's term (BUFF under cbc_mode, the transport column,
// the nodal balance, the zone flows and the two rates).
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, View<float> RECH, View<float> recharge_mass_flux, int cbc_mode,
                               double& rate_in, double& rate_out);
// The channel solute sources of species `species` in the transport system:
// the point sources (flow in column 2, inflow concentration in column 2 +
// species) and the special boundaries with C = 0, each at an active channel
// node through TRA1_FORMULATE_NODE_TERM.
void CHF1_TRANSPORT_SOURCES(SharedData& s, int species);
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, int species);

}  // namespace pelorin
