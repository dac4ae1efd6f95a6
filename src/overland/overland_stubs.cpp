// The overland steps not built yet (see overland_stubs.hpp).
#include "overland/overland_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// These overloads take no OverlandPackage, so a call that passes one resolves to the functions of
// olf1_transport.hpp instead.
void OLF1_WELL_MASS_SOURCES(SharedData& s, int) { stop_not_available(s, "OLF1_WELL_MASS_SOURCES"); }
void OLF1_MASS_SOURCES(SharedData& s, int) { stop_not_available(s, "OLF1_MASS_SOURCES"); }
// There is no return statement, so this relies on stop_not_available not coming back to the
// caller.
std::array<double, 8> OLF1_MASS_BUDGET(SharedData& s, int, float, int, int) {
    stop_not_available(s, "OLF1_MASS_BUDGET");
}
std::array<double, 2> OLF1_WELL_MASS_FLUX(SharedData& s, int, int) { stop_not_available(s, "OLF1_WELL_MASS_FLUX"); }
std::array<double, 2> OLF1_SPECIAL_BOUNDARY_MASS_FLUX(SharedData& s, int, int) {
    stop_not_available(s, "OLF1_SPECIAL_BOUNDARY_MASS_FLUX");
}

}  // namespace pelorin
