#pragma once
// Chemistry not built yet: the NAPL flash switch. The reactions are in
// rct1.hpp.
#include "basic/shared_data.hpp"
#include "chemistry/rct1_capacity.hpp"

namespace pelorin {

// Whether the NAPL flash (equilibrium partitioning of the species between
// NAPL, water and air) is part of this build. The transport set-up stops a
// run that asks for it (IEQPART 2) while it is not; the chemistry that
// builds the flash sets this to true.
constexpr bool NAPL_FLASH_BUILT = false;

}  // namespace pelorin
