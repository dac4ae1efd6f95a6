// lsoda on problems with known solutions: closed forms, and the published
// solution of the three-species stiff kinetics problem. Each row states what
// a user relies on: the accuracy at tout, the method the run ends on, and a
// bound on the work where a missing method switch would show.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "chemistry/lsoda_fixture.hpp"

namespace pelorin::test {
namespace {

// Runs the solver on small systems whose answers are known and checks its results and its
// statistics. A table holds one row per problem, and a single loop builds each problem, integrates
// it to its end time and applies the row's bounds, skipping a bound given as 0. The remaining
// tests build the same chain and stiff kinetics problems again to check what the table leaves out:
// a conserved sum, the switch of method, and going on after the step limit.
constexpr double kPi = std::numbers::pi;

// An expected component: relative or absolute bound on its error.
struct Expected {
    double value;
    double tol;
    bool relative;
};
Expected relative(double value, double tol) { return {value, tol, true}; }
Expected absolute(double value, double tol) { return {value, tol, false}; }

struct ReferenceCase {
    std::string name;
    // A factory rather than a problem, so that each run starts from fresh initial values and
    // solver settings.
    std::function<LsodaProblem()> make;
    double tout;
    std::vector<Expected> expected;
    // 1 is Adams, 2 is BDF, compared with the method of the last successful step.
    int last_method;     // 0: either
    int max_steps;       // 0: no bound
    int min_last_order;  // 0: no bound
};

LsodaProblem bateman() {
    return LsodaProblem(
        3,
        [](double, const double* y, double* yd) {
            // The three rates add up to zero, so the sum of the components stays at its initial 1.
            yd[0] = -1.0 * y[0];
            yd[1] = 1.0 * y[0] - 0.1 * y[1];
            yd[2] = 0.1 * y[1];
        },
        {1.0, 0.0, 0.0}, 1e-8, {1e-12, 1e-12, 1e-12});
}

// A -> B -> C with k1 = 1, k2 = 0.1: 1e-6 relative, 1e-12 absolute for
// values below 1e-6.
std::vector<Expected> bateman_expected(double t) {
    // These must equal the constants written into the rates of bateman().
    const double k1 = 1.0, k2 = 0.1;
    const double a = std::exp(-k1 * t);
    // Holds only for k1 != k2. At t = 1: (0.367879 - 0.904837) / -0.9 = 0.596620.
    const double b = k1 / (k2 - k1) * (std::exp(-k1 * t) - std::exp(-k2 * t));
    std::vector<Expected> e;
    // The last component follows from the conserved sum. At t = 100 the first is about 4e-44, far
    // below the solver's absolute tolerance, so a relative bound would mean nothing; the second,
    // about 5e-5, still gets one.
    for (double v : {a, b, 1.0 - a - b}) e.push_back(std::fabs(v) < 1e-6 ? absolute(v, 1e-12) : relative(v, 1e-6));
    return e;
}

std::vector<ReferenceCase> reference_cases() {
    std::vector<ReferenceCase> cases;
    cases.push_back({"scalar decay",
                     [] { return LsodaProblem(1, [](double, const double* y, double* yd) { yd[0] = -y[0]; }, {1.0},
                                              1e-8, {1e-12}); },
                     10.0, {relative(std::exp(-10.0), 1e-6)}, 1, 0, 0});
    cases.push_back({"scalar stiff relaxation",
                     [] { return LsodaProblem(1, [](double, const double* y, double* yd) { yd[0] = -1e4 * (y[0] - 1.0); },
                                              {0.0}, 1e-8, {1e-12}); },
                     10.0, {relative(1.0 - std::exp(-1e5), 1e-8)}, 2, 0, 0});
    for (double t : {1.0, 10.0, 100.0})
        cases.push_back({"Bateman chain to " + std::to_string(t), bateman, t, bateman_expected(t), 0, 0, 0});
    cases.push_back({"stiff kinetics to 40", stiff_kinetics_problem, 40.0,
                     {relative(0.7158270687, 1e-5), relative(9.185534765e-6, 1e-4), relative(0.2841637457, 1e-5)}, 2, 0, 0});
    // The bound on the third component is tighter than its distance from 1, about 2.1e-8, so a
    // result of exactly 1 would fail.
    cases.push_back({"stiff kinetics to 1e11", stiff_kinetics_problem, 1e11,
                     {relative(2.083340150e-8, 1e-3), relative(8.333360770e-14, 1e-3), absolute(0.9999999792, 1e-9)}, 2, 0, 0});
    // Adams alone would need about 1e7 steps here.
    cases.push_back({"stiff tracking of cos t",
                     [] { return LsodaProblem(1, [](double t, const double* y, double* yd) {
                                                  // With y = cos t the stiff term vanishes and -sin t
                                                  // remains, so cos t is the exact solution. The start
                                                  // value 1 = cos 0 lies on it, leaving no initial
                                                  // transient.
                                                  yd[0] = -1e6 * (y[0] - std::cos(t)) - std::sin(t);
                                              }, {1.0}, 1e-6, {1e-10}); },
                     10.0, {absolute(std::cos(10.0), 1e-5)}, 2, 2000, 0});
    // After whole periods the state is back at (1, 0); the zero component rules out a relative
    // bound. Order 6 is beyond BDF's maximum of 5, so it takes Adams at high order.
    cases.push_back({"harmonic oscillator over ten periods",
                     [] { return LsodaProblem(2, [](double, const double* y, double* yd) {
                                                  yd[0] = y[1];
                                                  yd[1] = -y[0];
                                              }, {1.0, 0.0}, 1e-10, {1e-12, 1e-12}); },
                     20.0 * kPi, {absolute(1.0, 1e-7), absolute(0.0, 1e-7)}, 1, 0, 6});
    return cases;
}

TEST(LsodaReferenceProblems, MatchKnownSolutions) {
    for (const ReferenceCase& c : reference_cases()) {
        SCOPED_TRACE(c.name);
        LsodaProblem p = c.make();
        p.integrate(c.tout);
        // A failed assertion leaves the whole test, so later rows are not run.
        ASSERT_EQ(p.istate, 2);
        EXPECT_EQ(p.t, c.tout);  // itask 1 interpolates at tout
        for (int i = 0; i < p.n; ++i) {
            const Expected& e = c.expected[i];
            const double err = e.relative ? relative_error(p.y[i], e.value) : std::fabs(p.y[i] - e.value);
            EXPECT_LE(err, e.tol) << "component " << i + 1 << " = " << p.y[i];
        }
        if (c.last_method != 0) {
            EXPECT_EQ(p.iw(IW_MUSED), c.last_method);
        }
        if (c.max_steps != 0) {
            EXPECT_LT(p.iw(IW_NST), c.max_steps);
        }
        if (c.min_last_order != 0) {
            EXPECT_GE(p.iw(IW_NQU), c.min_last_order);
        }
    }
}

TEST(LsodaReferenceProblems, BatemanChainKeepsItsLinearInvariant) {
    for (double t : {1.0, 10.0, 100.0}) {
        LsodaProblem p = bateman();
        p.integrate(t);
        ASSERT_EQ(p.istate, 2);
        // The bound is tighter than the relative tolerance of 1e-8 because a linear invariant is
        // kept up to rounding, not merely to the accuracy of the components.
        EXPECT_NEAR(p.y[0] + p.y[1] + p.y[2], 1.0, 1e-10) << "t = " << t;
    }
}

TEST(LsodaReferenceProblems, StiffKineticsRunsOnBdfAfterASwitch) {
    LsodaProblem p = stiff_kinetics_problem();
    p.integrate(40.0);
    ASSERT_EQ(p.istate, 2);
    EXPECT_EQ(p.iw(IW_MUSED), 2);
    // A switch time strictly inside the interval shows that the run began on Adams and changed on
    // the way.
    EXPECT_GT(p.rw(RW_TSW), 0.0);
    EXPECT_LT(p.rw(RW_TSW), 40.0);
    EXPECT_GT(p.iw(IW_NJE), 0);
}

TEST(LsodaReferenceProblems, StiffKineticsToTheFarEndContinuesAfterTheStepLimit) {
    LsodaProblem p = stiff_kinetics_problem();
    p.call(1e11);
    // -1 means the step limit was used up before tout. The state reached is valid, and setting
    // istate to 2 continues from it; a run that finishes in one call skips this block.
    if (p.istate == -1) {
        EXPECT_LT(p.t, 1e11);
        EXPECT_EQ(p.t, p.rw(RW_TCUR));
        EXPECT_EQ(p.iw(IW_NST), 500);
        p.istate = 2;
        p.integrate(1e11);
    }
    ASSERT_EQ(p.istate, 2);
    EXPECT_EQ(p.t, 1e11);
    EXPECT_LE(relative_error(p.y[0], 2.083340150e-8), 1e-3);
}

}  // namespace
}  // namespace pelorin::test
