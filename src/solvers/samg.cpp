/*
 * Solves the global sparse system with an algebraic multigrid library in three stages that must
 * run in order. SAMG_ALLOCATE reads two records and reserves the matrix and work slices,
 * SAMG_READ_STATIC publishes the closure value, and SAMG_SOLVE then runs once per outer iteration.
 * The stages share SamgPackage for settings and slice positions, and SharedData for heads, matrix,
 * right-hand side and flags. Within a solve the rows are scaled in place, the pattern is copied,
 * and the library works on views of that storage, so the matrix may be cleared only after it
 * returns. SAMG_LIBRARY_ENTRY_B bypasses all of this and passes a caller's system straight to the
 * library.
 */
#include "solvers/samg.hpp"
#include "basic/slots.hpp"
#include "solvers/solver_items.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "newton/global_system.hpp"
#include "newton/nr_options.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/global_solver_report.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

constexpr float STORAGE_FACTOR = 1.11f;
// Held-row test on the diagonal: the loaders hold a row with 1e20.
constexpr double HELD_DIAGONAL = 1.0e19;

void write_banner(int list) {
    solver_blank_line(list);
    solver_write(list, "(1X,'SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE',', RELEASE 25A1, 04/22/2011')");
}

// Called twice with different sources: the define step passes the sizes really reserved, the read
// step the four numbers of record 3, which reserve nothing.
void write_space_lines(int list, int astif, int u, int ia, int ig) {
    solver_write(list, "(' SPACE ALLOCATED FOR [ASTIF] AND [JA]=',I9)", astif);
    solver_write(list, "(' SPACE ALLOCATED FOR [U] AND [FRHS]  =',I9)", u);
    solver_write(list, "(' SPACE ALLOCATED FOR [IA]            =',I9)", ia);
    solver_write(list, "(' SPACE ALLOCATED FOR [IG-NOT USED]   =',I9)", ig);
}

// Record 1: MXITER, AMG_MAX_CYCLES and the Newton-Raphson options; IBONO
// is set to 0. Counts below 1 are refused: an outer iteration needs its
// entry in the change records, and the digit count of the cycle limit needs
// a count of 1 or more.
void read_first_record(SharedData& s, SamgPackage& p) {
    std::int32_t mxiter = 0, cycles = 0, nr_flag = 0, idmpbot = 0, ibono = 0;
    float bfact = 0.0f, resred = 0.0f;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(3I10,2F10.0,2I10)", mxiter, cycles, nr_flag, bfact,
                       resred, idmpbot, ibono);
    s.MXITER = mxiter;
    p.AMG_MAX_CYCLES = cycles;
    // The Newton-Raphson options must be in the shared data before amg_reserve_storage calls
    // UTIL_NR_SETUP, and NR_FLAG before read_second_record copies it.
    s.NR_FLAG = nr_flag;
    s.BFACT = bfact;
    s.RESRED = resred;
    s.IDMPBOT = idmpbot;
    const int list = s.LIST_UNIT;
    if (mxiter < 1)
        stop_below_minimum(s, p.unit, "LMG", "MAXIMUM NUMBER OF CALLS TO SAMG ROUTINE (MXITER)", mxiter, 1);
    if (cycles < 1)
        stop_below_minimum(s, p.unit, "LMG", "MAXIMUM NUMBER OF CYCLES PER CALL (AMG_MAX_CYCLES)", cycles, 1);
    // Empty rows of inactive nodes would be taken for the next row's
    // diagonal: the package always solves the full system.
    if (ibono != 0) fio::check_write(fio::write_list(list, "IBONO SET TO 0: THE LMG SOLVER SOLVES ALL NODES"));
    s.IBONO = 0;
}

