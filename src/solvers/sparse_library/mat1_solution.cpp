// mat1s: solution for one right-hand side with the factors of mat1f. The
// checks of the call, the layout of the rest of rwork, and the iteration on
// the reduced system of the black equations (mat1sl) with the preconditioner
// solve (mat1lu) and the product with the reduced matrix (mat1mv).
//
// The system solved: with s = dsav the scale factors and A the rescaled
// matrix in a, the right side is s(i) b(i); the unknowns are y = x / s when
// the factorisation is symmetric (A = D A0 D), else y = x. The iteration
// works on S y_B = c, S = A_BB - A_BR A_RR^-1 A_RB, by black number; the red
// unknowns are eliminated before it and computed back from the black ones
// after it.
//
// Layout of rwork after the arrays of mat1f (1-based, K = nblack,
// t = northt):
//   ipsol = ipdd+K      sol   K         the black unknowns
//   ipres = ipsol+K     res   K         the reduced residual
//   ipzv  = ipres+K     zv    K         work vector of the accelerations
//   m = ipzv+K:
//   ipvq  = m           vq    K(t+1)    directions
//   ipaq  = m+K(t+1)    aq    K(t+1)    their products with S
//   ipaqaq= m+2K(t+1)   aqaq  t+1       squared norms of the products
// and for the restarted GMRES (iaccel 4) from m on:
//   ipzw  = m           zw    K         preconditioned vector, correction
//   ipxtry= m+K         xtry  K         trial iterate of the cycle
//   ipvq  = ipaq = m+2K vq    K(t+1)    the basis
//   ipaqaq              g     t+1       least-squares right side
//   ipgrot              grot  2t+2      Givens rotations
//   iphes               hes   (t+1)^2   Hessenberg matrix, by columns
//   iphqr               hqr   (t+1)^2   the same being reduced to R
#include <algorithm>
#include <cmath>
#include <span>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace mat1_detail {

SolveViews solve_views(const Mat1Arrays& arrays) {
    const Mat1State& st = MAT1_STATE;
    SolveViews v;
    v.neq = st.neq;
    v.K = st.nblack;
    v.t = st.northt;
    v.ia = {arrays.ia, st.neq + 1};
    v.ja = {arrays.ja, st.nlink};
    v.iblatb = slice(arrays.iwork, st.ipblat, st.nblack);
    v.red = slice(arrays.iwork, st.ipredt, st.nred);
    v.a = {arrays.a, st.nlink};
    v.b = {arrays.b, st.neq};
    v.toler = {arrays.toler, st.neq};
    v.dsav = slice(arrays.rwork, st.ipdsav, st.neq);
    v.x = {arrays.x, st.neq};
    v.sol = slice(arrays.rwork, st.ipsol, st.nblack);
    v.res = slice(arrays.rwork, st.ipres, st.nblack);
    v.zv = slice(arrays.rwork, st.ipzv, st.nblack);
    v.rwork = arrays.rwork;
    return v;
}

