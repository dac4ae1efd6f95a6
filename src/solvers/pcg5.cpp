#include "solvers/pcg5.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_options.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/global_solver_common.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// Settings of every solve: relative residual reduction, stagnation bound and
// update interval of the restarted GMRES.
constexpr double SOLVE_PRECISION = 1.0e-4;
constexpr double SOLVE_STAGNATION = 0.05;
constexpr int GMRES_UPDATE_INTERVAL = 20;

// A free-form line on the listing: one blank, then the items.
template <class... A>
void free_form_line(int unit, const A&... items) {
    fio::check_write(fio::write_list(unit, items...));
}

// The library's message level for the print index: 0 errors, warnings and
// statistics; 1 errors only; 2 errors and warnings; 3 silent.
int message_level(int print_index) {
    switch (print_index) {
        case 1: return -1;
        case 2: return 0;
        case 3: return -2;
        default: return 1;
    }
}

void read_first_record(SharedData& s, Pcg5Package& p) {
    const GlobalSolverFirstRecord r = read_global_solver_first_record(s, p.unit);
    s.IBONO = r.ibono;
    // With array flags in the overland period input (every IVPAROL but 0
    // and 2) the overland activity may be read anew in any period; the view
    // of the active nodes, fixed when the pattern is built, cannot follow it.
    if (s.IVPAROL != 0 && s.IVPAROL != 2 && s.IBONO != 0) {
        free_form_line(s.LIST_UNIT, "IBONO SET TO 0 SINCE IVPAROL IS SET TO " + std::to_string(s.IVPAROL));
        s.IBONO = 0;
    }
    p.PCG5_INNER_MAXIT = r.inner_limit;
    write_iteration_limits(s, p.unit, r.inner_limit, "PCG5", "MAXIMUM ITERATIONS PER CALL TO PCG5");
}

// Record 2 and its corrections.
void read_second_record(SharedData& s, Pcg5Package& p) {
    float hclose = 0.0f;
    std::int32_t print_index = 0, north = 0, level = 0, accel = 0, natural = 0, ifactor = 0, rfactor = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,7I10)", hclose, print_index, north, level, accel,
                       natural, ifactor, rfactor);
    if (accel == 0) {
        if (s.RUN_MODE == 0 && s.NR_FLAG == 0) north = 0;
    } else if (north <= 1) {
        north = 5;
    }
    if (level == 0) level = 1;
    if (accel == 0) {
        accel = 1;
    } else if (accel > 1) {
        refuse_input(s, input_place(p.unit), "IACCELS > 1 NOT ALLOWED IN PCG5");
    } else if (accel < 0) {
        // -2, -3 and -4 select the library's accelerations 2 to 4; a larger
        // magnitude is refused by the analysis.
        accel = accel < -INT_MAX ? INT_MAX : -accel;
    }
    if (ifactor <= 0) ifactor = 20;
    if (rfactor <= 0) rfactor = 19;
    if (hclose < 1.0e-8f) hclose = 1.0e-8f;

    s.HCLOSE = hclose;
    s.SOLVER_PRINT_INDEX = print_index;
    s.SOLVER_NORTH = north;
    p.PCG5_MSGLVL = message_level(print_index);
    p.PCG5_ILU_LEVEL = level;
    p.IACCELS = accel;
    p.NATURAL_ORDERING = natural;
    p.PCG5_IWORK_FACTOR = ifactor;
    p.PCG5_RWORK_FACTOR = rfactor;
    // A negative number of vectors (kept as read with IACCELS 0 in a run
    // with transport or Newton-Raphson) would shrink the real workspace
    // below its own factor and overlap the slices that follow it.
    if (north < 0) stop_below_minimum(s, p.unit, "PCG5", "MAXIMUM NUMBER OF ORTHOGONALIZATIONS", north, 0);
}

