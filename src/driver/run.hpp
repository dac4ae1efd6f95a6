#pragma once
// The run as the main program drives it.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// One run: start-up, the define pass and the workspaces, the read pass, the
// stress periods, and the end of the run. Returns at the normal end of the
// run; every other end is a RunStop carrying the exit status.
void run_simulation(SharedData& s, const std::vector<std::string>& args);

}  // namespace pelorin
