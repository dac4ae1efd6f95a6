// The driver of the integrator: checks of the call, the layout of the work
// arrays, the first step size, the loop of steps with the stop conditions of
// each task, interpolation at the output time and the return codes.
#include "chemistry/lsoda.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "utilities/stop.hpp"

namespace pelorin {

// Advances a system of ordinary differential equations from t towards tout, with LSODA_STEP taking
// the steps and switching between the Adams and BDF methods. lsoda wraps its arguments in a
// Driver, whose run() checks them and goes to first_call or continuation; both lead into
// step_loop, which ends in an interpolated, normal or interrupted return. This one static state is
// shared by all calls, so problems cannot be interleaved. The solution history lives in the
// caller's rwork, which must therefore stay unchanged between calls of one problem.
LSODA_STATE& lsoda_state() {
    static LSODA_STATE state;
    return state;
}

// The allowed error of each equation. itol 1 takes both tolerances as single values, 2 an array
// atol, 3 an array rtol, 4 both as arrays. With y = 10, rtol 1e-3 and atol 1e-4 the weight is
// 0.0101.
void LSODA_ERROR_WEIGHTS(int n, int itol, const double* rtol, const double* atol, const double* y,
                         double* weights) {
    const bool rtol_array = itol == 3 || itol == 4;
    const bool atol_array = itol == 2 || itol == 4;
    for (int i = 0; i < n; ++i) {
        const double rtoli = rtol_array ? rtol[i] : rtol[0];
        const double atoli = atol_array ? atol[i] : atol[0];
        weights[i] = rtoli * std::fabs(y[i]) + atoli;
    }
}

// Multiplies because the Driver passes reciprocal weights: an error of 0.02 where 0.01 is allowed
// gives 2. Values above 1 therefore exceed the tolerance.
double LSODA_WEIGHTED_MAX_NORM(int n, const double* v, const double* w) {
    double vm = 0.0;
    for (int i = 0; i < n; ++i) vm = std::max(vm, std::fabs(v[i]) * w[i]);
    return vm;
}

void LSODA_MESSAGE(std::string_view text, int /*number*/, int level, int /*ni*/, int /*i1*/, int /*i2*/,
                   int /*nr*/, double /*r1*/, double /*r2*/) {
    // No message text is ever written: conditions reach the caller through
    // istate. Level 2 ends the run at once.
    if (level == 2) stop_run(EXIT_INPUT_ERROR, std::string("lsoda: ") + std::string(text));
}

// Evaluates the k-th derivative of the history polynomial at t by Horner's scheme. Column j of yh
// holds h^j / j! times the j-th derivative at tcur. For k = 0, columns 5, 2, 1 and sv = -0.5 the
// value runs 1, 1.5, 4.25. On a nonzero iflag dky is left untouched.
void intdy(const LSODA_STATE& s, double t, int k, const double* yh, int nyh, double* dky, int& iflag) {
    iflag = 0;
    if (k < 0 || k > s.nq) {
        LSODA_MESSAGE("intdy: k is out of range", 51, 1, 1, k);
        iflag = -1;
        return;
    }
    // The last step, widened by 100u on its far side against rounding.
    const double tp = s.tcur - s.hu - 100.0 * s.uround * std::copysign(std::fabs(s.tcur) + std::fabs(s.hu), s.hu);
    // The product is positive exactly when t lies outside the interval between tp and tcur,
    // whichever way the integration runs.
    if ((t - tp) * (t - s.tcur) > 0.0) {
        LSODA_MESSAGE("intdy: t is outside the last step", 52, 1, 0, 0, 0, 1, t);
        iflag = -2;
        return;
    }
    const int n = s.n;
    // Measured in units of h, not hu, because the history columns are scaled by the current h.
    const double sv = (t - s.tcur) / s.h;
    auto factor = [k](int j) {  // j (j-1) ... (j-k+1)
        double c = 1.0;
        // For j = 3 and k = 2 this is 2 * 3 = 6; for k = 0 the loop is empty and the factor is 1.
        for (int jj = j - k + 1; jj <= j; ++jj) c *= jj;
        return c;
    };
    const double* top = yh + static_cast<long>(s.nq) * nyh;
    const double cq = factor(s.nq);
    for (int i = 0; i < n; ++i) dky[i] = cq * top[i];
    for (int j = s.nq - 1; j >= k; --j) {
        const double c = factor(j);
        const double* cj = yh + static_cast<long>(j) * nyh;
        for (int i = 0; i < n; ++i) dky[i] = c * cj[i] + sv * dky[i];
    }
    if (k == 0) return;
    // The columns carry powers of h, so a k-th derivative still has to be divided by h^k.
    const double r = std::pow(s.h, -k);
    for (int i = 0; i < n; ++i) dky[i] *= r;
}

namespace {

// One call of lsoda: its arguments and the state it works on.
class Driver {
public:
    Driver(LSODA_STATE& state, LsodaRate f, int neq, double* y, double& t, double tout, int itol,
           const double* rtol, const double* atol, int itask, int& istate, int iopt, double* rwork, int lrw,
           int* iwork, int liw, LsodaJacobian jac, int jt)
        : s(state), f(f), neq(neq), y(y), t(t), tout(tout), itol(itol), rtol(rtol), atol(atol),
          itask(itask), istate(istate), iopt(iopt), rwork(rwork), lrw(lrw), iwork(iwork), liw(liw),
          jac(jac), jt(jt) {}

