#pragma once
// Solver packages not built yet: the solvers of the global sparse system
// other than PCG4 (the multigrid interface SAMG, slot 34; PCG5, slot 35). The define step of
// each stops the run with the line that the solver is not available in this
// build; the other steps are never reached. Each solver replaces its entries
// here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void SAMG_ALLOCATE(SharedData& s);
void SAMG_READ_STATIC(SharedData& s);
void SAMG_SOLVE(SharedData& s);

void PCG5_ALLOCATE(SharedData& s);
void PCG5_SETUP(SharedData& s);
void PCG5_SOLVE(SharedData& s);

}  // namespace pelorin
