// The calling interface of lsoda: return codes, illegal input (never
// integrated, y and t unchanged), the silent stop after repeated misuse, the
// work-array lengths, continuation after an interruption, and intdy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chemistry/lsoda_fixture.hpp"
#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

// Exponential decay y' = -y from y = 1; its solution e^-t lets the tests below compare y with
// std::exp directly.
LsodaProblem decay_problem() {
    return LsodaProblem(1, [](double, const double* y, double* yd) { yd[0] = -y[0]; }, {1.0}, 1e-8, {1e-12});
}

// Runs `call` expecting the run to stop with status 1, writing nothing on
// the console or standard error; the stop's note names the cause.
void expect_silent_stop(const std::function<void()>& call, const std::string& cause) {
    // The capture must start before the call and be read after it. It covers standard error, while
    // outcome.console holds what went to the console.
    testing::internal::CaptureStderr();
    const StopOutcome outcome = run_until_stop(call);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.status, EXIT_INPUT_ERROR);
    EXPECT_EQ(outcome.console, "");
    EXPECT_NE(outcome.note.find(cause), std::string::npos) << outcome.note;
}

TEST(LsodaCalls, FirstCallsWithToutEqualToTDoNothingAndTheFifthStops) {
    LsodaProblem p = decay_problem();
    p.t = 2.0;
    for (int k = 1; k <= 4; ++k) {
        p.istate = 1;
        p.call(2.0);
        EXPECT_EQ(p.istate, 1) << k;
        EXPECT_EQ(p.y[0], 1.0);
        EXPECT_EQ(p.t, 2.0);
        EXPECT_EQ(p.rate_calls, 0);
    }
    p.istate = 1;
    expect_silent_stop([&] { p.call(2.0); }, "tout = t");
}

struct IllegalCase {
    std::string name;
    std::function<void(LsodaProblem&)> edit;
    double tout = 40.0;
};

TEST(LsodaCalls, IllegalInputIsNeverIntegrated) {
    // The edits act on three components that start at (1, 0, 0). Band widths matter only for a
    // banded jt and the optional inputs only with iopt = 1, so those cases set the switch as well.
    // An error weight is rtol*|y| + atol, so atol[1] = 0 with y[1] = 0 makes a weight of zero.
    const std::vector<IllegalCase> cases = {
        {"istate out of range", [](LsodaProblem& p) { p.istate = 4; }},
        {"istate 2 before any first call", [](LsodaProblem& p) { p.istate = 2; }},
        {"istate 3 before any first call", [](LsodaProblem& p) { p.istate = 3; }},
        {"itask 6", [](LsodaProblem& p) { p.itask = 6; }},
        {"neq 0", [](LsodaProblem& p) { p.n = 0; }},
        {"itol 5", [](LsodaProblem& p) { p.itol = 5; }},
        {"iopt 2", [](LsodaProblem& p) { p.iopt = 2; }},
        {"jt 3", [](LsodaProblem& p) { p.jt = 3; }},
        {"ml not below n", [](LsodaProblem& p) { p.jt = 5; p.iw(IW_ML) = 3; }},
        {"negative mu", [](LsodaProblem& p) { p.jt = 5; p.iw(IW_MU) = -1; }},
        {"negative rtol component", [](LsodaProblem& p) { p.rtol[2] = -1e-8; }},
        {"negative atol component", [](LsodaProblem& p) { p.atol[1] = -1e-12; }},
        {"zero atol on a zero component", [](LsodaProblem& p) { p.atol[1] = 0.0; }},
        {"negative hmax", [](LsodaProblem& p) { p.iopt = 1; p.rw(RW_HMAX) = -1.0; }},
        {"negative hmin", [](LsodaProblem& p) { p.iopt = 1; p.rw(RW_HMIN) = -1.0; }},
        {"negative mxstep", [](LsodaProblem& p) { p.iopt = 1; p.iw(IW_MXSTEP) = -1; }},
        {"ixpr 2", [](LsodaProblem& p) { p.iopt = 1; p.iw(IW_IXPR) = 2; }},
        {"h0 pointing away from tout", [](LsodaProblem& p) { p.iopt = 1; p.rw(RW_H0) = -1e-3; }},
        {"tcrit between t and tout", [](LsodaProblem& p) { p.itask = 4; p.rw(RW_TCRIT) = -1.0; }},
        // One spacing of the reals apart, below 2u*|t|.
        {"tout too close to t", [](LsodaProblem& p) { p.t = 1e20; }, std::nextafter(1e20, 2e20)},
    };
    for (const IllegalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new problem for each case: the loop makes far more than five illegal calls, so it
        // relies on the count starting afresh, and the istate 2 and 3 cases rely on no first call
        // being remembered.
        LsodaProblem p = stiff_kinetics_problem();
        c.edit(p);
        // Taken after the edit, because a case may move t itself, as the last one does.
        const std::vector<double> y0 = p.y;
        const double t0 = p.t;
        p.call(c.tout);
        EXPECT_EQ(p.istate, -3);
        EXPECT_EQ(p.y, y0);
        EXPECT_EQ(p.t, t0);
        EXPECT_EQ(lsoda_state().nst, 0);
    }
}