// Runs after read_first_record, because it takes NR_FLAG and AMG_MAX_CYCLES from there. The
// closure value stays in the package until SAMG_READ_STATIC copies it into HCLOSE.
void read_second_record(SharedData& s, SamgPackage& p) {
    float closure = 0.0f;
    double eps = 0.0, chktol = 0.0;
    std::int32_t item4 = 0, item5 = 0, item6 = 0;
    p.ICG = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(3F10.0,3I10)", closure, eps, chktol, item4, item5, item6);
    check_input_value(s, p.unit, solver_items::HCLOSE, static_cast<double>(closure));
    p.EPS = eps;
    p.CHKTOL = chktol;
    p.LIBRARY_ITEM_4 = item4;
    p.LIBRARY_ITEM_5 = item5;
    p.PRINT_ITEM = item6;
    // The sign of item 6 is dropped: -2 and 2 both give 102. The shared print index takes this
    // value now and does not follow the later increase by 10, so it stays 102 while the package's
    // own level becomes 112.
    p.AMG_PRINT_LEVEL = std::abs(item6) + 100;
    s.SOLVER_PRINT_INDEX = p.AMG_PRINT_LEVEL;
    p.LIBRARY_ITEM_4_COPY = item4;
    p.NR_FLAG_COPY = s.NR_FLAG;
    p.AMG_CLOSURE = closure;
    p.AMG_CYCLE_DIGITS = amg_cycle_digits(p.AMG_MAX_CYCLES);
}

void echo_settings(const SharedData& s, const SamgPackage& p) {
    const int list = s.LIST_UNIT;
    solver_write(list, "('0')");
    solver_empty_line(list);
    solver_write(list, "(37X,'SOLUTION BY ALGEBRIC MULTI-GRID SOLVER')");
    solver_write(list, "(37X,43('-'))");
    solver_write(list, "('0',18X,'MAXIMUM NUMBER OF CALLS TO SAMG ROUTINE  =',I9)", s.MXITER);
    solver_write(list, "(1X,16X,'MAXIMUM NUMBER OF CYCLES PER CALL TO SAMG=',I9)", p.AMG_MAX_CYCLES);
    solver_write(list, "(1X,23X,'HEAD CHANGE CRITERION FOR CLOSURE        =',E15.5)", p.AMG_CLOSURE);
    solver_write(list, "(1X,23X,'STOPPING CRITERION (EPS)                 =',E15.5)", p.EPS);
    solver_write(list, "(1X,23X,'INPUT MATRIX CHECKING (CHKTOL)           =',E15.5)", p.CHKTOL);
}

// Called from SAMG_SOLVE after the change scan, so the convergence flag and the change records
// already describe the present iteration.
void write_step_report(SharedData& s) {
    const int list = s.LIST_UNIT;
    if (s.KSTP == 1) solver_write(list, "('0')");
    solver_write(list, "(1X,I8,' ITERATIONS FOR TIME STEP ',I8,' IN STRESS PERIOD',I8)", s.KITER, s.KSTP,
                 s.KPER);
    // The tables are skipped only for a converged step that is not the last of its stress period.
    // The index stored by read_second_record starts from 100 and so passes the last test, which
    // leaves the tables to final steps and to steps that did not converge.
    if (s.CONVERGED_FLAG != 0 && s.KSTP != s.NSTP && s.SOLVER_PRINT_INDEX >= 3) return;
    write_change_tables(s);
}

[[noreturn]] void stop_on_library_error(const SharedData& s, int ierr) {
    const int list = s.LIST_UNIT;
    solver_empty_line(list);
    solver_write(list, "(1X,'SAMG SOLVER ERROR --> IERR= ',I3)", ierr);
    solver_write(list, "(1X,'SOLVE UNSUCCESSFUL.  CHECK VALUE OF IERR')");
    stop_run(EXIT_INPUT_ERROR, "SAMG IERR");
}

}  // namespace

// ---------------------------------------------------------------- shared pieces

