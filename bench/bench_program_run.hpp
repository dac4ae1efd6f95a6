#pragma once
// The whole program run in-process as a benchmark case: every iteration of
// the case runs the name file `name`.nam of a model folder (start mode 3,
// without the start-up pause); a run that does not end normally marks the
// case as an error that names its listing `name`.lst. Returns true when
// every run ended normally.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "basic/shared_data.hpp"
#include "driver/run.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin::bench {

inline bool run_program_case(benchmark::State& state, const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The one-second start-up pause is not part of what is measured.
    UTIL_SKIP_PAUSES(true);
    int status = EXIT_NORMAL;
    for (auto _ : state) {
        auto shared = std::make_unique<SharedData>();
        try {
            run_simulation(*shared, {"3", name + ".nam"});
            status = EXIT_NORMAL;
        } catch (const RunStop& stop) {
            status = stop.status();
        }
        fio::reset_for_tests();
    }
    std::filesystem::current_path(previous);
    if (status == EXIT_NORMAL) return true;
    state.SkipWithError(
        ("the run ended with status " + std::to_string(status) + "; see " + (dir / (name + ".lst")).string()).c_str());
    return false;
}

}  // namespace pelorin::bench
