// Conduit flow steps not built yet (see conduit_stubs.hpp).
#include "conduits/conduit_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CFP1RCH1RP(SharedData& s, ConduitData& c, int CRCH_UNIT) {
    if (!c.has_pipes() && CRCH_UNIT < 1) return;
    stop_not_available(s, "CFP1RCH1RP");
}
void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData& c, int) {
    if (!c.has_pipes()) return;
    stop_not_available(s, "CFP1_ADVANCE_EXCHANGE");
}
void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData& c, int) {
    if (!c.has_pipes()) return;
    stop_not_available(s, "CFP1_SOLVE_AND_COUPLE");
}
void CFP1_BUDGET(SharedData& s, ConduitData& c, int, int) {
    if (!c.has_pipes()) return;
    stop_not_available(s, "CFP1_BUDGET");
}

}  // namespace pelorin