AmgStorageSizes amg_storage_sizes(int ncol, int nrow, int nlay, int n, float f1, float f2, float f3, int icg) {
    // A line of ncol cells has ncol-1 links and each link is stored in both of its rows, hence
    // 2*ncol-2. For 3 columns, 2 rows and 1 layer this gives 4*2 + 2*3 = 14 entries for 7 links.
    const int e = ((2 * ncol - 2) * nrow + (2 * nrow - 2) * ncol) * nlay + (2 * nlay - 2) * ncol * nrow;
    const auto fn = static_cast<float>(n);
    AmgStorageSizes z;
    // For a 10 by 10 grid of one layer e is 360 and n is 100, so a factor of 1.11 gives int(510.6
    // + 500) = 1010. The conversion to int drops the fraction.
    z.astif = static_cast<int>(f1 * static_cast<float>(e + n) + 5.0f * fn);
    z.ia = static_cast<int>(f2 * fn);
    z.ig = static_cast<int>(f3 * fn);
    // U is derived before IA is raised to its minimum, so it does not share that extra element: n
    // = 9 with a factor of 1.11 gives U = 9, while IA goes from 9 to 10.
    z.u = icg == 1 ? z.ia + n : z.ia;
    // Truncation and 4-byte rounding can leave the products below what the pattern needs, so exact
    // integer minimums are applied last.
    z.astif = std::max(z.astif, e + n);
    z.ia = std::max(z.ia, n + 1);
    return z;
}

int amg_reserve_storage(SharedData& s, SamgPackage& p, const AmgStorageSizes& z) {
    // The sizes are stored first because the accessors AMG_U, AMG_IA and AMG_JA build their views
    // from them, together with the starts set below.
    s.AMG_ASTIF_SIZE = z.astif;
    p.AMG_IA_SIZE = z.ia;
    p.AMG_IG_SIZE = z.ig;
    s.AMG_U_SIZE = z.u;
    try {
        // A negative size is taken as 0, since its conversion to size_t would ask for a huge
        // allocation.
        s.NR_A.assign(static_cast<std::size_t>(std::max(z.astif, 0)), 0.0);
    } catch (const std::bad_alloc&) {
        fio::check_write(fio::write_line(0, " allocating NR_A failed"));
        stop_run(EXIT_INPUT_ERROR, "NR_A");
    }
    Workspaces& ws = s.ws;
    const int first = ws.X_NEXT_FREE;
    // The right-hand side and the unknowns have the same length; SAMG_SOLVE relies on this when it
    // builds the right-hand side view from AMG_U_SIZE.
    s.NR_RHS_AT = ws.reserve_x_double(s.AMG_U_SIZE);
    p.AMG_U_AT = ws.reserve_x_double(s.AMG_U_SIZE);
    p.AMG_IA_AT = ws.reserve_x(p.AMG_IA_SIZE);
    p.AMG_JA_AT = ws.reserve_x(s.AMG_ASTIF_SIZE);
    p.AMG_IG_AT = ws.reserve_x(p.AMG_IG_SIZE);
    if (s.iunit(slots::PG4) == 0) UTIL_NR_SETUP(s);
    // The difference is taken after the optional setup call, so elements of X reserved there are
    // counted too.
    return ws.X_NEXT_FREE - first;
}

void amg_begin_solve(SharedData& s, SamgPackage& p) {
    const DoubleView hnew = s.HNEW(), hprev = s.HPREV(), u = p.AMG_U(s);
    // One pass saves the heads twice: HPREV is the reference of the later change scan, and the
    // copy in AMG_U is the library's starting guess. HNEW itself stays intact until the library
    // has succeeded.
    for (int i = s.NR_FIRST_ROW(); i <= s.NR_LAST_ROW(); ++i) {
        hprev(i) = hnew.get(i);
        u(i) = hnew.get(i);
    }
    s.CONVERGED_FLAG = 0;
}

