#pragma once
// The phases of one time step, in the order a step goes through them (see
// time_step in passes.hpp, which strings them together):
//
//   step start            restart, matrix clearing, head floor, clock, rule triggers
//   steps without a flow solution (later steps of a steady period,
//   transport-only runs): output decision, then the transport road
//   attempt               time-series set-up, then the passes of the attempt:
//     per-step updates    time-dependent heads, boundaries and properties
//     flow iterations     formulation and solution up to MXITER, convergence
//   output decision       output control or adaptive time stepping
//   budget phase          every package's budget in the fixed order
//   step output           heads, budget table, ...; a non-converged step stops here
//   per-step transport    runs with transport only
//   end of step           observations, zone budgets, adaptive stops, KSTP + 1
#include <functional>

#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

void step_start(SharedData& s, Packages& pk, RunState& run);
void step_without_flow_solution(SharedData& s, Packages& pk, RunState& run);

// The boundary data of an attempt at the end time of the step: the zonal
// recharge and evapotranspiration series, land use and interception, and
// NEXT_EVENT_TIME rebuilt from their next change times. In decoupled runs
// only the exchange fluxes of the previous pass are cleared.
void attempt_set_up(SharedData& s, Packages& pk);
// The series, land use and interception of attempt_set_up evaluated for a
// span ending at `series_time` of length `series_length` (the recharge
// series and the interception step take them; the evapotranspiration series
// and land use take TOTIM and DELT): the step in a run without decoupling,
// each surface sub-step in a decoupled run.
void boundary_data_set_up(SharedData& s, Packages& pk, double series_time, double series_length);
// The console report of the latest iteration: the largest head change and its node.
void report_iteration(SharedData& s);
// The attempts of a step until one is accepted (with adaptive time stepping
// a failed attempt is cut and repeated), then the output decision, the
// budget phase and the step output.
void attempt(SharedData& s, Packages& pk, RunState& run);

// Once per pass of the attempt: the per-step updates of the packages.
void per_step_updates(SharedData& s, Packages& pk, RunState& run);
// The outer flow iterations of a pass, up to MXITER; leaves CONVERGED_FLAG 1
// (converged) or 0 and KITER at the last iteration.
void flow_iterations(SharedData& s, Packages& pk, RunState& run);

// The step state of every package that is on (basic/step_state.hpp), in
// the package order.
StepState step_state(SharedData& s, Packages& pk);
// A transient step that did not converge under adaptive time stepping: the
// reports, the cut and the restore of the step start, and the boundaries of
// the shortened step; true when the attempt is to be repeated, false when
// the step fell below the minimum length (the stop message is written and
// the budget phase follows).
bool retry_failed_step(SharedData& s, Packages& pk, RunState& run);
// The step's final output flags and the stop message of adaptive time
// stepping (the transport's step flags too when density species are
// transported in the iterations); the budget phase follows.
void stop_below_minimum_step(SharedData& s);
// The table of the largest head change of every iteration of the step.
void print_head_change_table(SharedData& s);

void output_decision(SharedData& s, Packages& pk, RunState& run);
void budget_phase(SharedData& s, Packages& pk, RunState& run);
// BAS5_OUTPUT and the outputs after it; ends the run (exit status 2) after
// the output of a step that did not converge.
void step_output(SharedData& s, Packages& pk, RunState& run);
// The output of the density species that the flow iterations transport
// (NDENS >= 1, ILAG 0): each species' immobile domain brought up to date,
// its iteration changes, its concentrations and mass budget as the step's
// transport flags ask, then the environmental heads.
void density_species_output(SharedData& s, Packages& pk);
void per_step_transport(SharedData& s, Packages& pk, RunState& run);
// TRA1_SOLVE; a transport that stops the run unconverged also says so on
// the console, with the step and the period.
void transport_solve(SharedData& s, Packages& pk);
// True when the steps of the period end here (adaptive time stepping ends
// the period, or KSTP has passed the period's step count).
bool end_of_step(SharedData& s, Packages& pk, RunState& run);

// A recharge or ET budget of the highest active cell, with the lake cells
// marked (IBOUND -7 or 0) around it while slot LK3 is on and `option` is 3.
void with_lake_cells_marked(SharedData& s, Packages& pk, int option, const std::function<void()>& budget);
// Hands the flow package, once, the surface and pipe exchanges that its
// constant-head flows take in.
void link_aquifer_budget_flows(SharedData& s, Packages& pk);
// Hands the overland package, once, the bank-weir flows of the channels
// that its constant-head flows take in.
void link_overland_budget_flows(SharedData& s, Packages& pk);

// ATO_ITERATION_COUNT and ATO_ITERATION_LIMIT for the next-step decision:
// KITER of MXITER, or in decoupled runs the kept pass of the pass limit when
// that is the larger share.
void set_ato_iteration_effort(SharedData& s);

}  // namespace pelorin
