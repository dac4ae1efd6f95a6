#pragma once
// Channel flow and the structure rules, not built yet: the channel define
// step stops the run with the line that the package is not available in this
// build; the other steps are never reached. The channel package replaces this
// file when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

void CHF1_DEFINE(SharedData& s);
void CHF1_READ_STATIC(SharedData& s);
// period: 1 in the read pass, KPER later.
void CHF1_READ_PERIOD(SharedData& s, int period);
void CHF1_FORMULATE(SharedData& s);
void CHF1_BUDGET(SharedData& s);

void RUL1_READ_STATIC(SharedData& s);
void RUL1_STORE_TRIGGER_HISTORY(SharedData& s);

}  // namespace pelorin