void amg_copy_pattern(SharedData& s, SamgPackage& p) {
    // This comes before the AMG_JA view is taken, because AMG_JA() chooses its storage by whether
    // the own vector is empty. Once filled, the vector replaces the slice in X for all later
    // solves.
    if (s.NR_NNZ > s.AMG_ASTIF_SIZE && p.AMG_JA_OWN.empty()) {
        p.AMG_JA_OWN.assign(static_cast<std::size_t>(s.NR_NNZ), 0);
        s.AMG_ASTIF_SIZE = s.NR_NNZ;
    }
    const View<const std::int32_t> nr_ia = one_based(std::as_const(s.NR_IA));
    const View<const std::int32_t> nr_ja = one_based(std::as_const(s.NR_JA));
    const View<std::int32_t> amg_ia = p.AMG_IA(s), amg_ja = p.AMG_JA(s);
    const int first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW();
    // Entries keep their positions in the whole system, so row starts need no shift when the block
    // begins past row 1. Row last+1 is copied as well because its start marks the end of row last:
    // rows 5 to 8 need starts 5 to 9.
    for (int k = nr_ia(first); k < nr_ia(last + 1); ++k) amg_ja(k) = nr_ja(k);
    for (int i = first; i <= last + 1; ++i) amg_ia(i) = nr_ia(i);
}

void amg_write_read_echo(const SharedData& s, const SamgPackage& p) {
    const int list = s.LIST_UNIT;
    solver_blank_line(list);
    solver_empty_line(list);
    solver_empty_line(list);
    solver_write(list, "(36X,'SOLUTION BY THE ALGEBRAIC MULTIGRID METHOD')");
    solver_write(list, "(36X,42('-'))");
    solver_write(list, "(1X,20X,'MAXIMUM NUMBER OF CALLS TO AMG ROUTINE =',I9)", s.MXITER);
    solver_write(list, "(1X,25X,'MAXIMUM NUMBER OF CYCLES PER CALL =',I9)", p.AMG_MAX_CYCLES);
    solver_write(list, "(1X,10X,'SCALED L2 NORM OF RESIDUAL CRITERION FOR',' CLOSURE =',E15.5)", p.AMG_CLOSURE);
}

int amg_cycle_digits(int cycles) {
    // The truncated logarithm plus one counts digits: 50 gives int(1.69) + 1 = 2. Counts below 1
    // return 0 without taking a logarithm.
    return cycles >= 1 ? static_cast<int>(std::log10(static_cast<float>(cycles))) + 1 : 0;
}

// Works in place and expects the diagonal as the first entry of its row. Zeroed entries stay
// stored, so the row starts and columns remain valid for amg_copy_pattern. Coefficients that other
// rows have towards a held node are not touched.
void amg_scale_rows(View<double> a, View<const std::int32_t> ia, DoubleView rhs,
                    View<const std::int32_t> ibound, DoubleView hnew, int first, int last, int list) {
    for (int i = first; i <= last; ++i) {
        const int p0 = ia(i), p1 = ia(i + 1);
        const double d = a(p0);
        // The held test precedes the zero-diagonal test, so an inactive node with an empty row
        // becomes an identity row instead of stopping the run.
        if (ibound(i) <= 0 || std::fabs(d) >= HELD_DIAGONAL) {
            // The quotient recovers the held value whatever the sign of the diagonal: -1.25e21 /
            // -1e20 gives 12.5.
            const double h = rhs.get(i) / d;
            rhs(i) = d != 0.0 && std::isfinite(h) ? h : hnew.get(i);
            a(p0) = 1.0;
            for (int p = p0 + 1; p < p1; ++p) a(p) = 0.0;
        } else if (d == 0.0) {
            solver_write(list,
                         "(1X,'SAMG ERROR: THE EQUATION OF ACTIVE NODE',I10,' HAS A ZERO DIAGONAL.  STOPPING!')", i);
            stop_run(EXIT_INPUT_ERROR, "SAMG zero diagonal");
        } else if (d < 0.0) {
            // Negating both sides keeps the solution and makes the diagonal positive: a row -4, 1,
            // 1 with right-hand side -10 becomes 4, -1, -1 with 10.
            rhs(i) = -rhs.get(i);
            for (int p = p0; p < p1; ++p) a(p) = -a(p);
        }
    }
}

