#pragma once
// One pass of the decoupled surface-water iteration (IDECOUP 1): the
// surface sub-steps over the groundwater step, the exchange flux of the
// pass, its comparison with the previous pass and its relaxation (see
// overland/swcpl.hpp for the routines it strings together).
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

// The surface part of pass run.ITERDC of the attempt.
DecoupledOutcome decoupled_pass(SharedData& s, Packages& pk, RunState& run);

// A failed step of a decoupled run: HOLD of the overland and channel nodes
// and, with interception storage, the canopy storage of the step start back
// from the copies taken before the sub-steps.
void restore_surface_step_start(SharedData& s, Packages& pk, RunState& run);

// The surface iterations of one sub-step (KITER 1 .. MXITERSW); true when
// they converged.
bool surface_iterations(SharedData& s, Packages& pk);

}  // namespace pelorin