void echo_settings(const SharedData& s, const Pcg5Package& p) {
    const int list = s.LIST_UNIT;
    solver_write(list, "('0')");
    solver_empty_line(list);
    solver_write(list, "(37X,'SOLUTION BY ITERATIVE SPARSE MATRIX SOLVER')");
    solver_write(list, "(37X,43('-'))");
    solver_write(list, "('0',18X,'MAXIMUM NUMBER OF CALLS TO PCG5 ROUTINE =',I9)", s.MXITER);
    solver_write(list, "(1X,22X,'MAXIMUM ITERATIONS PER CALL TO PCG5 =',I9)", p.PCG5_INNER_MAXIT);
    solver_write(list, "(1X,16X,'ONLY ACTIVE NODES INCLUDED IN THE SOLVER =',I9)", s.IBONO);
    solver_write(list, "(1X,23X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", s.HCLOSE);
    if (s.RUN_MODE != 0)
        solver_write(list, "(1X,20X,'MAXIMUM NUMBER OF ORTHOGONALIZATIONS =',I9)", s.SOLVER_NORTH);
    solver_write(list, "(1X,26X,'SOLVER SUMMARY PRINTOUT INDEX  =',I9)", s.SOLVER_PRINT_INDEX);
    solver_write(list, "(1X,28X,'NATURAL ORDERING (0=OFF;1=ON) =',I9)", p.NATURAL_ORDERING);
    solver_write(list, "(1X,31X,'LEVEL OF ILU FACTORIZATION =',I9)", p.PCG5_ILU_LEVEL);
    solver_write(list, "(1X,38X,'ACCELERATION METHOD =',I9)", p.IACCELS);
}

// The ordering vector, iwork, rwork (8-byte) and toler (8-byte) in X; the
// lengths come from the two factors and the number of vectors. Lengths that
// do not fit the workspace counters stop the run at `factors_place`, the
// record that gives the factors.
void reserve_workspace(SharedData& s, Pcg5Package& p, const std::string& factors_place) {
    const long long n = s.TOTAL_NODE_COUNT;
    const long long liwork = static_cast<long long>(p.PCG5_IWORK_FACTOR) * n;
    const long long lrwork = static_cast<long long>(p.PCG5_RWORK_FACTOR) * n + (2 * n + 2) * s.SOLVER_NORTH;
    if (n + liwork + 2 * lrwork + 2 * n + s.ws.X_NEXT_FREE > INT_MAX - 100) {
        refuse_layout(s, factors_place,
                      "(1X,'PCG5 ERROR: THE WORKSPACE FACTORS',2I10,' ASK FOR MORE ELEMENTS THAN X CAN ',"
                      "'HOLD.  STOPPING!')",
                      p.PCG5_IWORK_FACTOR, p.PCG5_RWORK_FACTOR);
    }
    p.PCG5_LIWORK = static_cast<int>(liwork);
    p.PCG5_LRWORK = static_cast<int>(lrwork);
    Workspaces& ws = s.ws;
    p.PCG5_LORDER_AT = ws.reserve_x(static_cast<int>(n));
    p.PCG5_IWORK_AT = ws.reserve_x(p.PCG5_LIWORK);
    p.PCG5_RWORK_AT = ws.reserve_x_double(p.PCG5_LRWORK);
    p.PCG5_TOL_AT = ws.reserve_x_double(static_cast<int>(n));
}

// ---------------------------------------------------------------- the system handed to the library

int* iwork_of(SharedData& s, const Pcg5Package& p) {
    return s.ws.x_int(p.PCG5_IWORK_AT, static_cast<std::size_t>(p.PCG5_LIWORK)).data();
}

// Row starts of the analysed system: the view of the non-empty rows with
// IBONO, else the full pattern.
const int* row_starts(const SharedData& s) { return s.IBONO != 0 ? s.IA2.data() : s.NR_IA.data(); }

// The node of row r of the analysed system.
int node_of_row(const SharedData& s, int r) { return s.IBONO != 0 ? s.IUA2[r - 1] : r; }

// With IBONO the columns of NR_JA are renumbered to the rows of the view for
// the library, and back to node numbers afterwards.
void columns_to_view(SharedData& s) {
    const std::int32_t* map = s.NR_ACTIVE_MAP.data();
    for (std::int32_t& c : s.NR_JA) c = map[c - 1];
}
void columns_to_nodes(SharedData& s) {
    const std::int32_t* node = s.IUA2.data();
    for (std::int32_t& c : s.NR_JA) c = node[c - 1];
}

// The number of grid rows of the analysed system: the grid cells, or with
// IBONO those of them in the view (the view numbers the rows in node order,
// so the last grid row in it carries that count).
int grid_rows(const SharedData& s) {
    const int cells = s.SUBSURFACE_NODE_COUNT;
    if (s.IBONO == 0) return cells;
    int k = 0;
    for (int i = 0; i < cells; ++i) k = std::max(k, static_cast<int>(s.NR_ACTIVE_MAP[i]));
    return k;
}

