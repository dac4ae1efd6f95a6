#pragma once
// The run as the main program drives it.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// One run from start-up on. For now: start-up, the basic model's define
// step and pre-pass, the allocation of X, and the basic model's static
// input. Ends by returning, or by RunStop.
void run_simulation(SharedData& s, const std::vector<std::string>& args);

// Allocates X with X_NEXT_FREE + 10 elements, all 0, and reports it on the
// listing; an allocation failure stops the run with its three-line message.
void allocate_x(SharedData& s);

}  // namespace pelorin
