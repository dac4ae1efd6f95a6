#pragma once
// STUB. The channel package is not built yet: its pattern contributor is
// declared here so that the pattern of the global system can call it. It is
// reached only while the channel slot (26) is on, and the channel define step
// stops such a run first; reached all the same, it stops the run. The
// channel package replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the channel nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass.
void CHF1_MATRIX_PATTERN(SharedData& s, int pass);

}  // namespace pelorin
