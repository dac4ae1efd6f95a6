// Channel flow not built yet (see channel_stubs.hpp).
#include "channel/channel_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Each step of the channel solute sources passes its own name to stop_not_available and does
// nothing else. The functions that hand back rate arrays have no return statement, so they depend
// on that call never coming back to them.
void CHF1_TRANSPORT_SOURCES(SharedData& s, int) { stop_not_available(s, "CHF1_TRANSPORT_SOURCES"); }
std::array<double, 8> CHF1_TRANSPORT_BUDGET_A(SharedData& s, int, float, int, int) {
    stop_not_available(s, "CHF1_TRANSPORT_BUDGET_A");
}
std::array<double, 8> CHF1_TRANSPORT_BUDGET_B(SharedData& s, int, float, int, int) {
    stop_not_available(s, "CHF1_TRANSPORT_BUDGET_B");
}
std::array<double, 2> CHF1_PRINT_SOURCES(SharedData& s, int, int) { stop_not_available(s, "CHF1_PRINT_SOURCES"); }
std::array<double, 2> CHF1_PRINT_SPECIAL_BOUNDARIES(SharedData& s, int, int) {
    stop_not_available(s, "CHF1_PRINT_SPECIAL_BOUNDARIES");
}
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, int) { stop_not_available(s, "CHF1_TRANSPORT_BOUNDARIES"); }

}  // namespace pelorin
