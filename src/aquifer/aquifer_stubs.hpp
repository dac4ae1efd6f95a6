#pragma once
// Aquifer packages not built yet: transient leakage (TLK1) and subsidence
// (SUB1). The define step of each stops the run with the line that the
// package is not available in this build; the other steps are never reached.
// Each package replaces its entries here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void TLK1_ALLOCATE(SharedData& s);
void TLK1_READ_STATIC(SharedData& s);
void TLK1_SAVE_RESTART(SharedData& s);
void TLK1_ADVANCE(SharedData& s);
void TLK1_FORMULATE(SharedData& s);
void TLK1_BUDGET(SharedData& s);

// iss_copy, one, zero: the three scalars the driver sets just before the
// call (a copy of ISS, 1 and 0).
void SUB1_DEFINE(SharedData& s, int iss_copy, int one, int zero);
void SUB1_READ_STATIC(SharedData& s);
// iss_copy, nstp_copy: the package's copies of ISS and NSTP of the period.
void SUB1_READ_PERIOD(SharedData& s, int iss_copy, int nstp_copy);
void SUB1_FORMULATE(SharedData& s);
void SUB1_BUDGET(SharedData& s);
void SUB1_OUTPUT(SharedData& s);
void SUB1_SAVE_RESTART(SharedData& s);
void SUB1_DEALLOCATE(SharedData& s);


}  // namespace pelorin
