#pragma once
// Layer flags of the flow package that other packages read.
#include <cstddef>

#include "aquifer/bcf4.hpp"

namespace pelorin {

// 1 for a layer (1..NLAY) given by hydraulic conductivity, whose saturated
// thickness follows the head (types 1, 3 and 4), 0 for types 0 and 2.
inline int BCF4_LAYER_HAS_COND(const SharedData& s, int layer) {
    return bcf4_type_in(s.LAYCON[static_cast<std::size_t>(layer - 1)], {1, 3, 4}) ? 1 : 0;
}

}  // namespace pelorin
