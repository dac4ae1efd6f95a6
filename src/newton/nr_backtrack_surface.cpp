/*
 * Pulls surface heads back toward the last accepted ones when the residual of the surface rows
 * stays too large. The step routine stores the head change of a solve as a difference from the
 * accepted heads, and the check scales that stored difference, so the step must be recorded after
 * the solve and before the check. Here the accepted heads move only on acceptance, so repeated
 * shortenings start from one base.
 */
#include "newton/nr_backtrack_surface.hpp"

#include <cmath>

#include "newton/global_system.hpp"
#include "newton/nr_backtracking.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace nr_backtrack_surface {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

void accept(SharedData& s, double R) {
    if (s.SOLVER_PRINT_INDEX < 2) {
        fio::check_write(fio::write(s.LIST_UNIT, "(1X,'OUTER ITERATION NUMBER:',I6)", s.KITER));
        fio::check_write(
            fio::write(s.LIST_UNIT, "(1X,'BACKTRACK COUNT=',I6,' ACCEPTED RESIDUAL=',G15.7)", s.BT_COUNT, R));
    }
    s.BT_COUNT = 0;
    s.BT_REFERENCE_RESIDUAL = R;
    s.BTDAMP = 1.0f;
    const DoubleView h = s.HNEW(), h0 = s.BT_ACCEPTED_HEADS();
    for (int k = s.SUBSURFACE_NODE_COUNT + 1; k <= s.TOTAL_NODE_COUNT; ++k) h0.set(at(k), h.get(at(k)));
}

}  // namespace nr_backtrack_surface

using namespace nr_backtrack_surface;

double surface_row_residual(SharedData& s) {
    const GlobalRows rows(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView h = s.HNEW(), rhs = s.NR_RHS();
    double R = 0.0;
    for (int r = s.SUBSURFACE_NODE_COUNT + 1; r <= s.TOTAL_NODE_COUNT; ++r) {
        if (ibound(at(r)) <= 0) continue;
        double residual = rhs.get(at(r));
        for (int q = rows.ia(at(r)); q < rows.ia(at(r) + 1); ++q) {
            const int column = rows.ja(at(q));
            // The column may be a node below the surface range, so subsurface heads also enter the
            // surface residual.
            if (ibound(at(column)) > 0) residual -= rows.A(at(q)) * h.get(at(column));
        }
        R += residual * residual;
    }
    return R;
}

void UTIL_NR_BACKTRACK_CHECK_SURFACE(SharedData& s) {
    const double R = surface_row_residual(s);
    if (s.KITER == 1) {
        s.BT_COUNT = 0;
        // The added 1 keeps the reference above zero even when R is 0.
        s.BT_REFERENCE_RESIDUAL = R + 1.0;
        return;
    }
    if (R > static_cast<double>(s.RESRED) * s.BT_REFERENCE_RESIDUAL) {
        // The factor compounds while the stored step stays whole: with BFACT 0.5, two shortenings
        // give h0 + 0.25 step.
        s.BTDAMP = s.BTDAMP * s.BFACT;
        const double d = s.BTDAMP;
        const DoubleView h = s.HNEW(), h0 = s.BT_ACCEPTED_HEADS(), step = s.BT_STEP();
        double largest = 0.0;
        for (int k = s.SUBSURFACE_NODE_COUNT + 1; k <= s.TOTAL_NODE_COUNT; ++k)
            largest = std::max(largest, std::fabs(d * step.get(at(k))));
        // Accepting here leaves HNEW at the previous trial, since the newly damped step is only
        // measured, not applied.
        if (largest < static_cast<double>(s.HCLOSE) || s.BT_COUNT >= BT_MAX_SHORTENINGS) {
            s.IBT = BT_ACCEPTED_SMALL_STEP;
            return accept(s, R);
        }
        s.IBT = BT_SHORTENED;
        for (int k = s.SUBSURFACE_NODE_COUNT + 1; k <= s.TOTAL_NODE_COUNT; ++k)
            h.set(at(k), h0.get(at(k)) + d * step.get(at(k)));
        ++s.BT_COUNT;
        return;
    }
    s.IBT = BT_ACCEPTED;
    accept(s, R);
}

void UTIL_NR_BACKTRACK_STEP_SURFACE(SharedData& s) {
    const DoubleView h = s.HNEW(), h0 = s.BT_ACCEPTED_HEADS(), step = s.BT_STEP();
    for (int k = s.SUBSURFACE_NODE_COUNT + 1; k <= s.TOTAL_NODE_COUNT; ++k)
        step.set(at(k), h.get(at(k)) - h0.get(at(k)));
}

}  // namespace pelorin
