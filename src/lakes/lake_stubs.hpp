#pragma once
// Lake routines not built yet: the lake package of version 2 (LAK2, slot 18),
// whose define step stops the run with the line that the package is not
// available in this build, and the stage update and budget of the lakes of
// version 3 in their older (LAK3_99) form, which no run reaches (the define
// step of that form stops the run; see lakes/lak3/).
#include "basic/shared_data.hpp"

namespace pelorin {

void LAK2_ALLOCATE(SharedData& s);
void LAK2_READ_STATIC(SharedData& s);
void LAK2_READ_PERIOD(SharedData& s);
void LAK2_LINK_STREAMS(SharedData& s);
void LAK2_FORMULATE(SharedData& s);
void LAK2_BUDGET(SharedData& s);

void LAK3_99_FORMULATE(SharedData& s);
void LAK3_99_BUDGET(SharedData& s);

}  // namespace pelorin
