/*
 * Holds the steps the cell solvers share at the end of a solve and for their reports and stops. A
 * solver gathers its largest head change while it updates heads, hands it to
 * record_largest_change, which stores it under KITER and sets the closure flags, and then asks the
 * two "due" tests what to print. Those tests read CONVERGED_FLAG, so they give the right answer
 * only after the change has been recorded.
 */
#include "solvers/cell_solver_common.hpp"

#include <string>

#include "boundaries/list_package.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

void solver_blank_line(int unit) { fio::check_write(fio::write_line(unit, " ")); }
void solver_empty_line(int unit) { fio::check_write(fio::write_line(unit, "")); }

void record_largest_change(SharedData& s, const LargestChange& c) {
    s.ITER_MAX_HEAD_CHANGE()(s.KITER) = c.change;
    auto cell = s.ITER_MAX_CHANGE_CELL();
    // Three consecutive entries per iteration, 1-based: KITER 2 fills entries 4, 5 and 6.
    cell(3 * s.KITER - 2) = c.layer;
    cell(3 * s.KITER - 1) = c.row;
    cell(3 * s.KITER) = c.column;
    s.LAST_MAX_HEAD_CHANGE() = c.change;

    std::string line = fio::format("(5X,I8,5X,G15.7,2X,I5,5X,I5,5X,I5)", s.KITER, c.change,
                                   c.layer, c.row, c.column);
    // The format yields 60 characters; the blanks fill the line up to the length of 128 passed to
    // the hook.
    line.resize(128, ' ');
    SOLVER_PROGRESS_HOOK(16, 3, line, 128);

    if (c.non_finite)
        s.CONVERGED_FLAG = 2;
    else
        s.CONVERGED_FLAG = c.magnitude <= s.HCLOSE ? 1 : 0;
    // One solve has no tolerance of its own: its closure is the head change.
    s.LINEAR_SOLVE_CLOSED = s.CONVERGED_FLAG == 1 ? 1 : 0;
    // Runs last because it reads both flags set above.
    keep_open_unless_solved(s);
}

bool step_report_due(const SharedData& s) {
    return s.CONVERGED_FLAG != 0 || s.KITER == s.MXITER;
}

bool change_table_due(const SharedData& s, int interval) {
    // A diverged step (flag 2) gets its table too. The test interval > 0 stands before the
    // remainder, which is undefined for a divisor of 0.
    return s.CONVERGED_FLAG != 1 || s.KSTP == s.NSTP || (interval > 0 && s.KSTP % interval == 0);
}

void write_iteration_line(const SharedData& s, std::string_view text) {
    if (s.KSTP == 1) solver_write(s.LIST_UNIT, "('0')");
    solver_write(s.LIST_UNIT, "(1X,I8,A,I8,' IN STRESS PERIOD',I8)", s.KITER, text, s.KSTP, s.KPER);
}

void stop_below_minimum(const SharedData& s, int input_unit, std::string_view package, std::string_view what,
                        int value, int minimum) {
    refuse_layout(s, input_place(input_unit), "(1X,A,' ERROR: ',A,' IS',I8,'; AT LEAST',I3,' REQUIRED.  STOPPING!')",
                  std::string(package), std::string(what), value, minimum);
}

void stop_on_zero_pivot(int unit, std::string_view solver, int layer, int row, int column) {
    solver_blank_line(unit);
    solver_write(unit, "(1X,'DIVIDE BY 0 IN ',A,' AT LAYER',I5,',  ROW',I5,',  COLUMN',I5)", solver,
                 layer, row, column);
    solver_write(unit, "(1X,'THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF')");
    solver_write(unit, "(1X,'THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK')");
    solver_write(unit, "(1X,'FOR THIS SITUATION AT THE INDICATED CELL.')");
    stop_run(EXIT_INPUT_ERROR, std::string("zero pivot in ") + std::string(solver));
}

}  // namespace pelorin
