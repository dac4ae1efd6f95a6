#pragma once
// Checks of a streamflow-routing reach list that the newer (SFR2) and the
// older (SFR1) package share: the numbering of segments and reaches as the
// records come, and the warnings for reaches on inactive and fixed-head
// cells once the list is read.
#include <string_view>

#include "basic/shared_data.hpp"
#include "streams/segment_period.hpp"
#include "streams/sfr_items.hpp"

namespace pelorin {

// Segments numbered 1..NSS in order, each segment's reaches from 1 on.
struct ReachNumbering {
    int segment = 0, reach = 0;
};

// Stops the run, after its message, when the segment of a reach lies
// outside 1..NSS, is neither the previous segment nor the next one, or the
// reach is not the next of its segment; the refusal names `place`, the
// file and the line of the reach record.
void check_reach_numbering(const SharedData& s, ReachNumbering& n, int segment, int reach, std::string_view place);

// How the two packages lay out the cell warnings.
enum class ReachWarningLayout { newer, older };

// For every reach in list order, by IBOUND of its own cell: a warning for
// each fixed-head cell, one for the first inactive cell, and after the
// list the count of reaches on inactive cells. Nothing is moved.
void warn_reach_cells(SharedData& s, ReachArrays& r, ReachWarningLayout layout);

}  // namespace pelorin
