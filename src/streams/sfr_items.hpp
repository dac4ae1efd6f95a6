#pragma once
// The input items of the streamflow-routing package (both versions) with a
// physical domain, checked where the reach and segment readers read them.
#include "utilities/input_checks.hpp"

namespace pelorin {

namespace sfr_items {

// Reach records, named as the network listing heads them: a reach's length
// in its cell is above 0 (segment gradients divide by it); the streambed
// thickness divides the streambed conductance and is above 0;
// conductivities cannot be negative; the saturated water content is a
// porosity and the Brooks-Corey exponent is above 0. The slope keeps its own
// stop, and an initial water content below the residual one is reset to it.
inline constexpr InputItem LENGTH{"LENGTH IN CELL", positive()};
inline constexpr InputItem THICKNESS{"STREAMBED THICKNESS", positive()};
inline constexpr InputItem CONDUCTIVITY{"STREAMBED HYD. COND.", not_negative()};
inline constexpr InputItem SATURATED{"SATURATED WAT.CONT.", porosity()};
inline constexpr InputItem EPSILON{"BROOKS/COREY EPSILON", positive()};
inline constexpr InputItem VERTICAL_K{"SAT. VERT. HYD. COND.", not_negative()};

inline constexpr InputItem ALL[] = {LENGTH, THICKNESS, CONDUCTIVITY, SATURATED, EPSILON, VERTICAL_K};

}  // namespace sfr_items

}  // namespace pelorin
