#pragma once
// Residual backtracking of the Newton-Raphson iterations (IBACKTR 1): each
// outer iteration is guarded by the sum of squared residuals of the global
// system at the present heads. When the heads of the last solve raise it too
// much against the last accepted iterate, the step of that solve is
// shortened by BFACT and the iteration is formulated again, until the
// residual has fallen by RESRED, the shortened step has become smaller than
// HCLOSE, or BT_MAX_SHORTENINGS shortenings have been made.
//
// The residual R is the sum over the grid, overland and channel rows k with
// IBOUND(k) > 0 (multi-node-well rows are left out) of
//   (NR_RHS(k) - sum over the entries p of row k of NR_A(p) * HNEW(NR_JA(p)))^2,
// in 8-byte arithmetic in the order of the row; with IBONO set only rows and
// columns of the active view take part. It is tested after the rows of the
// global system have been loaded and before the Newton terms, which leave it
// unchanged.
//
// State (SharedData): the accepted iterate h0 and the step s in X
// (HPREV_OFFSET, STEP_VECTOR_OFFSET), BTDAMP, BT_REFERENCE_RESIDUAL,
// BT_INCOMING_RESIDUAL, BT_COUNT and the verdict IBT.
#include "basic/shared_data.hpp"

namespace pelorin {

// Verdicts of UTIL_NR_BACKTRACK_CHECK (IBT).
inline constexpr int BT_ACCEPTED = 0;             // the residual fell enough
inline constexpr int BT_SHORTENED = 1;            // HNEW pulled back: formulate the iteration again
inline constexpr int BT_ACCEPTED_SMALL_STEP = -1; // accepted: the shortened step fell below HCLOSE,
                                                  // or BT_MAX_SHORTENINGS were made
inline constexpr int BT_DIVERGED = 2;             // the residual is not finite: the iterations end
                                                  // as not converged

// Shortenings allowed in one outer iteration before the step is accepted as
// it stands (the step factor BFACT may lie as close to 1 as 0.999999).
inline constexpr int BT_MAX_SHORTENINGS = 10;

// Define pass: HPREV_OFFSET := X_NEXT_FREE, STEP_VECTOR_OFFSET :=
// X_NEXT_FREE + 2N, X_NEXT_FREE += 4N (N = TOTAL_NODE_COUNT); then the two
// lines of the elements used on the listing. A failed write stops the run.
void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s);

// Start of a time step's outer iterations (and of each decoupled surface
// iteration): IBT := 0, BTDAMP := 1, h0 := HNEW of all nodes.
void UTIL_NR_BACKTRACK_INIT(SharedData& s);

// The test of one outer iteration (may run several times with the same
// KITER while it returns IBT 1):
//   KITER 1: the reference residual becomes R + 1e-10 (4-byte 1e-10) and is
//     reported with R as the incoming residual; the heads are not changed.
//   later: R above RESRED times the reference shortens the step: BTDAMP *=
//     BFACT (4-byte), and HNEW := h0 + BTDAMP * s with IBT 1, unless the
//     largest |BTDAMP * s| is below HCLOSE or BT_MAX_SHORTENINGS shortenings
//     were made already; then the heads are accepted as they stand with IBT
//     -1 (the second case also says so on the listing). R at most RESRED
//     times the reference accepts with IBT 0. On acceptance the report
//     (SOLVER_PRINT_INDEX below 2), then reference := R, BTDAMP := 1,
//     BT_COUNT := 0, h0 := HNEW.
//   R not finite is never accepted: the step is shortened while it can be;
//     otherwise (KITER 1, a step that is not finite, a step that cannot be
//     shortened further) IBT := 2 and the listing names the first row whose
//     residual is not finite.
void UTIL_NR_BACKTRACK_CHECK(SharedData& s);

// After the solve and the damping of new heads: s := HNEW - h0, all nodes.
void UTIL_NR_BACKTRACK_STEP(SharedData& s);

// The residual R of the global system at HNEW, and the first row whose
// contribution is not finite (0 when there is none).
struct GlobalResidual {
    double R = 0.0;
    int first_non_finite_row = 0;
};
GlobalResidual global_system_residual(SharedData& s);

}  // namespace pelorin
