// Water supply, not built yet (see landuse_stubs.hpp).
#include "landuse/landuse_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void WSS_TRANSPORT_TERMS(SharedData& s, int) { stop_not_available(s, "WSS_TRANSPORT_TERMS"); }
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, int, int) { stop_not_available(s, "WSS_MASS_BUDGET"); }

}  // namespace pelorin
