/*
 * Separate numerical and printing routines that convert node numbers, interpolate and average
 * tables, copy 8-byte arrays, and print tables and dumps through the formatted writer. Results
 * return through reference, span and view arguments, and counts are taken as given, without
 * comparison to the size of a span. DoubleView is indexed from 1 and spans from 0, so indices
 * shift wherever the two meet. Two-dimensional arrays are stored with the first index fastest. A
 * write's result goes to check_write, except in write_numbered_values, which hands it to its
 * caller.
 */
#include "utilities/helpers.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

bool pauses_skipped = false;

// tm_sec may be 60 in a leap second; the cap keeps readings within 0 to 59.
int wall_clock_second() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    localtime_r(&now, &parts);
    return std::min(parts.tm_sec, 59);
}

// Integer division truncates toward zero, so only an inexact quotient of operands with equal signs
// needs raising: 7 / 3 gives 3, while -7 / 3 stays at -2. The divisor must not be zero.
int ceiling_division(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a > 0) == (b > 0))) ? q + 1 : q;
}

// Index bracketing v on an axis of n values (1-based): 0 before the first,
// n after the last, else i with v between a(i) and a(i+1).
int locate_on_axis(std::span<const float> a, int n, double v) {
    // Both limits start outside the axis and are never read themselves. A value equal to an
    // ascending axis point falls into the interval below it: on 10, 20, 30 the value 20 moves hi
    // from 4 to 2, then lo to 1, and gives 1, while 10 gives 0. The direction test lets a
    // descending axis work too.
    int lo = 0;
    int hi = n + 1;
    const bool ascending = a[0] < a[n - 1];
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const double am = a[mid - 1];
        if (ascending ? am < v : am >= v)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

int pause_elapsed_seconds(int start_second, int now_second) {
    return now_second - start_second + (now_second < start_second ? 59 : 0);
}

void UTIL_SKIP_PAUSES(bool on) { pauses_skipped = on; }

void UTIL_PAUSE(int seconds) {
    if (seconds <= 0 || pauses_skipped) return;
    // Started at second 30, the elapsed count peaks at 29 - 30 + 59 = 58, so the polling loop
    // below would never see 59.
    if (seconds >= 59) {  // beyond what one turn of the minute can time
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return;
    }
    const int start = wall_clock_second();
    // The short sleep between readings keeps the wait from occupying a processor.
    while (pause_elapsed_seconds(start, wall_clock_second()) < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void UTIL_PRINT_MAX_HEAD_CHANGES(std::span<const float> changes, std::span<const std::int32_t> locations,
                                 int count, int list_unit) {
    const std::string blank = " ";
    std::string heads, places;
    // Each heading is 14 characters wide, matching G14.4 and the 14 characters of one bracketed
    // location; five of them make the 70 dashes of the rule.
    for (int i = 0; i < 5; ++i) {
        heads += "   HEAD CHANGE";
        places += " LAYER,ROW,COL";
    }
    fio::check_write(fio::write(list_unit, "(A/1X,A/A/1X,A/1X,A/1X,A)", blank,
                                std::string("MAXIMUM HEAD CHANGE FOR EACH ITERATION:"), blank, heads,
                                places, std::string(70, '-')));
    // Twelve iterations print as sets of 5, 5 and 2. Locations hold three numbers per iteration,
    // so the second set starts at offset 15. A count of zero leaves just the headings and the
    // closing blank line.
    for (int first = 0; first < count; first += 5) {
        const int n = std::min(5, count - first);
        fio::check_write(fio::write(list_unit, "(1X," + std::to_string(n) + "G14.4)",
                                    changes.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n))));
        fio::check_write(fio::write(list_unit,
                                    "(1X," + std::to_string(n) + "(' (',I3,',',I3,',',I3,')'))",
                                    locations.subspan(static_cast<std::size_t>(3 * first),
                                                      static_cast<std::size_t>(3 * n))));
    }
    fio::check_write(fio::write(list_unit, "(A)", blank));
}

// Rounding up suits 1-based numbers and keeps the last cell in its own row and layer. With 4
// columns and 12 cells per layer, node 17 gives layer 2, remainder 5, row 2, column 1; node 12
// gives layer 1, row 3, column 4.
void UTIL_NODE_TO_LRC(int& layer, int& row, int& column, int node, int cells_per_layer, int ncol) {
    layer = ceiling_division(node, cells_per_layer);
    const int r = node - (layer - 1) * cells_per_layer;
    row = ceiling_division(r, ncol);
    column = r - (row - 1) * ncol;
}

void UTIL_TABLE_INTERPOLATE(double x, double& y, std::span<const float> abscissae,
                            std::span<const float> ordinates, int n) {
    // Must come before the search: with one point hi - lo is 0 and never becomes 1, so the loop
    // would not end.
    if (n == 1) {
        y = ordinates[0];
        return;
    }
    const auto a = [&](int i) { return abscissae[static_cast<std::size_t>(i - 1)]; };
    const auto b = [&](int i) { return ordinates[static_cast<std::size_t>(i - 1)]; };
    double xc = std::min(x, static_cast<double>(a(n)));
    xc = std::max(xc, static_cast<double>(a(1)));
    int lo = 1;
    int hi = n;
    int mid = (n + 1) / 2;
    // Halves the range while a(lo) <= xc <= a(hi) holds, until the two are neighbours. For
    // abscissae 0, 10, 20 with ordinates 1, 3, 7 and x = 15, lo becomes 2 and y = 5 / 10 * 4 + 3 =
    // 5.
    while (hi - lo != 1) {
        if (a(mid) > xc)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    // Both differences are rounded to 4-byte precision before the 8-byte expression uses them;
    // widening them earlier can change the last digits of y.
    const float da = a(lo + 1) - a(lo);
    const float db = b(lo + 1) - b(lo);
    y = (xc - a(lo)) / da * db + b(lo);
}

void UTIL_BILINEAR_TABLE(int nx, int ny, double x, double y, std::span<const float> abscissae,
                         std::span<const float> ordinates, std::span<const float> table, double& result) {
    const auto t = [&](int i, int j) {
        return static_cast<double>(table[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx]);
    };
    // A location of 0 or n means the point lies outside that axis, or on its first point when the
    // axis ascends, and the edge index stands in. An axis of one point is never inside, so its
    // single row or column is used.
    const int lo = locate_on_axis(abscissae, nx, x);
    const int lo2 = locate_on_axis(ordinates, ny, y);
    const bool inside_x = lo >= 1 && lo <= nx - 1;
    const bool inside_y = lo2 >= 1 && lo2 <= ny - 1;
    const int edge_i = lo == 0 ? 1 : nx;
    const int edge_j = lo2 == 0 ? 1 : ny;
    double e = 0.0;
    double f = 0.0;
    if (inside_x) e = (x - abscissae[lo - 1]) / (static_cast<double>(abscissae[lo]) - abscissae[lo - 1]);
    if (inside_y) f = (y - ordinates[lo2 - 1]) / (static_cast<double>(ordinates[lo2]) - ordinates[lo2 - 1]);
    // The four weights sum to 1: e = 0.25 and f = 0.5 give 0.375, 0.125, 0.375 and 0.125.
    if (inside_x && inside_y)
        result = (1 - f) * (1 - e) * t(lo, lo2) + (1 - f) * e * t(lo + 1, lo2) + (1 - e) * f * t(lo, lo2 + 1) +
                 e * f * t(lo + 1, lo2 + 1);
    else if (inside_x)
        result = (1 - e) * t(lo, edge_j) + e * t(lo + 1, edge_j);
    else if (inside_y)
        result = (1 - f) * t(edge_i, lo2) + f * t(edge_i, lo2 + 1);
    else
        result = t(edge_i, edge_j);
}

void UTIL_TIME_TABLE_INTERPOLATE(int hold_flag, DoubleView times, std::span<const float> values,
                                 std::span<float> results, int nt, int nv, double totim,
                                 double tolerance, double delt, int mode, double& next_time) {
    const auto time = [&](int i) { return times.get(static_cast<std::size_t>(i)); };
    // The first tabulated value of each series is held, and next_time keeps whatever the caller
    // had in it.
    if (hold_flag != 0 || nt == 1) {
        for (int v = 0; v < nv; ++v) results[v] = values[static_cast<std::size_t>(v) * nt];
        return;
    }
    const double t0 = totim - delt;
    // Finds the segment in which the step begins. Starting at 2 keeps c - 1 valid; a start outside
    // the table uses the first or last segment, extended.
    int c = nt;
    for (int i = 2; i <= nt; ++i)
        if (t0 <= time(i)) {
            c = i;
            break;
        }
    // The end is searched from c onward. The tolerance lets a step that ends just past a table
    // time count as ending in the segment before it.
    int f = nt;
    for (int j = c; j <= nt; ++j)
        if (totim <= time(j) + tolerance) {
            f = j;
            break;
        }
    double e = 0.0;
    double g = 0.0;
    // Mode 2 leaves both fractions zero, so m and o below are the values at the lower ends of
    // their segments.
    if (mode != 2) {
        e = (t0 - time(c - 1)) / (time(c) - time(c - 1));
        g = (totim - time(f - 1)) / (time(f) - time(f - 1));
    }
    for (int v = 0; v < nv; ++v) {
        const auto value = [&](int i) { return values[static_cast<std::size_t>(v) * nt + (i - 1)]; };
        const double m = value(c - 1) + static_cast<float>(value(c) - value(c - 1)) * e;
        const double o = value(f - 1) + static_cast<float>(value(f) - value(f - 1)) * g;
        // Within one segment the mean of the two end values is the average, so no division by delt
        // is needed.
        if (c == f) {
            results[v] = static_cast<float>((m + o) * 0.5);
            continue;
        }
        // Trapezoids: the part up to time(c), the whole segments between, then the part up to
        // totim. Times 0, 10, 20 with values 0, 10, 30 over the step from 5 to 15 give m = 5, o =
        // 20, areas 37.5 and 75, and the average 11.25.
        double integral = (m + value(c)) * 0.5 * (time(c) - t0);
        for (int i = c; i <= f - 2; ++i)
            integral += (static_cast<double>(value(i)) + value(i + 1)) * 0.5 * (time(i + 1) - time(i));
        integral += (value(f - 1) + o) * 0.5 * (totim - time(f - 1));
        results[v] = static_cast<float>(integral / delt);
    }
    next_time = time(f);
    // A step that reaches time(f) within the tolerance points to the following table time, or to
    // 1.0e20 when there is none.
    if (totim > time(f) - tolerance) next_time = f < nt ? time(f + 1) : static_cast<double>(1.0e20f);
}

void UTIL_COPY_DOUBLE_COLUMNS(DoubleView source, DoubleView destination, int n, int m, int first,
                              int last) {
    (void)m;
    // Must precede the size arithmetic, where a negative count would turn into a huge unsigned
    // one.
    if (n <= 0 || last < first) return;
    // Columns lie one after another, so one run covers them all: n = 3 with columns 2 to 3 copies
    // elements 4 to 9.
    const std::size_t from = static_cast<std::size_t>(first - 1) * n + 1;
    const std::size_t count = static_cast<std::size_t>(n) * (last - first + 1);
    for (std::size_t i = from; i < from + count; ++i) destination(i) = source.get(i);
}

void UTIL_COPY_DOUBLE_COLUMNS_2(DoubleView source, DoubleView destination, int n, int m, int first,
                                int last) {
    UTIL_COPY_DOUBLE_COLUMNS(source, destination, n, m, first, last);
}

void UTIL_SIGN_TO_FLAG(std::span<const float> values, std::span<std::int32_t> flags, int n) {
    // Negative zero and NaN do not compare below zero and so give 1.
    for (int i = 0; i < n; ++i) flags[i] = values[i] < 0.0f ? 0 : 1;
}

void UTIL_COPY_REAL_TO_DOUBLE(std::span<const float> source, DoubleView destination, int n) {
    for (int i = 1; i <= n; ++i) destination(i) = static_cast<double>(source[i - 1]);
}

void UTIL_COPY_DOUBLE(DoubleView source, DoubleView destination, int n) {
    for (int i = 1; i <= n; ++i) destination(i) = source.get(i);
}

void UTIL_COPY_COLUMN_TO_VECTOR(DoubleView array, int n, int m, int k, DoubleView vector) {
    (void)m;
    // Column 3 of an array with n = 4 starts after element 8. A negative n counts as zero here and
    // copies nothing.
    const std::size_t base = static_cast<std::size_t>(k - 1) * (n > 0 ? n : 0);
    for (int i = 1; i <= n; ++i) vector(i) = array.get(base + i);
}

void UTIL_COPY_VECTOR_TO_COLUMN(DoubleView array, int n, int m, int k, DoubleView vector) {
    (void)m;
    const std::size_t base = static_cast<std::size_t>(k - 1) * (n > 0 ? n : 0);
    for (int i = 1; i <= n; ++i) array(base + i) = vector.get(i);
}

void UTIL_SET_FLAGS_ON(std::array<std::int32_t, 27>& flags) {
    flags.fill(1);
    flags[0] = 0;
}

void UTIL_DEBUG_DUMP_ARRAYS(int unit, DoubleView x1, int n1, DoubleView x2, int n2, DoubleView x3,
                            int n3, int kstp, int species, double pertim, double totim) {
    const auto dump = [unit](DoubleView x, int n) {
        // The writer takes a contiguous span, so the view is copied out first; a negative length
        // dumps as an empty array.
        std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)));
        for (int i = 1; i <= n; ++i) v[i - 1] = x.get(i);
        fio::check_write(fio::write(unit, "(10E10.3)", std::span<const double>(v)));
    };
    fio::check_write(fio::write_list(unit, std::string("istep, ispecies, PERTIM, TOTIM")));
    fio::check_write(fio::write(unit, "(2I5,2E12.3)", kstp, species, pertim, totim));
    fio::check_write(fio::write_list(unit, std::string("x1, x2, x3")));
    dump(x1, n1);
    dump(x2, n2);
    dump(x3, n3);
}

void SOLVER_PROGRESS_HOOK(int, int, std::string_view, int) {}

bool write_numbered_values(int unit, std::string_view format, std::span<const float> values) {
    // The items point into this vector, so it gets its full size first and must not be resized
    // before the write is done.
    std::vector<std::int32_t> numbers(values.size());
    std::vector<fio::OutItem> items;
    items.reserve(2 * values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        numbers[k] = static_cast<std::int32_t>(k + 1);
        items.push_back({fio::OutItem::Int, &numbers[k], 1});
        items.push_back({fio::OutItem::Real4, &values[k], 1});
    }
    return fio::write_items(unit, format, items);
}

}  // namespace pelorin
