// Paths of a time step not built yet (see later_paths.hpp).
#include "driver/later_paths.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void read_saved_flows(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "TRANSPORT ON SAVED FLOWS");
}
void density_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}
bool density_transport_iteration(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}
void restore_transport_iteration_options(SharedData& s) { stop_not_available(s, "DENSITY-COUPLED TRANSPORT"); }
void restore_density_step_start(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "DENSITY-COUPLED TRANSPORT");
}

}  // namespace pelorin
