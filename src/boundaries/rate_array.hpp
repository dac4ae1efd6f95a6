#pragma once
// The choice of a per-column rate array (recharge, evapotranspiration,
// interception) that the driver hands to a package routine; the driver's
// rate_array() returns the array of the choice.
#include "basic/shared_data.hpp"

namespace pelorin {

// The per-column rate arrays that the driver chooses between when it hands
// one to an evapotranspiration, recharge or interception routine.
enum class RateArray { RECHARGE_RATE, IPT_PRECIPITATION, EVT_RATE, ETS_RATE, IPT_PET, IPT_ET_RATE };

}  // namespace pelorin
