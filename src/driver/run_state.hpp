#pragma once
// What the driver keeps of its own for one run, beside the shared data and
// the package structs.
#include <chrono>
#include <cstdint>
#include <vector>

#include "basic/step_state.hpp"

namespace pelorin {

struct RunState {
    // Elapsed-time clock, started at the end of the define pass. A monotonic
    // clock: the elapsed time is right across midnight, month and year ends
    // and changes of the wall clock.
    std::chrono::steady_clock::time_point clock_start{};
    // The subsidence package's copies of NSTP (taken right after the period
    // record) and of ISS (taken right before its period step).
    int subsidence_nstp = 0;
    int subsidence_iss = 0;
    // Step loop bound of the current stress period.
    int step_count = 0;
    // Pass of the loop of decoupled iterations (1 in runs without decoupling).
    int ITERDC = 0;
    // Cells of the global system whose row was held for a zero diagonal and
    // reported in the current time step (one flag per cell; emptied when a
    // step's outer iterations begin).
    std::vector<char> held_rows_reported;
    // The memory report of the global system is on the listing.
    bool global_memory_reported = false;
    // Density species transported inside the flow iterations: IEQPART and
    // MXOUTIT as the last density call found them (put back before the
    // per-step transport), and the relaxation memory of their
    // concentrations, one for all density species.
    bool density_options_saved = false;
    int density_saved_IEQPART = 0, density_saved_MXOUTIT = 1;
    double density_relax_change = 0.0, density_relax_factor = 1.0;
    // Every package's step state as the attempts of the current step found
    // it (taken while a failed attempt can be repeated: adaptive time
    // stepping in a transient period).
    StepStateCopy step_start;
    // Change records of the multi-node-well nodes that the concentration
    // check scans with the other domains; not kept between iterations.
    std::vector<float> density_well_change;
    std::vector<std::int32_t> density_well_node;
};

}  // namespace pelorin
