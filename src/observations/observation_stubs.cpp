// Observation wells and environmental heads, not built yet (see observation_stubs.hpp).
#include "observations/observation_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void OBS1_ALLOCATE(SharedData& s) { stop_not_available(s, "OBS1 -- OBS. WELL PACKAGE"); }
void OBS1_READ_PERIOD(SharedData& s) { stop_not_available(s, "OBS1_READ_PERIOD"); }
void OBS1_OUTPUT(SharedData& s) { stop_not_available(s, "OBS1_OUTPUT"); }

void ENVHEAD_OUTPUT(SharedData& s) { stop_not_available(s, "ENVHEAD_OUTPUT"); }

}  // namespace pelorin
