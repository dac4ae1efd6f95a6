#pragma once
// STUB. The overland package is not built yet: its pattern contributor is
// declared here so that the pattern of the global system can call it. It is
// reached only while the overland slot (25) is on, and the overland define
// step stops such a run first; reached all the same, it stops the run. The
// overland package replaces this file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

// Reports the pairs and diagonals of the overland nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass.
void OLF1_MATRIX_PATTERN(SharedData& s, int pass);

}  // namespace pelorin
