// The run: its phases in their fixed order.
#include "driver/run.hpp"

#include <memory>

#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"

namespace pelorin {

void run_simulation(SharedData& s, const std::vector<std::string>& args) {
    // Budget callbacks stored inside the packages capture this object by reference, so it must
    // outlive every phase.
    auto packages = std::make_unique<Packages>();
    RunState run;
    START_UP(s, args);
    define_pass(s, *packages, run);
    read_pass(s, *packages, run);
    stress_period_loop(s, *packages, run);
    // Skipped when a phase throws RunStop, as step_output does after an unconverged step.
    end_of_run(s, *packages, run);
}

}  // namespace pelorin