    // istate 2 goes on with the stored settings, while 1 and 3 pass through take_settings first. A
    // continuation of either kind needs s.init, which is set after the first successful step.
    void run() {
        if (istate < 1 || istate > 3) return illegal("istate is not 1, 2 or 3");
        if (itask < 1 || itask > 5) return illegal("itask is not 1 to 5");
        if (istate == 1) {
            s.init = 0;
            // Nothing to integrate: the call returns with istate still 1. The count ends the run
            // at five, so a caller that never moves tout cannot loop for ever.
            if (tout == t) {
                ++s.ntrep;
                if (s.ntrep < 5) return;
                LSODA_MESSAGE("five consecutive first calls with tout = t", 301, 2);
            }
        } else if (s.init == 0) {
            return illegal("istate 2 or 3 before the first step of a problem");
        }
        if (istate == 2) return continuation();
        s.ntrep = 0;
        if (!take_settings()) return;
        if (istate == 3) return continuation();
        first_call();
    }

private:
    // The RW_ and IW_ positions and the segment starts in the state are 1-based, hence the shift
    // by one.
    double& rw(int position) const { return rwork[position - 1]; }
    int& iw(int position) const { return iwork[position - 1]; }
    double* yh() const { return rwork + (s.lyh - 1); }
    double* ewt() const { return rwork + (s.lewt - 1); }
    double vnorm(const double* v) const { return LSODA_WEIGHTED_MAX_NORM(s.n, v, ewt()); }

    bool refused(std::string_view cause) {
        illegal(cause);
        return false;
    }
    void illegal(std::string_view cause) {
        LSODA_MESSAGE(cause, 1, 1);
        istate = -3;
        // Counts refused calls in a row, since store_outputs sets the count back to 0. The sixth
        // ends the run, which stops a caller that ignores istate.
        if (++s.nerr >= 6)
            LSODA_MESSAGE(std::string("six consecutive calls with illegal input, the last: ") + std::string(cause),
                          303, 2);
    }

