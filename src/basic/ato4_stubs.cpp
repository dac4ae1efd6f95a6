// Adaptive time stepping, not built yet (see ato4_stubs.hpp).
#include "basic/ato4_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Answers each adaptive time stepping call by passing a label for that step to stop_not_available,
// with no time-step work done.
void ATO4_ALLOCATE(SharedData& s) { stop_not_available(s, "ATO4 -- ADAPTIVE TIME STEPPING"); }
void ATO4_READ_PERIOD(SharedData& s) { stop_not_available(s, "ATO4_READ_PERIOD"); }
void ATO4_NEXT_DELT(SharedData& s) { stop_not_available(s, "ATO4_NEXT_DELT"); }
void ATO4_STOP_BELOW_TMIN(SharedData& s) { stop_not_available(s, "ATO4_STOP_BELOW_TMIN"); }
// Takes no RestartTargets, unlike the declaration in ato4.hpp; with both headers included, a
// one-argument call would be ambiguous.
void ATO4_READ_RESTART(SharedData& s) { stop_not_available(s, "ATO4_READ_RESTART"); }

}  // namespace pelorin
