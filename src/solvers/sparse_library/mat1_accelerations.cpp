// The four accelerations of the mat1 solution phase, one iteration per call
// of mat1sl on the reduced black system S y_B = c, preconditioned by the
// incomplete factors M = (I + L)(P + U):
//   mat1ac        ORTHOMIN with northt+1 directions; conjugate gradients on
//                 a symmetric factorisation (iaccel 0 and 1);
//   mat1cg        conjugate gradients squared (iaccel 2);
//   mat1g2        CGSTAB (iaccel 3);
//   MAT1_ACCEL4   GMRES restarted every northt iterations, preconditioned on
//                 the right, with Givens rotations (dheqr) (iaccel 4).
// Each updates sol, res and rms and returns the change flag. A breakdown
// (an inner product that vanishes while the residual does not) ends the
// solve with code 20 and the iterate of the previous iteration; a residual
// that is exactly zero ends it as converged with no change.
#include <algorithm>
#include <cmath>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace {

double dot(ConstReals1 x, ConstReals1 y) {
    double sum = 0.0;
    for (int k = 1; k <= x.n; ++k) sum += x(k) * y(k);
    return sum;
}

bool all_zero(ConstReals1 v) {
    for (int k = 1; k <= v.n; ++k) {
        if (v(k) != 0.0) return false;
    }
    return true;
}

// True when n / d would exceed 1/dsmall in magnitude (d = 0 included): the
// quotient would be meaningless or overflow.
bool quotient_breaks_down(double n, double d) {
    return std::fabs(d) <= MAT1_STATE.dsmall * std::fabs(n);
}

// The change test of one black equation: set the flag when the change is
// above its bound or is not a number.
void test_change(bool& flag, double change, double bound) {
    if (!(change <= bound)) flag = true;
}

// The trace table of an update: its heading, then one line per black
// equation.
void trace_update_heading(const char* unknown, const char* residual) {
    fio::write(message_unit(), "(2X,A,5X,A,4X,A,6X,A)", unknown, "step", residual, "rms");
}
void trace_update_line(int k, double delta, double sol, double res, double sum) {
    fio::write(message_unit(), "(1X,I5,1P,4D12.4)", k, delta, sol, res, sum);
}

}  // namespace

// ------------------------------------------------------------------ ORTHOMIN