    // The options, lengths and tolerances of an istate 1 or 3 call, checked
    // before any of them is taken over. Returns false when the call has
    // returned (illegal input, or -7 on a continuation with short arrays).
    bool take_settings() {
        const bool first = istate == 1;
        // Nothing is read from or written to arrays shorter than their fixed part.
        if (lrw < RW_FIXED || liw < IW_FIXED) return refused("rwork or iwork shorter than 20");
        if (neq < 1) return refused("neq is below 1");
        if (!first && neq > s.n) return refused("neq increased on a continuation");
        if (itol < 1 || itol > 4) return refused("itol is not 1 to 4");
        if (iopt < 0 || iopt > 1) return refused("iopt is not 0 or 1");
        if (jt == 3 || jt < 1 || jt > 5) return refused("jt is not 1, 2, 4 or 5");
        int ml = 0, mu = 0;
        if (jt > 2) {
            // The half-bandwidths are read from iwork only for the banded types, jt 4 and 5;
            // otherwise they stay 0.
            ml = iw(IW_ML);
            mu = iw(IW_MU);
            if (ml < 0 || ml >= neq) return refused("ml is not in 0 .. neq-1");
            if (mu < 0 || mu >= neq) return refused("mu is not in 0 .. neq-1");
        }
        int ixpr = 0, mxstep = 500, mxhnil = 10;
        double hmxi = 0.0, hmin = 0.0;
        // A continuation keeps the highest orders of the first call, because the layout of the
        // history in rwork depends on them.
        int mxordn = first ? 12 : s.mxordn, mxords = first ? 5 : s.mxords;
        h0 = 0.0;
        if (iopt == 1) {
            ixpr = iw(IW_IXPR);
            if (ixpr < 0 || ixpr > 1) return refused("ixpr is not 0 or 1");
            mxstep = iw(IW_MXSTEP);
            if (mxstep < 0) return refused("mxstep is negative");
            // Zero asks for the default, here and for the other integer options with a default.
            if (mxstep == 0) mxstep = 500;
            mxhnil = iw(IW_MXHNIL);
            if (mxhnil < 0) return refused("mxhnil is negative");
            if (mxhnil == 0) mxhnil = 10;
            if (first) {
                h0 = rw(RW_H0);
                mxordn = iw(IW_MXORDN);
                if (mxordn < 0) return refused("mxordn is negative");
                mxordn = mxordn == 0 ? 12 : std::min(mxordn, 12);
                mxords = iw(IW_MXORDS);
                if (mxords < 0) return refused("mxords is negative");
                mxords = mxords == 0 ? 5 : std::min(mxords, 5);
                // A zero h0 passes this test and makes first_call choose the step itself.
                if ((tout - t) * h0 < 0.0) return refused("h0 points away from tout");
            }
            const double hmax = rw(RW_HMAX);
            if (hmax < 0.0) return refused("hmax is negative");
            // Kept as a reciprocal so that 0 can mean no upper limit on the step.
            hmxi = hmax > 0.0 ? 1.0 / hmax : 0.0;
            hmin = rw(RW_HMIN);
            if (hmin < 0.0) return refused("hmin is negative");
        }

        // Lengths. The history part uses the row count of the first call.
        const int nyh = first ? neq : s.nyh;
        const int meth = first ? 1 : s.meth;
        // Room for a full matrix, or for a band with ml extra rows for fill, plus two leading
        // places. The product is formed in long to avoid overflow of int.
        const long matrix = (jt <= 2 ? static_cast<long>(neq) * neq : static_cast<long>(2 * ml + mu + 1) * neq) + 2;
        const long adams_part = 20 + static_cast<long>(mxordn + 1) * nyh;
        const long bdf_part = 20 + static_cast<long>(mxords + 1) * nyh + matrix;
        // Enough for either method, so a switch cannot run out of room. With neq 3, jt 2 and
        // default orders the parts are 59 and 49, and the full length is 59 + 9 = 68.
        const long lenrw = std::max(adams_part, bdf_part) + 3L * neq;
        const long leniw = 20L + neq;
        // The smaller need of the method in use now. Arrays that meet only this are accepted, and
        // the shortage is recorded in insufr and insufi.
        const long lenrw_now = (meth == 1 ? adams_part : bdf_part) + 3L * neq;
        const long leniw_now = meth == 1 ? 20 : leniw;
        iw(IW_LENRW) = static_cast<int>(lenrw);
        iw(IW_LENIW) = static_cast<int>(leniw);
        if (lrw < lenrw_now || liw < leniw_now) {
            if (first) return refused("rwork or iwork too short for the method in use");
            interrupted(-7);
            return false;
        }

        const int ntol = (itol == 1 || itol == 2) ? 1 : neq;
        for (int i = 0; i < ntol; ++i)
            if (rtol[i] < 0.0) return refused("an rtol value is negative");
        const int natol = (itol == 1 || itol == 3) ? 1 : neq;
        for (int i = 0; i < natol; ++i)
            if (atol[i] < 0.0) return refused("an atol value is negative");

        // The settings are stored only from here on, after the last check that can refuse the
        // call, so a refusal does not leave a mixture of old and new ones.
        s.n = neq;
        s.jtyp = jt;
        s.ml = ml;
        s.mu = mu;
        s.ixpr = ixpr;
        s.mxstep = mxstep;
        s.mxhnil = mxhnil;
        s.hmxi = hmxi;
        s.hmin = hmin;
        if (first) {
            s.mxordn = mxordn;
            s.mxords = mxords;
            s.meth = 1;
            s.nyh = neq;
        }
        // 2 means too short for the other method but enough for now. complete_switch lowers it to
        // 1, and step_loop then returns -7 before the next step.
        s.insufr = lrw >= lenrw ? 0 : 2;
        s.insufi = liw >= leniw ? 0 : 2;
        s.lyh = RW_FIXED + 1;
        // The matrix starts behind the BDF history and overlaps the higher Adams columns, since
        // only one method uses the space at a time. With neq 3, jt 2, default orders and full
        // length, lyh is 21, lwm 39, lewt 60, lsavf 63 and lacor 66, ending at 68.
        s.lwm = static_cast<int>(s.lyh + static_cast<long>(mxords + 1) * nyh);
        const long vectors_after = lrw >= lenrw ? std::max(adams_part, bdf_part) : (meth == 1 ? adams_part : bdf_part);
        s.lewt = static_cast<int>(vectors_after + 1);
        s.lsavf = s.lewt + neq;
        s.lacor = s.lsavf + neq;

        if (!first) {
            // Tells LSODA_STEP that its inputs have changed since the last step.
            s.jstart = -1;
            // A changed jt takes effect at once on BDF: the matrix segment is
            // laid out for the new type, and the step forms a new matrix.
            if (s.meth == 2) {
                s.miter = jt;
                rw(s.lwm) = std::sqrt(s.uround);
            }
            // After the number of equations has dropped, the columns keep their first stride nyh.
            // Those above the current order are zeroed so that no stale values enter when the
            // order rises.
            if (s.n != s.nyh) {
                const long i1 = static_cast<long>(s.nq + 1) * s.nyh;
                const long i2 = static_cast<long>(s.maxord + 1) * s.nyh;
                std::fill(yh() + std::min(i1, i2), yh() + i2, 0.0);
            }
        }
        return true;
    }

