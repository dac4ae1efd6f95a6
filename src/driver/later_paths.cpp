// Paths of a time step not built yet (see later_paths.hpp).
#include "driver/later_paths.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// The body returns no outcome because it relies on the stop call not coming back.
DecoupledOutcome decoupled_pass(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "THE DECOUPLED SURFACE-WATER ITERATION");
}
void density_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}
// flow_iterations calls this after a solve that did not diverge, when NDENS is at least 1 and ILAG
// is 0, so the stop comes before that iteration's convergence test.
bool density_transport_iteration(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}
void restore_transport_iteration_options(SharedData& s) { stop_not_available(s, "DENSITY-COUPLED TRANSPORT"); }
void restore_surface_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "THE DECOUPLED SURFACE-WATER ITERATION");
}
void restore_density_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}

}  // namespace pelorin
