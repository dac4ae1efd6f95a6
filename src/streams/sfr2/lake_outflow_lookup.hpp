#pragma once
// Lookup in the lake-outflow tables of a segment fed by a lake: the lake
// package's stage solution reads the outflow into the segment and its
// derivative with the stage here, at whatever lake stage it tries.
#include "basic/workspace.hpp"

namespace pelorin {

// Value of one lake-outflow table (LAKE_OUTFLOW_RATE or
// LAKE_OUTFLOW_DERIVATIVE of the stream-lake interface) for segment
// `segment` at lake stage `lake_stage`, with `stage` the matching
// LAKE_OUTFLOW_STAGE. The segment's row holds entries 1..200 at positions
// (segment - 1) * 200 + i. Rule, scanning entries i = 1..199: a stage within
// 1.0E-4 of stage(i) (the difference taken as a 4-byte real) gives entry i;
// a stage below stage(1) gives 0; a stage between stage(i) and stage(i + 1)
// gives the straight line through the two entries. A stage above stage(200)
// gives entry 200, and so does a stage equal to it, which the scan does not
// reach. The caller decides whether the segment takes lake outflow at all
// (no positive specified withdrawal).
double lake_outflow_lookup(View<double> stage, View<double> table, int segment, double lake_stage);

}  // namespace pelorin