    // Weights of history column 1, inverted. False when one is not positive.
    bool reciprocal_weights() {
        double* w = ewt();
        LSODA_ERROR_WEIGHTS(s.n, itol, rtol, atol, yh(), w);
        for (int i = 0; i < s.n; ++i) {
            // Happens for instance when a component is 0 and its atol is 0: its reciprocal would
            // be infinite.
            if (w[i] <= 0.0) return false;
            w[i] = 1.0 / w[i];
        }
        return true;
    }

    // Resets the counters and the method to Adams at order 1, loads the history with y and h0 *
    // y', settles the first step size and enters the loop.
    void first_call() {
        const double u = std::numeric_limits<double>::epsilon();
        const int n = s.n;
        if (itask == 4 || itask == 5) {
            tcrit = rw(RW_TCRIT);
            if ((tcrit - tout) * (tout - t) < 0.0) return illegal("tcrit lies between t and tout on the wrong side");
            // Shortens a given first step that would pass tcrit so that it ends there.
            if (h0 != 0.0 && (t + h0 - tcrit) * h0 > 0.0) h0 = tcrit - t;
        }
        s.uround = u;
        s.tcur = t;
        s.tsw = t;
        s.maxord = s.mxordn;
        s.jstart = 0;
        s.nhnil = 0;
        s.nst = 0;
        s.nje = 0;
        s.nslast = 0;
        s.hu = 0.0;
        s.nqu = 0;
        s.mused = 0;
        s.miter = 0;
        s.meth = 1;
        s.ccmax = 0.3;
        s.maxcor = 3;
        s.msbp = 20;
        s.mxncf = 10;
        double* col1 = yh();
        double* col2 = yh() + s.nyh;
        // Column 2 holds the plain rate for now, because the choice of h0 needs its norm; it is
        // scaled by the step once h0 is final.
        f(s.n, t, y, col2);
        s.nfe = 1;
        std::copy(y, y + n, col1);
        s.nq = 1;
        s.h = 1.0;
        if (!reciprocal_weights()) return illegal("an error weight is not positive at the start");
        if (h0 == 0.0) {
            const double tdist = std::fabs(tout - t);
            const double w0 = std::max(std::fabs(t), std::fabs(tout));
            // An interval this close to the rounding of t gives no usable scale for a first step.
            if (tdist < 2.0 * u * w0) return illegal("tout too close to t to start");
            // The largest relative tolerance sets the scale. If there is none, the largest atol /
            // |y| over the nonzero components takes its place, and the result is held between 100u
            // and 0.001.
            double tol = rtol[0];
            if (itol > 2)
                for (int i = 1; i < n; ++i) tol = std::max(tol, rtol[i]);
            if (tol <= 0.0) {
                for (int i = 0; i < n; ++i) {
                    const double ayi = std::fabs(y[i]);
                    if (ayi == 0.0) continue;
                    const double atoli = (itol == 2 || itol == 4) ? atol[i] : atol[0];
                    tol = std::max(tol, atoli / ayi);
                }
            }
            tol = std::min(std::max(tol, 100.0 * u), 0.001);
            const double sum = vnorm(col2);
            // Combines a limit from the time scale with one from the size of the rate. With t = 0,
            // tout = 1, tol = 1e-4 and sum = 100 the root is of 10000 + 1, so h0 is about 0.01.
            // The next line keeps it within the interval and gives it the direction of tout.
            h0 = 1.0 / std::sqrt(1.0 / (tol * w0 * w0) + tol * sum * sum);
            h0 = std::copysign(std::min(h0, tdist), tout - t);
        }
        // Above 1 the step exceeds hmax: 0.5 against a limit of 0.1 gives 5, and the division
        // brings h0 to 0.1.
        const double rh = std::fabs(h0) * s.hmxi;
        if (rh > 1.0) h0 /= rh;
        s.h = h0;
        for (int i = 0; i < n; ++i) col2[i] *= h0;
        step_loop(true);
    }

