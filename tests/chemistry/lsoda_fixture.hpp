#pragma once
// One integration problem for the tests of lsoda: work arrays sized as the
// reaction package sizes them (enough for both methods with a full
// Jacobian), a fresh integrator state, and a call that continues after
// istate -1 as the reaction package does.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "chemistry/lsoda.hpp"

namespace pelorin::test {

using RateFunction = std::function<void(double t, const double* y, double* ydot)>;

struct LsodaProblem {
    int n = 1;
    RateFunction rate;
    std::vector<double> y;     // initial values, then the solution
    double t = 0.0;
    int itol = 4;
    std::vector<double> rtol;  // one or n values, by itol
    std::vector<double> atol;
    int itask = 1;
    int istate = 1;
    int iopt = 0;
    int jt = 2;
    LsodaJacobian jac;
    std::vector<double> rwork;
    std::vector<int> iwork;
    int rate_calls = 0;

    LsodaProblem(int count, RateFunction f, std::vector<double> y0, double rtol_all, std::vector<double> atol_each)
        : n(count), rate(std::move(f)), y(std::move(y0)), rtol(count, rtol_all), atol(std::move(atol_each)),
          rwork(22 + count * std::max(16, count + 9), 0.0), iwork(20 + count, 0) {
        lsoda_state() = LSODA_STATE{};
    }

    double& rw(int position) { return rwork[position - 1]; }
    int& iw(int position) { return iwork[position - 1]; }

    // One call of lsoda towards tout.
    void call(double tout, int lrw = -1, int liw = -1) {
        auto f = [this](const int&, double tt, const double* yy, double* yd) {
            ++rate_calls;
            rate(tt, yy, yd);
        };
        lsoda(f, n, y.data(), t, tout, itol, rtol.data(), atol.data(), itask, istate, iopt, rwork.data(),
              lrw < 0 ? static_cast<int>(rwork.size()) : lrw, iwork.data(),
              liw < 0 ? static_cast<int>(iwork.size()) : liw, jac, jt);
    }

    // Calls until tout is reached, continuing with istate 2 after each -1
    // (at most `continuations` times). Returns the number of calls.
    int integrate(double tout, int continuations = 50) {
        int calls = 0;
        for (;;) {
            call(tout);
            ++calls;
            if (istate != -1 || calls > continuations) return calls;
            istate = 2;
        }
    }
};

inline double relative_error(double computed, double reference) {
    return std::fabs(computed - reference) / std::fabs(reference);
}

// The three-species stiff kinetics problem.
inline void stiff_kinetics(double, const double* y, double* ydot) {
    ydot[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    ydot[2] = 3e7 * y[1] * y[1];
    ydot[1] = -ydot[0] - ydot[2];
}

inline LsodaProblem stiff_kinetics_problem() {
    return LsodaProblem(3, stiff_kinetics, {1.0, 0.0, 0.0}, 1e-8, {1e-12, 1e-16, 1e-12});
}

}  // namespace pelorin::test
