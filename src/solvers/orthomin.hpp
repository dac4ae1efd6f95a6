#pragma once
// ORTHOMIN solver of a compressed-row system (the global system, or any
// matrix of the same row layout) over a block of consecutive rows, with an
// incomplete LU factor of the matrix's own pattern as preconditioner:
// preconditioned conjugate gradients when the number of orthogonalisations
// is 0, else ORTHOMIN with that many stored directions. It updates the
// solution in place, stops on the closure test or its iteration limit, and
// writes an iteration table, a limit message and a summary by the print
// index. It allocates nothing: every vector comes from the caller.
#include <cstdint>

#include "basic/workspace.hpp"

namespace pelorin {

// The caller's work vectors, 8-byte values: P, Q, W, R of N rows; PS and QS
// of N rows by S columns and QQ of S values, S the number of direction
// slots (NORTH, or 1 when NORTH is 0).
struct OrthominWork {
    DoubleView P;   // preconditioned residual, then the search direction
    DoubleView Q;   // product of the matrix with the direction
    DoubleView W;   // scratch
    DoubleView R;   // residual
    DoubleView PS;  // stored directions
    DoubleView QS;  // stored products
    DoubleView QQ;  // squared norms of the stored products
};

// Values of the last completed iteration of any call, kept between calls.
struct OrthominKept {
    double XRATIO = 0.0;  // |OMEGA| * |P| / |x|
    double DXNORM = 0.0;  // |OMEGA| * |P|
    double RATIO = 0.0;   // |R| / |R at the start of the call|
    double ADCMAX = 0.0;  // largest change of x in the iteration
    double OMEGA = 0.0;   // step length
};

// Solves rows F..L of A x = B for column c of X (N rows by any number of
// columns), the rows whose ACT is not 0 taking part; LU is the factor of
// UTIL_NR_ILU_FACTOR of the same rows. Converged when XRATIO <= RELC,
// RATIO <= ABSC and ADCMAX <= ABSC. After MAXIT iterations without
// convergence writes the limit message ("ASSUME CONVERGENCE") on the
// console and the listing and returns; a vanishing step length ends the
// iterations without a change. Print index 0 or less: iteration table;
// 1 or less: summary; any: the limit message. Columns of rows outside F..L
// are held at their values in X. Returns true when the block is solved: the
// closure test passed, or the residual at the start or at the end is within
// ABSC (no active row whose residual, divided by its diagonal, exceeds it:
// a start at the solution, a breakdown at a vanished residual), or the
// iterations broke down where the residual's squares sum below the floor
// of the breakdown test (1e-20); false when they stopped short of these.
bool PCG4_ORTHOMIN(View<const double> A, DoubleView X, DoubleView B, View<const double> LU,
                   const OrthominWork& work, int NORTH, int N, int MAXIT, float RELC, float ABSC,
                   View<const std::int32_t> JA, View<const std::int32_t> IA, int list_unit,
                   int print_index, int c, View<const std::int32_t> ACT, int F, int L);

const OrthominKept& orthomin_kept_values();
// Back to the start values of a run (all 0), for tests.
void orthomin_reset_kept_values();

}  // namespace pelorin
