#pragma once
// The overland rows of the pattern of the global system.
#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the overland nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass, in this order, each pair in both directions: every face to
// the next column, every face to the next row, every node with each cell of
// its column from layer 1 down (the formulation links a node to the
// uppermost of them whose IBOUND is not 0, which moves down as cells dry),
// then every diagonal. With IBONO not 0 only nodes with IBOUNDOL not 0 and
// cells with IBOUND not 0 take part.
void OLF1_MATRIX_PATTERN(SharedData& s, int pass);

}  // namespace pelorin