bool mat1ac(const Mat1Arrays& arrays, int& ierr) {
    Mat1State& st = MAT1_STATE;
    const SolveViews v = solve_views(arrays);
    const int K = v.K;
    auto z = [&](int k) { return v.x(v.iblatb(k)); };  // the preconditioned residual
    if (tracing(1)) {
        trace_line("mat1ac - acceleration algorithm");
        fio::write(message_unit(), "(1X,A,1PD10.2)", "smallest representable double precision =", st.dsmall);
    }
    int c = 1;  // the column of the new direction
    if (st.isymf == 1) {
        double rvk = 0.0;
        for (int k = 1; k <= K; ++k) rvk += v.res(k) * z(k);
        if (tracing(1)) trace_line("rvk = ", rvk);
        if (tracing(2)) {
            trace_vector8("res", v.res);
            trace_vector8("x", v.x);
        }
        if (rvk == 0.0 && !all_zero(v.res)) {
            // The preconditioned residual is orthogonal to the residual: the
            // next conjugation would divide by zero.
            breakdown_message("**error** in mat1s(ac): ", " breakdown: zero inner product. rvk,rms", rvk, st.rms);
            ierr = 20;
            return true;
        }
        Reals1 q = v.vq(1), sq = v.aq(1);
        if (st.itn == 1) {
            for (int k = 1; k <= K; ++k) {
                q(k) = z(k);
                sq(k) = v.zv(k);
            }
        } else {
            st.aconj = guarded_div(rvk, st.rvk);
            if (tracing(1)) trace_line("aconj = ", st.aconj);
            for (int k = 1; k <= K; ++k) {
                q(k) = st.aconj * q(k) + z(k);
                sq(k) = st.aconj * sq(k) + v.zv(k);
            }
        }
        const double d = dot(q, sq);
        if (tracing(2)) {
            trace_vector8("vq", q);
            trace_vector8("aq", sq);
        }
        if (rvk != 0.0 && quotient_breaks_down(rvk, d)) {
            breakdown_message("**error** in mat1s(ac): ", " breakdown: zero inner product. rvk,qAq", rvk, d);
            ierr = 20;
            return true;
        }
        st.ohm = guarded_div(rvk, d);
        if (tracing(1)) trace_line("ohm = ", st.ohm);
        st.rvk = rvk;
    } else {
        c = st.itn;
        if (tracing(1)) trace_line("orthomin iteration", c);
        Reals1 q = v.vq(c), sq = v.aq(c);
        Reals1 aqaq = v.aqaq();
        for (int k = 1; k <= K; ++k) {
            q(k) = z(k);
            sq(k) = v.zv(k);
        }
        for (int j = 1; j < c; ++j) {
            const double cj = guarded_div(dot(v.zv, v.aq(j)), aqaq(j));
            Reals1 qj = v.vq(j), sqj = v.aq(j);
            for (int k = 1; k <= K; ++k) {
                q(k) -= cj * qj(k);
                sq(k) -= cj * sqj(k);
            }
        }
        aqaq(c) = dot(sq, sq);
        st.ohm = guarded_div(dot(sq, v.res), aqaq(c));
        if (tracing(1)) trace_line("ohm,aqaq(itn)=", st.ohm, aqaq(c));
        if (tracing(2)) {
            trace_vector8("res", v.res);
            trace_vector8("vq", q);
            trace_vector8("aq", sq);
        }
    }

    Reals1 q = v.vq(c), sq = v.aq(c);
    bool changed = false;
    double sum = 0.0;
    if (tracing(2)) trace_update_heading("iblac", "sol(iblac)  res(iblac)");
    for (int k = 1; k <= K; ++k) {
        const int e = v.iblatb(k);
        v.res(k) -= st.ohm * sq(k);
        const double delta = st.ohm * q(k);
        v.sol(k) += delta;
        const double r = v.res(k) / v.dsav(e);
        sum += r * r;
        double change = std::max({std::fabs(delta), std::fabs(q(k)), std::fabs(z(k))});
        if (st.isymf == 1) change *= v.dsav(e);
        test_change(changed, change, v.toler(e));
        if (tracing(2)) trace_update_line(k, delta, v.sol(k), v.res(k), sum);
    }
    st.rms = std::sqrt(sum);
    return changed;
}

// ----------------------------------------------------------------------- CGS

