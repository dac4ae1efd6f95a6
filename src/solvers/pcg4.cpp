/*
 * Sets up and runs one outer iteration of the global sparse system held in NR_A and NR_RHS. The
 * allocation step reads two input records into the shared settings, corrects them, echoes them and
 * reserves slices of X, keeping just their starts in the package. Each solve rebuilds views on
 * those slices, factors NR_A into NR_LU and iterates directly on HNEW. Allocation has to come
 * first, and the matrix, right-hand side and pattern must be loaded before a solve. The outcome of
 * the inner solve passes through LINEAR_SOLVE_CLOSED to the shared closing routine.
 */
#include "solvers/pcg4.hpp"

#include <cstdint>
#include <utility>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_options.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/global_solver_common.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

namespace {

// Record 1: MXITER (taken only while no cell-system solver is on), the inner
// limit, the Newton-Raphson options and IBONO (read, then set to 0).
void read_first_record(SharedData& s, const Pcg4Package& p) {
    const GlobalSolverFirstRecord r = read_global_solver_first_record(s, p.unit);
    s.IBONO = 0;
    s.PCG_INNER_MAXIT = r.inner_limit;
    write_iteration_limits(s, p.unit, r.inner_limit, "PCG4", "MAXIMUM ITERATIONS PER CALL TO PCG");
}

// Record 2: three items in a flow-only run without Newton-Raphson, else
// four with the number of orthogonalisations.
void read_second_record(SharedData& s, const Pcg4Package& p) {
    float hclose = 0.0f, rclose = 0.0f;
    std::int32_t print_index = 0, north = 0;
    if (s.RUN_MODE == 0 && s.NR_FLAG == 0) {
        solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,I10,F10.0)", hclose, print_index, rclose);
        // A count of 0 selects plain conjugate gradients; only this branch can leave it at 0,
        // since the other one turns 0 or less into 5.
        north = 0;
    } else {
        solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,2I10,F10.0)", hclose, print_index, north,
                           rclose);
        if (north <= 0) north = 5;
    }
    // HCLOSE is raised to its floor before RCLOSE is derived from it, so two zeros on the record
    // give 1e-8 and 1e-11, while HCLOSE 0.01 with RCLOSE 0 gives 1e-5.
    if (hclose < 1.0e-8f) hclose = 1.0e-8f;
    if (rclose < 1.0e-10f) rclose = 0.001f * hclose;
    s.HCLOSE = hclose;
    s.RCLOSE = rclose;
    s.SOLVER_PRINT_INDEX = print_index;
    s.SOLVER_NORTH = north;
}

// Runs after both records are corrected, so the listing shows the values in use: an HCLOSE read as
// 0 appears as 1e-8.
void echo_settings(const SharedData& s) {
    const int list = s.LIST_UNIT;
    solver_write(list, "('0')");
    solver_empty_line(list);
    solver_write(list, "(37X,'SOLUTION BY THE CONJUGATE-GRADIENT METHOD')");
    solver_write(list, "(37X,43('-'))");
    solver_write(list, "('0',18X,'MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =',I9)", s.MXITER);
    solver_write(list, "(1X,22X,'MAXIMUM ITERATIONS PER CALL TO PCG =',I9)", s.PCG_INNER_MAXIT);
    solver_write(list, "(1X,23X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", s.HCLOSE);
    solver_write(list, "(1X,19X,'RESIDUAL CHANGE CRITERION FOR CLOSURE =',E15.5)", s.RCLOSE);
    if (s.RUN_MODE != 0)
        solver_write(list, "(1X,20X,'MAXIMUM NUMBER OF ORTHOGONALIZATIONS =',I9)", s.SOLVER_NORTH);
    solver_write(list, "(1X,26X,'SOLVER SUMMARY PRINTOUT INDEX  =',I9)", s.SOLVER_PRINT_INDEX);
}

// PS and QS take one vector of n values per slot and QQ one value per slot. With 1000 nodes and 5
// slots that is 4000 + 10000 + 5 = 14005 8-byte values.
void reserve_work_vectors(SharedData& s, Pcg4Package& p) {
    const int n = s.TOTAL_NODE_COUNT, ns = p.NORTH_SLOTS;
    Workspaces& ws = s.ws;
    p.ORTHO_P_AT = ws.reserve_x_double(n);
    p.ORTHO_W_AT = ws.reserve_x_double(n);
    p.ORTHO_R_AT = ws.reserve_x_double(n);
    p.ORTHO_PS_AT = ws.reserve_x_double(n * ns);
    p.ORTHO_Q_AT = ws.reserve_x_double(n);
    p.ORTHO_QS_AT = ws.reserve_x_double(n * ns);
    p.ORTHO_QQ_AT = ws.reserve_x_double(ns);
}

}  // namespace