// Visiting order of the analysis: the grid equations from the last one back
// to the first, then the overland, channel and multi-node-well equations in
// their order.
void fill_ordering(SharedData& s, const Pcg5Package& p) {
    const int k = grid_rows(s);
    View<std::int32_t> lorder = s.ws.x_int(p.PCG5_LORDER_AT, static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
    for (int i = 1; i <= k; ++i) lorder(i) = k + 1 - i;
    for (int i = k + 1; i <= p.equations; ++i) lorder(i) = i;
}

// The unknowns and the right-hand side handed to the library are HNEW and
// NR_RHS themselves. With IBONO the rows of the view are brought to their
// front first, row r of the view taking the place of its node IUA2(r) by
// exchange: the nodes of the view ascend and IUA2(r) >= r, so every
// exchange finds the node's value still in its own place, and the
// exchanges made again in the reverse order put every value back.
void exchange_view_rows(const SharedData& s, int rows, DoubleView v, bool to_front) {
    auto exchange = [&](int r) {
        const int node = s.IUA2[r - 1];
        const double t = v(r);
        v(r) = v.get(node);
        v(node) = t;
    };
    if (to_front) {
        for (int r = 1; r <= rows; ++r) exchange(r);
    } else {
        for (int r = rows; r >= 1; --r) exchange(r);
    }
}

// Every analysed row whose node lies outside first..last becomes the
// identity row with the present head as its right-hand side. The analysis
// and its size stay those of the whole system; the rows solved take the
// held heads as known values, and the held unknowns come back unchanged
// from every acceleration (their residual and their preconditioned
// residual stay exactly 0). Returns the right-hand sides the held rows had.
std::vector<double> hold_rows_outside(SharedData& s, const Pcg5Package& p, int first, int last) {
    std::vector<double> held;
    if (first <= 1 && last >= s.TOTAL_NODE_COUNT) return held;
    const int* ia = row_starts(s);
    const DoubleView h = s.HNEW(), rhs = s.NR_RHS();
    for (int r = 1; r <= p.equations; ++r) {
        const int node = node_of_row(s, r);
        if (node >= first && node <= last) continue;
        const int begin = ia[r - 1], end = ia[r];
        std::fill(s.NR_A.begin() + (begin - 1), s.NR_A.begin() + (end - 1), 0.0);
        s.NR_A[static_cast<std::size_t>(begin) - 1] = 1.0;  // the diagonal leads every row
        held.push_back(rhs.get(r));
        rhs(r) = h.get(r);
    }
    return held;
}

// True when no row of the system handed to the library has a residual at
// the present heads that, divided by its diagonal (the change a diagonal
// step would make), exceeds bound: the start is the solution already, and
// a test relative to the starting residual has nothing left to reduce.
bool start_within_bound(SharedData& s, const Pcg5Package& p, double bound) {
    const int* ia = row_starts(s);
    const DoubleView h = s.HNEW(), rhs = s.NR_RHS();
    for (int r = 1; r <= p.equations; ++r) {
        const int begin = ia[r - 1], end = ia[r];
        double residual = rhs.get(r);
        for (int k = begin; k < end; ++k)
            residual -= s.NR_A[static_cast<std::size_t>(k) - 1] * h.get(s.NR_JA[static_cast<std::size_t>(k) - 1]);
        const double diagonal = end > begin ? s.NR_A[static_cast<std::size_t>(begin) - 1] : 0.0;
        if (!(std::fabs(residual) <= bound * std::fabs(diagonal))) return false;
    }
    return true;
}

// The right-hand sides of the held rows back in NR_RHS, and with IBONO
// both arrays back in node order, the nodes of empty rows getting
// NOFLOW_HEAD: HNEW holds the solution at every node of the view, NR_RHS
// what it held before the solve.
void restore_node_order(SharedData& s, const Pcg5Package& p, int first, int last, const std::vector<double>& held) {
    const DoubleView h = s.HNEW(), rhs = s.NR_RHS();
    auto next = held.begin();
    for (int r = 1; r <= p.equations && next != held.end(); ++r) {
        const int node = node_of_row(s, r);
        if (node < first || node > last) rhs(r) = *next++;
    }
    if (s.IBONO == 0) return;
    exchange_view_rows(s, p.equations, h, false);
    exchange_view_rows(s, p.equations, rhs, false);
    const double no_flow = static_cast<double>(s.NO_FLOW_HEAD);
    for (int i = 1; i <= s.TOTAL_NODE_COUNT; ++i) {
        if (s.NR_ACTIVE_MAP[i - 1] == 0) h(i) = no_flow;
    }
}

// The diagonal of every row handed to the library and which rows are held
// (outside the rows solved, or loaded as held rows): what decides whether
// the factors of an earlier solve may serve this one.
constexpr double HELD_DIAGONAL = 1.0e19;

bool factors_serve(SharedData& s, Pcg5Package& p, int first, int last) {
    const int* ia = row_starts(s);
    const auto rows = static_cast<std::size_t>(p.equations);
    p.diagonal_now.resize(rows);
    p.held_now.resize(rows);
    for (int r = 1; r <= p.equations; ++r) {
        const int node = node_of_row(s, r);
        const double d = ia[r] > ia[r - 1] ? s.NR_A[static_cast<std::size_t>(ia[r - 1]) - 1] : 0.0;
        p.diagonal_now[r - 1] = d;
        p.held_now[r - 1] = node < first || node > last || std::fabs(d) >= HELD_DIAGONAL ? 1 : 0;
    }
    const bool same = p.held_now == p.held_at_factorisation && MAT1_STATE.nfact == p.own_factorisation;
    return setup_serves(p.factor_reuse, p.diagonal_now, same);
}

void report_solve(int list, int ierr) {
    if (ierr >= 2)
        free_form_line(list, "MAT1S error code =", ierr);
    else if (ierr == 1)
        free_form_line(list, "MAT1S did not converge");
    else
        free_form_line(list, "Convergence in ", MAT1_STATE.nitr, " iterations");
}

}  // namespace

