#pragma once
// The parts of the global sparse Newton-Raphson system not built yet:
// residual backtracking, the Newton terms and the damping of new heads. They
// are reached only with a sparse solver (slots 13, 34, 35), with residual
// backtracking (IBACKTR, set by those solvers) or with variably-saturated
// layers, and every one of them stops the run with the line that it is not
// available in this build. Each is replaced here when it is built. The
// pattern, the loaders and the sparse utility routines are built
// (newton/global_system.hpp, included here for the driver).
#include "basic/shared_data.hpp"
#include "newton/global_system.hpp"

namespace pelorin {

void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s);
void UTIL_NR_BACKTRACK_INIT(SharedData& s);
// Sets IBT: 1 when HNEW was pulled back along the last step.
void UTIL_NR_BACKTRACK_CHECK(SharedData& s);
void UTIL_NR_BACKTRACK_STEP(SharedData& s);
void UTIL_NR_GW_JACOBIAN(SharedData& s);
void NR_OLF_DERIVATIVES(SharedData& s);
void NR_CHF_DERIVATIVES(SharedData& s);
// Relaxation of the new heads after a solve (the flags of a groundwater solve).
void UTIL_NR_DAMP_NEW_HEADS(SharedData& s);

}  // namespace pelorin
