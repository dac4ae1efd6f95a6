#pragma once
// Pieces that the solver packages of the global sparse system share: their
// first input record with the iteration limits, and the end of every solve
// (the change scan, the convergence flag, the largest change of the
// iteration and the step report).
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// The items of the first record that stay with the package.
struct GlobalSolverFirstRecord {
    int inner_limit = 0;   // iterations of every inner solve
    int ibono = 0;         // only active nodes enter the solver (as read)
};

// Reads record 1 (MXITER, the inner limit, NR_FLAG, BFACT, RESRED, IDMPBOT,
// IBONO) in fixed 10-column fields or free format: MXITER is taken only
// while no cell-system solver (SIP, SOR, PG2) is on; the Newton-Raphson
// options go into the shared data as read. A read error or the end of the
// file stops the run with the file layer's console message.
GlobalSolverFirstRecord read_global_solver_first_record(SharedData& s, int unit);

// Writes " MAXIMUM OF" MXITER " CALLS OF SOLUTION ROUTINE" and the line of
// the inner limit, then refuses limits below 1 (while no cell-system solver
// sets MXITER): "<package> ERROR: <what> IS ...; AT LEAST  1 REQUIRED." and
// the run stops, naming the record last read on `input_unit`, which holds
// them. `inner_what` names the inner limit in that message.
void write_iteration_limits(SharedData& s, int input_unit, int inner_limit, std::string_view package,
                            std::string_view inner_what);

// After a solve has put the new heads into HNEW (HPREV holding those of the
// call's start over NR_FIRST_ROW..NR_LAST_ROW): the change scan of
// UTIL_NR_MAX_HEAD_CHANGE into entry KITER of the change records and
// CONVERGED_FLAG (a 2 becomes 0 in a steady period; a 1 becomes 0 when the
// iteration is not solved: the solver's own tolerance, LINEAR_SOLVE_CLOSED,
// not met, or an inner iteration of the formulation open),
// LAST_MAX_HEAD_CHANGE (the largest change over the domains, at least 1e-20
// in magnitude), and, while NDENS is 0, the step report when the step has
// converged or KITER is MXITER.
void finish_global_solve(SharedData& s);

}  // namespace pelorin
