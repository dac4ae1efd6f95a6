// The parts of the global sparse system not built yet (see newton_stubs.hpp).
#include "newton/newton_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_ALLOCATE"); }
void UTIL_NR_BACKTRACK_INIT(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_INIT"); }
void UTIL_NR_BACKTRACK_CHECK(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_CHECK"); }
void UTIL_NR_BACKTRACK_STEP(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_STEP"); }
void UTIL_NR_GW_JACOBIAN(SharedData& s) { stop_not_available(s, "UTIL_NR_GW_JACOBIAN"); }
void NR_OLF_DERIVATIVES(SharedData& s) { stop_not_available(s, "NR_OLF_DERIVATIVES"); }
void NR_CHF_DERIVATIVES(SharedData& s) { stop_not_available(s, "NR_CHF_DERIVATIVES"); }
void UTIL_NR_DAMP_NEW_HEADS(SharedData& s) { stop_not_available(s, "UTIL_NR_DAMP_NEW_HEADS"); }

}  // namespace pelorin
