/*
 * Runs the program on a complete model in which one file holds the fuzzer's bytes. Both entry
 * points lay the fixture's files in the working folder, overwrite the fuzzed one and hand over to
 * run_reader, so a RunStop is an ordinary end. One then drives the define, read and period passes
 * itself; the other runs the steps its caller supplies.
 */
#include "model_input.hpp"

#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "basic/bas5.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "harness.hpp"
#include "streams/stream_lake_defaults.hpp"

namespace pelorin::fuzz {

namespace {

// The fixture's files, read once, written into the working folder before
// every input: a name file may have pointed an output at one of them.
void put_fixture(const std::string& fixture) {
    // Lives as long as the process, keyed by fixture, so the source folder is read only on a
    // fixture's first use and later inputs are served from memory.
    static std::map<std::string, std::vector<std::pair<std::string, std::string>>> files;
    auto [it, fresh] = files.try_emplace(fixture);
    if (fresh) {
        const auto from = std::filesystem::path(PELORIN_SOURCE_DIR) / fixture;
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".cpp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            it->second.emplace_back(entry.path().filename().string(), std::move(bytes));
        }
    }
    for (const auto& [name, bytes] : it->second) write_file(name, bytes);
}

// Owns all run state locally, so a RunStop thrown from any pass frees it on the way out to
// run_reader.
void run_passes(const ModelCase& c) {
    auto s = std::make_unique<SharedData>();
    auto packages = std::make_unique<Packages>();
    RunState run;
    // The start-up without its banner and pause.
    SFR_INIT_POINTERS(*s);
    LAK3_INIT_POINTERS(*s);
    GAGE_INIT_POINTERS(*s);
    NAME_RUN(*s, {"3", c.name_file});
    BAS5_DEFINE(*s);
    define_pass(*s, *packages, run);
    read_pass(*s, *packages, run);
    // The loops count in the shared KPER and KSTP themselves, from 1, so the routines called with
    // s find the current period and step there.
    for (s->KPER = 1; s->KPER <= s->NPER; ++s->KPER) {
        read_period_input(*s, *packages, run);
        // Without the set-ups, the input of every period is still read, but no step starts and
        // each_step is not called.
        if (!c.attempt_set_ups) continue;
        for (s->KSTP = 1; s->KSTP <= s->NSTP; ++s->KSTP) {
            step_start(*s, *packages, run);
            attempt_set_up(*s, *packages);
            if (c.each_step) c.each_step(*s, *packages);
        }
    }
}

}  // namespace

void run_model_input(const ModelCase& c, std::string_view bytes) {
    work_folder();
    put_fixture(c.fixture);
    // The order decides which content wins: an extra file replaces a fixture file of the same
    // name, and the fuzzed bytes, written last, replace either.
    for (const auto& [name, text] : c.extra_files) write_file(name, text);
    write_file(c.fuzzed_file, bytes);
    run_reader([&] { run_passes(c); });
}

// The steps start with a reset file layer, so they must open the files they need themselves.
void run_fixture_steps(const std::string& fixture, const std::string& fuzzed_file, std::string_view bytes,
                       const std::function<void()>& steps) {
    work_folder();
    put_fixture(fixture);
    write_file(fuzzed_file, bytes);
    run_reader(steps);
}

}  // namespace pelorin::fuzz
