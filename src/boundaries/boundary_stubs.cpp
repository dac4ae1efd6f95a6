// Boundary and well packages not built yet (see boundary_stubs.hpp).
#include "boundaries/boundary_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Each entry point hands its own label to stop_not_available and does nothing else. The last three
// are declared to return a value but have no return statement, so they depend on that call never
// coming back; if it did, the behaviour would be undefined.
void FWL4_ALLOCATE(SharedData& s) { stop_not_available(s, "FWL4 -- FRACTURED-WELL PACKAGE"); }
void FWL4_READ_PERIOD(SharedData& s) { stop_not_available(s, "FWL4_READ_PERIOD"); }
void FWL4_SPREAD_TO_GRID(SharedData& s) { stop_not_available(s, "FWL4_SPREAD_TO_GRID"); }
void FWL4_FORMULATE(SharedData& s) { stop_not_available(s, "FWL4_FORMULATE"); }
void FWL4_PRINT_LAYER_FLUXES(SharedData& s) { stop_not_available(s, "FWL4_PRINT_LAYER_FLUXES"); }
void FWL4_BUDGET(SharedData& s) { stop_not_available(s, "FWL4_BUDGET"); }
View<float> FWL4_LIST(SharedData& s) { stop_not_available(s, "FWL4_LIST"); }
int FWL4_WELL_COUNT(const SharedData& s) { stop_not_available(s, "FWL4_WELL_COUNT"); }
int FWL4_ROW_LENGTH(const SharedData& s) { stop_not_available(s, "FWL4_ROW_LENGTH"); }

}  // namespace pelorin
