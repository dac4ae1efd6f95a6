#pragma once
// The banded direct solver DE45 (slot 10), not built yet: its define step
// stops the run with the line that it is not available in this build; its
// other steps are never reached. The solver replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void DE45_ALLOCATE(SharedData& s);
void DE45_READ_STATIC(SharedData& s);
void DE45_SOLVE(SharedData& s);

}  // namespace pelorin
