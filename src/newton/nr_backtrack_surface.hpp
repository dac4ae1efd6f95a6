#pragma once
// Residual backtracking of the surface rows in the decoupled surface
// iterations (IBACKTR 1): the twin of UTIL_NR_BACKTRACK_CHECK over the rows
// SUBSURFACE_NODE_COUNT + 1 .. TOTAL_NODE_COUNT that the surface solve
// solves. It shares the accepted iterate, the step vector, BTDAMP, BT_COUNT
// and BT_REFERENCE_RESIDUAL with the groundwater twin: the groundwater
// iterations start them afresh.
#include "basic/shared_data.hpp"

namespace pelorin {

// R = sum over the surface rows r with IBOUND(r) > 0 of (NR_RHS(r) - sum
// NR_A HNEW over the entries of row r whose column has IBOUND > 0)^2, in
// 8-byte arithmetic.
double surface_row_residual(SharedData& s);

// KITER 1: BT_COUNT := 0, reference := R + 1 (IBT as the sub-step start left
// it). Later: R above RESRED times the reference damps the step by BFACT:
// when the largest damped surface step is below HCLOSE (or BT_MAX_SHORTENINGS
// were made) the heads are accepted with IBT -1, else HNEW := h0 + BTDAMP
// step over the surface rows and IBT 1. R at most RESRED times the
// reference: IBT 0. On acceptance "BACKTRACK COUNT=" / " ACCEPTED RESIDUAL="
// (SOLVER_PRINT_INDEX below 2), then the reference := R, BTDAMP := 1,
// BT_COUNT := 0 and h0 := HNEW over the surface rows.
void UTIL_NR_BACKTRACK_CHECK_SURFACE(SharedData& s);

// step := HNEW - h0 over the surface rows.
void UTIL_NR_BACKTRACK_STEP_SURFACE(SharedData& s);

}  // namespace pelorin
