#pragma once
// The trace file of the stand-ins (see standins.hpp).
#include <string>

namespace pelorin::standin {

// Appends one line to "standin.trace" (created at the first line of a run).
void trace(const std::string& line);

}  // namespace pelorin::standin
