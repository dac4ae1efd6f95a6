// The settings of lsoda beyond the reaction package's own: the tasks 2 to 5
// (single steps, overshoot, a time not to be passed), the optional inputs,
// a continuation with changed inputs, and the four Jacobian types.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "chemistry/lsoda_fixture.hpp"

namespace pelorin::test {
namespace {

// y' = -y, recording the largest time the rate routine is asked about.
struct DecayWithWatch {
    // The rate routine is also called at trial points within a step, so this maximum reveals an
    // overshoot that the returned t would hide. It starts below any time used here.
    double latest = -1e300;
    LsodaProblem make() {
        return LsodaProblem(1, [this](double t, const double* y, double* yd) {
            latest = std::max(latest, t);
            yd[0] = -y[0];
        }, {1.0}, 1e-8, {1e-12});
    }
};

TEST(LsodaTasks, SingleStepsAndOvershoot) {
    DecayWithWatch w;
    LsodaProblem p = w.make();
    p.itask = 2;  // one step per call, returned at tcur
    double t_prev = 0.0;
    for (int k = 1; k <= 5; ++k) {
        p.call(10.0);
        ASSERT_EQ(p.istate, 2);
        EXPECT_EQ(p.iw(IW_NST), k);
        EXPECT_EQ(p.t, p.rw(RW_TCUR));
        EXPECT_GT(p.t, t_prev);
        t_prev = p.t;
    }
    p.itask = 3;  // steps until tcur reaches tout, returned at tcur
    const double tout = p.t + 0.5;
    p.call(tout);
    ASSERT_EQ(p.istate, 2);
    EXPECT_GE(p.t, tout);
    EXPECT_EQ(p.t, p.rw(RW_TCUR));
    EXPECT_LT(p.t - p.rw(RW_HU), tout);  // the step before had not reached it
    // y belongs to the returned t, which may lie past tout, so the exact value is taken at p.t.
    EXPECT_NEAR(p.y[0], std::exp(-p.t), 1e-7 * std::exp(-p.t));
}

TEST(LsodaTasks, CriticalTimeIsNeverPassed) {
    const double tcrit = 1.5;
    {
        SCOPED_TRACE("itask 4: interpolated outputs up to tcrit, then tcrit itself");
        DecayWithWatch w;
        LsodaProblem p = w.make();
        p.itask = 4;
        p.rw(RW_TCRIT) = tcrit;
        // The integrator may step past 1.0 as long as it stays within tcrit; y is then
        // interpolated back, so t comes out as exactly 1.0.
        p.call(1.0);
        ASSERT_EQ(p.istate, 2);
        EXPECT_EQ(p.t, 1.0);
        p.call(tcrit);
        ASSERT_EQ(p.istate, 2);
        EXPECT_EQ(p.t, tcrit);
        EXPECT_NEAR(p.y[0], std::exp(-tcrit), 1e-7);
        EXPECT_LE(w.latest, tcrit);
        p.call(2.0);  // tout beyond tcrit
        EXPECT_EQ(p.istate, -3);
    }
    {
        SCOPED_TRACE("itask 5: single steps ending exactly at tcrit");
        DecayWithWatch w;
        LsodaProblem p = w.make();
        p.itask = 5;
        p.rw(RW_TCRIT) = tcrit;
        int calls = 0;
        do {
            // tout stays 1.0 although t goes on to 1.5: with itask 5 each call returns after one
            // step, and the loop ends at tcrit. The limit of 1000 keeps a failure from looping for
            // ever.
            p.call(1.0);
            ASSERT_EQ(p.istate, 2);
            EXPECT_LE(p.t, tcrit);
        } while (p.t != tcrit && ++calls < 1000);
        EXPECT_EQ(p.t, tcrit);
        EXPECT_LE(w.latest, tcrit);
        EXPECT_NEAR(p.y[0], std::exp(-tcrit), 1e-7);
    }
}

// Runs with itask 2 and checks every step.
struct OptionCase {
    std::string name;
    std::function<LsodaProblem()> make;
    std::function<void(LsodaProblem&)> options;
    double tout;
    std::function<void(LsodaProblem&, int step)> check_step;
};

// The solution is (cos t, -sin t). The eigenvalues are +i and -i, so the problem is not stiff, and
// the order case can require Adams on every step.
LsodaProblem oscillator() {
    return LsodaProblem(2, [](double, const double* y, double* yd) {
        yd[0] = y[1];
        yd[1] = -y[0];
    }, {1.0, 0.0}, 1e-10, {1e-12, 1e-12});
}

TEST(LsodaOptionalInputs, HoldOnEveryStep) {
    // HU, NQU and MUSED describe the step just taken. h0 fixes only the first step, so later ones
    // go unchecked; mxords binds only on BDF, so the Adams steps before the switch are passed
    // over.
    const std::vector<OptionCase> cases = {
        {"h0 is the first step",
         [] { return DecayWithWatch().make(); },
         [](LsodaProblem& p) { p.rw(RW_H0) = 1e-5; }, 1.0,
         [](LsodaProblem& p, int step) {
             if (step == 1) {
                 EXPECT_EQ(p.rw(RW_HU), 1e-5);
             }
         }},
        {"hmax bounds every step",
         [] { return DecayWithWatch().make(); },
         [](LsodaProblem& p) { p.rw(RW_HMAX) = 0.05; }, 2.0,
         [](LsodaProblem& p, int) { EXPECT_LE(std::fabs(p.rw(RW_HU)), 0.05 * (1.0 + 1e-14)); }},  // up to rounding
        {"mxordn bounds the Adams order",
         oscillator, [](LsodaProblem& p) { p.iw(IW_MXORDN) = 3; }, 10.0,
         [](LsodaProblem& p, int) {
             EXPECT_LE(p.iw(IW_NQU), 3);
             EXPECT_EQ(p.iw(IW_MUSED), 1);
         }},
        {"mxords bounds the BDF order",
         stiff_kinetics_problem, [](LsodaProblem& p) { p.iw(IW_MXORDS) = 2; }, 40.0,
         [](LsodaProblem& p, int) {
             if (p.iw(IW_MUSED) == 2) {
                 EXPECT_LE(p.iw(IW_NQU), 2);
             }
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        LsodaProblem p = c.make();
        // Without iopt = 1 lsoda would ignore the optional inputs that c.options writes.
        p.iopt = 1;
        c.options(p);
        p.itask = 2;
        int step = 0;
        // A single step can end past tout, so the loop tests t itself. If the cap of 5000 steps
        // ends it first, the check after the loop fails.
        while (p.t < c.tout && step < 5000) {
            p.call(c.tout);
            ASSERT_EQ(p.istate, 2);
            c.check_step(p, ++step);
        }
        EXPECT_GE(p.t, c.tout);
    }
}

TEST(LsodaOptionalInputs, MaximumOrdersStillReachTheSolution) {
    LsodaProblem p = stiff_kinetics_problem();
    p.iopt = 1;
    p.iw(IW_MXORDS) = 2;
    p.iw(IW_MXORDN) = 4;
    p.integrate(40.0);
    ASSERT_EQ(p.istate, 2);
    EXPECT_LE(relative_error(p.y[0], 0.7158270687), 1e-5);
    EXPECT_LE(relative_error(p.y[1], 9.185534765e-6), 1e-4);
}

TEST(LsodaContinuation, ChangedJacobianTypeTakesEffect) {
    // Start with difference Jacobians, continue with the exact one.
    int jacobian_calls = 0;
    auto jacobian = [&](const int&, double, const double* y, int, int, double* pd, int ld) {
        ++jacobian_calls;
        auto at = [&](int i, int j) -> double& { return pd[(i - 1) + (j - 1) * ld]; };
        // Entries (3,1) and (3,3) are zero and not written, which relies on pd being cleared
        // before the call. Each column sums to zero, as the total is conserved: in column 2,
        // 1e4*y3 + 6e7*y2 cancels the entry of row 2.
        at(1, 1) = -0.04;
        at(1, 2) = 1e4 * y[2];
        at(1, 3) = 1e4 * y[1];
        at(3, 2) = 6e7 * y[1];
        at(2, 1) = 0.04;
        at(2, 2) = -1e4 * y[2] - 6e7 * y[1];
        at(2, 3) = -1e4 * y[1];
    };
    LsodaProblem p = stiff_kinetics_problem();
    p.integrate(1.0);
    ASSERT_EQ(p.istate, 2);
    ASSERT_EQ(p.iw(IW_MUSED), 2);
    const int nje_before = p.iw(IW_NJE);
    p.jac = jacobian;
    p.jt = 1;
    // istate 3 makes lsoda take up the new jt while continuing from t = 1; istate 2 would declare
    // the inputs unchanged.
    p.istate = 3;
    p.integrate(40.0);
    ASSERT_EQ(p.istate, 2);
    EXPECT_GT(jacobian_calls, 0);
    // NJE runs on across the change, so equality means that every matrix formed since came from
    // the routine and none from differences.
    EXPECT_EQ(p.iw(IW_NJE) - nje_before, jacobian_calls);
    EXPECT_LE(relative_error(p.y[0], 0.7158270687), 1e-5);
    EXPECT_LE(relative_error(p.y[2], 0.2841637457), 1e-5);
}

// y' = k (y_{j-1} - 2 y_j + y_{j+1}), zero at both ends, started on the
// slowest eigenvector sin(j pi/(n+1)): it decays as exp(-4k sin^2(pi/(2(n+1))) t).
// The fast modes (down to -4k, against about -3.8 for the slowest) make it stiff.
TEST(LsodaJacobianTypes, AllFourReachTheClosedFormOfAStiffDiffusionChain) {
    const int n = 50;
    const double k = 1000.0, tout = 1.0;
    const double pi = std::numbers::pi;
    auto diffusion = [=](double, const double* y, double* yd) {
        for (int j = 0; j < n; ++j) {
            const double left = j > 0 ? y[j - 1] : 0.0;
            const double right = j < n - 1 ? y[j + 1] : 0.0;
            yd[j] = k * (left - 2.0 * y[j] + right);
        }
    };
    int jacobian_calls = 0;
    auto jacobian = [&](const int&, double, const double*, int ml, int mu, double* pd, int ld) {
        ++jacobian_calls;
        for (int j = 1; j <= n; ++j)
            for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) {
                // A full matrix is announced by ml = mu = 0, even though IW_ML and IW_MU are set
                // to 1 for every jt below. In band form with ml = mu = 1 the row is i - j + 2:
                // superdiagonal in row 1, diagonal in row 2, subdiagonal in row 3.
                const int row = (ml == 0 && mu == 0) ? i : i - j + mu + 1;
                pd[(row - 1) + (j - 1) * ld] = (i == j ? -2.0 : 1.0) * k;
            }
    };
    std::vector<double> y0(n);
    for (int j = 1; j <= n; ++j) y0[j - 1] = std::sin(j * pi / (n + 1));
    // With n = 50 and k = 1000 the exponent is -4000*sin^2(pi/102), about -3.79, so every
    // component shrinks to roughly 0.0225 of its start and the sine shape is kept.
    const double decay = std::exp(-4.0 * k * std::pow(std::sin(pi / (2.0 * (n + 1))), 2) * tout);
    for (int jt : {1, 2, 4, 5}) {
        SCOPED_TRACE("jt " + std::to_string(jt));
        LsodaProblem p(n, diffusion, y0, 1e-8, std::vector<double>(n, 1e-12));
        p.jt = jt;
        p.jac = jacobian;
        p.iw(IW_ML) = 1;
        p.iw(IW_MU) = 1;
        jacobian_calls = 0;
        p.integrate(tout);
        ASSERT_EQ(p.istate, 2);
        for (int j = 0; j < n; ++j) EXPECT_LE(relative_error(p.y[j], y0[j] * decay), 1e-6) << j;
        EXPECT_EQ(p.iw(IW_MUSED), 2);
        EXPECT_GT(p.iw(IW_NJE), 0);
        EXPECT_EQ(jacobian_calls, (jt == 1 || jt == 4) ? p.iw(IW_NJE) : 0);
        // NFE must include the calls spent on difference Jacobians: n = 50 for each full matrix
        // with jt 2, but only ml + mu + 1 = 3 for each banded one with jt 5.
        EXPECT_EQ(p.iw(IW_NFE), p.rate_calls);
    }
}

}  // namespace
}  // namespace pelorin::test
