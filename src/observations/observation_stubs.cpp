// Observation wells, zone budgets and special outputs, not built yet (see observation_stubs.hpp).
#include "observations/observation_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void OBS1_ALLOCATE(SharedData& s) { stop_not_available(s, "OBS1 -- OBS. WELL PACKAGE"); }
void OBS1_READ_PERIOD(SharedData& s) { stop_not_available(s, "OBS1_READ_PERIOD"); }
void OBS1_OUTPUT(SharedData& s) { stop_not_available(s, "OBS1_OUTPUT"); }

void ZNB1_DEFINE(SharedData& s) { stop_not_available(s, "ZNB1 -- ZONE BUDGET MODULE"); }
void ZNB1_READ_STATIC(SharedData& s) { stop_not_available(s, "ZNB1_READ_STATIC"); }
void ZNB1_RESET_ACCUMULATORS(SharedData& s) { stop_not_available(s, "ZNB1_RESET_ACCUMULATORS"); }
void ZNB1_OUTPUT(SharedData& s) { stop_not_available(s, "ZNB1_OUTPUT"); }

void ENVHEAD_OUTPUT(SharedData& s) { stop_not_available(s, "ENVHEAD_OUTPUT"); }

}  // namespace pelorin
