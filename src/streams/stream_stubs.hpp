#pragma once
// Stream packages not built yet: the routing and budget of the older
// routine set of slot 38 (SFR1).
// The define step of each package that is not built stops the run with the
// line that the package is not available in this build. The stream packages
// replace this file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

// The older streamflow-routing package's define, read and period input are
// built (streams/sfr1/sfr1.hpp); its routing and budget are not, so a run
// that keeps the package on stops right after its define step.
void SFR1_ROUTING_NOT_BUILT(SharedData& s);
void SFR1_FORMULATE(SharedData& s);
void SFR1BD(SharedData& s);

}  // namespace pelorin
