// Transport, not built yet (see transport_stubs.hpp).
#include "transport/transport_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void TRA1_OUTPUT_FLAGS(SharedData& s) { stop_not_available(s, "TRA1_OUTPUT_FLAGS"); }
void TRA1_PRINT_CHANGES(SharedData& s, int) { stop_not_available(s, "TRA1_PRINT_CHANGES"); }
void TRA1_OUTPUT(SharedData& s, int) { stop_not_available(s, "TRA1_OUTPUT"); }
void TRA1_BUDGET(SharedData& s, int) { stop_not_available(s, "TRA1_BUDGET"); }
void TRA1_OUTPUT_IMMOBILE(SharedData& s, int) { stop_not_available(s, "TRA1_OUTPUT_IMMOBILE"); }
void TRA1_BUDGET_IMMOBILE(SharedData& s, int) { stop_not_available(s, "TRA1_BUDGET_IMMOBILE"); }
void TRA1_SPECIES_MASS(SharedData& s) { stop_not_available(s, "TRA1_SPECIES_MASS"); }
void TRA1_SOLVE(SharedData& s) { stop_not_available(s, "TRA1_SOLVE"); }

}  // namespace pelorin
