/*
 * Turns the summed rates of one table into a signed percentage and, when its magnitude passes the
 * bound, writes the warning and updates a tally held in SharedData. The percentage and its test
 * only read the sums, so the adders must have booked the whole table first. The closing summary
 * reads nothing but the tally.
 */
#include "basic/budget_warnings.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/bas5_io.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

using bas5_io::put;

BalanceRates& BalanceRates::add_in(double rate) {
    in += rate;
    largest = std::max(largest, std::fabs(rate));
    return *this;
}

BalanceRates& BalanceRates::add_out(double rate) {
    out += rate;
    largest = std::max(largest, std::fabs(rate));
    return *this;
}

// A rate of -3 is passed on as 3, so out grows by 3; a rate of 0 goes to the inflow side.
BalanceRates& BalanceRates::add_net(double rate) { return rate >= 0.0 ? add_in(rate) : add_out(-rate); }

double budget_miss_percent(const BalanceRates& rates) {
    // With in 1, out 1.5 and largest 10 the mean is 1.25 but the floor is 5, so the figure is -10
    // and not -40.
    const double divisor = std::max(0.5 * (rates.in + rates.out), BUDGET_MISS_FLOOR * rates.largest);
    return divisor > 0.0 ? 100.0 * (rates.in - rates.out) / divisor : 0.0;
}

bool budget_misses(const BalanceRates& rates) {
    const double percent = budget_miss_percent(rates);
    return std::isfinite(percent) && std::fabs(percent) > BUDGET_MISS_PERCENT;
}

void BUDGET_WARN_IF_MISSES(SharedData& s, std::string_view table, const BalanceRates& rates) {
    if (!budget_misses(rates)) return;
    const double percent = budget_miss_percent(rates);
    const std::string name(table);
    const char* line = "(1X,'WARNING: ',A,' IN TIME STEP ',I0,', STRESS PERIOD ',I0,' MISSES BY ',F0.2,' PERCENT')";
    put(s.LIST_UNIT, line, name, s.KSTP, s.KPER, percent);
    put(0, line, name, s.KSTP, s.KPER, percent);
    fio::end_of_message();  // a warning, not the message of a stop that follows

    BudgetMisses& m = s.BUDGET_MISSES;
    // Only the last counted step is remembered, so the tables of one step must report before those
    // of the next for the step to count once.
    if (m.steps == 0 || m.last_kper != s.KPER || m.last_kstp != s.KSTP) {
        ++m.steps;
        m.last_kper = s.KPER;
        m.last_kstp = s.KSTP;
    }
    if (m.worst_table.empty() || std::fabs(percent) > std::fabs(m.worst)) {
        m.worst = percent;
        m.worst_table = name;
        m.worst_kper = s.KPER;
        m.worst_kstp = s.KSTP;
    }
}

void BUDGET_MISSES_SUMMARY(SharedData& s) {
    BudgetMisses& m = s.BUDGET_MISSES;
    if (m.steps == 0 || m.summarised) return;
    // Set before the write, so that a later call stays silent even when this write fails.
    m.summarised = true;
    // Written also while a stop is handled: a console that cannot take the
    // line loses it, and the run ends as it was ending.
    fio::write(0,
               "(1X,I0,' TIME STEP',A,' HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, ',F0.2,"
               "' PERCENT, WAS THE ',A,' IN TIME STEP ',I0,', STRESS PERIOD ',I0)",
               m.steps, std::string(m.steps == 1 ? "" : "S"), m.worst, m.worst_table, m.worst_kstp, m.worst_kper);
}

}  // namespace pelorin
