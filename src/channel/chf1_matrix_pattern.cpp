// STUB: see chf1_matrix_pattern.hpp.
#include "channel/chf1_matrix_pattern.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void CHF1_MATRIX_PATTERN(SharedData& s, int) { stop_not_available(s, "CHF1_MATRIX_PATTERN"); }

}  // namespace pelorin
