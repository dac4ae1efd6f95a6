#pragma once
// The density species (species 1..NDENS) transported inside the outer flow
// iterations (ILAG 0): their start-of-step copy, the flows for transport at
// the heads of each iteration, the transport over the whole step, the check
// and relaxation of their change, and what a failed step puts back.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"
#include "newton/global_system.hpp"

namespace pelorin {

// Step start with NDENS 1 or more: CONC_OLD := CONC for the density species
// (with dual domains also CONC_IMMOBILE_OLD := CONC_IMMOBILE), and with
// ISWAB 2 the constant-head inflow flags from the flows at the step start.
void density_step_start(SharedData& s, Packages& pk, RunState& run);
// After the solve of every outer iteration (NDENS 1 or more, ILAG 0): the
// flows, the transport of the density species and their check; true when
// it ends the outer iterations itself.
bool density_transport_iteration(SharedData& s, Packages& pk, RunState& run);
// Before the per-step transport: IEQPART and MXOUTIT back to the values the
// density calls found.
void restore_transport_iteration_options(SharedData& s, Packages& pk, RunState& run);
// A failed step that is retried: the density species (and their immobile
// domains) back at their start-of-step values.
void restore_density_step_start(SharedData& s, Packages& pk, RunState& run);

// The flow-only passes (BUDGET_PASS_FLAG 0) that give the transport its
// flows at the current heads: face flows, constant-head flows, the inflow
// flags while `inflow_flags`, then the boundary packages that are on; the
// channel point sources and special boundaries with the channel flows, the
// overland ones and the overland recharge last.
void density_transport_flows(SharedData& s, Packages& pk, bool inflow_flags);
// Whether an outer iteration resets the constant-head inflow flags: ISWAB
// below 2, except ISWAB -1 after the first iteration.
bool density_inflow_flags_due(int ISWAB, int KITER);
// The change that scales the relaxation: entry `kiter` of the grid record,
// replaced by the overland one (with overland nodes) and then the channel
// one (with channel nodes) only when strictly larger in magnitude; a
// magnitude below 1e-20 gives 1e-20.
float density_largest_change(const ChangeRecords& r, int kiter, bool overland, bool channel);
// Steps after the check, with `concentrations_converged` true only when
// every density species passed: CONVERGED_FLAG 0 otherwise, then the
// IMOVEON rule at the last iteration or the end on a failed transport.
// True when the outer iterations end here.
bool density_iteration_ends(SharedData& s, bool concentrations_converged);

}  // namespace pelorin
