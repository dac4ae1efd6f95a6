#pragma once
// What the driver keeps of its own for one run, beside the shared data and
// the package structs.
#include <chrono>
#include <vector>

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
};

}  // namespace pelorin