// ---------------------------------------------------------------- the package

DoubleView SamgPackage::AMG_U(SharedData& s) const { return s.ws.x_double(AMG_U_AT, s.AMG_U_SIZE); }
View<std::int32_t> SamgPackage::AMG_IA(SharedData& s) const { return s.ws.x_int(AMG_IA_AT, AMG_IA_SIZE); }
View<std::int32_t> SamgPackage::AMG_JA(SharedData& s) {
    if (!AMG_JA_OWN.empty()) return one_based(AMG_JA_OWN);
    return s.ws.x_int(AMG_JA_AT, s.AMG_ASTIF_SIZE);
}

// The order is fixed by the data: both records are read before the sizes, since ICG and the
// Newton-Raphson options feed the reservation, and the space lines come last because they report
// the sizes stored by it.
void SAMG_ALLOCATE(SharedData& s, SamgPackage& p) {
    p.unit = s.iunit(slots::LMG);
    const int list = s.LIST_UNIT;
    write_banner(list);
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "ALGEBRIC MULTI-GRID SOLVER (LMG) PACKAGE INPUT ", "LMG", 1, 1, p.unit);
    read_first_record(s, p);
    solver_write(list, "(1X,'STORAGE FACTOR FOR (ASTIF) AND (JA)  = ',F6.3)", STORAGE_FACTOR);
    solver_write(list, "(1X,'STORAGE FACTOR FOR (IA), (U), AND (F)= ',F6.3)", STORAGE_FACTOR);
    solver_write(list, "(1X,'STORAGE FACTOR FOR (IG - NOT USED)   = ',F6.3)", STORAGE_FACTOR);
    read_second_record(s, p);
    echo_settings(s, p);

    p.GRID_CELL_COUNT = s.NCOL * s.NROW * s.NLAY;
    const AmgStorageSizes z = amg_storage_sizes(s.NCOL, s.NROW, s.NLAY, s.TOTAL_NODE_COUNT, STORAGE_FACTOR,
                                                STORAGE_FACTOR, STORAGE_FACTOR, p.ICG);
    const int used = amg_reserve_storage(s, p, z);
    solver_write(list, "(1X,I9,' ELEMENTS IN X ARRAY ARE USED BY LMG')", used);
    write_space_lines(list, s.AMG_ASTIF_SIZE, s.AMG_U_SIZE, p.AMG_IA_SIZE, p.AMG_IG_SIZE);
}

void SAMG_READ_STATIC(SharedData& s, SamgPackage& p) {
    const int list = s.LIST_UNIT;
    write_banner(list);
    // The damping words get fixed values, and SAMG_SOLVE copies the library's answer into HNEW
    // without applying them.
    p.DAMP_METHOD = 0;
    p.DAMP_MIN = 0.0f;
    s.HCLOSE = p.AMG_CLOSURE;
    p.DAMP = 1.0f;
    p.DAMP_MAX = 0.0f;
    amg_write_read_echo(s, p);
    // The stored print level is 100 or more, so no description of the levels
    // 0 to 3 applies.
    std::int32_t r[4] = {0, 0, 0, 0};
    // Record 3 follows the two records of the define step on the same unit, so the file must still
    // be positioned there.
    fio::check_read(fio::read(p.unit, "*", r[0], r[1], r[2], r[3]));
    std::copy(r, r + 4, p.RECORD3.begin());
    write_space_lines(list, r[0], r[1], r[2], r[3]);
    // The increase is relative, so a second call would add another 10.
    p.AMG_PRINT_LEVEL += 10;
}

