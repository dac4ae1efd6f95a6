// Conduit flow steps not built yet (see conduit_stubs.hpp).
#include "conduits/conduit_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CFP1RCH1RP(SharedData& s, ConduitData&, int) { stop_not_available(s, "CFP1RCH1RP"); }
void CFP1_WRITE_TURBLAM(SharedData& s, ConduitData&) { stop_not_available(s, "CFP1_WRITE_TURBLAM"); }
void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData&, int) { stop_not_available(s, "CFP1_ADVANCE_EXCHANGE"); }
void CFP1_FORMULATE_LAYERS(SharedData& s, ConduitData&) { stop_not_available(s, "CFP1_FORMULATE_LAYERS"); }
void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData&, int) { stop_not_available(s, "CFP1_SOLVE_AND_COUPLE"); }
void CFP1_BUDGET(SharedData& s, ConduitData&, int, int) { stop_not_available(s, "CFP1_BUDGET"); }

}  // namespace pelorin
