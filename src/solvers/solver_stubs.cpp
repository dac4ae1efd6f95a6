// Solver packages not built yet (see solver_stubs.hpp).
#include "solvers/solver_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {


void PCG5_ALLOCATE(SharedData& s) { stop_not_available(s, "PCG5 -- ITERATIVE SPARSE MATRIX SOLVER"); }
void PCG5_SETUP(SharedData& s) { stop_not_available(s, "PCG5_SETUP"); }
void PCG5_SOLVE(SharedData& s) { stop_not_available(s, "PCG5_SOLVE"); }

}  // namespace pelorin
