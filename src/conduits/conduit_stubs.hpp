#pragma once
// The steps of the conduit flow process that are not built yet. Each stops
// the run with the line that it is not available in this build. The read
// pass (CFP1AR, cfp1.hpp) with its network step (cfp1_network.hpp) is built;
// a run with the conduit process stops at its first later step, the period
// input.
#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

void CFP1RCH1RP(SharedData& s, ConduitData& c, int CRCH_UNIT);
void CFP1_WRITE_TURBLAM(SharedData& s, ConduitData& c);
void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData& c, int CRCH_UNIT);
void CFP1_FORMULATE_LAYERS(SharedData& s, ConduitData& c);
// pass 1 inside the flow iterations, 2 once after them.
void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData& c, int pass);
void CFP1_BUDGET(SharedData& s, ConduitData& c, int COC_UNIT, int LENUNIT);

}  // namespace pelorin
