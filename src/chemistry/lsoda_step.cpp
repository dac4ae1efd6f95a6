// One step of the integrator: prediction by the Pascal triangle on the
// Nordsieck history, correction (functional iteration under Adams, chord
// iteration under BDF), the local error test with its retries, the choice of
// the next step size and order, and the switch between the two families.
#include <algorithm>
#include <cmath>

#include "chemistry/lsoda.hpp"

namespace pelorin {

namespace {

// Largest h*lambda (lambda a Lipschitz estimate) for which Adams of order q
// is used, q = 1..12.
constexpr double kAdamsStability[12] = {0.5, 0.575, 0.55, 0.45, 0.35, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025};

double stability_limit(int q) { return kAdamsStability[q - 1]; }

// Coefficients of the polynomial prod (x + i), i = first..last, lowest power first.
int product_polynomial(int first, int last, double* p) {
    int degree = 0;
    p[0] = 1.0;
    for (int i = first; i <= last; ++i) {
        p[degree + 1] = 0.0;
        for (int k = degree + 1; k >= 1; --k) p[k] = p[k - 1] + i * p[k];
        p[0] *= i;
        ++degree;
    }
    return degree;
}

// Integral from -1 to 0 of x^shift * p(x).
double integral_minus_one_to_zero(const double* p, int degree, int shift) {
    double sum = 0.0;
    for (int k = 0; k <= degree; ++k) {
        const int power = k + shift;
        const double sign = (power % 2 == 0) ? 1.0 : -1.0;  // (-1)^power, from -(-1)^(power+1)
        sum += p[k] * sign / (power + 1);
    }
    return sum;
}

void adams_coefficients(double elco[12][13], double tesco[12][3]) {
    elco[0][0] = 1.0;
    elco[0][1] = 1.0;
    tesco[0][0] = 0.0;
    tesco[0][1] = 2.0;
    tesco[1][0] = 1.0;
    tesco[11][2] = 0.0;
    double p[13];
    double qm1_factorial = 1.0;  // (q-1)!
    for (int q = 2; q <= 12; ++q) {
        qm1_factorial *= (q - 1);
        const double q_factorial = qm1_factorial * q;
        const int degree = product_polynomial(1, q - 1, p);
        double* l = elco[q - 1];
        l[0] = integral_minus_one_to_zero(p, degree, 0) / qm1_factorial;
        l[1] = 1.0;
        for (int i = 2; i <= q; ++i) l[i] = p[i - 1] / (i * qm1_factorial);
        // The error constant g is |X|/q!: X itself is negative for every q >= 2,
        // and the test constants are reciprocals of the constant's magnitude.
        const double g = std::fabs(integral_minus_one_to_zero(p, degree, 1)) / q_factorial;
        tesco[q - 1][1] = 1.0 / g;
        tesco[q - 2][2] = 1.0 / g;
        if (q < 12) tesco[q][0] = 1.0 / (g * q_factorial * (q + 1));
    }
}

void bdf_coefficients(double elco[12][13], double tesco[12][3]) {
    double p[13];
    double qm1_factorial = 1.0;
    for (int q = 1; q <= 5; ++q) {
        if (q > 1) qm1_factorial *= (q - 1);
        product_polynomial(1, q, p);
        double* l = elco[q - 1];
        for (int i = 0; i <= q; ++i) l[i] = p[i] / p[1];
        tesco[q - 1][0] = 1.0 / qm1_factorial;
        tesco[q - 1][1] = (q + 1) / l[0];
        tesco[q - 1][2] = (q + 2) / l[0];
    }
}

// The arrays of one call of the step.
struct StepArrays {
    double* y;
    double* yh;
    int nyh;
    const double* ewt;
    double* savf;
    double* acor;
    double* wm;
    int* ipvt;
    LsodaRate f;
    LsodaJacobian jac;
    LsodaPrepare prepare;
    LsodaSolve solve;

    double* column(int j) const { return yh + static_cast<long>(j - 1) * nyh; }
};


// One call of LSODA_STEP: the attempt loop over the state and the arrays.
class Stepper {
public:
    Stepper(LSODA_STATE& state, const StepArrays& arrays) : s(state), a(arrays) {}