    // itask 4 and 5: tcur within 100u of tcrit counts as there; otherwise a
    // step that would pass tcrit is cut to end just short of it.
    bool tcrit_hit_or_cut() {
        const double u = s.uround;
        if (std::fabs(s.tcur - tcrit) <= 100.0 * u * (std::fabs(s.tcur) + std::fabs(s.h))) return true;
        const double tnext = s.tcur + s.h * (1.0 + 4.0 * u);
        if ((tnext - tcrit) * s.h > 0.0) {
            s.h = (tcrit - s.tcur) * (1.0 - 4.0 * u);
            if (s.jstart >= 0) s.jstart = -2;  // -1 (changed inputs, a switch) covers a new h too
        }
        return false;
    }

    // Looks first at whether the steps already taken satisfy the new request, and steps on only if
    // they do not.
    void continuation() {
        // The limit mxstep counts from here, so each continuation has the full allowance again.
        s.nslast = s.nst;
        const double u = s.uround;
        switch (itask) {
            case 1:
                // Multiplying by h makes the test independent of direction: a value of 0 or above
                // means tcur has reached or passed tout, and the history can supply y there.
                if ((s.tcur - tout) * s.h >= 0.0) return interpolated_return();
                break;
            case 2:
                break;
            case 3: {
                const double tp = s.tcur - s.hu * (1.0 + 100.0 * u);
                // This task returns at the end of a step, and a tout before the start of the last
                // step is out of reach of the stored history.
                if ((tp - tout) * s.h > 0.0) return illegal("itask 3 with tout behind the last step");
                if ((s.tcur - tout) * s.h >= 0.0) return normal_return(s.tcur);
                break;
            }
            case 4:
            case 5:
                tcrit = rw(RW_TCRIT);
                if ((s.tcur - tcrit) * s.h > 0.0) return illegal("tcur is already beyond tcrit");
                if (itask == 4) {
                    if ((tcrit - tout) * s.h < 0.0) return illegal("tcrit lies behind tout");
                    if ((s.tcur - tout) * s.h >= 0.0) return interpolated_return();
                }
                // At tcrit already, the call returns without a step; otherwise h may have been cut
                // before the loop starts.
                if (tcrit_hit_or_cut()) return normal_return(tcrit);
                break;
        }
        step_loop(false);
    }