namespace {

// The message of a row without entries; format gives the spacing of the
// routine that met it.
void empty_row_message(std::string_view heading, std::string_view format, const SolveViews& v, int i) {
    error_message(format, heading, "at row i=", i, "ia(i),ia(i+1)=", v.ia(i), v.ia(i + 1));
}

constexpr std::string_view kSlRowFormat = "(//1X,A/2X,A,I8,6X,A,2I16)";
constexpr std::string_view kMvRowFormat = "(//1X,A/2X,A,I8,A,2I16)";

// The rows of A and the vector x of the row products, copied out of the
// views of a solve: the loops over rows keep them in registers instead of
// reading them again after every value they store.
struct Rows {
    Arr1<const int> ia, ja;
    Arr1<const double> a;
    Reals1 x;
};
Rows rows_of(const SolveViews& v) { return {v.ia, v.ja, v.a, v.x}; }

bool row_empty(const Rows& rows, int i) { return rows.ia(i + 1) <= rows.ia(i); }

// Row e of A times x, the products summed in entry order.
double row_times_x(const Rows rows, int e) {
    double sum = 0.0;
    const int end = rows.ia(e + 1);
    for (int p = rows.ia(e); p < end; ++p) sum += rows.a(p) * rows.x(rows.ja(p));
    return sum;
}

// Row e of A times x without its entries in column e, summed in entry
// order; diagonal receives the first entry in column e (0 when there is
// none).
double off_diagonal_times_x(const Rows rows, int e, double& diagonal) {
    double sum = 0.0, d = 0.0;
    bool found = false;
    const int end = rows.ia(e + 1);
    for (int p = rows.ia(e); p < end; ++p) {
        const int j = rows.ja(p);
        if (j != e) {
            sum += rows.a(p) * rows.x(j);
        } else if (!found) {
            d = rows.a(p);
            found = true;
        }
    }
    diagonal = d;
    return sum;
}

// x(r) := (rhs(r) - sum over j /= r of a(r, j) x(j)) / a(r, r) for every red
// equation, rhs the rescaled right side or 0. Red equations are coupled to
// black ones only, so the order does not matter.
bool solve_red_rows(const SolveViews& v, bool with_rhs, std::string_view heading,
                    std::string_view format, int& ierr) {
    const Rows rows = rows_of(v);
    const Arr1<const int> red = v.red;
    const ConstReals1 dsav = v.dsav, b = v.b;
    for (int k = 1; k <= red.n; ++k) {
        const int r = red(k);
        if (row_empty(rows, r)) {
            empty_row_message(heading, format, v, r);
            ierr = 6;
            return false;
        }
        double diagonal = 0.0;
        const double off = off_diagonal_times_x(rows, r, diagonal);
        const double rhs = with_rhs ? dsav(r) * b(r) : 0.0;
        rows.x(r) = (rhs - off) / diagonal;
    }
    return true;
}

}  // namespace

void red_unknowns(const SolveViews& v, int& ierr) {
    solve_red_rows(v, true, "**error** in mat1s(sl): error in ia array", kSlRowFormat, ierr);
}

void black_residual(const SolveViews& v, int& ierr) {
    const Rows rows = rows_of(v);
    const Arr1<const int> iblatb = v.iblatb;
    const ConstReals1 dsav = v.dsav, b = v.b;
    const Reals1 res = v.res;
    for (int k = 1; k <= v.K; ++k) {
        const int e = iblatb(k);
        if (row_empty(rows, e)) {
            empty_row_message("**error** in mat1s(sl): error in ia array", kSlRowFormat, v, e);
            ierr = 6;
            return;
        }
        res(k) = dsav(e) * b(e) - row_times_x(rows, e);
    }
}

void gather_black(const SolveViews& v, Reals1 y) {
    for (int k = 1; k <= v.K; ++k) y(k) = v.x(v.iblatb(k));
}

void scatter_black(const SolveViews& v, ConstReals1 y) {
    for (int k = 1; k <= v.K; ++k) v.x(v.iblatb(k)) = y(k);
}

void breakdown_message(std::string_view heading, std::string_view text, double v1, double v2) {
    error_message("(//1X,A,A,1P,2D9.1)", heading, text, v1, v2);
}

void trace_vector(std::string_view label, ConstReals1 values, std::string_view format) {
    fio::write(message_unit(), "(1X,A)", label);
    if (values.n > 0) fio::write(message_unit(), format, std::span<const double>(copied(values)));
}

}  // namespace mat1_detail

