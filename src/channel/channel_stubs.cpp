// Channel flow and the structure rules, not built yet (see channel_stubs.hpp).
#include "channel/channel_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CHF1_DEFINE(SharedData& s) { stop_not_available(s, "CHF1 -- CHANNEL FLOW PACKAGE"); }
void CHF1_READ_STATIC(SharedData& s) { stop_not_available(s, "CHF1_READ_STATIC"); }
void CHF1_READ_PERIOD(SharedData& s, int) { stop_not_available(s, "CHF1_READ_PERIOD"); }
void CHF1_FORMULATE(SharedData& s) { stop_not_available(s, "CHF1_FORMULATE"); }
void CHF1_BUDGET(SharedData& s) { stop_not_available(s, "CHF1_BUDGET"); }
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, View<float>, View<float>, int, double&, double&) {
    stop_not_available(s, "CHF1_RECHARGE_TO_CHANNELS");
}
std::vector<int> CHF1_CHANNEL_CELLS(const SharedData& s) {
    if (s.MXCHN <= 0) return {};
    stop_not_available(s, "CHF1_CHANNEL_CELLS");
}

void RUL1_READ_STATIC(SharedData& s) { stop_not_available(s, "RUL1_READ_STATIC"); }
void RUL1_STORE_TRIGGER_HISTORY(SharedData& s) { stop_not_available(s, "RUL1_STORE_TRIGGER_HISTORY"); }

}  // namespace pelorin
