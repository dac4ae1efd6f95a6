#pragma once
// Helpers shared by the phases of the mat1 library: 1-based views into the
// caller's arrays and workspaces, and the library's message layout.
#include <algorithm>
#include <cassert>
#include <string_view>

#include "solvers/sparse_library/mat1.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::mat1_detail {

// 1-based view of n values starting at p: v(1) is p[0].
template <class T>
struct Arr1 {
    T* p = nullptr;
    int n = 0;
    T& operator()(int i) const {
        assert(i >= 1 && i <= n);
        return p[i - 1];
    }
};

// The view of n values of a 1-based workspace w starting at position start.
template <class T>
Arr1<T> slice(T* w, int start, int n) {
    return {w + (start - 1), n};
}

// Message levels of MAT1_STATE.msglvl.
inline bool errors_on() { return MAT1_STATE.msglvl >= -1; }
inline bool warnings_on() { return MAT1_STATE.msglvl >= 0; }
inline bool statistics_on() { return MAT1_STATE.msglvl >= 1; }

inline int message_unit() { return MAT1_STATE.idtail; }
// The unit of the out-of-order messages: idtail clamped into 1..99.
inline int clamped_unit() { return std::clamp(MAT1_STATE.idtail, 1, 99); }

// Error messages: two empty lines, the heading after one blank, further
// lines after two blanks. Written only with msglvl -1 or more.
template <class... A>
void error_message(std::string_view format, const A&... items) {
    if (errors_on()) fio::write(message_unit(), format, items...);
}
template <class... A>
void warning_message(std::string_view format, const A&... items) {
    if (warnings_on()) fio::write(message_unit(), format, items...);
}
template <class... A>
void statistics_message(std::string_view format, const A&... items) {
    if (statistics_on()) fio::write(message_unit(), format, items...);
}

// The calling-order test of a phase routine: false (and code 8 with the
// message on the clamped unit) when istage lies outside first..last.
// second_line is the routine's explanation below its heading.
bool stage_allows(std::string_view routine, int first, int last, std::string_view second_line,
                  int& ierr);

// The unit test of a phase routine: false (and code 8 with the message on
// unit 6) when idtail lies outside 1..99.
bool unit_valid(std::string_view routine, int& ierr);

// Trace output, written at itrace 1 or more (lines) and 2 or more (arrays).
inline bool tracing(int level) { return MAT1_STATE.itrace >= level; }
template <class... A>
void trace_line(const A&... items) {
    fio::write_list(message_unit(), items...);
}
// A line with one blank and the name, then the values ten to a line in 7
// columns after one blank.
void trace_ints(std::string_view name, const int* values, int n);
// A line with one blank and the name, then the values eight to a line.
void trace_reals(std::string_view name, const double* values, int n);

// The workspace messages: heading, then "required at least:" need, seven
// blanks, a label and the length available.
inline constexpr std::string_view kWorkspaceFormat = "(//1X,A/2X,A,I8,7X,A,I8)";

}  // namespace pelorin::mat1_detail
