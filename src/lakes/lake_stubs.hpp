#pragma once
// Lake packages not built yet: version 2 (LAK2, slot 18) and version 3 (slot
// 39) in its newer (LAK3) and older (LAK3_99) routine sets. The define step of
// each stops the run with the line that the package is not available in this
// build; the other steps are never reached. The lake packages replace this
// file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

void LAK2_ALLOCATE(SharedData& s);
void LAK2_READ_STATIC(SharedData& s);
void LAK2_READ_PERIOD(SharedData& s);
void LAK2_LINK_STREAMS(SharedData& s);
void LAK2_FORMULATE(SharedData& s);
void LAK2_BUDGET(SharedData& s);

void LAK3_ALLOCATE(SharedData& s);
void LAK3_99_ALLOCATE(SharedData& s);
void LAK3_READ_PERIOD(SharedData& s);
void LAK3_99_READ_PERIOD(SharedData& s);
void LAK3_PRINT_CONDUCTANCES(SharedData& s);
void GWF1LAK3SFR2RPS(SharedData& s);
void GWF1LAK3SFR1RPS(SharedData& s);
void LAK3_ADVANCE(SharedData& s);
void LAK3_FORMULATE(SharedData& s);
void LAK3_99_FORMULATE(SharedData& s);
// flag 0 marks the lake cells in IBOUND (-7 or 0), flag 1 clears the marks.
void LAK3_FLAG_LAKE_CELLS(SharedData& s, int flag);
void LAK3_BUDGET(SharedData& s);
void LAK3_99_BUDGET(SharedData& s);

}  // namespace pelorin
