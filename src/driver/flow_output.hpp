#pragma once
// The step's output of the flow solution: the basic model's output
// (basic/bas5_output.hpp) with the outputs of the packages that come in its
// middle, the heads of the multi-node-well nodes after the surface heads
// and the nodal flux balance after the drawdowns.
#include "basic/shared_data.hpp"

namespace pelorin {

// The step's output, once per time step after the budget phase:
//  - the non-convergence note when CONVERGED_FLAG is 0;
//  - with IHDDFL: heads, overland and channel heads, the multi-node-well
//    heads (slot WL5), drawdowns or soil quantities, by the flags of IOFLG,
//    then the nodal flux balance (NODAL_BALANCE_FLAG);
//  - with IBUDFL: the budget table;
//  - when anything was printed: the steady-state line (ISS), the time
//    summary, the time-marker record and the page line "1".
// Saving alone prints nothing after the save messages.
void BAS5_OUTPUT(SharedData& s);

// A later step of a steady period solves no flow, so no budget routine runs
// and nothing of the flow output is written for it. When output control
// nevertheless asks that step for head or budget output (the default output
// does at the period's last step), the driver calls this right after the
// step's output decision (flow runs, RUN_MODE 0 or 1): with ISS nonzero and
// IHDDFL or IBUDFL nonzero it writes BAS5_OUTPUT with the heads of the
// period's solved step and the budget table: the rates of the solved step,
// the cumulative volumes as the driver carried them over the later steps
// (BUDGET_CARRY_RATES; BUDGET_TERM_COUNT is left as the budget phase set
// it). No cell-by-cell records are written, whatever ICBCFL says. Does
// nothing otherwise.
void BAS5_OUTPUT_WITHOUT_SOLUTION(SharedData& s);

}  // namespace pelorin
