#pragma once
// Pieces of the end of a solve that the solvers of the global system share:
// the largest change of the iteration over all domains and the change tables
// of the step report.
#include "basic/shared_data.hpp"

namespace pelorin {

// The signed largest change of iteration KITER: the grid change, replaced by
// the overland, channel and multi-node-well change in turn where that one is
// strictly larger in magnitude; 1e-20 when its magnitude is below 1e-20.
float largest_change_of_iteration(SharedData& s);

// The change tables of the step report, up to iteration KITER: the grid
// table when NR_FIRST_ROW is 1, the surface table when NR_LAST_ROW is the
// last node and surface nodes exist, the multi-node-well table with wells.
void write_change_tables(SharedData& s);

}  // namespace pelorin
