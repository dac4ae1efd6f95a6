#pragma once
// Start-up of a run: start values, the start banner, the naming of the run
// (command line or "file.id"), the listing file, the run stamp and the
// basic model's definition step.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// `args` are the command arguments after the program name (start mode and
// name; none to read "file.id"). `s` must be a fresh SharedData: its member
// initialisers are the start values of the run. Ends the run (RunStop) on a
// naming or start-up error, with the message on the console.
void START_UP(SharedData& s, const std::vector<std::string>& args);

// Run naming alone: sets START_MODE, NAME_FILE_MODE, BASE_NAME and
// BASE_NAME_LENGTH, and opens the name file on NAME_FILE_UNIT in the
// name-file start modes.
void NAME_RUN(SharedData& s, const std::vector<std::string>& args);

}  // namespace pelorin
