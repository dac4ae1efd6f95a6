// Lake packages not built yet (see lake_stubs.hpp).
#include "lakes/lake_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

void LAK3_99_FORMULATE(SharedData& s) { stop_not_available(s, "LAK3_99_FORMULATE"); }
void LAK3_99_BUDGET(SharedData& s) { stop_not_available(s, "LAK3_99_BUDGET"); }

}  // namespace pelorin
