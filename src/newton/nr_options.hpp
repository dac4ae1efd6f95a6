#pragma once
// Newton-Raphson options and the common workspace of the solvers of the
// global system. Each such solver reads NR_FLAG, BFACT, RESRED and IDMPBOT
// with its own input; the routines here validate and echo them, set IBACKTR
// and NR_PERTURBATION, and reserve in X the right-hand side of the global
// system, the per-iteration records of the largest changes of every domain
// and the storage of the Newton terms.
#include "basic/shared_data.hpp"

namespace pelorin {

// In the define pass, with MXITER and the options as the solver read them
// in the shared data (MXITER at least 1): NR_PERTURBATION := 1e-6; NR_FLAG
// := 0 while SIP (9), SOR (11) or PG2 (15) is on; BFACT outside
// [1e-6, 0.999999] becomes 0.2, RESRED below 1e-6 becomes 1e15; IBACKTR :=
// 1 exactly when NR_FLAG is 1 and RESRED is below 1e14. Echoes the options,
// then reserves from X_NEXT_FREE on, in this order: NR_RHS (2 elements per
// node; only while the multigrid interface, slot LMG, is off), the grid,
// overland (with overland nodes), channel (for the channel count raised to
// at least 1) and multi-node-well (with wells) change records, and with
// NR_FLAG set the per-cell derivative and either the per-node overland
// derivative or, with KRSILOL set, the allocated OKROHSIL.
void UTIL_NR_SETUP(SharedData& s);

// The steps of UTIL_NR_SETUP with NR_RHS given `rhs_elements_per_node`
// elements per node (PCG4 reserves 4, of which it uses the first 2).
void nr_setup_with_rhs_size(SharedData& s, int rhs_elements_per_node);

// The view of the active nodes (IBONO) is built once per run and cannot
// follow a cell that wets later: with IBONO set and wetting of dry cells on
// (the flow package's IWDFLG not 0) writes a message on the listing and
// stops the run. To be called by the define step of a solver that keeps
// IBONO, after its final value is known.
void UTIL_NR_CHECK_ACTIVE_VIEW(SharedData& s, int IWDFLG);

}  // namespace pelorin
