#pragma once
// Conduit flow, not built yet: its set-up in the read pass (CFP1AR) stops
// the run with the line that it is not available in this build; the other
// steps are never reached. Conduit flow replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void CFP1AR(SharedData& s);
void CFP1RCH1RP(SharedData& s);
void CFP1_WRITE_TURBLAM(SharedData& s);
void CFP1_ADVANCE_EXCHANGE(SharedData& s);
void CFP1_FORMULATE_LAYERS(SharedData& s);
// pass 1 inside the flow iterations, 2 once after them.
void CFP1_SOLVE_AND_COUPLE(SharedData& s, int pass);
void CFP1_BUDGET(SharedData& s);

}  // namespace pelorin