// The views are listed in the order of OrthominWork's members, which differs from the reservation
// order (Q comes second here, fifth there); the initialisation is positional, so a swap would go
// unnoticed by the compiler.
OrthominWork Pcg4Package::work(SharedData& s) const {
    const int n = s.TOTAL_NODE_COUNT;
    return {s.ws.x_double(ORTHO_P_AT, n),
            s.ws.x_double(ORTHO_Q_AT, n),
            s.ws.x_double(ORTHO_W_AT, n),
            s.ws.x_double(ORTHO_R_AT, n),
            s.ws.x_double(ORTHO_PS_AT, static_cast<std::size_t>(n) * NORTH_SLOTS),
            s.ws.x_double(ORTHO_QS_AT, static_cast<std::size_t>(n) * NORTH_SLOTS),
            s.ws.x_double(ORTHO_QQ_AT, NORTH_SLOTS)};
}

void PCG4_ALLOCATE(SharedData& s, Pcg4Package& p) {
    p.unit = s.iunit(slots::PG4);
    const int list = s.LIST_UNIT;
    solver_write(list,
                 "('0PCG4 -- CONJUGATE GRADIENT SOLUTION PACKAGE',', VERSION 3, 10/22/95',"
                 "' INPUT READ FROM UNIT',I3)",
                 p.unit);
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "PRECOND. CONJUGATE GRAD. (PCG) PACKAGE INPUT ", "PCG", 1, 1, p.unit);
    read_first_record(s, p);
    read_second_record(s, p);
    echo_settings(s);

    // Taken before any reservation, so the count printed below also covers what
    // nr_setup_with_rhs_size takes from X.
    const int first = s.ws.X_NEXT_FREE;
    // Plain conjugate gradients still get one slot, which keeps PS, QS and QQ from being empty;
    // SOLVER_NORTH itself stays 0.
    p.NORTH_SLOTS = s.SOLVER_NORTH == 0 ? 1 : s.SOLVER_NORTH;
    reserve_work_vectors(s, p);
    nr_setup_with_rhs_size(s, 4);
    solver_write(list, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY PCG')", s.ws.X_NEXT_FREE - first);
    solver_write(list, "(1X,I10,' ELEMENTS OF X ARRAY USED ')", s.ws.X_NEXT_FREE - 1);
}

void PCG4_SOLVE(SharedData& s, Pcg4Package& p) {
    const int n = s.TOTAL_NODE_COUNT, first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW();
    // The inner solve gets a hundredth of the outer head criterion: HCLOSE 0.01 gives 0.0001.
    const float absc = 0.01f * s.HCLOSE;
    const DoubleView hnew = s.HNEW(), hprev = s.HPREV();
    // The copy must precede the solve, which overwrites HNEW in place; rows outside first..last
    // keep their HPREV.
    for (int i = first; i <= last; ++i) hprev(i) = hnew.get(i);

    const View<std::int32_t> ib = s.IBOUND();
    const View<const std::int32_t> act(ib.data(), ib.size());
    const View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    const View<const std::int32_t> ja = one_based(std::as_const(s.NR_JA));
    // The factor goes into NR_LU and NR_A stays intact, because the iteration below needs both.
    UTIL_NR_ILU_FACTOR(one_based(std::as_const(s.NR_A)), one_based(s.NR_LU), ja, ia, s.NR_NNZ, act, first,
                       last);
    // SOLVER_NORTH is passed rather than NORTH_SLOTS, as a 0 has to reach the solver to select
    // plain conjugate gradients.
    const bool solved = PCG4_ORTHOMIN(one_based(std::as_const(s.NR_A)), hnew, s.NR_RHS(),
                                      one_based(std::as_const(s.NR_LU)), p.work(s), s.SOLVER_NORTH, n,
                                      s.PCG_INNER_MAXIT, s.RCLOSE, absc, ja, ia, s.LIST_UNIT,
                                      s.SOLVER_PRINT_INDEX, 1, act, first, last);
    // Set before finish_global_solve, since convergence requires a closed inner solve as well as
    // small head changes.
    s.LINEAR_SOLVE_CLOSED = solved ? 1 : 0;

    finish_global_solve(s);
}

}  // namespace pelorin
