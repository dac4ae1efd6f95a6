#pragma once
// Observation wells, zone budgets and special outputs, not built yet: the
// define steps of the observation wells (OBS1) and of the zone budget (ZNB1)
// stop the run with the line that the package is not available in this
// build; the other steps are never reached. They replace this file when they
// are built.
#include "basic/shared_data.hpp"

namespace pelorin {

void OBS1_ALLOCATE(SharedData& s);
void OBS1_READ_PERIOD(SharedData& s);
void OBS1_OUTPUT(SharedData& s);

void ZNB1_DEFINE(SharedData& s);
void ZNB1_READ_STATIC(SharedData& s);
void ZNB1_RESET_ACCUMULATORS(SharedData& s);
void ZNB1_OUTPUT(SharedData& s);

void ENVHEAD_OUTPUT(SharedData& s);

}  // namespace pelorin
