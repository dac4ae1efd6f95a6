#pragma once
// The path of a time step that belongs to a subsystem not built yet: the
// steps of transport-only runs on saved flows. Its gate (RUN_MODE 2) cannot
// be on in this build: the package that sets it stops the run at its define
// step. The path, if reached all the same, stops the run with the line that
// it is not available.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// RUN_MODE 2: the time-marker record of a steady period and the saved heads
// and flows of the step, read before the per-step transport.
void read_saved_flows(SharedData& s, Packages& pk, RunState& run);

}  // namespace pelorin
