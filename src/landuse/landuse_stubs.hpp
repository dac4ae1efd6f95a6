#pragma once
// Land use, water supply and interception, not built yet: the define steps
// of the interception package (IPT1) and of land use (LUP1) stop the run with
// the line that the package is not available in this build; the other steps
// are never reached. They replace this file when they are built.
#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

void IPT1_ALLOCATE(SharedData& s);
void IPT1_READ_STATIC(SharedData& s);
void IPT1_READ_PERIOD(SharedData& s);
void IPT1_INTERCEPTION_STEP(SharedData& s, RateArray potential_et);
void IPT1_FORMULATE(SharedData& s);
void IPT1_BUDGET_INTERCEPTION(SharedData& s, RateArray potential_et);
void AET1BD(SharedData& s);
// After the overland package has read a new IBOUNDOL: the per-column
// activity flag of the interception package, 1 where some layer cell has
// IBOUND > 0 or the overland node IBOUNDOL > 0.
void IPT1_REBUILD_COLUMN_ACTIVITY(SharedData& s);

void LUP1_ALLOCATE(SharedData& s);
void LUP1_READ_STATIC(SharedData& s);
// Sets LUP_NEXT_TIME, the time of the next land-use change.
void LUP1_ADVANCE(SharedData& s, RateArray potential_et);
void WSS_FORMULATE(SharedData& s);
void WSS_BUDGET(SharedData& s);

}  // namespace pelorin