    void run() {
        s.kflag = 0;
        s.t_old = s.tcur;
        s.ncf = 0;
        s.nerr_step = 0;
        s.ier = 0;
        s.iersl = 0;
        s.jcur = 0;
        start();
        for (;;) {
            predict();
            if (!correct()) {
                if (!after_convergence_failure()) break;
                continue;
            }
            s.jcur = 0;
            if (s.dsm <= 1.0) {
                after_success();
                break;
            }
            if (!after_error_failure()) break;
        }
        s.h_old = s.h;
        s.jstart = 1;
    }

private:
    double vnorm(const double* v) const { return LSODA_WEIGHTED_MAX_NORM(s.n, v, a.ewt); }
    double vnorm_of_difference(const double* u, const double* v) const {
        double vm = 0.0;
        for (int i = 0; i < s.n; ++i) vm = std::max(vm, std::fabs(u[i] - v[i]) * a.ewt[i]);
        return vm;
    }
    double* col(int j) const { return a.column(j); }
    int L() const { return s.nq + 1; }
    void rate(double t, const double* y, double* ydot) {
        a.f(s.n, t, y, ydot);
        ++s.nfe;
    }

    // l of the current order from the table of the method in use.
    void load_l() {
        for (int i = 0; i <= s.nq; ++i) s.el[i] = s.elco[s.nq - 1][i];
        s.rc = s.rc * s.el[0] / s.el0_prev;
        s.el0_prev = s.el[0];
        s.conit = 0.5 / (s.nq + 2);
    }

    void start() {
        if (s.jstart == 0) {
            s.lmax = s.maxord + 1;
            s.nq = 1;
            s.ialth = 2;
            s.rmax = 10000.0;
            s.rc = 0.0;
            s.el0_prev = 1.0;
            s.crate = 0.7;
            s.h_old = s.h;
            s.nslp = 0;
            s.ipup = s.miter;
            s.icount = 20;
            s.irflag = 0;
            s.pdest = 0.0;
            s.pdlast = 0.0;
            s.ratio = 5.0;
            LSODA_METHOD_COEFFICIENTS(2, s.elco, s.tesco);
            for (int q = 1; q <= 5; ++q) s.cm2[q - 1] = s.tesco[q - 1][1] * s.elco[q - 1][q];
            LSODA_METHOD_COEFFICIENTS(1, s.elco, s.tesco);
            for (int q = 1; q <= 12; ++q) s.cm1[q - 1] = s.tesco[q - 1][1] * s.elco[q - 1][q];
            load_l();
            return;
        }
        if (s.jstart == -1) {
            s.ipup = s.miter;
            s.lmax = s.maxord + 1;
            if (s.ialth == 1) s.ialth = 2;
            if (s.meth != s.mused) {
                LSODA_METHOD_COEFFICIENTS(s.meth, s.elco, s.tesco);
                s.ialth = L();
                load_l();
            }
        }
        if (s.jstart < 0 && s.h != s.h_old) {
            const double rho = s.h / s.h_old;
            s.h = s.h_old;
            s.iredo = 3;
            rescale(rho, true);
        }
    }

    // Scales the history to the step h*rho (limited by hmin, rmax, hmax and,
    // under Adams, the stability limit). Returns true when the step ends here
    // (the change follows a success), false when the prediction follows.
    bool rescale(double rho, bool caller_change) {
        if (!caller_change) rho = std::max(rho, s.hmin / std::fabs(s.h));
        rho = std::min(rho, s.rmax);
        rho = rho / std::max(1.0, std::fabs(s.h) * s.hmxi * rho);
        if (s.meth == 1) {
            s.irflag = 0;
            const double pdh = std::max(std::fabs(s.h) * s.pdlast, 1e-6);
            if (rho * pdh * 1.00001 >= stability_limit(s.nq)) {
                rho = stability_limit(s.nq) / pdh;
                s.irflag = 1;
            }
        }
        double r = 1.0;
        for (int j = 2; j <= L(); ++j) {
            r *= rho;
            double* c = col(j);
            for (int i = 0; i < s.n; ++i) c[i] *= r;
        }
        s.h *= rho;
        s.rc *= rho;
        s.ialth = L();
        if (s.iredo == 0) {
            s.rmax = 10.0;
            return true;
        }
        return false;
    }

