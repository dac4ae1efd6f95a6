#pragma once
// STUB. The multi-node-well package is not built yet: what the global system
// and its solvers call of it is declared here. These routines are reached
// only while multi-node wells exist (slot 37 on, MXFWEL5 or WL5_WELL_COUNT
// above 0), and the package's define step stops such a run first; reached
// all the same, each stops the run. The package replaces this file when it
// is built.
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the well nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass.
void WL5_MATRIX_CONNECTIONS(SharedData& s, int pass);
// First and last layer of well w (1..MXFWEL5): values 2 and 3 of its column
// of the well table.
void WL5_WELL_LAYER_RANGE(const SharedData& s, int w, int& first_layer, int& last_layer);
// Where multi-node well w stands: the first four values of its row of the
// well table (first layer, last layer, row, column) truncated to integers.
struct Wl5WellPlace {
    int first_layer = 0, last_layer = 0, row = 0, column = 0;
};
// The places of wells 1..MXFWEL5, for the zone budget; empty while the run
// has no multi-node wells.
std::vector<Wl5WellPlace> WL5_WELL_PLACES(const SharedData& s);
// Table of the largest well-node change of iterations 1..n with its well and
// layer, on the listing unit.
void WL5_PRINT_MAX_HEAD_CHANGE(SharedData& s, int n);

}  // namespace pelorin
