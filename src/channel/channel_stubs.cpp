// Channel flow not built yet (see channel_stubs.hpp).
#include "channel/channel_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CHF1_TRANSPORT_SOURCES(SharedData& s, int) { stop_not_available(s, "CHF1_TRANSPORT_SOURCES"); }
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, int) { stop_not_available(s, "CHF1_TRANSPORT_BOUNDARIES"); }

}  // namespace pelorin
