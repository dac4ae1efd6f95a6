#pragma once
// Lake routines not built yet: the stage update and budget of the lakes of
// version 3 in their older (LAK3_99) form, which no run reaches (the define
// step of that form stops the run; see lakes/lak3/).
#include "basic/shared_data.hpp"

namespace pelorin {

void LAK3_99_FORMULATE(SharedData& s);
void LAK3_99_BUDGET(SharedData& s);

}  // namespace pelorin
