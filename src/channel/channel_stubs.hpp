#pragma once
// The steps of channel flow and of the structure rules that are not built
// yet: the channel formulation and budget, the recharge hand-over, and the
// structure rules. The channel input (channel/chf1.hpp) and the channel rows
// of the global pattern are built; a channel run reaches these stubs at its
// first time step (a file with structure rules at its rules header), and
// each stops the run with the line that it is not available in this build.
#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"

namespace pelorin {

void CHF1_FORMULATE(SharedData& s);
void CHF1_BUDGET(SharedData& s);
// The recharge budget's hand-over of the recharge of columns that hold
// channel nodes (ICHRCH 2): each active channel node takes its share of
// RECH out of the caller's term (BUFF under cbc_mode, the transport column,
// the nodal balance, the zone flows and the two rates).
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, View<float> RECH, View<float> recharge_mass_flux, int cbc_mode,
                               double& rate_in, double& rate_out);

// The rule tables, sized from the rules header of the channel static input
// (MXRULS, NWORK) and NSTRUCT; among them the structure states STRKR.
void RUL1_ALLOCATE(SharedData& s, ChannelPackage& p);
void RUL1_READ_STATIC(SharedData& s);
void RUL1_STORE_TRIGGER_HISTORY(SharedData& s);

}  // namespace pelorin