TEST(LsodaCalls, TooMuchAccuracyAtTheStartIsIllegalWithTheScaleFactor) {
    LsodaProblem p = stiff_kinetics_problem();
    // The first error weight becomes 1e-20*1 + 1e-20 = 2e-20, far below the relative precision of
    // a double, about 2.2e-16. TOLSF returns the factor by which the tolerances would have to
    // grow, hence above 1.
    p.rtol.assign(3, 1e-20);
    p.atol.assign(3, 1e-20);
    p.call(40.0);
    EXPECT_EQ(p.istate, -3);
    EXPECT_GT(p.rw(RW_TOLSF), 1.0);
    EXPECT_EQ(p.y, (std::vector<double>{1.0, 0.0, 0.0}));
}

TEST(LsodaCalls, ZeroToleranceOnANonZeroComponentIsAccepted) {
    struct Case {
        std::string name;
        double rtol, atol;
    };
    // With y = 1 at the start, one term keeps the weight positive: 1e-8*1 + 0 = 1e-8, or 0*1 +
    // 1e-10 = 1e-10.
    for (const Case& c : {Case{"zero atol", 1e-8, 0.0}, Case{"zero rtol", 0.0, 1e-10}}) {
        SCOPED_TRACE(c.name);
        LsodaProblem p = decay_problem();
        p.rtol[0] = c.rtol;
        p.atol[0] = c.atol;
        p.call(1.0);
        EXPECT_EQ(p.istate, 2);
        EXPECT_NEAR(p.y[0], std::exp(-1.0), 1e-6);
    }
}

TEST(LsodaCalls, SixthConsecutiveIllegalCallStopsAndAGoodCallResetsTheCount) {
    LsodaProblem p = decay_problem();
    // Only itol is wrong here: istate goes back to 1 because the previous call changed it, and
    // tout = t + 1 stays clear of the tout = t case.
    auto illegal_call = [&] {
        p.itol = 7;
        p.istate = 1;
        p.call(p.t + 1.0);
    };
    for (int k = 0; k < 5; ++k) {
        illegal_call();
        ASSERT_EQ(p.istate, -3);
    }
    // One accepted call ends the run of five. Without a reset the next illegal call would be the
    // sixth and stop, so the five that follow show the count began again.
    p.itol = 4;
    p.istate = 1;
    p.call(p.t + 1.0);
    ASSERT_EQ(p.istate, 2);
    for (int k = 0; k < 5; ++k) {
        illegal_call();
        ASSERT_EQ(p.istate, -3);
    }
    expect_silent_stop(illegal_call, "itol");
}

TEST(LsodaCalls, StepLimitInterruptsAndContinuationHasAFreshAllowance) {
    LsodaProblem p = stiff_kinetics_problem();
    p.iopt = 1;
    p.iw(IW_MXSTEP) = 10;
    p.call(40.0);
    ASSERT_EQ(p.istate, -1);
    EXPECT_EQ(p.iw(IW_NST), 10);
    EXPECT_EQ(p.t, p.rw(RW_TCUR));
    EXPECT_LT(p.t, 40.0);
    const double t10 = p.t;
    // Setting istate back to 2 resumes the run. NST counts over the whole integration, so 20
    // afterwards means the second call took ten more steps of its own.
    p.istate = 2;
    p.call(40.0);
    ASSERT_EQ(p.istate, -1);
    EXPECT_EQ(p.iw(IW_NST), 20);
    EXPECT_GT(p.t, t10);
}

