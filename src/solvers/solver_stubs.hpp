#pragma once
// Solver packages not built yet: the solver of the global sparse system
// PCG5 (slot 35). The define step of
// each stops the run with the line that the solver is not available in this
// build; the other steps are never reached. Each solver replaces its entries
// here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void PCG5_ALLOCATE(SharedData& s);
void PCG5_SETUP(SharedData& s);
void PCG5_SOLVE(SharedData& s);

}  // namespace pelorin
