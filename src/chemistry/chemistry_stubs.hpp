#pragma once
// Reactions, not built yet: the reaction define step stops the run with the
// line that the package is not available in this build; the other steps are
// never reached. The reactions replace this file when they are built.
#include "basic/shared_data.hpp"
#include "chemistry/rct1_capacity.hpp"

namespace pelorin {

// Whether the NAPL flash (equilibrium partitioning of the species between
// NAPL, water and air) is part of this build. The transport set-up stops a
// run that asks for it (IEQPART 2) while it is not; the chemistry that
// builds the flash sets this to true.
constexpr bool NAPL_FLASH_BUILT = false;

void RCT1_DEFINE(SharedData& s);
// domain: 0 the active domain, 1 the immobile domain.
void RCT1_READ_STATIC(SharedData& s, int domain);

}  // namespace pelorin
