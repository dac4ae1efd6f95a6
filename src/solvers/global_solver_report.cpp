/*
 * Condenses the change records of one outer iteration to a single signed value and prints the
 * change tables of a step. Both functions read the records at entry KITER, so the scan that fills
 * that entry has to run first, as it does in finish_global_solve.
 */
#include "solvers/global_solver_report.hpp"

#include <cmath>
#include <span>

#include "basic/reports.hpp"
#include "boundaries/wl5.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

namespace {
template <class T>
std::span<const T> all_of(View<T> v) {
    return {v.data(), v.size()};
}
}  // namespace

float largest_change_of_iteration(SharedData& s) {
    const int it = s.KITER;
    float m = s.ITER_MAX_HEAD_CHANGE()(it);
    // Compares magnitudes but keeps the sign: 0.5, then -0.8, then 0.8 gives -0.8, since a tie
    // keeps the earlier domain.
    auto replace_if_larger = [&](float v) {
        if (std::fabs(v) > std::fabs(m)) m = v;
    };
    if (s.OLF_NODE_COUNT > 0) replace_if_larger(s.OLF_ITER_MAX_CHANGE()(it));
    if (s.MXCHN > 0) replace_if_larger(s.CHF_ITER_MAX_CHANGE()(it));
    if (s.WL5_WELL_COUNT > 0) replace_if_larger(s.WL5_ITER_MAX_CHANGE()(it));
    // The floor drops the sign: -1e-25 comes back as +1e-20.
    return std::fabs(m) < 1.0e-20f ? 1.0e-20f : m;
}

void write_change_tables(SharedData& s) {
    const int list = s.LIST_UNIT;
    if (s.NR_FIRST_ROW() == 1)
        UTIL_PRINT_MAX_HEAD_CHANGES(all_of(s.ITER_MAX_HEAD_CHANGE()), all_of(s.ITER_MAX_CHANGE_CELL()),
                                    s.KITER, list);
    if (s.NR_LAST_ROW() == s.TOTAL_NODE_COUNT && s.OLF_NODE_COUNT + s.MXCHN > 0)
        UTIL_PRINT_SURFACE_HEAD_CHANGE(all_of(s.OLF_ITER_MAX_CHANGE()), all_of(s.OLF_ITER_MAX_CHANGE_NODE()),
                                       all_of(s.CHF_ITER_MAX_CHANGE()), all_of(s.CHF_ITER_MAX_CHANGE_NODE()),
                                       s.KITER, s.MXITER, list, s.MXCHN, s.OLF_NODE_COUNT);
    if (s.WL5_WELL_COUNT >= 1) WL5_PRINT_MAX_HEAD_CHANGE(s, s.KITER);
}

}  // namespace pelorin
