#pragma once
// The run as the main program drives it.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"

namespace pelorin {

// One run: start-up, the define pass and the workspaces, the read pass, the
// stress periods, and the end of the run. Returns at the normal end of the
// run; every other end is a RunStop carrying the exit status.
void run_simulation(SharedData& s, const std::vector<std::string>& args);

// The run up to the first stress period: start-up, the define pass and the
// workspaces, the read pass. run_simulation goes on from here; tools and
// tests use it to look at the model as its static input left it.
void run_to_first_period(SharedData& s, Packages& pk, RunState& run, const std::vector<std::string>& args);

}  // namespace pelorin