bool mat1cg(const Mat1Arrays& arrays, int& ierr) {
    Mat1State& st = MAT1_STATE;
    const SolveViews v = solve_views(arrays);
    const int K = v.K;
    const char* heading = "**error** in mat1s(cg): ";
    Reals1 p = v.aq(1), q = v.aq(2), u = v.aq(3);
    Reals1 v1 = v.vq(1), v2 = v.vq(2);
    ConstReals1 shadow = v.zv;
    if (tracing(1)) {
        trace_line("mat1cg - CGS acceleration ");
        fio::write(message_unit(), "(1X,A,1PD10.2)", "smallest representable double precision = ", st.dsmall);
    }
    const bool symmetric = st.isymf == 1;
    if (symmetric) {
        error_message("(//1X,A,A)", "**warning** in mat1s(cg): ", "CGS applied to symmetric matrix");
        ierr = 20;
    } else {
        st.rhon = dot(shadow, v.res);
        if (st.rhon == 0.0) {
            if (all_zero(v.res)) {
                // Nothing left to solve: converged with no change.
                st.ohm = 0.0;
                st.rms = 0.0;
                return false;
            }
            breakdown_message(heading, " breakdown: zero inner product. rhonm1,rhon", st.rhonm1, st.rhon);
            ierr = 20;
            return true;
        }
        if (std::fabs(st.rhonm1) < st.dsmall * st.rhon) {
            breakdown_message(heading, " rhonm1 too small. rhonm1,rhon", st.rhonm1, st.rhon);
            ierr = 20;
            return true;
        }
        st.aconj = guarded_div(st.rhon, st.rhonm1);
        const double beta = st.aconj;
        for (int k = 1; k <= K; ++k) {
            u(k) = v.res(k) + beta * q(k);
            p(k) = u(k) + beta * (q(k) + beta * p(k));
        }
    }
    mat1lu(arrays, p, v2);
    if (tracing(2)) trace_vector8(" v2 after mat1lu ", v2);
    if (ierr > 0) return true;
    mat1mv(arrays, v1, ierr);
    if (tracing(2)) trace_vector8(" v1 after matrix multiply ", v1);
    if (ierr > 0) return true;

    const double sigma = dot(shadow, v1);
    if (quotient_breaks_down(st.rhon, sigma)) {
        breakdown_message(heading, " breakdown: zero inner product. rhon,sigma", st.rhon, sigma);
        ierr = 20;
        return true;
    }
    const double alpha = st.rhon / sigma;
    st.ohm = alpha;
    for (int k = 1; k <= K; ++k) {
        q(k) = u(k) - alpha * v1(k);
        v2(k) = u(k) + q(k);
    }
    mat1lu(arrays, v2, v1);
    for (int k = 1; k <= K; ++k) {
        v1(k) *= alpha;
        v.x(v.iblatb(k)) = v1(k);
    }
    if (tracing(2)) trace_vector8(" v2 after second mat1lu ", v2);
    mat1mv(arrays, v2, ierr);
    if (tracing(2)) trace_vector8(" v2 after second mat1mu ", v2);
    if (ierr > 0) return true;
    if (tracing(2)) {
        trace_vector8("res", v.res);
        trace_vector8("p", p);
        trace_vector8("q", q);
        trace_update_heading("iblac", "sol(iblac) res(iblac)");
    }

    bool changed = false;
    double sum = 0.0;
    for (int k = 1; k <= K; ++k) {
        const int e = v.iblatb(k);
        const double delta = v1(k);
        v.sol(k) += delta;
        v.res(k) -= v2(k);
        const double r = v.res(k) / v.dsav(e);
        sum += r * r;
        test_change(changed, std::max(std::fabs(delta), std::fabs(guarded_div(delta, alpha))), v.toler(e));
        if (tracing(2)) trace_update_line(k, delta, v.sol(k), v.res(k), sum);
    }
    st.rms = std::sqrt(sum);
    st.rhonm1 = st.rhon;
    return changed;
}

// -------------------------------------------------------------------- CGSTAB

namespace {

// The vector trace of CGSTAB: five values a line, 14 wide, a blank after
// each.
void trace_vector5(std::string_view label, ConstReals1 v) {
    trace_vector(label, v, "(1X,1P,D14.3,1X,D14.3,1X,D14.3,1X,D14.3,1X,D14.3,1X)");
}

}  // namespace

