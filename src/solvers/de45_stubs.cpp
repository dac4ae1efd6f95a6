// The banded direct solver, not built yet (see de45_stubs.hpp).
#include "solvers/de45_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void DE45_ALLOCATE(SharedData& s) { stop_not_available(s, "DE45 -- D4 DIRECT SOLUTION PACKAGE"); }
void DE45_READ_STATIC(SharedData& s) { stop_not_available(s, "DE45_READ_STATIC"); }
void DE45_SOLVE(SharedData& s) { stop_not_available(s, "DE45_SOLVE"); }

}  // namespace pelorin
