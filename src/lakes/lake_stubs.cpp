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

void LAK3_99_FORMULATE(SharedData& s) { stop_not_available(s, "LAK3_99_FORMULATE"); }
void LAK3_99_BUDGET(SharedData& s) { stop_not_available(s, "LAK3_99_BUDGET"); }

}  // namespace pelorin
