// Transport, not built yet (see transport_stubs.hpp).
#include "transport/transport_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void TRA1_BUDGET_IMMOBILE(SharedData& s, int) { stop_not_available(s, "TRA1_BUDGET_IMMOBILE"); }

}  // namespace pelorin
