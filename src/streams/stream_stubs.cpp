// Stream packages and gages, not built yet (see stream_stubs.hpp).
#include "streams/stream_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void SFR1_ROUTING_NOT_BUILT(SharedData& s) { stop_not_available(s, "SFR1_FORMULATE"); }
void SFR1_FORMULATE(SharedData& s) { stop_not_available(s, "SFR1_FORMULATE"); }
void SFR1BD(SharedData& s) { stop_not_available(s, "SFR1BD"); }

void GAGE_ALLOCATE(SharedData& s) { stop_not_available(s, "GAGE -- GAGE PACKAGE"); }
void GAGE_READ_STATIC(SharedData& s) { stop_not_available(s, "GAGE_READ_STATIC"); }
void GAGE_INIT_OUTPUT(SharedData& s) { stop_not_available(s, "GAGE_INIT_OUTPUT"); }
void GAGE_A_INIT_OUTPUT(SharedData& s) { stop_not_available(s, "GAGE_A_INIT_OUTPUT"); }
void GAGE_WRITE_LAKE(SharedData& s, Lak3Package&, const std::vector<float>&) {
    stop_not_available(s, "GAGE_WRITE_LAKE");
}

}  // namespace pelorin

namespace pelorin {
void GAGE_WRITE_STREAM(SharedData& s, Sfr2Package&, int, float) { stop_not_available(s, "GAGE_WRITE_STREAM"); }
}  // namespace pelorin
