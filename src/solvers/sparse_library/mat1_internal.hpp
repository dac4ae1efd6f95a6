#pragma once
// Helpers shared by the phases of the mat1 library: 1-based views into the
// caller's arrays and workspaces, and the library's message layout.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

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
    operator Arr1<const T>() const
        requires(!std::is_const_v<T>)
    {
        return {p, n};
    }
};

// The view of n values of a 1-based workspace w starting at position start.
template <class T>
Arr1<T> slice(T* w, int start, int n) {
    return {w + (start - 1), n};
}

// 1-based views of n 8-byte reals of the caller's (Mat1Reals): v(1) is the
// value at p. Every read and write copies the 8 bytes through memcpy, which
// the compiler turns into one plain load or store.
struct Reals1 {
    std::byte* p = nullptr;
    int n = 0;
    Reals1() = default;
    Reals1(Mat1Reals first, int count) : p(first.bytes()), n(count) {}
    DoubleRef operator()(int i) const {
        assert(i >= 1 && i <= n);
        return DoubleRef(p + static_cast<std::ptrdiff_t>(i - 1) * 8);
    }
    operator Mat1Reals() const { return Mat1Reals(p); }
    operator Mat1ConstReals() const { return Mat1ConstReals(p); }
};
struct ConstReals1 {
    const std::byte* p = nullptr;
    int n = 0;
    ConstReals1() = default;
    ConstReals1(Mat1ConstReals first, int count) : p(first.bytes()), n(count) {}
    ConstReals1(Reals1 v) : p(v.p), n(v.n) {}
    double operator()(int i) const {
        assert(i >= 1 && i <= n);
        double v;
        std::memcpy(&v, p + static_cast<std::ptrdiff_t>(i - 1) * 8, sizeof v);
        return v;
    }
    operator Mat1ConstReals() const { return Mat1ConstReals(p); }
};

// The view of n reals of a 1-based real workspace w from position start.
inline Reals1 slice(Mat1Reals w, int start, int n) {
    return {Mat1Reals(w.bytes() + static_cast<std::ptrdiff_t>(start - 1) * 8), n};
}
inline ConstReals1 slice(Mat1ConstReals w, int start, int n) {
    return {Mat1ConstReals(w.bytes() + static_cast<std::ptrdiff_t>(start - 1) * 8), n};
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
void trace_reals(std::string_view name, ConstReals1 values);
// The values of a view as a plain array (for the trace output).
std::vector<double> copied(ConstReals1 values);

// The workspace messages: heading, then "required at least:" need, seven
// blanks, a label and the length available.
inline constexpr std::string_view kWorkspaceFormat = "(//1X,A/2X,A,I8,7X,A,I8)";

// ------------------------------------------------------------ solution phase

// The guarded division of the accelerations: n / (d + dsmall) when d is 0 or
// more, n / (d - dsmall) when d is negative.
inline double guarded_div(double n, double d) {
    return d >= 0.0 ? n / (d + MAT1_STATE.dsmall) : n / (d - MAT1_STATE.dsmall);
}

// The arrays of one solve through 1-based views: the caller's arrays, the
// analysis in iwork and the factors and vectors of the solve in rwork, at the
// starts in MAT1_STATE. K = nblack, t = northt; black number k belongs to
// equation iblatb(k) with scale factor dsav(iblatb(k)).
struct SolveViews {
    int neq = 0, K = 0, t = 0;
    Arr1<const int> ia, ja, iblatb, red;
    Arr1<const double> a;
    ConstReals1 b, toler, dsav;
    Reals1 x, sol, res, zv;
    Mat1Reals rwork;

    // Column j (1..t+1) of the directions (the basis of GMRES) and of
    // their products.
    Reals1 vq(int j) const { return slice(rwork, MAT1_STATE.ipvq + (j - 1) * K, K); }
    Reals1 aq(int j) const { return slice(rwork, MAT1_STATE.ipaq + (j - 1) * K, K); }
    Reals1 aqaq() const { return slice(rwork, MAT1_STATE.ipaqaq, t + 1); }
    // The arrays of the restarted GMRES.
    Reals1 zw() const { return slice(rwork, MAT1_STATE.ipzw, K); }
    Reals1 xtry() const { return slice(rwork, MAT1_STATE.ipxtry, K); }
    Reals1 grot() const { return slice(rwork, MAT1_STATE.ipgrot, 2 * t + 2); }
    Reals1 hes() const { return slice(rwork, MAT1_STATE.iphes, (t + 1) * (t + 1)); }
    Reals1 hqr() const { return slice(rwork, MAT1_STATE.iphqr, (t + 1) * (t + 1)); }
    // Scale factor of black k.
    double s(int k) const { return dsav(iblatb(k)); }
};
SolveViews solve_views(const Mat1Arrays& arrays);

// The red formula for every red equation: y(r) from the black values in x.
// Code 6 with its message on a row without entries.
void red_unknowns(const SolveViews& v, int& ierr);
// res(k) := s(e) b(e) - row e of A times x for every black k, e = iblatb(k).
// Code 6 with its message on a row without entries.
void black_residual(const SolveViews& v, int& ierr);
// y := x at the black equations into sol, or sol back into x.
void gather_black(const SolveViews& v, Reals1 y);
void scatter_black(const SolveViews& v, ConstReals1 y);

// The message of a breakdown of an acceleration: heading and text on one
// line, then the two values, after two empty lines; msglvl -1 or more.
void breakdown_message(std::string_view heading, std::string_view text, double v1, double v2);

// A vector trace: one blank and the label, then the values under format.
void trace_vector(std::string_view label, ConstReals1 values, std::string_view format);
// The vector trace of ORTHOMIN and CGS: eight values a line, 9 wide.
inline void trace_vector8(std::string_view label, ConstReals1 v) { trace_vector(label, v, "(1X,1P,8D9.1)"); }

}  // namespace pelorin::mat1_detail
