// STUB: see wl5_global_system.hpp.
#include "boundaries/wl5_global_system.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void WL5_MATRIX_CONNECTIONS(SharedData& s, int) { stop_not_available(s, "WL5_MATRIX_CONNECTIONS"); }
// Assigns neither layer reference, as the run stops before a caller could read them.
void WL5_WELL_LAYER_RANGE(const SharedData& s, int, int&, int&) {
    stop_not_available(s, "WL5_WELL_LAYER_RANGE");
}
std::vector<Wl5WellPlace> WL5_WELL_PLACES(const SharedData& s) {
    // Must come before the stop: with MXFWEL5 at 0 the caller gets an empty list and goes on, with
    // 1 the run ends.
    if (s.MXFWEL5 <= 0) return {};
    stop_not_available(s, "WL5_WELL_PLACES");
}
void WL5_PRINT_MAX_HEAD_CHANGE(SharedData& s, int) { stop_not_available(s, "WL5_PRINT_MAX_HEAD_CHANGE"); }

}  // namespace pelorin
