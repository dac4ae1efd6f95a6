// RUN_MODE 2: the steps of a transport-only run walk the flow run's periods
// and steps and read its saved heads and flows instead of solving for them.
#include "basic/bas5_output.hpp"
#include "driver/transport_only.hpp"
#include "transport/tra1_saved_flows.hpp"

namespace pelorin {

// Every step of a steady period gets its time marker (a flow run writes it
// in the solved first step only). The saved flows are read in every step of
// a transient period and in the first step of a steady one; later steps of
// a steady period transport on the flows of its first step. The per-step
// transport follows.
void read_saved_flows(SharedData& s, Packages& pk, RunState&) {
    if (s.ISS == 1 && s.MPH_FILE_FLAG >= 1) BAS5_WRITE_TIME_MARKER(s);
    if (s.ISS == 0 || s.KSTP == 1) read_saved_step(s, pk);
}

}  // namespace pelorin
