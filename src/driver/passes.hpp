#pragma once
// The fixed tables of a run, in the order the run goes through them. Each
// table calls every package that is on through one phase of its life
// cycle, testing each gate where its row is, so that a package that
// switches itself off (its IUNIT slot set to 0) drops out of every later row.
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// Define order (after the basic model's definition): options, dimensions and
// workspace reservations of every package that is on, the time-marker file
// and the decoupling decision; then the workspaces are allocated.
void define_pass(SharedData& s, Packages& pk, RunState& run);

// Read order: the time-invariant input of every package that is on, the
// solver rows of the global system, the INOGWS rule; ends with
// "... SIMULATION BEGINS ..." on the console.
void read_pass(SharedData& s, Packages& pk, RunState& run);

// Stress periods 1 to NPER: the period input of every package in its order,
// the restart skip, the console header before the first step of the run,
// the time steps, and the end-of-period actions.
void stress_period_loop(SharedData& s, Packages& pk, RunState& run);

// The period input of stress period KPER: the basic model's period record,
// then the period input of every package that is on, in the period order.
void read_period_input(SharedData& s, Packages& pk, RunState& run);

// One time step of the current stress period, from its start to its end,
// where KSTP is advanced; true when the steps of the period end with it.
bool time_step(SharedData& s, Packages& pk, RunState& run);

// The normal end of the run: restart records, elapsed time, release of the
// workspaces, run stamp, closing of the package units and the closing line.
void end_of_run(SharedData& s, Packages& pk, RunState& run);

}  // namespace pelorin
