#pragma once
// Zonal time series of recharge and evapotranspiration, not built yet. They
// are read only while their series is switched on, which the recharge,
// evapotranspiration and interception packages do in their define steps; the
// readers are therefore never reached in this build. The recharge and
// evapotranspiration packages replace this file when they are built.
#include "boundaries/boundary_stubs.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// Fills the target at `time` over `length`; RCH_SERIES_NEXT_TIME := the start
// of the next record. May switch RCH_SERIES_SWITCH off.
void RSF4_READ_ZONE_SERIES(SharedData& s, RateArray target, double time, double length);
// The series of one user (slot 31 interception, 41 segmented, 5 plain
// evapotranspiration) at TOTIM over DELT; sets that user's next time and may
// switch its series off.
void ETZ_READ_ZONE_SERIES(SharedData& s, int user_slot);

}  // namespace pelorin