    // Steps until the task is done or the integration is interrupted.
    void step_loop(bool first_step) {
        const double u = s.uround;
        for (;;) {
            // Skipped on the first pass: first_call has just set the weights, and no method has
            // been used yet that could differ from s.meth.
            if (!first_step) {
                if (s.meth != s.mused && (s.insufr == 1 || s.insufi == 1)) return interrupted(-7);
                if (s.nst - s.nslast >= s.mxstep) return interrupted(-1);
                if (!reciprocal_weights()) return interrupted(-6);
            }
            // Compares the solution with its allowed errors at rounding level. For y = 1, an
            // allowed error of 1e-15 and u = 2.2e-16 this is 0.22, so the tolerances ask for more
            // than double precision can give. The enlarged factor is handed to the caller in
            // rwork.
            s.tolsf = u * vnorm(yh());
            if (s.tolsf > 0.01) {
                s.tolsf *= 200.0;
                rw(RW_TOLSF) = s.tolsf;
                if (first_step) return illegal("too much accuracy requested at the start");
                return interrupted(-2);
            }
            first_step = false;
            // The step is too small to move t. It is counted, but the integration goes on.
            if (s.tcur + s.h == s.tcur) {
                ++s.nhnil;
                if (s.nhnil <= s.mxhnil) LSODA_MESSAGE("t + h = t on the next step", 101, 1);
            }
            LSODA_STEP(s, y, yh(), s.nyh, ewt(), rwork + (s.lsavf - 1), rwork + (s.lacor - 1),
                       rwork + (s.lwm - 1), iwork + IW_FIXED, f, jac, LSODA_PREPARE_JACOBIAN,
                       LSODA_CORRECTOR_SOLVE);
            if (s.kflag != 0) {
                // Names the component behind the failed step, so the caller can see which equation
                // caused it.
                iw(IW_IMXER) = largest_weighted_error();
                return interrupted(s.kflag == -1 ? -4 : -5);
            }
            // From here on calls with istate 2 or 3 are accepted for this problem.
            s.init = 1;
            if (s.meth != s.mused) complete_switch();
            switch (itask) {
                case 1:
                    if ((s.tcur - tout) * s.h < 0.0) continue;
                    return interpolated_return();
                case 2:
                    return normal_return(s.tcur);
                case 3:
                    if ((s.tcur - tout) * s.h >= 0.0) return normal_return(s.tcur);
                    continue;
                case 4:
                    // tout is tested before tcrit, so an output time already passed is served by
                    // interpolation before any cut of the next step.
                    if ((s.tcur - tout) * s.h >= 0.0) return interpolated_return();
                    if (tcrit_hit_or_cut()) return normal_return(tcrit);
                    continue;
                default: {
                    // One step per call, as in task 2, but a tcur within rounding of tcrit is
                    // reported as tcrit itself.
                    const double hit = std::fabs(s.tcur - tcrit) <= 100.0 * u * (std::fabs(s.tcur) + std::fabs(s.h));
                    return normal_return(hit ? tcrit : s.tcur);
                }
            }
        }
    }

