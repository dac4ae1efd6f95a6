#pragma once
// Aquifer package not built yet: transient leakage (TLK1). Its define step
// stops the run with the line that the package is not available in this build; the other steps are never reached.
// The package replaces its entries here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void TLK1_ALLOCATE(SharedData& s);
void TLK1_READ_STATIC(SharedData& s);
void TLK1_SAVE_RESTART(SharedData& s);
void TLK1_ADVANCE(SharedData& s);
void TLK1_FORMULATE(SharedData& s);
void TLK1_BUDGET(SharedData& s);

}  // namespace pelorin
