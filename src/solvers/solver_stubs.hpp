#pragma once
// Solver packages not built yet: the multigrid interface SAMG (slot 34) of
// the global sparse system. Its define step stops the run with the line
// that the solver is not available in this build; the other steps are
// never reached. It replaces its entries here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void SAMG_ALLOCATE(SharedData& s);
void SAMG_READ_STATIC(SharedData& s);
void SAMG_SOLVE(SharedData& s);

}  // namespace pelorin
