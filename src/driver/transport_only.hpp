#pragma once
// Transport-only runs (RUN_MODE 2): the steps walk the periods and steps of
// an earlier flow run and read its saved heads and flows instead of solving
// for them.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// RUN_MODE 2: the time-marker record of a steady period and the saved heads
// and flows of the step, read before the per-step transport.
void read_saved_flows(SharedData& s, Packages& pk, RunState& run);

}  // namespace pelorin
