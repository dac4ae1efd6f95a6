// Paths of a time step not built yet (see later_paths.hpp).
#include "driver/later_paths.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void read_saved_flows(SharedData& s, Packages&, RunState&) {
    stop_not_available(s, "TRANSPORT ON SAVED FLOWS");
}

}  // namespace pelorin
