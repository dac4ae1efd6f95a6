// Reactions, not built yet (see chemistry_stubs.hpp).
#include "chemistry/chemistry_stubs.hpp"

#include "utilities/not_built.hpp"

namespace pelorin {

// Answers the three reaction entry points by passing stop_not_available a label for the call, with
// no chemistry done here.
void RCT1_DEFINE(SharedData& s) { stop_not_available(s, "RCT1 -- CHEMICAL REACTIONS PACKAGE"); }
void RCT1_READ_STATIC(SharedData& s, int) { stop_not_available(s, "RCT1_READ_STATIC"); }
void RCT1_REACT(SharedData& s, Packages&, int, int) { stop_not_available(s, "RCT1_REACT"); }

}  // namespace pelorin
