// Zonal series readers, not built yet (see zone_series_stubs.hpp).
#include "boundaries/zone_series_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void RSF4_READ_ZONE_SERIES(SharedData& s, RateArray, double, double) {
    stop_not_available(s, "RSF4_READ_ZONE_SERIES");
}
void ETZ_READ_ZONE_SERIES(SharedData& s, int) { stop_not_available(s, "ETZ_READ_ZONE_SERIES"); }

}  // namespace pelorin
