#pragma once
// Budgets that miss. Every budget table of a time step (the volumetric
// budget, each species' mass budget, the pipe budget, the balance of each
// lake) hands the percent discrepancy of the step's rates, as it computes it
// with its own rule for a divisor near zero, to BUDGET_WARN_IF_MISSES. A
// figure whose magnitude is above 1 percent writes one warning line to the
// listing and the console and enters the run's tally (SharedData's
// BUDGET_MISSES); the end of the run, normal or stopped, says on the console
// how many steps warned and which figure was the worst. The tables
// themselves and the exit status do not change.
//
// The figure is the unrounded one: the tables print theirs rounded (F15.2
// in the volumetric budget, F11.2 in the steady-state error of the lakes of
// version 2) or in a general format, so a figure of 1.004 warns while the
// volumetric table shows 1.00. A table that prints 0.00 never warns.
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// The bound: a figure misses when its magnitude is above it.
inline constexpr double BUDGET_MISS_PERCENT = 1.0;

// True when a table's percent figure misses. A figure that is not finite
// (NaN or infinite) does not: its rates are not finite, which the finite
// checks of the step report with their cause.
bool budget_misses(double percent);

// One table's figure for the current step (KSTP, KPER): when it misses, the
// line " WARNING: <table> IN TIME STEP <KSTP>, STRESS PERIOD <KPER> MISSES
// BY <percent> PERCENT" on the listing and on the console, the step counted
// once however many of its tables miss, and the figure kept when it is the
// worst of the run so far (the largest magnitude; the first of equals).
// `table` names the table in upper case: "VOLUMETRIC BUDGET", "MASS BUDGET
// OF SPECIES 2", "PIPE BUDGET", "BUDGET OF LAKE 1".
void BUDGET_WARN_IF_MISSES(SharedData& s, std::string_view table, double percent);

// The end of a run: when a step warned, one console line " <n> TIME STEP(S)
// HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, <percent>
// PERCENT, WAS THE <table> IN TIME STEP <k>, STRESS PERIOD <p>". Nothing when
// none warned, and nothing the second time (a stop in the closing lines of
// a run that had said it). Never stops the run (it is also called while a
// stop is handled): a failed write loses the line.
void BUDGET_MISSES_SUMMARY(SharedData& s);

}  // namespace pelorin