void mat1lu(const Mat1Arrays& arrays, Mat1ConstReals r_, Mat1Reals z_) {
    const Mat1State& st = MAT1_STATE;
    const int K = st.nblack;
    Arr1<const int> istl = slice(arrays.iwork, st.ipstl, K + 1);
    Arr1<const int> istu = slice(arrays.iwork, st.ipstu, K + 1);
    Arr1<const int> idl = slice(arrays.iwork, st.ipdl, st.nfill);
    Arr1<const int> idu = slice(arrays.iwork, st.ipdu, st.nfilu);
    Arr1<const int> iblatb = slice(arrays.iwork, st.ipblat, K);
    ConstReals1 tl = slice(arrays.rwork, st.iptl, st.nfill);
    ConstReals1 tu = slice(arrays.rwork, st.iptu, st.nfilu);
    ConstReals1 dd = slice(arrays.rwork, st.ipdd, K);
    ConstReals1 r{r_, K};
    Reals1 z{z_, K};
    Reals1 x{arrays.x, st.neq};
    Reals1 v{arrays.x, K};  // the first K places of x serve as the work vector
    if (tracing(1)) trace_line("mat1lu - solve preconditioning");

    // The sweeps run in z itself; the first K places of x, the work vector
    // of the solve, end as they would after sweeps run there and copied to
    // z: 0, but z(k) at the black equation iblatb(k).
    for (int k = 1; k <= K; ++k) {
        double sum = r(k);
        for (int l = istl(k) + 1; l <= istl(k + 1); ++l) sum -= tl(l) * z(idl(l));
        z(k) = sum;
    }
    for (int k = K; k >= 1; --k) {
        double sum = z(k);
        for (int l = istu(k) + 1; l <= istu(k + 1); ++l) sum -= tu(l) * z(idu(l));
        z(k) = sum * dd(k);
    }
    for (int k = 1; k <= K; ++k) v(k) = 0.0;
    for (int k = 1; k <= K; ++k) x(iblatb(k)) = z(k);
}

void mat1mv(const Mat1Arrays& arrays, Mat1Reals w_, int& ierr) {
    const SolveViews v = solve_views(arrays);
    Reals1 w{w_, v.K};
    if (tracing(1)) trace_line("mat1mv - matrix/vector multiply");
    const char* heading = "**error** in mat1s(mv): error in ia array";
    if (!solve_red_rows(v, false, heading, kMvRowFormat, ierr)) return;
    const Rows rows = rows_of(v);
    const Arr1<const int> iblatb = v.iblatb;
    for (int k = 1; k <= v.K; ++k) {
        const int e = iblatb(k);
        if (row_empty(rows, e)) {
            empty_row_message(heading, kMvRowFormat, v, e);
            ierr = 6;
            return;
        }
        w(k) = row_times_x(rows, e);
    }
}