void SAMG_SOLVE(SharedData& s, SamgPackage& p) {
    const int first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW();
    amg_begin_solve(s, p);
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView hnew = s.HNEW(), hprev = s.HPREV(), u = p.AMG_U(s);
    const DoubleView rhs = s.ws.x_double(s.NR_RHS_AT, s.AMG_U_SIZE);
    // Scaling needs HNEW still at the old heads, its fallback for held rows, and must finish
    // before the library sees the matrix and right-hand side.
    amg_scale_rows(one_based(s.NR_A), one_based(std::as_const(s.NR_IA)), rhs,
                   View<const std::int32_t>(ib.data(), ib.size()), hnew, first, last, s.LIST_UNIT);
    amg_copy_pattern(s, p);
    p.CONTROL_WORDS[0] = p.CONTROL_WORDS[1] = 1;
    const View<std::int32_t> amg_ia = p.AMG_IA(s), amg_ja = p.AMG_JA(s);

    AmgSystem sys;
    sys.first = first;
    sys.last = last;
    sys.node_count = s.TOTAL_NODE_COUNT;
    sys.ia = {amg_ia.data(), amg_ia.size()};
    sys.ja = {amg_ja.data(), amg_ja.size()};
    sys.a = {s.NR_A.data(), s.NR_A.size()};
    sys.rhs = rhs;
    sys.u = u;
    sys.known = hnew;
    // A surface iteration is recognised by its block starting right after the subsurface nodes,
    // for example at row 1001 with 1000 of them. Separate hierarchies keep one block's set-up from
    // replacing the other's.
    const bool surface_iteration = s.IDECOUP == 1 && first == s.SUBSURFACE_NODE_COUNT + 1;
    AmgHierarchy& kept = surface_iteration ? p.surface_hierarchy : p.hierarchy;
    p.last_solve = amg_solve(sys, {p.EPS, p.AMG_MAX_CYCLES}, &kept);
    ++p.counts.solves;
    p.counts.inner_iterations += p.last_solve.iterations;
    p.counts.setups += p.last_solve.setups;
    p.IERR = p.last_solve.ierr;
    // An error code that is not above 0 but differs from AMG_CONVERGED does not stop the run; it
    // only leaves the linear solve marked as open.
    s.LINEAR_SOLVE_CLOSED = p.last_solve.ierr == AMG_CONVERGED ? 1 : 0;

    // The library read the matrix through a view of NR_A, so it can be zeroed only now. This also
    // happens before the error stop below.
    std::fill_n(s.NR_A.begin(), std::min(static_cast<std::size_t>(s.NR_NNZ), s.NR_A.size()), 0.0);
    if (p.IERR > 0) stop_on_library_error(s, p.IERR);
    for (int i = first; i <= last; ++i) hnew(i) = u.get(i);

    p.CONTROL_WORDS[2] = p.CONTROL_WORDS[3] = 1;
    // The scan compares HNEW with HPREV and so has to follow the copy from AMG_U.
    // keep_open_unless_solved comes after it because the scan is what sets the convergence flag
    // that it may withdraw.
    UTIL_NR_MAX_HEAD_CHANGE(s, hnew, hprev, head_change_records(s), s.HCLOSE, s.CONVERGED_FLAG,
                            p.CONTROL_WORDS[2]);
    keep_open_unless_solved(s);
    s.LAST_MAX_HEAD_CHANGE() = largest_change_of_iteration(s);
    // The step report is written once the step closes or its last allowed iteration is reached,
    // and only when NDENS is 0.
    if (s.NDENS == 0 && (s.CONVERGED_FLAG != 0 || s.KITER == s.MXITER)) write_step_report(s);
}

// No row scaling, pattern copy or kept hierarchy is involved: the caller's matrix goes to the
// library as given, and the iteration counts of the package are not updated.
void SAMG_LIBRARY_ENTRY_B(View<const double> a, View<const std::int32_t> ia, View<const std::int32_t> ja,
                          DoubleView u, DoubleView rhs, int rows, int max_cycles, double eps, int& ierr) {
    AmgSystem sys;
    sys.first = 1;
    sys.last = rows;
    sys.node_count = rows;
    sys.ia = ia;
    sys.ja = ja;
    sys.a = a;
    sys.rhs = rhs;
    sys.u = u;
    ierr = amg_solve(sys, {eps, max_cycles}).ierr;
}

}  // namespace pelorin
