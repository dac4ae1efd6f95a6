// The run: its phases in their fixed order.
#include "driver/run.hpp"

#include <memory>

#include "driver/passes.hpp"
#include "driver/startup.hpp"

namespace pelorin {

void run_to_first_period(SharedData& s, Packages& pk, RunState& run, const std::vector<std::string>& args) {
    START_UP(s, args);
    define_pass(s, pk, run);
    read_pass(s, pk, run);
}

void run_simulation(SharedData& s, const std::vector<std::string>& args) {
    auto packages = std::make_unique<Packages>();
    RunState run;
    run_to_first_period(s, *packages, run, args);
    stress_period_loop(s, *packages, run);
    end_of_run(s, *packages, run);
}

}  // namespace pelorin
