#pragma once
// Paths of a time step that belong to subsystems not built yet: the steps of
// transport-only runs on saved flows, the density-coupled transport inside
// the flow iterations, and what a failed step puts back of it. Their gates
// (RUN_MODE not 0, NDENS) cannot be on in this build: the
// packages that set them stop the run at their define step. Each path, if
// reached all the same, stops the run with the line that it is not
// available. The subsystems that own them replace these when they land.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// RUN_MODE 2: the time-marker record of a steady period and the saved heads
// and flows of the step, read before the per-step transport.
void read_saved_flows(SharedData& s, Packages& pk, RunState& run);
// NDENS 1 or more: the concentration save and the constant-head inflow flags
// at the step start.
void density_step_start(SharedData& s, Packages& pk, RunState& run);
// NDENS 1 or more and ILAG 0: the transport of the density species in an
// outer iteration; true when it ends the iterations itself.
bool density_transport_iteration(SharedData& s, Packages& pk, RunState& run);
// NDENS 1 or more and ILAG 0: IEQPART and MXOUTIT back to the values the
// density-coupled transport saved, before the per-step transport.
void restore_transport_iteration_options(SharedData& s);
// A failed step with density species transported inside the flow
// iterations: their concentrations back to the copy of the step start.
void restore_density_step_start(SharedData& s, Packages& pk, RunState& run);

}  // namespace pelorin
