#pragma once
// Stream packages and gages, not built yet: the routing and budget of the
// older routine set of slot 38 (SFR1), the gages (slot 40), and the
// unsaturated start state of the newer streamflow-routing package (SFR2).
// The define step of each package that is not built stops the run with the
// line that the package is not available in this build; the SFR2 step stops
// it the same way where a run first reaches it. The stream packages replace
// this file when they are built.
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct Lak3Package;

struct Sfr2Package;

// The newer streamflow-routing package is built (streams/sfr2/sfr2.hpp)
// except the unsaturated zone beneath its streams.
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
// Stream gage records of the step, from the stream budget: the leakage
// mode of the step (0, 1, 2 or -1) and the total time as a 4-byte real.
void GAGE_WRITE_STREAM(SharedData& s, Sfr2Package& streams, int leakage_mode, float totim);

}  // namespace pelorin
