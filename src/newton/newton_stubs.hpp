#pragma once
// The part of the global sparse Newton-Raphson system not built yet: the
// Newton terms of the channel domain. It is reached only with a sparse
// solver, Newton-Raphson on and the channel slot (26) on, and that
// package's define step stops such a run first; reached all the same, it
// stops the run with the line that it is not available in this build. It
// is replaced here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void NR_CHF_DERIVATIVES(SharedData& s);

}  // namespace pelorin
