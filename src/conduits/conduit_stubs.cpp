// The conduit flow step not built yet (see conduit_stubs.hpp).
#include "conduits/conduit_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CFP1_BUDGET(SharedData& s, ConduitData& c, int, int) {
    if (!c.has_pipes()) return;
    stop_not_available(s, "CFP1_BUDGET");
}

}  // namespace pelorin
