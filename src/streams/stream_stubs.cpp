// Stream packages not built yet (see stream_stubs.hpp).
#include "streams/stream_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void SFR1_ROUTING_NOT_BUILT(SharedData& s) { stop_not_available(s, "SFR1_FORMULATE"); }
void SFR1_FORMULATE(SharedData& s) { stop_not_available(s, "SFR1_FORMULATE"); }
void SFR1BD(SharedData& s) { stop_not_available(s, "SFR1BD"); }

}  // namespace pelorin
