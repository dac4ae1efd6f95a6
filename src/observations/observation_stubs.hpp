#pragma once
// Observation wells and environmental heads, not built yet: the define step
// of the observation wells (OBS1) stops the run with the line that the
// package is not available in this build; the other steps are never reached.
// They replace this file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

void OBS1_ALLOCATE(SharedData& s);
void OBS1_READ_PERIOD(SharedData& s);
void OBS1_OUTPUT(SharedData& s);

void ENVHEAD_OUTPUT(SharedData& s);

}  // namespace pelorin
