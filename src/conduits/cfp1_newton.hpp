#pragma once
// The heads of the pipe network's nodes for given aquifer heads: a
// Newton-Raphson iteration on the dense node system, with one step of
// iterative refinement of every linear solve, a relaxed head step and a
// fresh regime decision for every tube in every iteration.
//
// Node equations (node i is row i of NBR): a computed node balances the
// flows that leave it through its tubes and into its cell (when the cell's
// IBOUND is not 0, node_exchange at HCON and the cell's HNEW: both heads
// taken no lower than the conduit bottom) against its direct recharge QDIR;
// a fixed node has HCON less its fixed head (FIXED_HEAD less the datum
// adjustment). Every tube is taken full here, with the law of its present
// regime. The network is at steady state for the aquifer heads: no storage
// term, HNEW never changes.
#include <span>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

// Iterates from the heads in HCON. On convergence (CFP_NR_CONVERGED 1 after
// CFP_NR_ITERATIONS iterations) HCON holds the heads of the last residual and
// HCON_ITER one relaxed step ahead of them, the heads to couple with. A call
// that does not converge ends with HCON equal to HCON_ITER, the heads after
// the last step, and writes nothing. The iteration cannot converge in its
// first two iterations while a tube is turbulent, and never on a head change
// that is not a number. With CFP_NR_PRINT_FLAG 1 the listing gets the
// iteration table (KITER only appears in it). A zero Jacobian row (a
// computed node whose exchange and tube derivatives are all zero, such as
// one in an inactive cell whose turbulent tubes have no head difference)
// stops the run in the LU decomposition.
void CFP1_NEWTON_RAPHSON(SharedData& s, ConduitData& c, int KITER);

// CFP_NR_RESIDUAL := the residual of every node equation at HCON.
void CFP1_NR_RESIDUAL(SharedData& s, ConduitData& c);
// CFP_NR_MATRIX := the Jacobian of the node equations at HCON. A tube's
// off-diagonal entry is set, so of two tubes joining the same two nodes the
// later slot's derivative stands there, while both enter the diagonal.
void CFP1_NR_JACOBIAN(SharedData& s, ConduitData& c);
// One step of iterative improvement of x as a solution of a x = b, with lu
// and pivot the factors of a from CFP1_LU_DECOMPOSE (leading dimension lda).
void CFP1_IMPROVE_SOLUTION(SharedData& s, std::span<const double> a, std::span<const double> lu, int n, int lda,
                           std::span<const double> pivot, std::span<const double> b, std::span<double> x);
// sum(i) := a(i) + b(i), i = 1..n.
void CFP1_ADD_VECTORS(std::span<const double> a, std::span<const double> b, std::span<double> sum, int n);
// b(i,j) := a(i,j) for i = 1..n, j = 1..m; both column-major with n rows.
void CFP1_COPY_MATRIX(std::span<const double> a, std::span<double> b, int n, int m);

}  // namespace pelorin