namespace {

// The checks of the arguments every call makes; each adds to one code.
int check_arguments(int neq, double prec, int itmax) {
    const Mat1State& st = MAT1_STATE;
    int code = 0;
    if (neq != st.neq) {
        error_message("(//1X,A/2X,A,I8,8X,A,I8)", "**error** in mat1s: changed number of equations",
                      "neq = ", neq, "was (in mat1f)", st.neq);
        code = 8;
    }
    if (!(prec >= 0.0 && prec <= 1.0)) {
        error_message("(//1X,A/2X,A,1PD12.4,8X,A)", "**error** in mat1s: illegal value for precision",
                      "prec=", prec, "(must be between 0. and 1.)");
        code = 8;
    }
    if (itmax < 1) {
        error_message("(//1X,A/2X,A,I8,8X,A)", "**error** in mat1s: illegal maximum iterations",
                      "itmax = ", itmax, "(must be positive)");
        code = 8;
    }
    return code;
}

// The number of orthogonal vectors of a new solve. Without the symmetric
// factorisation it is fitted into the room the caller's rwork leaves after
// the first m-1 places.
int orthogonal_vectors(int lrwork, int m) {
    const Mat1State& st = MAT1_STATE;
    const int K = st.nblack;
    if (st.isymf == 1) {
        if (st.iaccel == 0) return 0;
        if (st.iaccel == 2 || st.iaccel == 3) return 2;
        // The value mat1f chose; one vector at least for the restarted
        // GMRES, whose cycle is that long, and none below 0 for ORTHOMIN.
        return std::max(st.northt, st.iaccel == 4 ? 1 : 0);
    }
    int f = lrwork - (m - 1);
    int u;
    if (st.iaccel == 4) {
        f -= 2 * K;
        u = f / (K + 5 + 2 * st.north) - 1;
    } else {
        u = f / (2 * K + 1) - 1;
    }
    statistics_message("(1X,A,I5,A,T50,I8)", "free storage for", u, " orthogonal vectors =", f);
    if (u < 2) return 2;
    if (st.north < 2) {
        warning_message("(//1X,A/2X,A,I5,A)", "**warning** too few orthogonal directions", "north = ",
                        st.north, " increased to 2");
        return 2;
    }
    if (u < st.north) {
        warning_message("(/1X,A,I5,A,I5,A)", "**warning** in mat1a: reducing north from", st.north, " to", u,
                        " to save storage");
        return u;
    }
    return st.north;
}

// Steps of a new solve before the iteration: toler, the workspace, northt
// and the starts of every array. Returns the code.
int lay_out_solve(int neq, int liwork, int lrwork, ConstReals1 toler) {
    Mat1State& st = MAT1_STATE;
    int code = 0;
    for (int i = 1; i <= neq; ++i) {
        // A bound that is not a number would let every change pass.
        if (toler(i) >= 0.0) continue;
        error_message("(//1X,A/2X,A,I8,A,1PD12.4,8X,A)", "**error** in mat1s: illegal value for toler", "toler(",
                      i, ")=", toler(i), "(must be positive)");
        code = 8;
        break;
    }
    const int ineed = st.ipdu + st.nfilu - 1;
    if (liwork < ineed) {
        error_message(kWorkspaceFormat, "**insufficient integer workspace in mat1s**", "required at least:", ineed,
                      "available", liwork);
        code = std::max(code, 4);
    }
    const int K = st.nblack;
    st.ipsol = st.ipdd + K;
    st.ipres = st.ipsol + K;
    st.ipzv = st.ipres + K;
    const int m = st.ipzv + K;
    if (st.isymf == 0 && K < 1) {
        error_message("(//1X,A,A,I8)", "**error** in mat1s: ", "non-positive number of black points: nblack = ", K);
        return 21;
    }
    const int t = orthogonal_vectors(lrwork, m);
    st.northt = t;
    const int storage = st.iaccel == 4 ? K * (t + 1) + 3 * t + 3 + 2 * (t + 1) * (t + 1)
                                       : 2 * K * (t + 1) + t + 1;
    statistics_message("(1X,A,I3,A,T50,I8)", "storage used for", t, " orthogonal vectors =", storage);
    if (st.iaccel == 4) {
        st.ipzw = m;
        st.ipxtry = m + K;
        st.ipvq = m + 2 * K;
        st.ipaq = st.ipvq;
        st.ipaqaq = st.ipvq + K * (t + 1);
        st.ipgrot = st.ipaqaq + t + 1;
        st.iphes = st.ipgrot + 2 * t + 2;
        st.iphqr = st.iphes + (t + 1) * (t + 1);
        st.lrwreq = st.iphqr + (t + 1) * (t + 1) - 1;
    } else {
        st.ipvq = m;
        st.ipaq = m + K * (t + 1);
        st.ipaqaq = m + 2 * K * (t + 1);
        st.ipzw = st.ipxtry = st.ipgrot = st.iphes = st.iphqr = st.ipvq;
        st.lrwreq = m + 2 * K * (t + 1) + t;
    }
    if (lrwork < st.lrwreq) {
        error_message(kWorkspaceFormat, "**insufficient real workspace in mat1s**", "required at least:", st.lrwreq,
                      "available", lrwork);
        code = std::max(code, 5);
    }
    return code;
}

}  // namespace

