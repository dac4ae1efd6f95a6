#include "newton/nr_backtracking.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "newton/global_system.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

template <class... A>
void listing_line(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

void report(const SharedData& s, int count, double accepted, double incoming) {
    listing_line(s.LIST_UNIT, "(1X,'OUTER ITERATION NUMBER:',I6)", s.KITER);
    listing_line(s.LIST_UNIT,
                 "(1X,'BACKTRACK COUNT=',I3,' ACCEPTED RESIDUAL=',G15.7,'INCOMING RESIDUAL=',G15.7,'IBT=',I3)",
                 count, accepted, incoming, s.IBT);
}

void accept(SharedData& s, double R) {
    if (s.SOLVER_PRINT_INDEX < 2) report(s, s.BT_COUNT, R, s.BT_INCOMING_RESIDUAL);
    s.BT_COUNT = 0;
    s.BT_REFERENCE_RESIDUAL = R;
    s.BTDAMP = 1.0f;
    UTIL_COPY_2D_DOUBLE(s.HNEW(), s.BT_ACCEPTED_HEADS(), s.TOTAL_NODE_COUNT, 1, s.TOTAL_NODE_COUNT, 1, 1);
}

// What is not finite: the residual of the global system or the step of the last solve.
enum class NotFinite { Residual, Step };

void diverge(SharedData& s, NotFinite what, int node) {
    s.IBT = BT_DIVERGED;
    const char* noun = what == NotFinite::Residual ? "RESIDUAL OF THE GLOBAL SYSTEM" : "STEP OF THE LAST SOLVE";
    listing_line(s.LIST_UNIT,
                 "(1X,'OUTER ITERATION',I6,': THE ',A,' IS NOT FINITE (FIRST AT NODE',I10,"
                 "'); THE ITERATIONS END AS NOT CONVERGED')",
                 s.KITER, std::string(noun), node);
}

// True when node k takes part in a shortening: active (IBOUND not 0) both
// when the step of the last solve was recorded and now. A cell that the
// formulation dried since keeps HDRY and one that it wetted keeps its wetted
// head: the shortened heads are those of the solve for the cells whose
// equations the solve had, and the formulation's for the others.
bool shortened_node(const SharedData& s, View<std::int32_t> ibound, int k) {
    const auto at = static_cast<std::size_t>(k - 1);
    return ibound(k) != 0 && at < s.BT_STEP_ACTIVE.size() && s.BT_STEP_ACTIVE[at] != 0;
}

// Largest |d * s(k)| over the nodes that take part (those shortened, and of
// the active view with IBONO set); returns the first node whose damped step
// is not finite, 0 when there is none.
int largest_damped_step(SharedData& s, double d, double& largest) {
    const DoubleView step = s.BT_STEP();
    const View<std::int32_t> ibound = s.IBOUND();
    const bool view = s.IBONO != 0;
    largest = 0.0;
    for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k) {
        if (view && s.NR_ACTIVE_MAP[static_cast<std::size_t>(k - 1)] == 0) continue;
        if (!shortened_node(s, ibound, k)) continue;
        const double v = std::fabs(d * step(k));
        if (!std::isfinite(v)) return k;
        if (v > largest) largest = v;
    }
    return 0;
}

}  // namespace

GlobalResidual global_system_residual(SharedData& s) {
    const int rows = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    const bool view = s.IBONO != 0;
    View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA)), ja = one_based(std::as_const(s.NR_JA));
    View<const std::int32_t> map = one_based(std::as_const(s.NR_ACTIVE_MAP));
    View<const double> A = one_based(std::as_const(s.NR_A));
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView h = s.HNEW(), b = s.NR_RHS();
    GlobalResidual r;
    for (int k = 1; k <= rows; ++k) {
        if (ib(k) <= 0 || (view && map(k) == 0)) continue;
        double row = b(k);
        for (int p = ia(k); p < ia(k + 1); ++p) {
            const int j = ja(p);
            if (view && map(j) == 0) continue;
            row -= A(p) * h(j);
        }
        const double square = row * row;
        if (!std::isfinite(square) && r.first_non_finite_row == 0) r.first_non_finite_row = k;
        r.R += square;
    }
    return r;
}