    // The step has just switched the method: the new family's highest order
    // applies from the next step, which completes the switch.
    void complete_switch() {
        s.tsw = s.tcur;
        s.maxord = s.mxordn;
        if (s.meth == 2) {
            s.maxord = s.mxords;
            // Only when rwork holds the matrix segment; otherwise -7 follows.
            if (s.insufr == 0) rw(s.lwm) = std::sqrt(s.uround);
        }
        s.insufr = std::min(s.insufr, 1);
        s.insufi = std::min(s.insufi, 1);
        // Makes the next LSODA_STEP call take up the new method and its highest order.
        s.jstart = -1;
        if (s.ixpr == 1) LSODA_MESSAGE("method switch", 107, 1, 1, s.meth, 0, 1, s.tcur);
    }

    int largest_weighted_error() const {
        const double* acor = rwork + (s.lacor - 1);
        const double* w = ewt();
        double big = 0.0;
        // The index is 1-based and stays 1 when all corrections are zero.
        int imxer = 1;
        for (int i = 0; i < s.n; ++i) {
            const double size = std::fabs(acor[i] * w[i]);
            if (big < size) {
                big = size;
                imxer = i + 1;
            }
        }
        return imxer;
    }

    void store_outputs() {
        rw(RW_HU) = s.hu;
        rw(RW_HCUR) = s.h;
        rw(RW_TCUR) = s.tcur;
        rw(RW_TSW) = s.tsw;
        iw(IW_NST) = s.nst;
        iw(IW_NFE) = s.nfe;
        iw(IW_NJE) = s.nje;
        iw(IW_NQU) = s.nqu;
        iw(IW_NQCUR) = s.nq;
        iw(IW_MUSED) = s.mused;
        iw(IW_MCUR) = s.meth;
        // A call that gets this far was legal, which ends the row of refused calls.
        s.nerr = 0;
    }

    // Returns y at tout while the integration itself may stand beyond it; the next call goes on
    // from tcur, not from tout.
    void interpolated_return() {
        int iflag = 0;
        intdy(s, tout, 0, yh(), s.nyh, y, iflag);
        if (iflag != 0) return illegal("tout lies behind the last step");
        t = tout;
        istate = 2;
        store_outputs();
    }

    // Returns the end of the last step without interpolation. t_out is tcurrent time except where
    // tcrit stands in for a tcur that differs from it by rounding.
    void normal_return(double t_out) {
        std::copy(yh(), yh() + s.n, y);
        t = t_out;
        istate = 2;
        store_outputs();
    }

    // istate -1, -2, -4 .. -7: y is the last accepted solution at tcur.
    void interrupted(int code) {
        LSODA_MESSAGE("integration interrupted", -code, 1, 1, code, 0, 1, s.tcur);
        std::copy(yh(), yh() + s.n, y);
        t = s.tcur;
        // The code is negative, so the caller must set istate to a legal value again before the
        // next call; run refuses it otherwise.
        istate = code;
        store_outputs();
    }

    LSODA_STATE& s;
    LsodaRate f;
    int neq;
    double* y;
    double& t;
    double tout;
    int itol;
    const double* rtol;
    const double* atol;
    int itask;
    int& istate;
    int iopt;
    double* rwork;
    int lrw;
    int* iwork;
    int liw;
    LsodaJacobian jac;
    int jt;
    // Set by take_settings and used by first_call; 0 means that no first step was given.
    double h0 = 0.0;
    // Read from rwork for tasks 4 and 5 only, anew on each call.
    double tcrit = 0.0;
};

}  // namespace

// The Driver lasts for this one call and writes t and istate through references. What a
// continuation needs survives in the static state and in the caller's rwork and iwork.
void lsoda(LsodaRate f, int neq, double* y, double& t, double tout, int itol, const double* rtol,
           const double* atol, int itask, int& istate, int iopt, double* rwork, int lrw, int* iwork, int liw,
           LsodaJacobian jac, int jt) {
    Driver(lsoda_state(), f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, rwork, lrw, iwork, liw,
           jac, jt)
        .run();
}

}  // namespace pelorin
