#pragma once
// Stream packages not built yet: the routing and budget of the older
// routine set of slot 38 (SFR1) and the unsaturated start state of the
// newer streamflow-routing package (SFR2).
// The define step of each package that is not built stops the run with the
// line that the package is not available in this build; the SFR2 step stops
// it the same way where a run first reaches it. The stream packages replace
// this file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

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

}  // namespace pelorin
