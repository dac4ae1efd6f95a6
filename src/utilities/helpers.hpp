#pragma once
// Small shared routines: the start-up pause, the table of largest head
// changes, node numbering, table interpolation, time averaging of tabulated
// series, array copies and the solver progress hook. None keeps state but
// the in-process switch that turns the pause off.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "utilities/views.hpp"

namespace pelorin {

// value x factor as a 4-byte integer; false when the product lies outside
// the 4-byte range (the readers then stop rather than wrap).
inline bool checked_int_product(std::int32_t value, std::int32_t factor, std::int32_t& product) {
    const std::int64_t p = static_cast<std::int64_t>(value) * factor;
    if (p < INT32_MIN || p > INT32_MAX) return false;
    product = static_cast<std::int32_t>(p);
    return true;
}

// Waits the given seconds on the wall clock's seconds-of-the-minute.
void UTIL_PAUSE(int seconds);
// The elapsed count of UTIL_PAUSE between two seconds-of-the-minute readings
// (59 is added when the minute turned).
int pause_elapsed_seconds(int start_second, int now_second);
// Turns UTIL_PAUSE into a no-op for the rest of the process (on = true) or
// back on. Only callers that run the program in-process and time it (the
// benchmarks) use it; the program itself never does, so its runs keep the
// pause.
void UTIL_SKIP_PAUSES(bool on);

// Table of the largest head change of each of |count| iterations, five to a
// set; |locations| holds layer, row, column per iteration.
void UTIL_PRINT_MAX_HEAD_CHANGES(std::span<const float> changes, std::span<const std::int32_t> locations,
                                 int count, int list_unit);

// Node number (1-based, column fastest, then row, then layer) to layer, row, column.
void UTIL_NODE_TO_LRC(int& layer, int& row, int& column, int node, int cells_per_layer, int ncol);

// Linear interpolation in a table of n points with strictly ascending
// abscissae, x clamped to the table's ends; n of 1 gives the first ordinate.
void UTIL_TABLE_INTERPOLATE(double x, double& y, std::span<const float> abscissae,
                            std::span<const float> ordinates, int n);
// Bilinear interpolation in an nx x ny table (abscissa index fastest), with
// no extrapolation: outside an axis its edge row or column is used.
void UTIL_BILINEAR_TABLE(int nx, int ny, double x, double y, std::span<const float> abscissae,
                         std::span<const float> ordinates, std::span<const float> table, double& result);
// Average of each of nv tabulated series (values nt x nv, time fastest) over
// the step [totim - delt, totim]; next_time becomes the next table time.
void UTIL_TIME_TABLE_INTERPOLATE(int hold_flag, DoubleView times, std::span<const float> values,
                                 std::span<float> results, int nt, int nv, double totim,
                                 double tolerance, double delt, int mode, double& next_time);

// Copies columns first..last of an n x m array of 8-byte values.
void UTIL_COPY_DOUBLE_COLUMNS(DoubleView source, DoubleView destination, int n, int m, int first,
                              int last);
void UTIL_COPY_DOUBLE_COLUMNS_2(DoubleView source, DoubleView destination, int n, int m, int first,
                                int last);
// flag(i) = 0 where value(i) < 0, else 1.
void UTIL_SIGN_TO_FLAG(std::span<const float> values, std::span<std::int32_t> flags, int n);
void UTIL_COPY_REAL_TO_DOUBLE(std::span<const float> source, DoubleView destination, int n);
void UTIL_COPY_DOUBLE(DoubleView source, DoubleView destination, int n);
// vector(i) = array(i, k) and back, for an n x m array of 8-byte values.
void UTIL_COPY_COLUMN_TO_VECTOR(DoubleView array, int n, int m, int k, DoubleView vector);
void UTIL_COPY_VECTOR_TO_COLUMN(DoubleView array, int n, int m, int k, DoubleView vector);
// The first flag becomes 0, the other 26 become 1.
void UTIL_SET_FLAGS_ON(std::array<std::int32_t, 27>& flags);
// Debug dump of three 8-byte arrays with the step, species and times.
void UTIL_DEBUG_DUMP_ARRAYS(int unit, DoubleView x1, int n1, DoubleView x2, int n2, DoubleView x3,
                            int n3, int kstp, int species, double pertim, double totim);

// Writes the values by the format as pairs of their 1-based number (a
// 4-byte integer) and the value: 1, values[0], 2, values[1], ... False
// when the write fails.
bool write_numbered_values(int unit, std::string_view format, std::span<const float> values);

// Progress line of the solvers (two codes, a 128-character text and its
// length); it has no effect in this system.
void SOLVER_PROGRESS_HOOK(int code1, int code2, std::string_view text, int length);

}  // namespace pelorin