void PCG5_ALLOCATE(SharedData& s, Pcg5Package& p, int IWDFLG) {
    p.unit = s.iunit(slots::PG5);
    const int list = s.LIST_UNIT;
    solver_write(list, "('0PCG5 -- ITERATIVE SPARSE MATRIX SOLVER',', VERSION 01, 06/21/02',"
                       "' INPUT READ FROM UNIT',I3)",
                 p.unit);
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "PRECOND. CONJUGATE GRAD. (PCG) PACKAGE INPUT ", "PCG", 1, 1, p.unit);
    read_first_record(s, p);
    read_second_record(s, p);
    const std::string factors_place = input_place(p.unit);
    echo_settings(s, p);
    UTIL_NR_CHECK_ACTIVE_VIEW(s, IWDFLG);

    // The view itself (IA2, IUA2) is sized by the pattern builder from the
    // rows it finds; this is the count the define pass sees.
    s.NR_ACTIVE_ROW_TOTAL = s.NONZERO_IBOUND_COUNT + s.NONZERO_IBOUNDOL_COUNT + s.MXCHN + s.WL5_NODE_COUNT;
    const int first = s.ws.X_NEXT_FREE;
    reserve_workspace(s, p, factors_place);
    UTIL_NR_SETUP(s);
    solver_write(list, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY PCG')", s.ws.X_NEXT_FREE - first);
    solver_write(list, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void PCG5_SETUP(SharedData& s, Pcg5Package& p) {
    mat1i();
    p.equations = s.IBONO != 0 ? s.NR_ACTIVE_ROW_TOTAL : s.TOTAL_NODE_COUNT;
    Mat1State& st = MAT1_STATE;
    st.north = s.SOLVER_NORTH;
    st.iaccel = p.IACCELS;
    st.msglvl = p.PCG5_MSGLVL;
    st.idtail = s.LIST_UNIT;
    st.imodf = 0;
    st.iscale = 1;
    st.natord = p.NATURAL_ORDERING;
    fill_ordering(s, p);

    const auto n = static_cast<std::size_t>(s.TOTAL_NODE_COUNT);
    // During the analysis the real workspace serves as the fill-level
    // scratch of 2 x PCG5_LRWORK integers.
    int* ilevw = s.ws.x_int(p.PCG5_RWORK_AT, 2 * static_cast<std::size_t>(p.PCG5_LRWORK)).data();
    const int* lorder = s.ws.x_int(p.PCG5_LORDER_AT, n).data();
    int ierr = 0;  // 0 asks for the check of the pattern
    if (s.IBONO != 0) columns_to_view(s);
    mat1a(p.equations, row_starts(s), s.NR_JA.data(), s.NR_NNZ, iwork_of(s, p), p.PCG5_LIWORK, lorder,
          p.equations, ierr, p.PCG5_ILU_LEVEL, p.PCG5_LRWORK, ilevw);
    if (s.IBONO != 0) columns_to_nodes(s);
    free_form_line(s.LIST_UNIT, "integer workspace used: ", st.liwused);
    if (ierr > 0) {
        free_form_line(s.LIST_UNIT, "MAT1A error code =", ierr);
        stop_run(EXIT_INPUT_ERROR, "PCG5: analysis failed");
    }
}

void PCG5_SOLVE(SharedData& s, Pcg5Package& p) {
    const int first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW(), list = s.LIST_UNIT;
    const DoubleView hnew = s.HNEW(), hprev = s.HPREV();
    for (int i = first; i <= last; ++i) hprev(i) = hnew.get(i);

    const bool view = s.IBONO != 0;
    if (view) {
        exchange_view_rows(s, p.equations, hnew, true);
        exchange_view_rows(s, p.equations, s.NR_RHS(), true);
    }
    const std::vector<double> held = hold_rows_outside(s, p, first, last);
    if (view) columns_to_view(s);
    auto back_to_nodes = [&] {
        if (view) columns_to_nodes(s);
        restore_node_order(s, p, first, last, held);
    };
    const int neq = p.equations;
    int* iwork = iwork_of(s, p);
    const DoubleView rwork = p.PCG5_RWORK(s), toler = p.PCG5_TOL(s);
    // Judged before the factorisation rescales the rows of NR_A.
    const double bound = static_cast<double>(0.01f * s.HCLOSE);
    const bool start_settled = start_within_bound(s, p, bound);
    const bool keep = factors_serve(s, p, first, last);
    int ierr = 0;
    MAT1_STATE.keepf = keep ? 1 : 0;
    mat1f(neq, row_starts(s), s.NR_JA.data(), s.NR_NNZ, iwork, p.PCG5_LIWORK, s.NR_A.data(), rwork, p.PCG5_LRWORK, 0,
          ierr);
    MAT1_STATE.keepf = 0;
    if (!keep && ierr <= 0) {
        setup_built(p.factor_reuse, p.diagonal_now);
        p.held_at_factorisation = p.held_now;
        p.own_factorisation = MAT1_STATE.nfact;
        ++p.counts.setups;
    }
    if (!p.requirement_written && s.KPER == 1 && s.KSTP == 1 && s.KITER == 1) {
        free_form_line(list, "real workspace requirement: ", MAT1_STATE.lrwreq);
        p.requirement_written = true;
    }
    if (ierr > 0) {
        back_to_nodes();
        free_form_line(list, "MAT1F error code =", ierr);
        stop_run(EXIT_INPUT_ERROR, "PCG5: factorisation failed");
    }

    for (int i = 1; i <= neq; ++i) toler(i) = bound;
    int nupd = GMRES_UPDATE_INTERVAL;
    mat1s(neq, row_starts(s), s.NR_JA.data(), s.NR_NNZ, iwork, p.PCG5_LIWORK, s.NR_A.data(), rwork, p.PCG5_LRWORK,
          hnew, s.NR_RHS(), -1, SOLVE_PRECISION, toler, p.PCG5_INNER_MAXIT, ierr, SOLVE_STAGNATION, nupd);
    report_solve(list, ierr);
    // A start within the bound meets the inner tolerance whatever the
    // accelerations make of a residual of rounding alone.
    s.LINEAR_SOLVE_CLOSED = ierr == 0 || start_settled ? 1 : 0;
    setup_solved(p.factor_reuse, MAT1_STATE.nitr, s.LINEAR_SOLVE_CLOSED == 1);
    ++p.counts.solves;
    p.counts.inner_iterations += MAT1_STATE.nitr;
    back_to_nodes();
    finish_global_solve(s);
}

}  // namespace pelorin