bool mat1g2(const Mat1Arrays& arrays, int pass, int& ierr) {
    Mat1State& st = MAT1_STATE;
    const SolveViews v = solve_views(arrays);
    const int K = v.K;
    const char* heading = "**error** in mat1s(g2): ";
    Reals1 p = v.vq(1), phat = v.vq(2), vv = v.vq(3);
    Reals1 s = v.aq(1), shat = v.aq(2), w = v.aq(3);
    ConstReals1 shadow = v.zv;
    double& rho = st.rvk;
    double& alpha = st.ohm;
    double& omega = st.aconj;
    if (tracing(1)) trace_line("mat1g2 -- CGSTAB acceleration ");

    double rho_old = rho;
    if (pass == 1) {
        // The recurrence starts afresh at every call, a warm start included.
        alpha = 1.0;
        omega = 1.0;
        rho_old = 1.0;
        for (int k = 1; k <= K; ++k) {
            p(k) = 0.0;
            vv(k) = 0.0;
        }
    }
    rho = dot(shadow, v.res);
    if (rho == 0.0) {
        if (all_zero(v.res)) {
            alpha = 0.0;
            st.rms = 0.0;
            return false;
        }
        breakdown_message(heading, " breakdown: zero inner product. rho,rms", rho, st.rms);
        ierr = 20;
        return true;
    }
    if (omega == 0.0) {
        // The last step made no progress along s; the next beta would divide
        // by zero.
        breakdown_message(heading, " breakdown: zero inner product. rho,omega", rho, omega);
        ierr = 20;
        return true;
    }
    const double beta = guarded_div(rho, rho_old) * guarded_div(alpha, omega);
    for (int k = 1; k <= K; ++k) p(k) = v.res(k) + beta * (p(k) - omega * vv(k));
    if (tracing(2)) {
        trace_line(" rvkhat,ohmhat,aconj ", rho, beta, omega);
        trace_vector5(" qvec -- ", p);
    }
    mat1lu(arrays, p, phat);
    mat1mv(arrays, vv, ierr);
    if (ierr > 0) return true;
    const double sigma = dot(shadow, vv);
    if (quotient_breaks_down(rho, sigma)) {
        breakdown_message(heading, " breakdown: zero inner product. rho,sigma", rho, sigma);
        ierr = 20;
        return true;
    }
    alpha = guarded_div(rho, sigma);
    if (tracing(2)) {
        trace_line(" ohm,rvk ", alpha, rho);
        trace_vector5(" qbar -- ", phat);
        trace_vector5(" Aqbar ", vv);
    }
    for (int k = 1; k <= K; ++k) s(k) = v.res(k) - alpha * vv(k);
    mat1lu(arrays, s, shat);
    mat1mv(arrays, w, ierr);
    if (ierr > 0) return true;
    // Both inner products in one pass, each summed in the order of dot.
    double ws = 0.0, ww = 0.0;
    for (int k = 1; k <= K; ++k) {
        ws += w(k) * s(k);
        ww += w(k) * w(k);
    }
    omega = guarded_div(ws, ww);
    if (tracing(2)) {
        trace_line(" new aconj ", omega);
        trace_vector5(" svec -- ", s);
        trace_vector5(" sbar -- ", shat);
        trace_vector5(" Asbar -- ", w);
        trace_update_heading("i    ", "sol(i)    res(i)   ");
    }

    bool changed = false;
    double sum = 0.0;
    for (int k = 1; k <= K; ++k) {
        const int e = v.iblatb(k);
        v.res(k) = v.res(k) - alpha * vv(k) - omega * w(k);
        const double delta = alpha * phat(k) + omega * shat(k);
        v.sol(k) += delta;
        test_change(changed, std::fabs(delta), v.toler(e));
        const double r = v.res(k) / v.dsav(e);
        sum += r * r;
        if (tracing(2)) trace_update_line(k, delta, v.sol(k), v.res(k), sum);
    }
    st.rms = std::sqrt(sum);
    return changed;
}

// ---------------------------------------------------------- restarted GMRES

namespace {

// The places of a strided vector of n values: the view, and the place of
// value i (0-based, in the order the reference vector routines take them).
int stride_length(int n, int inc) { return (n - 1) * (inc < 0 ? -inc : inc) + 1; }
int first_place(int n, int inc) { return inc < 0 ? (1 - n) * inc + 1 : 1; }

}  // namespace

double MAT1_ACCEL4_DOT(int n, Mat1ConstReals x_, int incx, Mat1ConstReals y_, int incy) {
    double sum = 0.0;
    if (n <= 0) return sum;
    const ConstReals1 x{x_, stride_length(n, incx)}, y{y_, stride_length(n, incy)};
    int ix = first_place(n, incx), iy = first_place(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) sum += x(ix) * y(iy);
    return sum;
}

