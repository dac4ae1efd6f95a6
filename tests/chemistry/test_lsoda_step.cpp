// The step machinery: repeated error-test failures, convergence failures of
// a singular iteration matrix, the smallest step, the limits on a change of
// step size and the first step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chemistry/lsoda_fixture.hpp"

namespace pelorin::test {
namespace {

// A value in [-1, 1) that changes completely with every bit of t.
double scramble(double t) {
    std::uint64_t z = std::bit_cast<std::uint64_t>(t) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// y' = -y in both components for the first `smooth_calls` calls; after that
// the second component's rate jumps with every new time (the same value at
// the same time, so the corrector converges and the error test fails).
struct JumpingRate {
    int smooth_calls;
    int calls = 0;
    int order_at_jump = 0;
    std::vector<double> jump_times;  // times asked for after the jump, repeats collapsed
    void operator()(double t, const double* y, double* yd) {
        ++calls;
        yd[0] = -y[0];
        yd[1] = -y[1];
        if (calls <= smooth_calls) return;
        if (jump_times.empty()) order_at_jump = lsoda_state().nq;
        if (jump_times.empty() || jump_times.back() != t) jump_times.push_back(t);
        yd[1] = 1e30 * scramble(t);
    }
};

LsodaProblem jumping_problem(JumpingRate& rate) {
    return LsodaProblem(2, [&rate](double t, const double* y, double* yd) { rate(t, y, yd); }, {1.0, 1.0}, 1e-8,
                        {1e-12, 1e-12});
}

TEST(LsodaStep, TenErrorTestFailuresEndTheStepAtOrderOneWithTenfoldCuts) {
    JumpingRate rate{60, 0, 0, {}};
    LsodaProblem p = jumping_problem(rate);
    p.call(10.0);
    ASSERT_EQ(p.istate, -4);
    EXPECT_EQ(p.iw(IW_IMXER), 2);
    EXPECT_GT(rate.order_at_jump, 1);
    EXPECT_EQ(p.iw(IW_NQCUR), 1);
    EXPECT_EQ(p.t, p.rw(RW_TCUR));  // the last accepted step
    EXPECT_EQ(p.y[0], p.rwork[lsoda_state().lyh - 1]);
    EXPECT_NEAR(p.y[0], std::exp(-p.t), 1e-7);

    // Attempts 1 to 3 at their own times; from the third failure on, each
    // retry is preceded by one rate call at the last accepted time.
    const double told = p.t;
    std::vector<double> attempts;
    for (double t : rate.jump_times)
        if (t != told) attempts.push_back(t);
    ASSERT_EQ(attempts.size(), 10u);
    const int restarts = static_cast<int>(rate.jump_times.size() - attempts.size());
    EXPECT_EQ(restarts, 7);
    for (int k = 3; k < 10; ++k)
        EXPECT_NEAR((attempts[k] - told) / (attempts[k - 1] - told), 0.1, 1e-6) << "attempt " << k + 1;
}

TEST(LsodaStep, AFailureAtTheSmallestStepEndsTheStepAtOnce) {
    JumpingRate rate{60, 0, 0, {}};
    LsodaProblem p = jumping_problem(rate);
    p.iopt = 1;
    const double hmin = 1e-4;
    p.rw(RW_HMIN) = hmin;
    p.call(10.0);
    ASSERT_EQ(p.istate, -4);
    const double told = p.t;
    std::vector<double> attempts;
    for (double t : rate.jump_times)
        if (t != told) attempts.push_back(t);
    ASSERT_LT(attempts.size(), 10u);
    EXPECT_NEAR(attempts.back() - told, hmin, 1e-9);
    for (double t : attempts) EXPECT_GE(t - told, hmin * (1.0 - 1e-9));
}

// A prepare routine that reports every matrix singular, recording h.
std::vector<double> prepared_steps;
void singular_prepare(LSODA_STATE& s, double*, const double*, int, const double*, double*, const double*, double*,
                      int*, LsodaRate, LsodaJacobian) {
    prepared_steps.push_back(s.h);
    s.ier = 1;
}

// The stiff kinetics problem run until the step that has just switched to
// BDF; the next step forms the first matrix.
LsodaProblem problem_at_switch_to_bdf() {
    LsodaProblem p = stiff_kinetics_problem();
    p.itask = 2;
    for (int k = 0; k < 1000; ++k) {
        p.call(40.0);
        if (p.istate != 2 || p.iw(IW_MCUR) == 2) break;
    }
    return p;
}

void step_with_singular_matrix(LsodaProblem& p) {
    LSODA_STATE& s = lsoda_state();
    double* rw = p.rwork.data();
    LSODA_STEP(s, p.y.data(), rw + (s.lyh - 1), s.nyh, rw + (s.lewt - 1), rw + (s.lsavf - 1), rw + (s.lacor - 1),
               rw + (s.lwm - 1), p.iwork.data() + IW_FIXED, [&p](const int&, double t, const double* y, double* yd) {
                   p.rate(t, y, yd);
               }, {}, singular_prepare, LSODA_CORRECTOR_SOLVE);
}

TEST(LsodaStep, SingularMatrixOnEveryAttemptQuartersTheStepTenTimes) {
    LsodaProblem p = problem_at_switch_to_bdf();
    ASSERT_EQ(p.istate, 2);
    ASSERT_EQ(p.iw(IW_MCUR), 2);
    LSODA_STATE& s = lsoda_state();
    const double tcur = s.tcur;
    const std::vector<double> y_accepted(p.rwork.begin() + (s.lyh - 1), p.rwork.begin() + (s.lyh - 1) + 3);
    prepared_steps.clear();
    step_with_singular_matrix(p);
    EXPECT_EQ(s.kflag, -2);
    EXPECT_EQ(s.jstart, 1);
    EXPECT_EQ(s.tcur, tcur);
    ASSERT_EQ(prepared_steps.size(), 10u);
    for (int k = 1; k < 10; ++k) EXPECT_EQ(prepared_steps[k], 0.25 * prepared_steps[k - 1]) << k;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p.rwork[s.lyh - 1 + i], y_accepted[i], 1e-13 * std::fabs(y_accepted[i])) << i;
}

TEST(LsodaStep, SingularMatrixAtTheSmallestStepEndsAtOnce) {
    LsodaProblem p = problem_at_switch_to_bdf();
    ASSERT_EQ(p.iw(IW_MCUR), 2);
    LSODA_STATE& s = lsoda_state();
    const double h = s.h;
    s.hmin = h / 10.0;
    prepared_steps.clear();
    step_with_singular_matrix(p);
    EXPECT_EQ(s.kflag, -2);
    // h, h/4, then held at hmin (not h/16), where the failure ends the step.
    ASSERT_EQ(prepared_steps.size(), 3u);
    EXPECT_EQ(prepared_steps[1], 0.25 * h);
    EXPECT_NEAR(prepared_steps[2], h / 10.0, 1e-15 * h);
}

TEST(LsodaStep, FirstChangeOfStepMayReachTenThousandLaterOnesTen) {
    // y' = cos t from a tiny first step: the first change (after the second
    // step) is capped at 10000, every later one after a success at 10.
    LsodaProblem p(1, [](double t, const double*, double* yd) { yd[0] = std::cos(t); }, {0.0}, 1e-9, {1e-12});
    p.itask = 2;
    p.iopt = 1;
    p.rw(RW_H0) = 1e-10;
    for (int step = 1; step <= 300 && p.t < 30.0; ++step) {
        p.call(30.0);
        ASSERT_EQ(p.istate, 2);
        const double ratio = p.rw(RW_HCUR) / p.rw(RW_HU);
        if (step == 1) {
            EXPECT_EQ(p.rw(RW_HU), 1e-10);
            EXPECT_EQ(ratio, 1.0);  // no change is considered after the first step
        } else if (step == 2) {
            EXPECT_NEAR(ratio, 10000.0, 1e-9);
        } else if (lsoda_state().nerr_step == 0 && lsoda_state().ncf == 0) {
            EXPECT_LE(ratio, 10.0 * (1.0 + 1e-12)) << "step " << step;
        }
    }
}

TEST(LsodaStep, NoStepChangeBelowTenPercentAfterASuccess) {
    // On BDF (no stability limit) a step without failures either keeps h or
    // raises it by 10 percent or more: a smaller ratio, and any cut, is
    // deferred.
    LsodaProblem p = stiff_kinetics_problem();
    p.itask = 2;
    int kept = 0, changed = 0;
    for (int step = 1; step <= 3000 && p.t < 1e5; ++step) {
        p.call(1e5);
        ASSERT_EQ(p.istate, 2);
        const LSODA_STATE& s = lsoda_state();
        if (p.iw(IW_MUSED) != 2 || p.iw(IW_MCUR) != 2 || s.nerr_step != 0 || s.ncf != 0) continue;
        const double ratio = p.rw(RW_HCUR) / p.rw(RW_HU);
        if (ratio == 1.0) {
            ++kept;
            continue;
        }
        ++changed;
        EXPECT_GE(ratio, 1.1 * (1.0 - 1e-12)) << "step " << step;
        EXPECT_LE(ratio, 10.0 * (1.0 + 1e-12)) << "step " << step;
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(changed, 10);
}

TEST(LsodaStep, FirstStepIsAdamsOrderOneWithinTheIntervalTowardsTout) {
    struct Case {
        std::string name;
        double t0, tout;
    };
    const std::vector<Case> cases = {
        {"forward", 0.0, 10.0},
        {"backward", 0.0, -10.0},
        {"short interval far from zero: the whole interval", 5.0, 5.000001},
        {"tiny interval at zero", 0.0, 1e-14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LsodaProblem p = LsodaProblem(1, [](double, const double* y, double* yd) { yd[0] = -y[0]; }, {1.0}, 1e-6,
                                      {1e-10});
        p.t = c.t0;
        p.itask = 2;
        p.call(c.tout);
        ASSERT_EQ(p.istate, 2);
        EXPECT_EQ(p.iw(IW_NST), 1);
        EXPECT_EQ(p.iw(IW_NQU), 1);
        EXPECT_EQ(p.iw(IW_MUSED), 1);
        const double hu = p.rw(RW_HU);
        EXPECT_LE(std::fabs(hu), std::fabs(c.tout - c.t0));
        EXPECT_GT(hu * (c.tout - c.t0), 0.0);
    }
}

}  // namespace
}  // namespace pelorin::test
