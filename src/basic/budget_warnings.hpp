#pragma once
// Budgets that miss. Every balance table of a time step (the volumetric
// budget, each species' mass budget, the pipe budget, the balance of each
// lake of either version and form, the unsaturated zone beneath streams,
// the water-supply flow and mass tables, each zone budget table and the
// lake gages) hands its rates of the step to BUDGET_WARN_IF_MISSES. A table
// whose rates miss by more than 1 percent writes one warning line to the
// listing and the console and enters the run's tally (SharedData's
// BUDGET_MISSES); the end of the run, normal or stopped, says on the console
// how many steps warned and which figure was the worst. The tables
// themselves, the figures they print and the exit status do not change.
//
// The miss is judged on the table's own rates, in and out, whatever their
// unit: 100 (IN - OUT) / D, D the mean of IN and OUT, never below half the
// table's largest term. A table whose sides each sum the magnitudes of
// their terms has a mean of at least that; the floor holds the figure of a
// table that books a term against its side (a negative recharge among the
// inflows) to the scale of its terms. There is no absolute floor, so the
// same model in another unit of flow (every rate times 1E-8) warns in the
// same steps, while the tables that divide by 1 below a fixed bound print
// 0.00 there. A table in which nothing moves (D 0) never misses.
//
// The figure is the unrounded one: the tables print theirs rounded (F15.2
// in the volumetric budget) and some with another divisor (the pipe budget
// divides by IN + OUT, the lake gages by IN or OUT), so the warning's figure
// can differ from the printed one.
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// The bound: a table misses when the magnitude of its figure is above it.
inline constexpr double BUDGET_MISS_PERCENT = 1.0;
// The floor of the divisor, as a fraction of the table's largest term.
inline constexpr double BUDGET_MISS_FLOOR = 0.5;

// The rates of one balance table for the step: what it books in and what it
// books out, each the sum of the terms on that side, and the largest of its
// terms in magnitude. A term is added with the sign its side books it with
// (a negative inflow lowers IN); a net term (a change of storage, a flow
// with a neighbour) goes to the side its sign gives.
struct BalanceRates {
    double in = 0.0;
    double out = 0.0;
    double largest = 0.0;

    BalanceRates& add_in(double rate);
    BalanceRates& add_out(double rate);
    // Positive into the table's water (or mass), negative out of it.
    BalanceRates& add_net(double rate);
};

// The table's figure: 100 (IN - OUT) / D with D = max((IN + OUT) / 2,
// BUDGET_MISS_FLOOR x largest); 0 when D is 0.
double budget_miss_percent(const BalanceRates& rates);

// True when the rates miss: the magnitude of their figure is above 1
// percent. Rates that are not finite do not: the finite checks of the step
// report them with their cause.
bool budget_misses(const BalanceRates& rates);

// One table's rates for the current step (KSTP, KPER): when they miss, the
// line " WARNING: <table> IN TIME STEP <KSTP>, STRESS PERIOD <KPER> MISSES
// BY <percent> PERCENT" on the listing and on the console, the step counted
// once however many of its tables miss, and the figure kept when it is the
// worst of the run so far (the largest magnitude; the first of equals).
// `table` names the table in upper case: "VOLUMETRIC BUDGET", "MASS BUDGET
// OF SPECIES 2", "PIPE BUDGET", "BUDGET OF LAKE 1", "ZONE BUDGET OF ZONE 3".
void BUDGET_WARN_IF_MISSES(SharedData& s, std::string_view table, const BalanceRates& rates);

// The end of a run: when a step warned, one console line " <n> TIME STEP(S)
// HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, <percent>
// PERCENT, WAS THE <table> IN TIME STEP <k>, STRESS PERIOD <p>". Nothing when
// none warned, and nothing the second time (a stop in the closing lines of
// a run that had said it). Never stops the run (it is also called while a
// stop is handled): a failed write loses the line.
void BUDGET_MISSES_SUMMARY(SharedData& s);

}  // namespace pelorin
