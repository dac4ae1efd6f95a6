#pragma once
// The parts of the global sparse Newton-Raphson system not built yet: the
// Newton terms of the overland and channel domains. They are reached only
// with a sparse solver, Newton-Raphson on and the overland (25) or channel
// (26) slot on, and those packages' define steps stop such a run first;
// reached all the same, each stops the run with the line that it is not
// available in this build. Each is replaced here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void NR_OLF_DERIVATIVES(SharedData& s);
void NR_CHF_DERIVATIVES(SharedData& s);

}  // namespace pelorin
