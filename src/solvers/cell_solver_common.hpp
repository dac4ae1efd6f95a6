#pragma once
// Pieces that the solvers of the seven-point cell system share: checked
// listing writes and input reads, the record of the largest head change of a
// solve with the closure test, the progress line, the step report's
// iteration line and the zero-pivot stop.
#include <cmath>
#include <string_view>
#include <utility>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

// Writes to the listing; a failed write writes "Error: in writing the output
// file" on the console and stops the run.
template <class... A>
void solver_write(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}
void solver_blank_line(int unit);  // a line of one blank
void solver_empty_line(int unit);  // a line with nothing on it

// Reads one input record: by the fixed-column format, or in list form when
// free_format is not 0. A read error or the end of the file writes its
// message on the console and stops the run.
template <class... A>
void solver_read_record(int unit, int free_format, std::string_view fixed_format, A&&... items) {
    fio::check_read(fio::read(unit, free_format != 0 ? std::string_view("*") : fixed_format,
                              std::forward<A>(items)...));
}

// The largest head change of one solve. A cell replaces the record only when
// its |change| is strictly larger, so of equal changes the first met wins.
// A change that is not finite (NaN or infinite) marks the solve as diverged
// and is kept as the record: the first such cell is the one reported.
struct LargestChange {
    float magnitude = 0.0f;
    float change = 0.0f;
    int layer = 0, row = 0, column = 0;
    bool non_finite = false;

    void consider(float d, int k, int i, int j) {
        if (non_finite) return;
        if (!std::isfinite(d)) {
            non_finite = true;
        } else if (!(std::fabs(d) > magnitude)) {
            return;
        }
        magnitude = std::fabs(d);
        change = d;
        layer = k;
        row = i;
        column = j;
    }
};

// Ends a solve: stores the change as entry KITER of ITER_MAX_HEAD_CHANGE and
// ITER_MAX_CHANGE_CELL and as LAST_MAX_HEAD_CHANGE, hands the progress line
// to the progress hook and sets CONVERGED_FLAG: 2 when a change was not
// finite (divergence), 1 when the largest |change| is at most HCLOSE, else 0;
// LINEAR_SOLVE_CLOSED is 1 with a flag of 1 (the head change is the
// closure of a solve that has no tolerance of its own), and a flag of 1
// goes back to 0 when an inner iteration of the formulation ended open.
void record_largest_change(SharedData& s, const LargestChange& c);

// The outer iteration is solved when the solver's own closure test passed
// in it (LINEAR_SOLVE_CLOSED) and no package's inner iteration ended open
// (INNER_ITERATION_UNCONVERGED).
inline bool outer_iteration_solved(const SharedData& s) {
    return s.LINEAR_SOLVE_CLOSED != 0 && s.INNER_ITERATION_UNCONVERGED == 0;
}
// A passed head-change test (CONVERGED_FLAG 1) does not close the step in
// an iteration that is not solved: the flag goes back to 0.
inline void keep_open_unless_solved(SharedData& s) {
    if (s.CONVERGED_FLAG == 1 && !outer_iteration_solved(s)) s.CONVERGED_FLAG = 0;
}

// The step report is due when the step has converged or diverged, or KITER
// has reached MXITER.
bool step_report_due(const SharedData& s);
// The head-change table of the report is due when the step did not
// converge, at the last step of the period, or every `interval` steps.
bool change_table_due(const SharedData& s, int interval);
// Writes "0" when KSTP is 1, then the line 1X, KITER (I8), the text, KSTP
// (I8), " IN STRESS PERIOD", KPER (I8).
void write_iteration_line(const SharedData& s, std::string_view text);

// Input below its minimum, in the record last read on `input_unit`: refuses
// it there, " File m.sip, line 1: <package> ERROR: <what> IS <value>; AT
// LEAST <minimum> REQUIRED.  STOPPING!".
[[noreturn]] void stop_below_minimum(const SharedData& s, int input_unit, std::string_view package,
                                     std::string_view what, int value, int minimum);

// A zero pivot at the cell of the given layer, row and column: writes the
// message naming the solver and the cell and stops the run.
[[noreturn]] void stop_on_zero_pivot(int unit, std::string_view solver, int layer, int row,
                                     int column);

}  // namespace pelorin