void UTIL_NR_BACKTRACK_ALLOCATE(SharedData& s) {
    Workspaces& ws = s.ws;
    const int n = s.TOTAL_NODE_COUNT;
    s.HPREV_OFFSET = ws.X_NEXT_FREE;
    s.STEP_VECTOR_OFFSET = ws.X_NEXT_FREE + 2 * n;
    ws.reserve_x(4 * n);
    listing_line(s.LIST_UNIT, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY RESIDUAL BACKTRACKING')", 4 * n);
    listing_line(s.LIST_UNIT, "(1X,I10,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

void UTIL_NR_BACKTRACK_INIT(SharedData& s) {
    s.IBT = BT_ACCEPTED;
    s.BTDAMP = 1.0f;
    UTIL_COPY_2D_DOUBLE(s.HNEW(), s.BT_ACCEPTED_HEADS(), s.TOTAL_NODE_COUNT, 1, s.TOTAL_NODE_COUNT, 1, 1);
}

void UTIL_NR_BACKTRACK_CHECK(SharedData& s) {
    const GlobalResidual residual = global_system_residual(s);
    const double R = residual.R;
    const bool finite = residual.first_non_finite_row == 0;
    if (s.KITER == 1) {
        if (!finite) return diverge(s, NotFinite::Residual, residual.first_non_finite_row);
        s.BT_COUNT = 0;
        s.BT_REFERENCE_RESIDUAL = R + static_cast<double>(1.0e-10f);
        report(s, 0, s.BT_REFERENCE_RESIDUAL, R);
        return;
    }
    if (s.BT_COUNT == 0) s.BT_INCOMING_RESIDUAL = R;

    // A residual that is not finite counts as too large, and is never accepted.
    if (!finite || R > static_cast<double>(s.RESRED) * s.BT_REFERENCE_RESIDUAL) {
        if (s.BT_COUNT >= BT_MAX_SHORTENINGS) {
            if (!finite) return diverge(s, NotFinite::Residual, residual.first_non_finite_row);
            s.IBT = BT_ACCEPTED_SMALL_STEP;
            listing_line(s.LIST_UNIT,
                         "(1X,'BACKTRACKING: THE RESIDUAL DID NOT FALL IN',I3,"
                         "' SHORTENINGS OF THE STEP; THE STEP IS ACCEPTED AS IT STANDS')",
                         s.BT_COUNT);
            return accept(s, R);
        }
        s.BTDAMP = s.BTDAMP * s.BFACT;
        const double d = s.BTDAMP;
        double largest = 0.0;
        if (const int node = largest_damped_step(s, d, largest); node != 0)
            return diverge(s, NotFinite::Step, node);
        if (largest < static_cast<double>(s.HCLOSE)) {
            if (!finite) return diverge(s, NotFinite::Residual, residual.first_non_finite_row);
            s.IBT = BT_ACCEPTED_SMALL_STEP;
            return accept(s, R);
        }
        s.IBT = BT_SHORTENED;
        const DoubleView h = s.HNEW(), h0 = s.BT_ACCEPTED_HEADS(), step = s.BT_STEP();
        const View<std::int32_t> ibound = s.IBOUND();
        for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k)
            if (shortened_node(s, ibound, k)) h(k) = step(k) * d + h0(k);
        ++s.BT_COUNT;
        return;
    }
    s.IBT = BT_ACCEPTED;
    accept(s, R);
}

void UTIL_NR_BACKTRACK_STEP(SharedData& s) {
    const DoubleView h = s.HNEW(), h0 = s.BT_ACCEPTED_HEADS(), step = s.BT_STEP();
    const View<std::int32_t> ibound = s.IBOUND();
    s.BT_STEP_ACTIVE.resize(static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
    for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k) {
        step(k) = h(k) - h0(k);
        s.BT_STEP_ACTIVE[static_cast<std::size_t>(k - 1)] = ibound(k) != 0 ? 1 : 0;
    }
}

}  // namespace pelorin