    // Multiplies the history by the Pascal triangle: column 1 becomes the
    // predicted y at tcur + h. The same loop with subtraction undoes it.
    void pascal(double sign) {
        for (int k = s.nq; k >= 1; --k)
            for (int j = k; j <= s.nq; ++j) {
                double* c = col(j);
                const double* c1 = col(j + 1);
                for (int i = 0; i < s.n; ++i) c[i] += sign * c1[i];
            }
    }

    void predict() {
        if (std::fabs(s.rc - 1.0) > s.ccmax) s.ipup = s.miter;
        if (s.nst >= s.nslp + s.msbp) s.ipup = s.miter;
        s.t_old = s.tcur;
        s.tcur += s.h;
        pascal(1.0);
        s.pnorm = vnorm(col(1));
    }

    void undo_prediction() {
        s.tcur = s.t_old;
        pascal(-1.0);
    }

    // The corrector iteration. Returns true when it converged (s.dsm set),
    // false on a failure that needs a smaller step.
    bool correct() {
        const int n = s.n;
        double* y = a.y;
        double* savf = a.savf;
        double* acor = a.acor;
        const double* yh1 = col(1);
        const double* yh2 = col(2);
        for (;;) {
            int m = 0;
            double rate_est = 0.0, del = 0.0, delp = 0.0;
            std::copy(yh1, yh1 + n, y);
            rate(s.tcur, y, savf);
            if (s.ipup > 0) {
                a.prepare(s, y, a.yh, a.nyh, a.ewt, acor, savf, a.wm, a.ipvt, a.f, a.jac);
                s.ipup = 0;
                s.rc = 1.0;
                s.nslp = s.nst;
                s.crate = 0.7;
                if (s.ier != 0) return false;
            }
            std::fill(acor, acor + n, 0.0);
            for (;;) {
                if (s.miter == 0) {
                    for (int i = 0; i < n; ++i) savf[i] = s.h * savf[i] - yh2[i];
                    del = vnorm_of_difference(savf, acor);
                    for (int i = 0; i < n; ++i) y[i] = yh1[i] + s.el[0] * savf[i];
                    std::copy(savf, savf + n, acor);
                } else {
                    for (int i = 0; i < n; ++i) y[i] = s.h * savf[i] - (yh2[i] + acor[i]);
                    a.solve(s, a.wm, a.ipvt, y);
                    del = vnorm(y);
                    for (int i = 0; i < n; ++i) {
                        acor[i] += y[i];
                        y[i] = yh1[i] + s.el[0] * acor[i];
                    }
                }
                bool converged = del <= 100.0 * s.pnorm * s.uround;
                if (!converged && !(m == 0 && s.meth == 1)) {
                    if (m != 0) {
                        const double rm = del <= 1024.0 * delp ? del / delp : 1024.0;
                        rate_est = std::max(rate_est, rm);
                        s.crate = std::max(0.2 * s.crate, rm);
                    }
                    const double dcon =
                        del * std::min(1.0, 1.5 * s.crate) / (s.tesco[s.nq - 1][1] * s.conit);
                    if (dcon <= 1.0) {
                        s.pdest = std::max(s.pdest, rate_est / std::fabs(s.h * s.el[0]));
                        if (s.pdest != 0.0) s.pdlast = s.pdest;
                        converged = true;
                    }
                }
                if (converged) {
                    s.dsm = (m == 0 ? del : vnorm(acor)) / s.tesco[s.nq - 1][1];
                    return true;
                }
                ++m;
                if (m == s.maxcor || (m >= 2 && del > 2.0 * delp)) break;
                delp = del;
                rate(s.tcur, y, savf);
            }
            // A matrix formed before this attempt may be the cause: form a new one
            // and try again with the same h.
            if (s.miter == 0 || s.jcur != 0) return false;
            s.ipup = s.miter;
        }
    }

    // Returns true when the step is retried with a quarter of h, false when
    // it ends with kflag -2.
    bool after_convergence_failure() {
        ++s.ncf;
        s.rmax = 2.0;
        undo_prediction();
        if (std::fabs(s.h) <= s.hmin * 1.00001 || s.ncf == s.mxncf) {
            s.kflag = -2;
            return false;
        }
        s.ipup = s.miter;
        s.iredo = 1;
        rescale(0.25, false);
        return true;
    }

