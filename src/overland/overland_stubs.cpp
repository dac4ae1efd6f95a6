// The overland and surface-coupling steps not built yet (see overland_stubs.hpp).
#include "overland/overland_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void SWCPL_ALLOCATE(SharedData& s) { stop_not_available(s, "SWCPL_ALLOCATE"); }
void SWCPL_ZERO(SharedData& s) { stop_not_available(s, "SWCPL_ZERO"); }
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s) { stop_not_available(s, "SWCPL_OLF_LAGGED_FLUX_TO_GW"); }
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s) { stop_not_available(s, "SWCPL_CHF_LAGGED_FLUX_TO_GW"); }
void SWCPL_COPY_REAL(SharedData& s) { stop_not_available(s, "SWCPL_COPY_REAL"); }

}  // namespace pelorin
