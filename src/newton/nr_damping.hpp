#pragma once
// Damping of new heads after a solve, in runs with variably-saturated
// layers: limits on overland and channel stages that cross the land surface
// plus its rill storage, floors of those stages at the land surface, raising
// of heads that fell below the cell bottom (IDMPBOT), and an under-relaxation
// of the whole change by a factor from the ratio of successive largest
// changes. The transport solution and the density-coupled species loop use
// the relaxation alone, on one column of a concentration array.
#include <span>

#include "basic/shared_data.hpp"

namespace pelorin {

// The largest change and the factor of the previous relaxed call. The head
// calls share one pair (RELAX_PREV_CHANGE, RELAX_PREV_FACTOR of the shared
// data); each concentration caller keeps its own.
struct RelaxationMemory {
    double& previous_change;
    double& previous_factor;
};

// A multi-node well as the bottom rules read it: its layers, its cell and
// the elevation of its bottom. Its nodes follow the channel nodes, one per
// layer from the first to the last, through all wells in order.
struct MultiNodeWellNodes {
    int first_layer = 0, last_layer = -1, row = 0, column = 0;
    float bottom = 0.0f;
};

// The node tables the surface and well rules read, from the overland,
// channel and multi-node-well packages; empty while those are off.
struct DampingTables {
    // Bed elevation (column 1) and rill storage height (column 5) of each
    // overland node, OLF_NODE_COUNT rows by 6 columns: the overland static
    // block, 8-byte values that may start at any 4-byte element of X.
    DoubleView OLF_STATIC_ARRAYS;
    // Bed elevation (column 5) and rill storage height (column 10) of each
    // channel node, `channel_rows` rows (MXCHN raised to at least 1) by 11:
    // SEGPROP, 8-byte values that may start at any 4-byte element of X.
    DoubleView CHF_SEGMENT_ARRAYS;
    int channel_rows = 1;
    std::span<const MultiNodeWellNodes> wells;
};

// Which rules a call applies.
struct DampingRules {
    bool overland_stage_limits = false;   // stage-crossing rules (transient periods)
    bool channel_stage_limits = false;
    int ISCHEME = 0, ISCHEMEC = 0;        // 1, 2, 3: floors at the bed
    int IDMPBOT = 0;                      // 1 lowest bottom, 2 own bottom (pseudo-soil runs only)
    int first_row = 1, last_row = 0;      // the rows relaxed (NR_FIRST_ROW, NR_LAST_ROW)
};

// Corrects column `col` of `values` (TOTAL_NODE_COUNT rows) against
// `previous`, the values on which the solve started, in this order:
//   1. surface stages (skipped when first_row is SUBSURFACE_NODE_COUNT): with
//      L = bed + rill height, a stage that rose from below L to above it
//      goes no higher than L + 1e-6, one that fell from above L to below it
//      no lower than L - 0.3 * rill height (overland nodes, then channel
//      nodes, each while its limits are on); with ISCHEME (ISCHEMEC) 1, 2 or
//      3 every stage is at least bed - 1e-6. Only nodes with IBOUND not 0.
//   2. bottom rules, only while SOIL_FUNCTION_CODE is 0: IDMPBOT 1 raises a
//      head below the bottom of the lowest layer at its column and row (every
//      cell, whatever its IBOUND), and a well node's head below its well's
//      bottom, to that bottom + 1e-8 (a 4-byte sum); IDMPBOT 2 compares each
//      cell with its own bottom and each well node with its cell's bottom.
//   3. relaxation with c = largest_change: at KITER 1 the factor E is 1 and
//      the memory (c, 1); later s = c / (previous change * previous factor),
//      E = 0.5/|s| when s < -1, else (3 + s)/(3 + |s|), memory (c, E). With E
//      below 1 every row of the range with IBOUND not 0 becomes
//      (1 - E) * previous + E * value.
// Returns E as a 4-byte real.
float UTIL_NR_DAMP_NEW_HEADS(SharedData& s, DoubleView values, DoubleView previous, int col,
                             float largest_change, RelaxationMemory memory, const DampingRules& rules,
                             const DampingTables& tables);

// The call on the heads after a solve: HNEW against HPREV with
// LAST_MAX_HEAD_CHANGE, the shared relaxation memory, the rows NR_FIRST_ROW
// to NR_LAST_ROW, ISCHEME = IOLFCPL, ISCHEMEC = ICHFCPL, IDMPBOT; the stage
// limits on while `stage_limits` is set (the driver sets it in transient
// periods).
void UTIL_NR_DAMP_NEW_HEADS(SharedData& s, bool stage_limits);

}  // namespace pelorin