void mat1s(int neq, const int* ia, const int* ja, int nja, const int* iwork, int liwork, const double* a,
           Mat1Reals rwork, int lrwork, Mat1Reals x, Mat1ConstReals b, int istart, double prec,
           Mat1ConstReals toler, int itmax, int& ierr, double stagtol, int& nupd) {
    Mat1State& st = MAT1_STATE;
    if (!stage_allows("mat1s", 3, 4, "either mat1a / mat1f has not yet been called, or an error was detected",
                      ierr)) {
        return;
    }
    const bool new_solve = (istart & 1) != 0;
    if (st.istage == 3 && !new_solve) {
        if (errors_on()) {
            fio::write(clamped_unit(), "(//1X,A/2X,A)", "**error** in mat1s: cannot make warm start",
                       "mat1s must first have completed successfully");
        }
        ierr = 8;
        return;
    }
    if (!unit_valid("mat1s", ierr)) return;
    ierr = 0;
    if (tracing(1)) trace_line("mat1s - solution phase");
    ierr = check_arguments(neq, prec, itmax);
    if (nupd == 0) nupd = 9999;
    if (ierr > 0) return;
    // A warm start keeps the layout and northt of the solve it continues.
    if (new_solve) ierr = lay_out_solve(neq, liwork, lrwork, {toler, neq});
    if (ierr > 0) return;
    if (tracing(1)) {
        mat1c(neq, ia, ja, nja, ierr);
        if (ierr > 2) return;
    }
    ierr = 0;

    Mat1Arrays arrays{ia, ja, a, iwork, rwork, x, b, toler};
    mat1sl(arrays, istart, prec, itmax, stagtol, nupd, ierr);
    if (ierr == 0 || ierr == 1) st.istage = 4;
}

namespace {

// Set-up of a new solve: red unknowns from the start values, the reduced
// residual, its norm and the start of the acceleration.
void start_solve(const SolveViews& v, int& ierr) {
    Mat1State& st = MAT1_STATE;
    if (v.K < v.neq) {
        red_unknowns(v, ierr);
        if (ierr > 0) return;
    }
    black_residual(v, ierr);
    if (ierr > 0) return;
    gather_black(v, v.sol);
    double sum = 0.0;
    for (int k = 1; k <= v.K; ++k) {
        const double r = st.iaccel == 4 ? v.res(k) : v.res(k) / v.s(k);
        sum += r * r;
    }
    st.rms0 = std::sqrt(sum);
    if (tracing(2)) trace_vector("residual at black points", v.res, "(1X,1P,8D10.2)");
    st.nitr = 0;
    st.itn = 0;
    switch (st.iaccel) {
    case 2:
        for (int k = 1; k <= v.K; ++k) {
            v.zv(k) = v.res(k);
            v.aq(1)(k) = 0.0;
            v.aq(2)(k) = 0.0;
        }
        st.rhonm1 = 1.0;
        break;
    case 3:
        for (int k = 1; k <= v.K; ++k) v.zv(k) = v.res(k);
        break;
    case 4:
        st.rms = st.rms0;
        for (int k = 1; k <= v.K; ++k) v.xtry()(k) = v.sol(k);
        break;
    default:
        break;
    }
}

void report_line() {
    const Mat1State& st = MAT1_STATE;
    fio::write(message_unit(), "(3X,I5,2X,1P,3D15.5)", st.nitr, st.ohm, st.rms, st.rrms);
}

// True when the iteration left finite unknowns and a finite residual norm.
bool iteration_finite(const SolveViews& v) {
    if (!std::isfinite(MAT1_STATE.rms)) return false;
    for (int k = 1; k <= v.K; ++k) {
        if (!std::isfinite(v.sol(k))) return false;
    }
    return true;
}

// One iteration of the selected acceleration; returns the change flag.
bool acceleration_step(const Mat1Arrays& arrays, const SolveViews& v, int pass, int cycle, double prec,
                       double stagtol, int nupd, int& ierr, bool& return_at_once) {
    Mat1State& st = MAT1_STATE;
    switch (st.iaccel) {
    case 2:
        return mat1cg(arrays, ierr);
    case 3:
        return mat1g2(arrays, pass, ierr);
    case 4:
        // The position in the cycle follows the iterations; an early end of a
        // cycle (GMRES breakdown) sets it to the last place.
        st.itn = st.itn % st.northt + 1;
        return MAT1_ACCEL4(arrays, prec, stagtol, nupd, ierr);
    default:
        st.itn = 1 + (st.nitr - 1) % cycle;
        mat1lu(arrays, v.res, v.zv);
        mat1mv(arrays, v.zv, ierr);
        if (ierr > 0) {
            return_at_once = true;
            return true;
        }
        return mat1ac(arrays, ierr);
    }
}

}  // namespace

