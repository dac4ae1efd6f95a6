#include "solvers/pcg4.hpp"

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "newton/global_system.hpp"
#include "newton/nr_options.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/global_solver_report.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

namespace {

// Record 1: MXITER (taken only while no cell-system solver is on), the inner
// limit, the Newton-Raphson options and IBONO (read, then set to 0).
void read_first_record(SharedData& s, const Pcg4Package& p) {
    std::int32_t mxiter = 0, inner = 0, nr_flag = 0, idmpbot = 0, ibono = 0;
    float bfact = 0.0f, resred = 0.0f;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(3I10,2F10.0,2I10)", mxiter, inner, nr_flag, bfact,
                       resred, idmpbot, ibono);
    s.IBONO = 0;
    const bool cell_solver_on = s.iunit(9) > 0 || s.iunit(11) > 0 || s.iunit(15) > 0;
    if (!cell_solver_on) s.MXITER = mxiter;
    s.PCG_INNER_MAXIT = inner;
    s.NR_FLAG = nr_flag;
    s.BFACT = bfact;
    s.RESRED = resred;
    s.IDMPBOT = idmpbot;

    const int list = s.LIST_UNIT;
    solver_write(list, "(1X,'MAXIMUM OF',I8,' CALLS OF SOLUTION ROUTINE')", s.MXITER);
    solver_write(list, "(1X,'MAXIMUM OF',I8,' INTERNAL ITERATIONS PER ','CALL TO SOLUTION ROUTINE')",
                 inner);
    // Every outer iteration needs its entry in the change records, and an
    // inner limit below 1 would solve nothing while reporting convergence.
    if (!cell_solver_on && s.MXITER < 1)
        stop_below_minimum(list, "PCG4", "MAXIMUM CALLS OF SOLUTION ROUTINE (MXITER)", s.MXITER, 1);
    if (inner < 1) stop_below_minimum(list, "PCG4", "MAXIMUM ITERATIONS PER CALL TO PCG", inner, 1);
}

// Record 2: three items in a flow-only run without Newton-Raphson, else
// four with the number of orthogonalisations.
void read_second_record(SharedData& s, const Pcg4Package& p) {
    float hclose = 0.0f, rclose = 0.0f;
    std::int32_t print_index = 0, north = 0;
    if (s.RUN_MODE == 0 && s.NR_FLAG == 0) {
        solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,I10,F10.0)", hclose, print_index, rclose);
        north = 0;
    } else {
        solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,2I10,F10.0)", hclose, print_index, north,
                           rclose);
        if (north <= 0) north = 5;
    }
    if (hclose < 1.0e-8f) hclose = 1.0e-8f;
    if (rclose < 1.0e-10f) rclose = 0.001f * hclose;
    s.HCLOSE = hclose;
    s.RCLOSE = rclose;
    s.SOLVER_PRINT_INDEX = print_index;
    s.SOLVER_NORTH = north;
}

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

void write_step_report(SharedData& s) {
    const int list = s.LIST_UNIT;
    if (s.KSTP == 1) solver_write(list, "('0')");
    solver_write(list, "(1X,I5,' ITERATIONS FOR TIME STEP ',I8,' IN STRESS PERIOD',I8)", s.KITER, s.KSTP,
                 s.KPER);
    if (s.CONVERGED_FLAG == 1 && s.KSTP != s.NSTP && s.SOLVER_PRINT_INDEX >= 3) return;
    write_change_tables(s);
}

}  // namespace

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
    p.unit = s.iunit(13);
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

    const int first = s.ws.X_NEXT_FREE;
    p.NORTH_SLOTS = s.SOLVER_NORTH == 0 ? 1 : s.SOLVER_NORTH;
    reserve_work_vectors(s, p);
    nr_setup_with_rhs_size(s, 4);
    solver_write(list, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY PCG')", s.ws.X_NEXT_FREE - first);
    solver_write(list, "(1X,I10,' ELEMENTS OF X ARRAY USED ')", s.ws.X_NEXT_FREE - 1);
}

void PCG4_SOLVE(SharedData& s, Pcg4Package& p) {
    const int n = s.TOTAL_NODE_COUNT, first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW();
    const float absc = 0.01f * s.HCLOSE;
    const DoubleView hnew = s.HNEW(), hprev = s.HPREV();
    for (int i = first; i <= last; ++i) hprev(i) = hnew.get(i);

    const View<std::int32_t> ib = s.IBOUND();
    const View<const std::int32_t> act(ib.data(), ib.size());
    const View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    const View<const std::int32_t> ja = one_based(std::as_const(s.NR_JA));
    UTIL_NR_ILU_FACTOR(one_based(std::as_const(s.NR_A)), one_based(s.NR_LU), ja, ia, s.NR_NNZ, act, first,
                       last);
    PCG4_ORTHOMIN(one_based(std::as_const(s.NR_A)), hnew, s.NR_RHS(), one_based(std::as_const(s.NR_LU)),
                  p.work(s), s.SOLVER_NORTH, n, s.PCG_INNER_MAXIT, s.RCLOSE, absc, ja, ia, s.LIST_UNIT,
                  s.SOLVER_PRINT_INDEX, 1, act, first, last);

    s.CONVERGED_FLAG = 0;
    UTIL_NR_MAX_HEAD_CHANGE(s, hnew, hprev, head_change_records(s), s.HCLOSE, s.CONVERGED_FLAG, 1);
    if (s.ISS == 1 && s.CONVERGED_FLAG == 2) s.CONVERGED_FLAG = 0;
    s.LAST_MAX_HEAD_CHANGE() = largest_change_of_iteration(s);

    if (s.NDENS == 0 && (s.CONVERGED_FLAG == 1 || s.KITER == s.MXITER)) write_step_report(s);
}

}  // namespace pelorin
