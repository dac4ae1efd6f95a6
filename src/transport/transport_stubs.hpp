#pragma once
// The transport steps not built yet: the immobile-species mass budget. A
// transport run stops at it with the line that the step is not available in
// this build. `species` is the species number of the driver's loops.
#include "basic/shared_data.hpp"

namespace pelorin {

void TRA1_BUDGET_IMMOBILE(SharedData& s, int species);

}  // namespace pelorin
