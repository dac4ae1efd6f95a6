// The global sparse system, not built yet (see newton_stubs.hpp).
#include "newton/newton_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_ALLOCATE"); }
void UTIL_NR_BUILD_STRUCTURE(SharedData& s) { stop_not_available(s, "UTIL_NR_BUILD_STRUCTURE"); }
void UTIL_NR_BACKTRACK_INIT(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_INIT"); }
void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s) { stop_not_available(s, "UTIL_NR_LOAD_GW_COEFFICIENTS"); }
void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s) {
    stop_not_available(s, "UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE");
}
void UTIL_NR_BACKTRACK_CHECK(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_CHECK"); }
void UTIL_NR_BACKTRACK_STEP(SharedData& s) { stop_not_available(s, "UTIL_NR_BACKTRACK_STEP"); }
void UTIL_NR_GW_JACOBIAN(SharedData& s) { stop_not_available(s, "UTIL_NR_GW_JACOBIAN"); }
void NR_OLF_DERIVATIVES(SharedData& s) { stop_not_available(s, "NR_OLF_DERIVATIVES"); }
void NR_CHF_DERIVATIVES(SharedData& s) { stop_not_available(s, "NR_CHF_DERIVATIVES"); }
void UTIL_COPY_2D_DOUBLE(SharedData& s) { stop_not_available(s, "UTIL_COPY_2D_DOUBLE"); }
void UTIL_NR_DAMP_NEW_HEADS(SharedData& s) { stop_not_available(s, "UTIL_NR_DAMP_NEW_HEADS"); }

// Without the global system there is no matrix to clear.
void clear_global_matrix(SharedData&) {}

}  // namespace pelorin