// The eight-species chain y1 -> y2 -> ... -> y8 with rates 1, 10, ..., 1e6:
// stiff, so it switches to BDF.
LsodaProblem stiff_chain() {
    return LsodaProblem(
        8,
        [](double, const double* y, double* yd) {
            // At the top of the loop k is the rate into species i: i = 1 gives 1*y[0] - 10*y[1], i
            // = 6 gives 1e5*y[5] - 1e6*y[6]. It leaves the loop as 1e6, the rate into the last
            // species, which has no loss.
            double k = 1.0;
            yd[0] = -k * y[0];
            for (int i = 1; i < 7; ++i) {
                yd[i] = k * y[i - 1] - 10.0 * k * y[i];
                k *= 10.0;
            }
            yd[7] = k * y[6];
        },
        {1, 0, 0, 0, 0, 0, 0, 0}, 1e-6, std::vector<double>(8, 1e-10));
}

TEST(LsodaCalls, RworkLongEnoughForAdamsOnlyStopsRightAfterTheSwitch) {
    struct Case {
        std::string name;
        std::function<LsodaProblem()> make;
        int mxordn;  // 0: defaults
        int lrw;
    };
    // Order 1 needs loose tolerances to meet the stability limit soon.
    auto loose_kinetics = [] { return LsodaProblem(3, stiff_kinetics, {1.0, 0.0, 0.0}, 1e-4, {1e-8, 1e-8, 1e-8}); };
    // Adams needs 20 + (order + 1)*n + 3*n reals: 35 for order 1 with n = 3, and 148 for order 12
    // with n = 8. BDF up to order 5 needs 22 + 6*n + n*n + 3*n, that is 58 and 158, so both
    // lengths fall short at the switch.
    const std::vector<Case> cases = {
        {"stiff kinetics, Adams order 1", loose_kinetics, 1, 20 + 2 * 3 + 3 * 3},
        {"eight-species chain, defaults", stiff_chain, 0, 20 + 16 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LsodaProblem p = c.make();
        if (c.mxordn > 0) {
            p.iopt = 1;
            p.iw(IW_MXORDN) = c.mxordn;
        }
        const double tout = 40.0;
        p.call(tout, c.lrw);
        // Stops at the step limit are resumed, at most 20 times; another istate ends the loop and
        // is judged by the assertion.
        for (int k = 0; k < 20 && p.istate == -1; ++k) {
            p.istate = 2;
            p.call(tout, c.lrw);
        }
        ASSERT_EQ(p.istate, -7);
        EXPECT_EQ(p.iw(IW_MUSED), 1);  // the step was an Adams step ...
        EXPECT_EQ(p.iw(IW_MCUR), 2);   // ... that decided to switch
        EXPECT_EQ(p.t, p.rw(RW_TSW));  // returned with the solution of that step
        EXPECT_EQ(p.t, p.rw(RW_TCUR));
        EXPECT_LT(p.t, tout);
        EXPECT_LT(c.lrw, p.iw(IW_LENRW));

        // Given the full length, the same problem continues on BDF.
        p.istate = 3;
        // istate 3 announces changed inputs but keeps the solution, so the run goes on from TSW
        // instead of starting over.
        p.integrate(tout);
        EXPECT_EQ(p.istate, 2);
        EXPECT_EQ(p.iw(IW_MUSED), 2);
        if (p.n == 3) {
            EXPECT_LE(relative_error(p.y[0], 0.7158270687), 1e-3);
        }
    }
}

TEST(LsodaCalls, ReportedLengthsAndTheShortArrayWarning) {
    // Below n = 7 the Adams part is the longer one, so one real short of
    // lenrw is short for Adams too: illegal. From n = 7 on it only warns
    // (flag 2: short for BDF, not yet needed).
    struct Case {
        int n;
        int short_by;
        int istate;
        int insufr;
    };
    for (const Case& c : {Case{1, 0, 2, 0}, Case{1, 1, -3, 0}, Case{3, 0, 2, 0}, Case{3, 1, -3, 0},
                          Case{12, 0, 2, 0}, Case{12, 1, 2, 2}}) {
        const int n = c.n;
        SCOPED_TRACE("n = " + std::to_string(n) + ", short by " + std::to_string(c.short_by));
        // n = 1 gives max(33, 29) + 3 = 36, n = 3 gives max(59, 49) + 9 = 68, and n = 12 gives
        // max(176, 238) + 36 = 274. One less, 273, still covers the 212 that Adams needs.
        const int lenrw = std::max(20 + 13 * n, 22 + 6 * n + n * n) + 3 * n;
        const int leniw = 20 + n;
        LsodaProblem p(n, [n](double, const double* y, double* yd) {
            for (int i = 0; i < n; ++i) yd[i] = -(i + 1) * y[i];
        }, std::vector<double>(n, 1.0), 1e-6, std::vector<double>(n, 1e-10));
        p.call(1.0, lenrw - c.short_by, leniw);
        EXPECT_EQ(p.istate, c.istate);
        EXPECT_EQ(p.iw(IW_LENRW), lenrw);
        EXPECT_EQ(p.iw(IW_LENIW), leniw);
        // The flags are compared only for accepted calls; the reported lengths above must be right
        // for rejected ones too.
        if (c.istate == 2) {
            EXPECT_EQ(lsoda_state().insufr, c.insufr);
            EXPECT_EQ(lsoda_state().insufi, 0);
        }
    }
}

TEST(LsodaCalls, EveryToleranceFormGivesTheSameIntegration) {
    // itol 1 to 4 with equal values everywhere: bit for bit the same run.
    std::vector<double> first;
    int first_nst = 0;
    for (int itol = 1; itol <= 4; ++itol) {
        SCOPED_TRACE("itol " + std::to_string(itol));
        // All entries of a tolerance are equal, so reading one value or the whole array gives
        // identical weights and exact comparison holds.
        LsodaProblem p(3, stiff_kinetics, {1.0, 0.0, 0.0}, 1e-6, {1e-10, 1e-10, 1e-10});
        p.itol = itol;
        p.call(40.0);
        ASSERT_EQ(p.istate, 2);
        if (itol == 1) {
            first = p.y;
            first_nst = p.iw(IW_NST);
        }
        EXPECT_EQ(p.y, first);
        EXPECT_EQ(p.iw(IW_NST), first_nst);
    }
}

TEST(LsodaCalls, IntdyChecksOrderAndTimeAndInterpolatesWithinTheLastStep) {
    LsodaProblem p = decay_problem();
    p.itask = 2;
    for (int k = 0; k < 30; ++k) {
        p.call(10.0);
        ASSERT_EQ(p.istate, 2);
    }
    const LSODA_STATE& s = lsoda_state();
    ASSERT_GT(s.nq, 1);
    // lyh is a 1-based position in rwork, hence the - 1; intdy interpolates from this history
    // array.
    const double* yh = p.rwork.data() + (s.lyh - 1);
    const double u = std::numeric_limits<double>::epsilon();
    // Start of the last step, less a rounding allowance of 100 u, about 2.2e-14 relative. The
    // rejected case lies a further 1e-9*tcur below, well clear of that allowance.
    const double t_low = s.tcur - s.hu - 100.0 * u * (s.tcur + s.hu);
    struct Case {
        std::string name;
        double t;
        int k;
        int iflag;
    };
    const std::vector<Case> cases = {
        {"k above the order", s.tcur, s.nq + 1, -1},
        {"negative k", s.tcur, -1, -1},
        {"t beyond tcur", s.tcur + 1e-9 * s.tcur, 0, -2},
        {"t before the last step", t_low - 1e-9 * s.tcur, 0, -2},
        {"t at the start of the last step", s.tcur - s.hu, 0, 0},
        {"first derivative at tcur", s.tcur, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values: a rejected request must leave dky at -12345, and 99 is no expected flag,
        // so an iflag left unset is noticed.
        double dky = -12345.0;
        int iflag = 99;
        intdy(s, c.t, c.k, yh, s.nyh, &dky, iflag);
        EXPECT_EQ(iflag, c.iflag);
        if (c.iflag != 0) {
            EXPECT_EQ(dky, -12345.0);
        } else {
            // y = e^-t and y' = -e^-t, to the integration's accuracy.
            const double expected = (c.k == 0 ? 1.0 : -1.0) * std::exp(-c.t);
            EXPECT_NEAR(dky, expected, 1e-6 * std::exp(-c.t));
        }
    }
}

}  // namespace
}  // namespace pelorin::test
