#pragma once
// Stream packages and gages, not built yet: the routing and budget of the
// older routine set of slot 38 (SFR1) and the gages (slot 40).
// The define step of each package that is not built stops the run with the
// line that the package is not available in this build. The stream packages
// replace this file when they are built.
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct Lak3Package;

struct Sfr2Package;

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
// Stream gage records of the step, from the stream budget: the leakage
// mode of the step (0, 1, 2 or -1) and the total time as a 4-byte real.
void GAGE_WRITE_STREAM(SharedData& s, Sfr2Package& streams, int leakage_mode, float totim);

}  // namespace pelorin
