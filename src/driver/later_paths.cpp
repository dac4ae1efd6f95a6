// Paths of a time step not built yet (see later_paths.hpp).
#include "driver/later_paths.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void read_saved_flows(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "TRANSPORT ON SAVED FLOWS");
}
DecoupledOutcome decoupled_pass(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "THE DECOUPLED SURFACE-WATER ITERATION");
}
void restore_surface_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "THE DECOUPLED SURFACE-WATER ITERATION");
}

}  // namespace pelorin
