#pragma once
// The steps of the conduit flow process that are not built yet. Each stops
// the run with the line that it is not available in this build, unless the
// run's mode gives it nothing to do: the pipe steps do nothing in a run of
// conduit layers alone (CFP_MODE 2), where the period step also has no
// recharge file to read. The read pass (cfp1.hpp) with its network step
// (cfp1_network.hpp) and the conduit layers (cfp1_layers.hpp) are built; a
// run with pipes stops at its first later step, the period input.
#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

void CFP1RCH1RP(SharedData& s, ConduitData& c, int CRCH_UNIT);
void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData& c, int CRCH_UNIT);
// pass 1 inside the flow iterations, 2 once after them.
void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData& c, int pass);
void CFP1_BUDGET(SharedData& s, ConduitData& c, int COC_UNIT, int LENUNIT);

}  // namespace pelorin
