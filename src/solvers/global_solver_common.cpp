#include "solvers/global_solver_common.hpp"

#include <cmath>
#include <cstdint>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/global_solver_report.hpp"

namespace pelorin {

namespace {

bool cell_solver_on(const SharedData& s) { return s.iunit(slots::SIP) > 0 || s.iunit(slots::SOR) > 0 || s.iunit(slots::PG2) > 0; }

void write_step_report(SharedData& s) {
    const int list = s.LIST_UNIT;
    if (s.KSTP == 1) solver_write(list, "('0')");
    solver_write(list, "(1X,I5,' ITERATIONS FOR TIME STEP ',I8,' IN STRESS PERIOD',I8)", s.KITER, s.KSTP,
                 s.KPER);
    if (s.CONVERGED_FLAG == 1 && s.KSTP != s.NSTP && s.SOLVER_PRINT_INDEX >= 3) return;
    write_change_tables(s);
}

}  // namespace

GlobalSolverFirstRecord read_global_solver_first_record(SharedData& s, int unit) {
    std::int32_t mxiter = 0, inner = 0, nr_flag = 0, idmpbot = 0, ibono = 0;
    float bfact = 0.0f, resred = 0.0f;
    solver_read_record(unit, s.FREE_FORMAT_FLAG, "(3I10,2F10.0,2I10)", mxiter, inner, nr_flag, bfact, resred,
                       idmpbot, ibono);
    if (!cell_solver_on(s)) s.MXITER = mxiter;
    s.NR_FLAG = nr_flag;
    s.BFACT = bfact;
    s.RESRED = resred;
    s.IDMPBOT = idmpbot;
    return {inner, ibono};
}

void write_iteration_limits(SharedData& s, int input_unit, int inner_limit, std::string_view package,
                            std::string_view inner_what) {
    const int list = s.LIST_UNIT;
    solver_write(list, "(1X,'MAXIMUM OF',I8,' CALLS OF SOLUTION ROUTINE')", s.MXITER);
    solver_write(list, "(1X,'MAXIMUM OF',I8,' INTERNAL ITERATIONS PER ','CALL TO SOLUTION ROUTINE')",
                 inner_limit);
    // Every outer iteration needs its entry in the change records, and an
    // inner limit below 1 would solve nothing while reporting convergence.
    if (!cell_solver_on(s) && s.MXITER < 1)
        stop_below_minimum(s, input_unit, package, "MAXIMUM CALLS OF SOLUTION ROUTINE (MXITER)", s.MXITER, 1);
    if (inner_limit < 1) stop_below_minimum(s, input_unit, package, inner_what, inner_limit, 1);
}

void finish_global_solve(SharedData& s) {
    s.CONVERGED_FLAG = 0;
    UTIL_NR_MAX_HEAD_CHANGE(s, s.HNEW(), s.HPREV(), head_change_records(s), s.HCLOSE, s.CONVERGED_FLAG, 1);
    s.LAST_MAX_HEAD_CHANGE() = largest_change_of_iteration(s);
    // A steady run does not stop on a large change, but a change that is not
    // a number is divergence in any run: iterating on would only repeat it.
    if (s.ISS == 1 && s.CONVERGED_FLAG == 2 && std::isfinite(s.LAST_MAX_HEAD_CHANGE())) s.CONVERGED_FLAG = 0;
    keep_open_unless_solved(s);
    if (s.NDENS == 0 && (s.CONVERGED_FLAG == 1 || s.KITER == s.MXITER)) write_step_report(s);
}

}  // namespace pelorin
