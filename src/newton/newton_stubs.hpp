#pragma once
// The global sparse Newton-Raphson system, not built yet. Its routines are
// reached only with a sparse solver (slots 13, 34, 35), with residual
// backtracking (IBACKTR, set by those solvers) or with variably-saturated
// layers, and every one of them stops the run with the line that it is not
// available in this build. The one exception is clear_global_matrix, which the
// step start calls in every step: without the global system there is nothing
// to clear. The global system replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s);
// Pattern of the global system over TOTAL_NODE_COUNT rows.
void UTIL_NR_BUILD_STRUCTURE(SharedData& s);
void UTIL_NR_BACKTRACK_INIT(SharedData& s);
void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s);
void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s);
// Sets IBT: 1 when HNEW was pulled back along the last step.
void UTIL_NR_BACKTRACK_CHECK(SharedData& s);
void UTIL_NR_BACKTRACK_STEP(SharedData& s);
void UTIL_NR_GW_JACOBIAN(SharedData& s);
void NR_OLF_DERIVATIVES(SharedData& s);
void NR_CHF_DERIVATIVES(SharedData& s);
// HNEW into HPREV over rows SOLVER_ROW_FIRST..SOLVER_ROW_LAST.
void UTIL_COPY_2D_DOUBLE(SharedData& s);
// Relaxation of the new heads after a solve (the flags of a groundwater solve).
void UTIL_NR_DAMP_NEW_HEADS(SharedData& s);

// Step start: every entry of NR_A := 0 where the global system exists.
void clear_global_matrix(SharedData& s);

}  // namespace pelorin
