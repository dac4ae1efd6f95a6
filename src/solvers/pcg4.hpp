#pragma once
// Conjugate-gradient solution package of the global sparse system: at every
// outer iteration the system of all nodes (grid cells, overland, channel and
// multi-node-well nodes) is factored incompletely without fill and solved by
// ORTHOMIN, or by plain preconditioned conjugate gradients when no
// orthogonalisations are asked for; the head changes decide convergence.
// PCG4 always solves the full system (IBONO is read and set to 0). The
// pattern of the system is built by UTIL_NR_BUILD_STRUCTURE in the read pass;
// the package has no read step of its own.
#include "basic/shared_data.hpp"
#include "solvers/orthomin.hpp"

namespace pelorin {

struct Pcg4Package {
    int unit = 0;          // input file, slot PG4
    int NORTH_SLOTS = 1;   // SOLVER_NORTH, or 1 when it is 0
    // 1-based starts in X of the work vectors of the inner solver (8-byte)
    int ORTHO_P_AT = 1, ORTHO_W_AT = 1, ORTHO_R_AT = 1, ORTHO_PS_AT = 1;
    int ORTHO_Q_AT = 1, ORTHO_QS_AT = 1, ORTHO_QQ_AT = 1;

    OrthominWork work(SharedData& s) const;
};

// Define: banner, the two input records, the closure criteria and their
// echo, the Newton-Raphson options, and the reservation of the work vectors,
// NR_RHS, the change records and the Newton storage in X. Iteration limits
// below 1 stop the run with a message.
void PCG4_ALLOCATE(SharedData& s, Pcg4Package& p);

// One outer iteration, after the grid rows (UTIL_NR_LOAD_GW_COEFFICIENTS),
// the other rows and the Newton terms are in NR_A and NR_RHS, for the rows
// NR_FIRST_ROW..NR_LAST_ROW: HPREV := HNEW there, factor, solve into HNEW,
// LINEAR_SOLVE_CLOSED (1 when the inner solve met its closure, see
// PCG4_ORTHOMIN), entry KITER of the change records, CONVERGED_FLAG (1
// converged: head change within HCLOSE with the solve closed; 0 not; 2 a
// change above 1e15 or not finite; 2 becomes 0 in a steady period),
// LAST_MAX_HEAD_CHANGE and, at the end of the step, the step report.
void PCG4_SOLVE(SharedData& s, Pcg4Package& p);

}  // namespace pelorin
