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

// Segment records, named as the segment listing heads them (both ends of a
// segment under one name). The streambed conductivity (a factor of the
// parameter's value in a parameter's rows) cannot be negative; the
// streambed thickness divides the conductance and is above 0. A specified
// width (ICALC 0) only scales the conductance and the surface flows and may
// be 0; the width of a wide rectangular channel (ICALC 1) divides the depth
// from Manning's equation and is above 0. A specified depth cannot be
// negative. Of the power laws (ICALC 3) depth = CDPTH * Q**FDPTH is inverted
// for the flow at a depth, so both are above 0; the width AWDTH * Q**BWDTH
// is above 0 and does not narrow as the flow grows. A rating table
// (ICALC 4) is interpolated in logarithms, so its widths after the first are
// above 0 (a first value not above 0 is reset, and flows and depths must
// increase, with their own messages). The unsaturated-zone values at the
// segment ends are checked as those of the reach records: the initial water
// content meets the saturated and residual ones where the reaches get their
// values. Roughness, the eight-point sections, ICALC and the table's point
// count keep their own stops.
inline constexpr InputItem BED_CONDUCTIVITY{"BED HYD. COND.", not_negative()};
inline constexpr InputItem BED_CONDUCTIVITY_FACTOR{"BED HYD. COND. FACTOR", not_negative()};
inline constexpr InputItem BED_THICKNESS{"BED THICKNESS", positive()};
inline constexpr InputItem SPECIFIED_WIDTH{"WIDTH OF STREAM", not_negative()};
inline constexpr InputItem CHANNEL_WIDTH{"WIDTH OF STREAM", positive()};
inline constexpr InputItem SPECIFIED_DEPTH{"DEPTH OF STREAM", not_negative()};
inline constexpr InputItem CDPTH{"CDPTH", positive()};
inline constexpr InputItem FDPTH{"FDPTH", positive()};
inline constexpr InputItem AWDTH{"AWDTH", positive()};
inline constexpr InputItem BWDTH{"BWDTH", not_negative()};
inline constexpr InputItem TABLE_WIDTH{"WIDTH", positive()};
inline constexpr InputItem SEGMENT_SATURATED{"SAT. WATER CONT.", porosity()};
inline constexpr InputItem SEGMENT_EPSILON{"BROOKS/COREY EPS.", positive()};
inline constexpr InputItem SEGMENT_VERTICAL_K{"UNSAT. HYD. COND.", not_negative()};

inline constexpr InputItem ALL[] = {
    LENGTH, THICKNESS, CONDUCTIVITY, SATURATED, EPSILON, VERTICAL_K,
    BED_CONDUCTIVITY, BED_CONDUCTIVITY_FACTOR, BED_THICKNESS, SPECIFIED_WIDTH, CHANNEL_WIDTH, SPECIFIED_DEPTH,
    CDPTH, FDPTH, AWDTH, BWDTH, TABLE_WIDTH, SEGMENT_SATURATED, SEGMENT_EPSILON, SEGMENT_VERTICAL_K,
};

}  // namespace sfr_items

}  // namespace pelorin
