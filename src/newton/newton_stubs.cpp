// The part of the global sparse system not built yet (see newton_stubs.hpp).
#include "newton/newton_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void NR_CHF_DERIVATIVES(SharedData& s) { stop_not_available(s, "NR_CHF_DERIVATIVES"); }

}  // namespace pelorin
