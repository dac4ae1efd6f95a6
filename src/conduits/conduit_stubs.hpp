#pragma once
// The step of the conduit flow process that is not built yet: it stops the
// run with the line that it is not available in this build, unless the
// run's mode gives it nothing to do (a run of conduit layers alone,
// CFP_MODE 2). The read pass (cfp1.hpp) with its network step
// (cfp1_network.hpp), the conduit layers (cfp1_layers.hpp) and the pipe
// coupling with the conduit recharge (cfp1_coupling.hpp) are built; a run
// with pipes stops at the budget of its first time step.
#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

void CFP1_BUDGET(SharedData& s, ConduitData& c, int COC_UNIT, int LENUNIT);

}  // namespace pelorin
