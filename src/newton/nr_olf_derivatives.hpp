#pragma once
// Newton-Raphson terms of the overland rows. The overland formulation loads
// its rows with lagged coefficients: each face between two overland nodes
// carries T = Kr G C at the heads of the iteration (Kr the upstream
// relative conductance, G the gradient factor, C the static face factor),
// and the link to the groundwater a lagged depth fraction. These routines
// turn them into the linearisation of the same equations:
//  - every face: the lagged entries are replaced by the derivatives of the
//    face flow Q = T (H2 - H1) by both heads (relative conductances, the
//    gradient factor with IMPGOL 1, the smoothed effective heads with
//    ISCHEME 0), and the right-hand side takes S h1 + U h2 - Q;
//  - the link (ISCHEME 1): the derivative of the depth fraction enters the
//    overland row and the row of the cell beneath (the lagged coefficient
//    stays);
//  - a row whose diagonal is still practically 0 is tied at its head.
// Each term J added to NR_A is matched by J h in NR_RHS of the same row,
// so the rows keep their residual at the heads they were formed at (with
// ISCHEME 0 the face flow is that of the effective heads) and the solve
// yields the Newton update.
#include "basic/shared_data.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

// Every outer iteration with NR_FLAG not 0 and overland flow on, after the
// grid and well-bore Newton terms and before the channel terms and the
// solve (and in the decoupled surface iterations with the same data): the
// relative conductances of p must be those of HNEW and the overland rows
// those of the current formulation. Stage one writes the derivative of the
// relative conductance of every node (OLF_NODE_KR_DERIVATIVE_AT with
// KRSILOL 0, else OKROHSIL per side), one-sided against the stored value
// with step NR_PERTURBATION; then NR_OLF_CONNECTION_TERMS. HNEW is raised
// for one gradient-factor evaluation at a time and put back bit for bit.
void NR_OLF_DERIVATIVES(SharedData& s, OverlandPackage& p, const InfiltrationPackage& infiltration);

// The second stage: the faces within rows, the faces between rows, the
// link to the uppermost active cell of each column (ISCHEME 1; not at a
// node listed for analytic infiltration while that package is on; both
// rows skip a link whose pair the pattern lacks), and the empty rows
// (diagonal below 1e-10: -1e20 with ISCHEME 0, else -1).
void NR_OLF_CONNECTION_TERMS(SharedData& s, OverlandPackage& p, const InfiltrationPackage& infiltration);

}  // namespace pelorin
