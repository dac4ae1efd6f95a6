#pragma once
// Model input through the program's own passes, in this process: a model
// folder of tests/models (or the example) copied into the working folder
// once, one of its files replaced by the fuzzer's bytes, then the naming,
// the basic model's definition, the define pass, the read pass and the
// period input of every stress period, as the driver runs them (the time
// steps themselves are not solved; a case may ask for the step start and
// the attempt's set-up of every step, where the land-use file is read).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelorin {
struct SharedData;
struct Packages;
}  // namespace pelorin

namespace pelorin::fuzz {

struct ModelCase {
    std::string fixture;     // folder relative to the source tree
    std::string name_file;   // the name file of the run
    std::string fuzzed_file; // the file the fuzzer's bytes replace
    // Files written beside the fixture's (a name file of another package
    // set), name and text.
    std::vector<std::pair<std::string, std::string>> extra_files = {};
    // Also the step start and the attempt's set-up of every time step (the
    // land-use records and the water-supply duty update), without solving.
    bool attempt_set_ups = false;
    // Steps of the case's own after the attempt's set-up of every time step
    // (package steps of the flow iterations or of the step end that use
    // what the reader stored, without solving).
    std::function<void(SharedData&, Packages&)> each_step = {};
};

// Runs the case with its file replaced by the bytes. A stop of the run is a
// normal outcome.
void run_model_input(const ModelCase& c, std::string_view bytes);

// The fixture folder with one file replaced by the bytes, then steps of the
// target's own (for readers that the driver's passes do not reach).
void run_fixture_steps(const std::string& fixture, const std::string& fuzzed_file, std::string_view bytes,
                       const std::function<void()>& steps);

}  // namespace pelorin::fuzz