void MAT1_ACCEL4_AXPY(int n, double a, Mat1ConstReals x_, int incx, Mat1Reals y_, int incy) {
    if (n <= 0 || std::fabs(a) < 1.0e-20) return;
    const ConstReals1 x{x_, stride_length(n, incx)};
    const Reals1 y{y_, stride_length(n, incy)};
    int ix = first_place(n, incx), iy = first_place(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) y(iy) += a * x(ix);
}

namespace {

// Rotation j of grot applied to the pair (u, w) of places j and j+1.
void rotate(ConstReals1 grot, int j, DoubleRef u, DoubleRef w) {
    const double c = grot(2 * j - 1), s = grot(2 * j);
    const double t1 = u, t2 = w;
    u = c * t1 - s * t2;
    w = s * t1 + c * t2;
}

}  // namespace

void dheqr(Mat1Reals hqr_, int ldh, int n, Mat1Reals grot_, int& info, int ijob) {
    const Reals1 hqr{hqr_, ldh * n}, grot{grot_, 2 * n};
    auto R = [&](int i, int j) { return hqr((j - 1) * ldh + i); };
    // Rotations 1..k-1 applied to column k.
    auto rotate_column = [&](int k) {
        for (int j = 1; j < k; ++j) rotate(grot, j, R(j, k), R(j + 1, k));
    };
    // Rotation k, which zeroes R(k+1, k) against R(k, k).
    auto form_rotation = [&](int k) {
        const double a = R(k, k), b = R(k + 1, k);
        double c, s;
        if (std::fabs(b) <= 1.0e-20) {
            c = 1.0;
            s = 0.0;
        } else if (std::fabs(a) <= std::fabs(b)) {
            const double tau = a / b;
            s = -1.0 / std::sqrt(1.0 + tau * tau);
            c = -s * tau;
        } else {
            const double tau = b / a;
            c = 1.0 / std::sqrt(1.0 + tau * tau);
            s = -c * tau;
        }
        grot(2 * k - 1) = c;
        grot(2 * k) = s;
        R(k, k) = c * a - s * b;
        if (std::fabs(R(k, k)) < 1.0e-20) info = k;
    };
    info = 0;
    if (ijob <= 1) {
        for (int k = 1; k <= n; ++k) {
            rotate_column(k);
            form_rotation(k);
        }
    } else {
        rotate_column(n);
        form_rotation(n);
    }
}

namespace {

// A new basis vector shorter than this fraction of the product it came from
// means that the Krylov space no longer grows (the breakdown that leaves the
// exact solution in the space): the cycle ends there.
constexpr double kInvariantSpace = 1.0e-14;

// The true residual of the iterate in x at a restart: red unknowns from the
// black ones, the reduced residual and its norm.
void restart_residual(const SolveViews& v, int& ierr) {
    if (v.K < v.neq) {
        red_unknowns(v, ierr);
        if (ierr > 0) return;
    }
    black_residual(v, ierr);
    if (ierr > 0) return;
    MAT1_STATE.rms = std::sqrt(dot(v.res, v.res));
}

}  // namespace

