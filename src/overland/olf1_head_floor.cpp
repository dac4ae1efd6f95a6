/*
 * Lifts the surface heads of HNEW to their beds in place through one helper, which each domain
 * calls with its own offset and bed values.
 */
#include "overland/olf1_head_floor.hpp"

#include <algorithm>

#include "channel/chf1_segment_columns.hpp"
#include "overland/olf1_depth_functions.hpp"

namespace pelorin {

namespace {

// HNEW(first + k) := max(HNEW(first + k), bed(k)) for k = 1..n.
void raise_to_bed(DoubleView hnew, std::size_t first, DoubleView bed, std::size_t n) {
    for (std::size_t k = 1; k <= n; ++k) hnew.set(first + k, std::max(hnew.get(first + k), bed.get(k)));
}

}  // namespace

void OLF1_HEAD_FLOOR(SharedData& s) {
    const auto cells = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    // A negative count becomes 0 before the cast, which would otherwise wrap to a huge size.
    const auto overland = static_cast<std::size_t>(std::max(s.OLF_NODE_COUNT, 0));
    if (s.IOLFCPL > 0 && overland > 0) raise_to_bed(s.HNEW(), cells, s.OLF_STATIC_PLANE(OLF_PLANE_BED), overland);
    // The offset counts the overland nodes even when their own coupling is off: with 100 cells and
    // 20 overland nodes, segment 1 is entry 121.
    if (s.ICHFCPL > 0 && s.MXCHN > 0 && s.CHF_ARRAYS_RESERVED != 0)
        raise_to_bed(s.HNEW(), cells + overland, s.SEGPROP_COLUMN(CHF_SEG_BED), static_cast<std::size_t>(s.MXCHN));
}

}  // namespace pelorin
