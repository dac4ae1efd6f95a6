// Solver packages not built yet (see solver_stubs.hpp).
#include "solvers/solver_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void SAMG_ALLOCATE(SharedData& s) { stop_not_available(s, "SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE"); }
void SAMG_READ_STATIC(SharedData& s) { stop_not_available(s, "SAMG_READ_STATIC"); }
void SAMG_SOLVE(SharedData& s) { stop_not_available(s, "SAMG_SOLVE"); }

}  // namespace pelorin
