#pragma once
// The depth-flow relation at the upper end of a segment that a lake feeds:
// the outflow into the segment for a water depth over its outlet. The
// lake-outflow tables evaluate it at their stages; the formulation at the
// first iteration of the run, from the weighted lake stage.
#include <cmath>

#include "streams/sfr2/depth_flow.hpp"
#include "streams/segment_records.hpp"

namespace pelorin {

struct OutletRelation {
    int icalc = 0;
    float slope = 0.0f, roughness = 0.0f, bank_roughness = 0.0f, width = 0.0f, manning = 0.0f;
    float cdpth = 0.0f, fdpth = 0.0f;
    const float* section = nullptr;
    const float* table = nullptr;
    int points = 0;

    // Outflow at `depth` above the outlet; a specified depth (ICALC 0) has
    // no relation and gives 0.
    double flow(double depth) const {
        switch (icalc) {
            case 1: {
                const float a = manning / roughness * width;
                return static_cast<double>(a) * std::pow(depth, 5.0 / 3.0) * std::sqrt(static_cast<double>(slope));
            }
            case 2:
                return SFR2_XSEC_FLOW(depth, section, manning, roughness, bank_roughness, slope).flow;
            case 3:
                return std::pow(depth / static_cast<double>(cdpth), 1.0 / static_cast<double>(fdpth));
            case 4:
                return SFR2_TABLE_FLOW_FROM_DEPTH(depth, table, points).value;
            default:
                return 0.0;
        }
    }
};

// The relation of segment `segment` with the slope of its first reach.
inline OutletRelation outlet_relation(SegmentArrays& a, int segment, float slope, float manning) {
    OutletRelation r;
    r.icalc = a.code(1, segment);
    r.slope = slope;
    r.roughness = a.value(16, segment);
    r.bank_roughness = a.value(17, segment);
    r.width = a.value(9, segment);
    r.manning = manning;
    r.cdpth = a.value(9, segment);
    r.fdpth = a.value(10, segment);
    r.section = &a.section(1, segment);
    r.table = &a.rating(1, segment);
    r.points = a.code(2, segment);
    return r;
}

}  // namespace pelorin