    // Returns true when the step is retried, false when it ends with kflag -1.
    bool after_error_failure() {
        --s.nerr_step;
        undo_prediction();
        s.rmax = 2.0;
        if (std::fabs(s.h) <= s.hmin * 1.00001) {
            s.kflag = -1;
            return false;
        }
        if (s.nerr_step > -3) {
            s.iredo = 2;
            select_order_and_step(false);
            return true;
        }
        if (s.nerr_step == -10) {
            s.kflag = -1;
            return false;
        }
        // From the third failure on the derivatives are not trusted: restart
        // at order 1 from the last accepted y with a tenth of h.
        const double rho = std::max(0.1, s.hmin / std::fabs(s.h));
        s.h *= rho;
        std::copy(col(1), col(1) + s.n, a.y);
        rate(s.tcur, a.y, a.savf);
        double* yh2 = col(2);
        for (int i = 0; i < s.n; ++i) yh2[i] = s.h * a.savf[i];
        s.ipup = s.miter;
        s.ialth = 5;
        if (s.nq > 1) {
            s.nq = 1;
            load_l();
        }
        return true;
    }

    void after_success() {
        s.kflag = 0;
        s.iredo = 0;
        ++s.nst;
        s.hu = s.h;
        s.nqu = s.nq;
        s.mused = s.meth;
        for (int j = 1; j <= L(); ++j) {
            double* c = col(j);
            const double e = s.el[j - 1];
            for (int i = 0; i < s.n; ++i) c[i] += e * a.acor[i];
        }
        --s.icount;
        const bool switched = s.icount < 0 && switch_method();
        if (!switched) {
            --s.ialth;
            if (s.ialth == 0) {
                select_order_and_step(true);
            } else if (s.ialth == 1 && L() < s.lmax) {
                std::copy(a.acor, a.acor + s.n, col(s.lmax));
            }
        }
        const double r = 1.0 / s.tesco[s.nqu - 1][1];
        for (int i = 0; i < s.n; ++i) a.acor[i] *= r;
    }

    // The step-size ratios allowed at orders q-1, q and q+1; the largest
    // wins (ties keep the order, and lower it between raising and lowering).
    void select_order_and_step(bool after_success) {
        const int l = L();
        double rhup = 0.0;
        if (after_success && l < s.lmax) {
            const double dup = vnorm_of_difference(a.acor, col(s.lmax)) / s.tesco[s.nq - 1][2];
            rhup = 1.0 / (1.4 * std::pow(dup, 1.0 / (l + 1)) + 1.4e-6);
        }
        double rhsm = 1.0 / (1.2 * std::pow(s.dsm, 1.0 / l) + 1.2e-6);
        double rhdn = 0.0;
        if (s.nq > 1) {
            const double ddn = vnorm(col(l)) / s.tesco[s.nq - 1][0];
            rhdn = 1.0 / (1.3 * std::pow(ddn, 1.0 / s.nq) + 1.3e-6);
        }
        double pdh = 0.0;
        if (s.meth == 1) {
            pdh = std::max(std::fabs(s.h) * s.pdlast, 1e-6);
            if (l < s.lmax) rhup = std::min(rhup, stability_limit(l) / pdh);
            rhsm = std::min(rhsm, stability_limit(s.nq) / pdh);
            if (s.nq > 1) rhdn = std::min(rhdn, stability_limit(s.nq - 1) / pdh);
            s.pdest = 0.0;
        }
        int newq;
        double rh;
        if (rhsm >= rhup) {
            if (rhsm >= rhdn) {
                newq = s.nq;
                rh = rhsm;
            } else {
                newq = s.nq - 1;
                rh = rhdn;
            }
        } else if (rhup > rhdn) {
            if (rhup < 1.1) {
                s.ialth = 3;
                return;
            }
            const double r = s.el[l - 1] / l;
            double* up = col(l + 1);
            for (int i = 0; i < s.n; ++i) up[i] = a.acor[i] * r;
            s.nq = l;
            load_l();
            rescale(rhup, false);
            return;
        } else {
            newq = s.nq - 1;
            rh = rhdn;
        }
        if (newq < s.nq && !after_success && rh > 1.0) rh = 1.0;
        const bool stability_bound = s.meth == 1 && rh * pdh * 1.00001 >= stability_limit(newq);
        if (!stability_bound && after_success && rh < 1.1) {
            s.ialth = 3;
            return;
        }
        if (!after_success && s.nerr_step <= -2) rh = std::min(rh, 0.2);
        if (newq != s.nq) {
            s.nq = newq;
            load_l();
        }
        rescale(rh, false);
    }

