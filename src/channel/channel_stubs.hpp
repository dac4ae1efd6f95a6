#pragma once
// Channel flow and the structure rules, not built yet: the channel define
// step stops the run with the line that the package is not available in this
// build; the other steps are never reached. The channel package replaces this
// file when it is built.
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

void CHF1_DEFINE(SharedData& s);
void CHF1_READ_STATIC(SharedData& s);
// period: 1 in the read pass, KPER later.
void CHF1_READ_PERIOD(SharedData& s, int period);
void CHF1_FORMULATE(SharedData& s);
void CHF1_BUDGET(SharedData& s);
// The recharge budget's hand-over of the recharge of columns that hold
// channel nodes (ICHRCH 2): each active channel node takes its share of
// RECH out of the caller's term (BUFF under cbc_mode, the transport column,
// the nodal balance, the zone flows and the two rates).
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, View<float> RECH, View<float> recharge_mass_flux, int cbc_mode,
                               double& rate_in, double& rate_out);

// The subsurface cell (node number) to which each channel node 1..MXCHN is
// connected, for the zone budget; empty while the run has no channel nodes.
std::vector<int> CHF1_CHANNEL_CELLS(const SharedData& s);

void RUL1_READ_STATIC(SharedData& s);
void RUL1_STORE_TRIGGER_HISTORY(SharedData& s);

}  // namespace pelorin
