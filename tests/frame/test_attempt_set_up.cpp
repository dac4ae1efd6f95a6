// The attempt set-up in-process, with scripted zonal series: NEXT_EVENT_TIME
// is rebuilt at every attempt from the next change times the series return.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/step_phases.hpp"
#include "standins/standins.hpp"

namespace pelorin {
namespace {

using standin::SeriesCall;

const double NONE = static_cast<double>(1.0e30f);

struct Case {
    const char* what;
    std::vector<int> active;                         // series switched on: 8, 31, 41, 5
    std::map<int, std::vector<SeriesCall>> script;
    double next_event_time;
};

TEST(AttemptSetUp, NextEventTimeIsTheMinimumOfTheActiveSeries) {
    const Case cases[] = {
        {"no series", {}, {}, NONE},
        {"recharge alone", {8}, {{8, {{5.0}}}}, 5.0},
        {"the earliest evapotranspiration series", {8, 31, 41, 5}, {{8, {{5.0}}}, {31, {{4.0}}}, {41, {{3.5}}}, {5, {{6.0}}}}, 3.5},
        // A series that switches itself off in the call does not lower it.
        {"switched off during the call", {8, 5}, {{8, {{5.0}}}, {5, {{1.0, true}}}}, 5.0},
        // The recharge series' time is taken whether or not it stays on.
        {"recharge switched off", {8, 41}, {{8, {{2.0, true}}}, {41, {{3.0}}}}, 2.0},
        // An evapotranspiration series alone, the recharge series never ran.
        {"evapotranspiration alone", {41}, {{41, {{7.0}}}}, 7.0},
    };
    for (const Case& c : cases) {
        SharedData s;
        s.TOTIM = 1.0;
        s.DELT = 1.0;
        s.NEXT_EVENT_TIME = 0.5;  // from an earlier attempt: rebuilt from scratch
        for (int key : c.active) {
            if (key == 8) s.RCH_SERIES_SWITCH = 1;
            if (key == 31) s.IPT_ET_SERIES_SWITCH = 1;
            if (key == 41) s.ETS_SERIES_SWITCH = 1;
            if (key == 5) s.EVT_SERIES_SWITCH = 1;
        }
        standin::series_script() = c.script;
        standin::series_calls().clear();
        Packages pk;
        attempt_set_up(s, pk);
        EXPECT_EQ(s.NEXT_EVENT_TIME, c.next_event_time) << c.what;
        for (int key : {8, 31, 41, 5}) {
            const bool on = std::find(c.active.begin(), c.active.end(), key) != c.active.end();
            EXPECT_EQ(standin::series_calls()[key], on ? 1 : 0) << c.what << " series " << key;
        }
    }
}

TEST(AttemptSetUp, RepeatedAttemptTakesTheNextRecords) {
    SharedData s;
    s.EVT_SERIES_SWITCH = 1;
    s.RCH_SERIES_SWITCH = 1;
    standin::series_script() = {{8, {{10.0}, {9.0}}}, {5, {{4.0}, {8.0}}}};
    standin::series_calls().clear();
    Packages pk;
    attempt_set_up(s, pk);
    EXPECT_EQ(s.NEXT_EVENT_TIME, 4.0);
    attempt_set_up(s, pk);
    EXPECT_EQ(s.NEXT_EVENT_TIME, 8.0);
}

}  // namespace
}  // namespace pelorin
