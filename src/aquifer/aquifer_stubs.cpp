// Aquifer packages not built yet (see aquifer_stubs.hpp).
#include "aquifer/aquifer_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Each step of the package hands the shared data and its own label to one common stop routine: the
// define step names the package, the others their routine, so the label shows which call was
// reached.
void TLK1_ALLOCATE(SharedData& s) { stop_not_available(s, "TLK1 -- TRANSIENT LEAKAGE PACKAGE"); }
void TLK1_READ_STATIC(SharedData& s) { stop_not_available(s, "TLK1_READ_STATIC"); }
void TLK1_SAVE_RESTART(SharedData& s) { stop_not_available(s, "TLK1_SAVE_RESTART"); }
void TLK1_ADVANCE(SharedData& s) { stop_not_available(s, "TLK1_ADVANCE"); }
void TLK1_FORMULATE(SharedData& s) { stop_not_available(s, "TLK1_FORMULATE"); }
void TLK1_BUDGET(SharedData& s) { stop_not_available(s, "TLK1_BUDGET"); }


}  // namespace pelorin
