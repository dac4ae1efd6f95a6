#pragma once
// Boundary and well packages: every package of this subsystem is built
// (wel1.hpp, drn1.hpp, riv1.hpp, ghb1.hpp, chd1.hpp, res1.hpp, rsf4.hpp,
// evt1.hpp, et2.hpp, zone_series.hpp, fhb1.hpp, wl5.hpp, fwl4.hpp). What
// is left here is shared by the driver's tables.
#include "basic/shared_data.hpp"

namespace pelorin {

// The per-column rate arrays that the driver chooses between when it hands
// one to an evapotranspiration, recharge or interception routine.
enum class RateArray { RECHARGE_RATE, IPT_PRECIPITATION, EVT_RATE, ETS_RATE, IPT_PET, IPT_ET_RATE };

}  // namespace pelorin