void mat1sl(const Mat1Arrays& arrays, int istart, double prec, int itmax, double stagtol, int nupd, int& ierr) {
    Mat1State& st = MAT1_STATE;
    if (tracing(1)) trace_line("mat1sl - solve problem");
    if (st.iaccel < 0 || st.iaccel > 4) {
        // Reached only when the analysis skipped its pattern check or the
        // field was changed since; this solve stops before touching x.
        error_message("(//1X,A,1X,A)", "**error** in mat1sl: invalid value for iaccel ", "ORTHOMIN used ");
        st.iaccel = 1;
        ierr = 8;
        return;
    }
    const SolveViews v = solve_views(arrays);
    if (st.isymf == 1) {
        for (int i = 1; i <= v.neq; ++i) v.x(i) /= v.dsav(i);
    }
    if ((istart & 1) != 0) {
        start_solve(v, ierr);
        if (ierr > 0) return;
        st.rms = st.rms0;
    }
    const int cycle = st.northt + 1 < 2 ? 999999 : st.northt + 1;

    st.ohm = 0.0;
    st.rrms = 1.0;
    if (statistics_on()) {
        fio::write(message_unit(), "(/2X,A/4X,A,9X,A,12X,A,12X,A)", "Iterations", "nitr", "ohm", "rms", "rrms");
        fio::write(message_unit(), "(3X,I5,2X,1P,3D15.5)", st.nitr, 0.0, st.rms0, 1.0);
    }
    for (int pass = 1;; ++pass) {
        ++st.nitr;
        bool return_at_once = false;
        const bool changed =
            acceleration_step(arrays, v, pass, cycle, prec, stagtol, nupd, ierr, return_at_once);
        if (return_at_once) return;
        if (statistics_on()) {
            if (st.rms0 > 0.0) st.rrms = st.rms / st.rms0;
            report_line();
        }
        if (ierr == 0 && !iteration_finite(v)) {
            // Values that are not numbers pass every comparison of the
            // convergence tests; they end the solve as a breakdown.
            error_message("(//1X,A/2X,A,I8,8X,A,1PD12.4)", "**error** in mat1s(sl): non-finite values in iteration",
                          "nitr = ", st.nitr, "rms = ", st.rms);
            ierr = 20;
        }
        if (ierr > 0) break;
        if (!changed) break;
        if (st.rms0 * prec > st.rms) break;
        if (pass >= itmax) {
            warning_message("(1X,A)", "*** iterative routine failed to converge ***");
            if (statistics_on()) fio::write_line(message_unit(), "");
            ierr = 1;
            break;
        }
    }

    scatter_black(v, v.sol);
    if (v.K < v.neq) {
        int code = 0;
        red_unknowns(v, code);
        if (code > 0) {
            ierr = code;
            return;
        }
    }
    if (st.isymf == 1) {
        for (int i = 1; i <= v.neq; ++i) v.x(i) *= v.dsav(i);
    }
}

}  // namespace pelorin
