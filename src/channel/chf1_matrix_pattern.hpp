#pragma once
// STUB. The channel rows of the global pattern are not built yet: the
// contributor is declared here so that the pattern of the global system can
// call it. A channel run reaches it in its read pass, when the pattern is
// built, and it stops the run there. The channel equations replace this
// file when they are built.
#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the channel nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass.
void CHF1_MATRIX_PATTERN(SharedData& s, int pass);

}  // namespace pelorin
