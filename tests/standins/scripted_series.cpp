// Test-only stand-ins of the zonal series readers (see standins.hpp).
#include <string>

#include "boundaries/zone_series.hpp"
#include "standins.hpp"
#include "trace.hpp"

namespace pelorin {

namespace standin {

std::map<int, std::vector<SeriesCall>>& series_script() {
    static std::map<int, std::vector<SeriesCall>> script;
    return script;
}
std::map<int, int>& series_calls() {
    static std::map<int, int> calls;
    return calls;
}

}  // namespace standin

namespace {

// The next scripted call of series `key`: its next time, and its switch
// cleared when the call switches the series off.
void scripted_call(int key, double& next_time, int& series_switch) {
    const int call = standin::series_calls()[key]++;
    const auto& calls = standin::series_script()[key];
    if (call >= static_cast<int>(calls.size())) return;
    next_time = calls[call].next_time;
    if (calls[call].switch_off) series_switch = 0;
    standin::trace("SERIES " + std::to_string(key));
}

}  // namespace

void RSF4_READ_ZONE_SERIES(SharedData& s, ZoneSeries&, const ZoneSeriesUser& user, double, double) {
    scripted_call(8, *user.next_time, s.RCH_SERIES_SWITCH);
}

void ETZ_READ_ZONE_SERIES(SharedData& s, ZoneSeries&, const ZoneSeriesUser& user) {
    if (user.slot == 31) scripted_call(31, *user.next_time, s.IPT_ET_SERIES_SWITCH);
    if (user.slot == 41) scripted_call(41, *user.next_time, s.ETS_SERIES_SWITCH);
    if (user.slot == 5) scripted_call(5, *user.next_time, s.EVT_SERIES_SWITCH);
}

}  // namespace pelorin
