#pragma once
// Land use, water supply and the later steps of the interception package,
// not built yet. The interception package's input is built (ipt1.hpp); its
// interception step, complex-ET formulation and budgets stop the run with
// the line that they are not available in this build. The define step of
// land use (LUP1) stops the run the same way; its other steps are never
// reached. They replace this file when they are built.
#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

void IPT1_INTERCEPTION_STEP(SharedData& s, RateArray potential_et);
void IPT1_FORMULATE(SharedData& s);
void IPT1_BUDGET_INTERCEPTION(SharedData& s, RateArray potential_et);
void AET1BD(SharedData& s);

void LUP1_ALLOCATE(SharedData& s);
void LUP1_READ_STATIC(SharedData& s);
// Sets LUP_NEXT_TIME, the time of the next land-use change.
void LUP1_ADVANCE(SharedData& s, RateArray potential_et);
void WSS_FORMULATE(SharedData& s);
void WSS_BUDGET(SharedData& s);

}  // namespace pelorin