bool MAT1_ACCEL4(const Mat1Arrays& arrays, double prec, double stagtol, int nupd, int& ierr) {
    Mat1State& st = MAT1_STATE;
    const SolveViews v = solve_views(arrays);
    const int K = v.K, t = v.t, n = st.itn, ld = t + 1;
    const Reals1 hes = v.hes(), hqr = v.hqr();
    auto H = [&](Reals1 m, int i, int j) { return m((j - 1) * ld + i); };
    auto basis = [&](int j) { return v.vq(j); };
    Reals1 g = v.aqaq();  // the least-squares right side, then y
    Reals1 zw = v.zw(), xtry = v.xtry();
    double& beta = st.rvk;      // residual norm at the start of the cycle
    st.ohm = 0.0;

    if (n == 1) {
        beta = st.rms;
        if (beta == 0.0) return false;  // a zero residual: converged with no change
        Reals1 v1 = basis(1);
        for (int k = 1; k <= K; ++k) v1(k) = v.res(k) / beta;
        for (int i = 1; i <= ld * ld; ++i) {
            hes(i) = 0.0;
            hqr(i) = 0.0;
        }
    }
    mat1lu(arrays, basis(n), zw);
    int product_code = 0;  // written by mat1mv, not passed on
    mat1mv(arrays, v.zv, product_code);

    // Classical Gram-Schmidt: every h(j, n) from the product itself.
    Reals1 next = basis(n + 1);
    double product_norm2 = 0.0;
    for (int j = 1; j <= n; ++j) {
        H(hes, j, n) = MAT1_ACCEL4_DOT(K, basis(j), 1, v.zv, 1);
        product_norm2 += H(hes, j, n) * H(hes, j, n);
    }
    for (int k = 1; k <= K; ++k) next(k) = v.zv(k);
    for (int j = 1; j <= n; ++j) MAT1_ACCEL4_AXPY(K, -H(hes, j, n), basis(j), 1, next, 1);
    const double hnext = std::sqrt(MAT1_ACCEL4_DOT(K, next, 1, next, 1));
    H(hes, n + 1, n) = hnext;
    product_norm2 += hnext * hnext;
    const bool invariant = n >= K || hnext <= kInvariantSpace * std::sqrt(product_norm2);
    if (!invariant) {
        for (int k = 1; k <= K; ++k) next(k) /= hnext;
    }

    for (int i = 1; i <= n + 1; ++i) H(hqr, i, n) = H(hes, i, n);
    int info = 0;
    dheqr(hqr, ld, n, v.grot(), info, n == 1 ? 1 : 2);
    if (info > 0) {
        fio::write_line(6, "error in dheqr ");
        stop_run(EXIT_NOT_CONVERGED);
    }

    // The least-squares problem min |beta e1 - H y| through the rotations,
    // then R y = g(1..n) by back substitution in place.
    g(1) = beta;
    for (int i = 2; i <= n + 1; ++i) g(i) = 0.0;
    for (int j = 1; j <= n; ++j) rotate(v.grot(), j, g(j), g(j + 1));
    for (int j = n; j >= 1; --j) {
        g(j) /= H(hqr, j, j);
        MAT1_ACCEL4_AXPY(j - 1, -g(j), slice(Mat1Reals(hqr), (j - 1) * ld + 1, ld), 1, g, 1);
    }
    const double rms_old = st.rms;
    st.rms = std::fabs(g(n + 1));

    // An invariant space ends the cycle early, with its iterate.
    const bool cycle_end = n == t || invariant;
    const bool residual_met = st.rms0 * prec > st.rms;
    if (!(cycle_end || n % nupd == 0 || residual_met)) return true;

    for (int k = 1; k <= K; ++k) v.zv(k) = 0.0;
    for (int j = 1; j <= n; ++j) MAT1_ACCEL4_AXPY(K, g(j), basis(j), 1, v.zv, 1);
    mat1lu(arrays, v.zv, zw);

    bool changed = std::fabs(st.rms - rms_old) / (rms_old + st.dsmall) < stagtol;
    for (int k = 1; k <= K; ++k) {
        const int e = v.iblatb(k);
        const double trial = v.sol(k) + zw(k);
        test_change(changed, std::fabs(trial - xtry(k)), v.toler(e));
        xtry(k) = trial;
        if (cycle_end) v.x(e) = trial;
    }
    if (residual_met || !changed || cycle_end) {
        for (int k = 1; k <= K; ++k) v.sol(k) += zw(k);
    }
    if (invariant) {
        // The basis cannot grow: the next iteration starts a new cycle from
        // the true residual of this iterate.
        restart_residual(v, ierr);
        st.itn = t;
        return changed;
    }
    if (!changed || residual_met || n < t) return changed;
    restart_residual(v, ierr);
    return changed;
}

}  // namespace pelorin
