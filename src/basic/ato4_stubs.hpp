#pragma once
// Adaptive time stepping (ATO4), not built yet: its define step stops the run
// with the line that it is not available in this build; its other steps are
// never reached. Adaptive time stepping replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void ATO4_ALLOCATE(SharedData& s);
void ATO4_READ_PERIOD(SharedData& s);
void ATO4_NEXT_DELT(SharedData& s);
void ATO4_STOP_BELOW_TMIN(SharedData& s);
void ATO4_READ_RESTART(SharedData& s);

}  // namespace pelorin
