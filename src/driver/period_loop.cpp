// The stress-period loop.
#include "driver/passes.hpp"
#include "utilities/not_built.hpp"

namespace pelorin {

void stress_period_loop(SharedData& s, Packages&, RunState&) {
    if (s.NPER >= 1) stop_not_available(s, "THE STRESS-PERIOD LOOP");
}

void time_step(SharedData&, Packages&, RunState&) {}

}  // namespace pelorin