    // After a success once the countdown has run out: switch when the other
    // family would allow a step `ratio` times larger. Returns true on a switch
    // (history rescaled for the new method; its coefficients are loaded at the
    // start of the next step).
    bool switch_method() {
        const int l = L();
        const double exsm = 1.0 / l;
        if (s.meth == 1) {
            if (s.nq > 5) return false;
            double rh2;
            int nqm2;
            if (s.dsm > 100.0 * s.pnorm * s.uround && s.pdest != 0.0) {
                double rh1 = 1.0 / (1.2 * std::pow(s.dsm, exsm) + 1.2e-6);
                const double pdh = s.pdlast * std::fabs(s.h);
                if (pdh * rh1 > 1e-5) rh1 = std::min(rh1, stability_limit(s.nq) / pdh);
                nqm2 = std::min(s.nq, s.mxords);
                if (s.nq > s.mxords) {
                    const int lm2 = s.mxords + 1;
                    const double dm2 = vnorm(col(lm2 + 1)) / s.cm2[s.mxords - 1];
                    rh2 = 1.0 / (1.2 * std::pow(dm2, 1.0 / lm2) + 1.2e-6);
                } else {
                    const double dm2 = s.dsm * (s.cm1[s.nq - 1] / s.cm2[s.nq - 1]);
                    rh2 = 1.0 / (1.2 * std::pow(dm2, exsm) + 1.2e-6);
                }
                if (rh2 < s.ratio * rh1) return false;
            } else if (s.irflag == 1) {
                // Steps held down by the Adams stability limit while the error
                // estimates sit at roundoff level: the problem is stiff.
                rh2 = 2.0;
                nqm2 = std::min(s.nq, s.mxords);
            } else {
                return false;
            }
            s.icount = 20;
            s.meth = 2;
            s.miter = s.jtyp;
            s.pdlast = 0.0;
            s.nq = nqm2;
            rescale(rh2, false);
            return true;
        }
        int nqm1;
        double dm1, exm1;
        if (s.mxordn < s.nq) {
            nqm1 = s.mxordn;
            const int lm1 = s.mxordn + 1;
            exm1 = 1.0 / lm1;
            dm1 = vnorm(col(lm1 + 1)) / s.cm1[s.mxordn - 1];
        } else {
            nqm1 = s.nq;
            exm1 = exsm;
            dm1 = s.dsm * (s.cm2[s.nq - 1] / s.cm1[s.nq - 1]);
        }
        double rh1 = 1.0 / (1.2 * std::pow(dm1, exm1) + 1.2e-6);
        const double pdh = s.pdnorm * std::fabs(s.h);
        if (pdh * rh1 > 1e-5) rh1 = std::min(rh1, stability_limit(nqm1) / pdh);
        const double rh2 = 1.0 / (1.2 * std::pow(s.dsm, exsm) + 1.2e-6);
        if (rh1 * s.ratio < 5.0 * rh2) return false;
        // Not when the Adams error at the new step would be lost in roundoff.
        const double alpha = std::max(0.001, rh1);
        if (std::pow(alpha, exm1) * dm1 <= 1000.0 * s.uround * s.pnorm) return false;
        s.icount = 20;
        s.meth = 1;
        s.miter = 0;
        s.pdlast = 0.0;
        s.nq = nqm1;
        rescale(rh1, false);
        return true;
    }

    LSODA_STATE& s;
    const StepArrays& a;
};

}  // namespace

void LSODA_METHOD_COEFFICIENTS(int meth, double elco[12][13], double tesco[12][3]) {
    if (meth == 1)
        adams_coefficients(elco, tesco);
    else
        bdf_coefficients(elco, tesco);
}

void LSODA_STEP(LSODA_STATE& s, double* y, double* yh, int nyh, const double* ewt, double* savf,
                double* acor, double* wm, int* ipvt, LsodaRate f, LsodaJacobian jac, LsodaPrepare prepare,
                LsodaSolve solve) {
    const StepArrays arrays{y, yh, nyh, ewt, savf, acor, wm, ipvt, f, jac, prepare, solve};
    Stepper(s, arrays).run();
}

}  // namespace pelorin
