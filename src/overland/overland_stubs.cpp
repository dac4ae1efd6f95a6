// The overland and surface-coupling steps not built yet (see overland_stubs.hpp).
#include "overland/overland_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void SWCPL_ALLOCATE(SharedData& s) { stop_not_available(s, "SWCPL_ALLOCATE"); }
void SWCPL_ZERO(SharedData& s) { stop_not_available(s, "SWCPL_ZERO"); }
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s) { stop_not_available(s, "SWCPL_OLF_LAGGED_FLUX_TO_GW"); }
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s) { stop_not_available(s, "SWCPL_CHF_LAGGED_FLUX_TO_GW"); }
void OLF1_WELL_MASS_SOURCES(SharedData& s, int) { stop_not_available(s, "OLF1_WELL_MASS_SOURCES"); }
void OLF1_MASS_SOURCES(SharedData& s, int) { stop_not_available(s, "OLF1_MASS_SOURCES"); }
void SWCPL_COPY_REAL(SharedData& s) { stop_not_available(s, "SWCPL_COPY_REAL"); }
std::array<double, 8> OLF1_MASS_BUDGET(SharedData& s, int, float, int, int) {
    stop_not_available(s, "OLF1_MASS_BUDGET");
}
std::array<double, 2> OLF1_WELL_MASS_FLUX(SharedData& s, int, int) { stop_not_available(s, "OLF1_WELL_MASS_FLUX"); }
std::array<double, 2> OLF1_SPECIAL_BOUNDARY_MASS_FLUX(SharedData& s, int, int) {
    stop_not_available(s, "OLF1_SPECIAL_BOUNDARY_MASS_FLUX");
}

}  // namespace pelorin
