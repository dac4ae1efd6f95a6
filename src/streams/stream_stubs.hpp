#pragma once
// Stream packages and gages, not built yet: the routing and budget of the
// older routine set of slot 38 (SFR1), the gages (slot 40), and the
// formulation, budget and one period-input step of the newer
// streamflow-routing package (SFR2, whose input is built). The define step of each package that is not built stops
// the run with the line that the package is not available in this build;
// the SFR2 steps stop it the same way where a run first reaches them. The
// stream packages replace this file when they are built.
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct Lak3Package;

// The newer streamflow-routing package's define, read and period input are
// built (streams/sfr2/sfr2.hpp); its formulation and budget are not, nor
// the step of its period input below.
void SFR2_FORMULATE(SharedData& s);
void SFR2BD(SharedData& s);
// Period input: the start state of the unsaturated zone beneath the
// streams.
void SFR2_UZ_START_STATE(SharedData& s);

// The older streamflow-routing package's define, read and period input are
// built (streams/sfr1/sfr1.hpp); its routing and budget are not, so a run
// that keeps the package on stops right after its define step.
void SFR1_ROUTING_NOT_BUILT(SharedData& s);
void SFR1_FORMULATE(SharedData& s);
void SFR1BD(SharedData& s);

void GAGE_ALLOCATE(SharedData& s);
void GAGE_READ_STATIC(SharedData& s);
void GAGE_INIT_OUTPUT(SharedData& s);
void GAGE_A_INIT_OUTPUT(SharedData& s);
// Lake gage records of the step, from the lake package's budget; `runoff`
// holds each lake's runoff rate as the budget computed it (1-based, NLAKES).
void GAGE_WRITE_LAKE(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff);

}  // namespace pelorin
