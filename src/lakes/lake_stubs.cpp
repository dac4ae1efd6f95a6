// Lake packages not built yet (see lake_stubs.hpp).
#include "lakes/lake_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void LAK2_ALLOCATE(SharedData& s) { stop_not_available(s, "LAK2 -- LAKE PACKAGE"); }
void LAK2_READ_STATIC(SharedData& s) { stop_not_available(s, "LAK2_READ_STATIC"); }
void LAK2_READ_PERIOD(SharedData& s) { stop_not_available(s, "LAK2_READ_PERIOD"); }
void LAK2_LINK_STREAMS(SharedData& s) { stop_not_available(s, "LAK2_LINK_STREAMS"); }
void LAK2_FORMULATE(SharedData& s) { stop_not_available(s, "LAK2_FORMULATE"); }
void LAK2_BUDGET(SharedData& s) { stop_not_available(s, "LAK2_BUDGET"); }

void LAK3_ALLOCATE(SharedData& s) { stop_not_available(s, "LAK3 -- LAKE PACKAGE"); }
void LAK3_99_ALLOCATE(SharedData& s) { stop_not_available(s, "LAK3 -- LAKE PACKAGE"); }
void LAK3_READ_PERIOD(SharedData& s) { stop_not_available(s, "LAK3_READ_PERIOD"); }
void LAK3_99_READ_PERIOD(SharedData& s) { stop_not_available(s, "LAK3_99_READ_PERIOD"); }
void LAK3_PRINT_CONDUCTANCES(SharedData& s) { stop_not_available(s, "LAK3_PRINT_CONDUCTANCES"); }
void GWF1LAK3SFR2RPS(SharedData& s) { stop_not_available(s, "GWF1LAK3SFR2RPS"); }
void GWF1LAK3SFR1RPS(SharedData& s) { stop_not_available(s, "GWF1LAK3SFR1RPS"); }
void LAK3_ADVANCE(SharedData& s) { stop_not_available(s, "LAK3_ADVANCE"); }
void LAK3_FORMULATE(SharedData& s) { stop_not_available(s, "LAK3_FORMULATE"); }
void LAK3_99_FORMULATE(SharedData& s) { stop_not_available(s, "LAK3_99_FORMULATE"); }
void LAK3_FLAG_LAKE_CELLS(SharedData& s, int) { stop_not_available(s, "LAK3_FLAG_LAKE_CELLS"); }
void LAK3_BUDGET(SharedData& s) { stop_not_available(s, "LAK3_BUDGET"); }
void LAK3_99_BUDGET(SharedData& s) { stop_not_available(s, "LAK3_99_BUDGET"); }

}  // namespace pelorin
