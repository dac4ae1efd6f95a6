#pragma once
// The channel rows of the pattern of the global system.
#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the channel nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass, in this order, each pair in both directions: every segment
// with its cell (GW_CONNECT) and, with overland flow, with the overland node
// above that cell; the neighbours along every reach; every pair of branches
// of every junction of two or more branches, except two negative entries of
// consecutive segments; the diagonal of every segment; then every direct
// link whose ends the rules before have not connected (CHF1_NODES_LINKED).
// With IBONO not 0 a pair with an inactive cell or overland node (IBOUND 0)
// is left out; channel nodes count as active.
void CHF1_MATRIX_PATTERN(SharedData& s, int pass);

// 1 when the two ends p and q of link `link` (1-based, in ILINKS) are not
// yet connected by the grid, overland or channel rules or by an earlier
// link, 0 when they are. Two grid or overland nodes count as connected only
// when their own patterns join them: grid neighbours (next column, row or
// layer), overland neighbours (next column or row), or an overland node and
// a cell of the column beneath it. A node linked to itself counts as
// connected.
int CHF1_NODES_LINKED(SharedData& s, int p, int q, int link);

}  // namespace pelorin
