// STUB: see olf1_matrix_pattern.hpp.
#include "overland/olf1_matrix_pattern.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void OLF1_MATRIX_PATTERN(SharedData& s, int) { stop_not_available(s, "OLF1_MATRIX_PATTERN"); }

}  // namespace pelorin
