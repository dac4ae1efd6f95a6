#pragma once
// The choice of the solver package of a run.
#include "basic/shared_data.hpp"

namespace pelorin {

// The IUNIT slots of the solver packages, in the order of the define pass:
// SIP, DE4, SOR, PG2, PG4, LMG, PG5.
// Only one of them may be on in a run: each solves the same equations, and
// two would solve every iteration twice. When a second one is on, writes a
// message naming both on the listing and stops the run; with none or one on
// it returns.
void SOLVER_CHECK_SINGLE(SharedData& s);

}  // namespace pelorin
