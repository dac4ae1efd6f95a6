#pragma once
// Paths of a time step that belong to subsystems not built yet: the steps of
// transport-only runs on saved flows, the decoupled surface-water passes,
// and what a failed step puts back of those. Their gates (RUN_MODE 2,
// IDECOUP) cannot be on in this build: the
// packages that set them stop the run at their define step. Each path, if
// reached all the same, stops the run with the line that it is not
// available. The subsystems that own them replace these when they land.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// How a decoupled pass ends.
enum class DecoupledOutcome {
    SolveGroundwater,  // the groundwater iterations of the pass follow
    FluxesConverged,   // the pass ends; the output decision follows
    PassesExhausted,   // last pass, fluxes not converged: the pass ends unsolved
    BelowMinimumStep,  // a sub-step cannot be cut further: the budget phase follows
};

// RUN_MODE 2: the time-marker record of a steady period and the saved heads
// and flows of the step, read before the per-step transport.
void read_saved_flows(SharedData& s, Packages& pk, RunState& run);
// IDECOUP 1: the surface sub-steps of one pass of the attempt.
DecoupledOutcome decoupled_pass(SharedData& s, Packages& pk, RunState& run);
// A failed step of a decoupled run with several sub-steps: HOLD of the
// overland and channel nodes and, with interception storage, the canopy
// storage back from the copies taken before the sub-steps.
void restore_surface_step_start(SharedData& s, Packages& pk, RunState& run);

}  // namespace pelorin
