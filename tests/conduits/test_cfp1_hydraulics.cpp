// The dense solver and vector routines against factors worked out by hand,
// the tube flow laws against hand values and an independent iteration of the
// Colebrook-White equation, and the regime decision of turb_re2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "conduits/cfp1_hydraulics.hpp"
#include "pipe_fixture.hpp"

namespace pelorin::test {
namespace {

using Dense = PipeTest;

// ---------------------------------------------------------------- dense LU

struct LuCase {
    std::string name;
    int n;
    std::vector<double> a;          // column-major, leading dimension n
    std::vector<double> factors;    // expected, bit for bit
    std::vector<double> pivot;
    double parity;
    std::vector<double> b;
    std::vector<double> x;          // expected solution, bit for bit
};

TEST_F(Dense, DecomposesAndSolvesInTheFixedPivotOrder) {
    const std::vector<LuCase> cases = {
        // Upper triangular: no exchange, the factors are the matrix.
        {"upper triangular", 3, {2, 0, 0, 1, 4, 0, 3, 5, 8}, {2, 0, 0, 1, 4, 0, 3, 5, 8}, {1, 2, 3}, 1.0,
         {13, 22, 16}, {2, 3, 2}},
        // Equal scaled candidates in column 1: the higher row is the pivot.
        {"tie to the higher row", 2, {2, 2, 1, 1.5}, {2, 1, 1.5, -0.5}, {2, 2}, -1.0, {3, 3.5}, {1, 1}},
        // Column 2 picks row 2 only if the scale of the moved row went with it
        // (1/3 against 1/8 * 2); the old scale of row 2 would tie and pick row 3.
        {"scale moves with the row", 3, {1, 4, 2, 2, 4, 4, 3, 2, 8}, {4, 0.25, 0.5, 4, 1, 2, 2, 2.5, 2}, {2, 2, 3},
         -1.0, {6, 10, 14}, {1, 1, 1}},
        // Permuted right-hand side (0, 0, 2): the forward sums start at row 3.
        {"leading zeros", 3, {1, 4, 2, 2, 4, 4, 3, 2, 8}, {4, 0.25, 0.5, 4, 1, 2, 2, 2.5, 2}, {2, 2, 3}, -1.0,
         {0, 0, 2}, {2, -2.5, 1}},
        // Permuted (0, 1, 1): the sums start at row 2 and include it.
        {"one leading zero", 3, {1, 4, 2, 2, 4, 4, 3, 2, 8}, {4, 0.25, 0.5, 4, 1, 2, 2, 2.5, 2}, {2, 2, 3}, -1.0,
         {1, 0, 1}, {-2, 2.25, -0.5}},
        // Rank 1 without a zero row: the zero pivot becomes 1e-30.
        {"zero pivot", 2, {1, 2, 2, 4}, {2, 0.5, 4, 1e-30}, {2, 2}, -1.0, {1, 1},
         {(1.0 - 4.0 * (0.5 / 1e-30)) / 2.0, 0.5 / 1e-30}},
    };
    for (const LuCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<double> a = k.a;
        std::vector<double> pivot(static_cast<std::size_t>(k.n), 0.0);
        double parity = 0.0;
        CFP1_LU_DECOMPOSE(s_, a, k.n, k.n, pivot, parity);
        EXPECT_EQ(a, k.factors);
        EXPECT_EQ(pivot, k.pivot);
        EXPECT_EQ(parity, k.parity);
        std::vector<double> b = k.b;
        CFP1_LU_BACKSUBSTITUTE(a, k.n, k.n, pivot, b);
        EXPECT_EQ(b, k.x);
    }
}

TEST_F(Dense, OrderZeroTouchesNothingAndLeadingDimensionIsHonoured) {
    std::vector<double> a = {7, 7, 7, 7};
    std::vector<double> pivot = {7, 7};
    double parity = -5.0;
    CFP1_LU_DECOMPOSE(s_, a, 0, 2, pivot, parity);
    EXPECT_EQ(parity, 1.0);
    EXPECT_EQ(a, std::vector<double>(4, 7.0));
    EXPECT_EQ(pivot, std::vector<double>(2, 7.0));
    std::vector<double> b = {7, 7};
    CFP1_LU_BACKSUBSTITUTE(a, 0, 2, pivot, b);
    EXPECT_EQ(b, std::vector<double>(2, 7.0));

    // Order 2 in storage of leading dimension 3: the third row is never read
    // or written.
    std::vector<double> big = {2, 2, 99, 1, 1.5, 99};
    std::vector<double> p2(2, 0.0);
    CFP1_LU_DECOMPOSE(s_, big, 2, 3, p2, parity);
    EXPECT_EQ(big, (std::vector<double>{2, 1, 99, 1.5, -0.5, 99}));
    std::vector<double> rhs = {3, 3.5};
    CFP1_LU_BACKSUBSTITUTE(big, 2, 3, p2, rhs);
    EXPECT_EQ(rhs, (std::vector<double>{1, 1}));
}

TEST_F(Dense, ZeroRowStopsWithItsNumberOnTheConsole) {
    const struct {
        int n;
        std::vector<double> a;
        std::string console;
    } cases[] = {
        {1, {0.0}, "Singular Matrix 1"},
        // Rows 2 and 3 are zero: the first is reported.
        {3, {1, 0, 0, 2, 0, 0, 3, 0, 0}, "Singular Matrix 2"},
    };
    for (const auto& k : cases) {
        std::vector<double> a = k.a;
        std::vector<double> pivot(static_cast<std::size_t>(k.n), 0.0);
        double parity = 0.0;
        const std::string console = expect_stop([&] { CFP1_LU_DECOMPOSE(s_, a, k.n, k.n, pivot, parity); });
        const std::vector<std::string> lines = trimmed_lines_of(console);
        ASSERT_EQ(lines.size(), 1u) << console;
        EXPECT_EQ(collapsed(lines[0]), k.console);
    }
}

TEST_F(Dense, VectorRoutines) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double norm = -1.0;
    EXPECT_DOUBLE_EQ(CFP1_INTEGER_NORM(std::vector<std::int32_t>{1, 0, 1, 1}, 4, norm), std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(norm, std::sqrt(3.0));
    EXPECT_EQ(CFP1_INTEGER_NORM(std::vector<std::int32_t>{3}, 0, norm), 0.0);
    EXPECT_EQ(norm, 0.0);

    const std::vector<double> x = {1.5, -2.0, 4.0};
    EXPECT_EQ(CFP1_MAX_ABS_DIFFERENCE(x, x, 3), 0.0);
    EXPECT_EQ(CFP1_MAX_ABS_DIFFERENCE(x, std::vector<double>{0, 9, 0}, 0), 0.0);
    EXPECT_EQ(CFP1_MAX_ABS_DIFFERENCE(x, std::vector<double>{1, 1, 3}, 3), 3.0);
    // A difference that is not a number is not hidden by larger ones.
    EXPECT_TRUE(std::isnan(CFP1_MAX_ABS_DIFFERENCE(x, std::vector<double>{-8, nan, 4}, 3)));

    std::vector<double> v = {1, 2, 3};
    CFP1_SCALE_VECTOR(v, 2, -0.5);
    EXPECT_EQ(v, (std::vector<double>{-0.5, -1, 3}));
    CFP1_FILL_VECTOR(v, 2, 7.0);
    EXPECT_EQ(v, (std::vector<double>{7, 7, 3}));
    std::vector<double> y = {0, 0, 0};
    CFP1_COPY_VECTOR(x, y, 2);
    EXPECT_EQ(y, (std::vector<double>{1.5, -2.0, 0}));
    CFP1_COPY_VECTOR(x, y, 0);
    CFP1_FILL_VECTOR(y, -1, 9.0);
    CFP1_SCALE_VECTOR(y, 0, 9.0);
    EXPECT_EQ(y, (std::vector<double>{1.5, -2.0, 0}));
}

// ---------------------------------------------------------------- flow laws

TEST(ConduitFlowLaws, LaminarAgainstHand) {
    // D 0.01, L 100: K = pi g D^4 / (128 nu L) = 2.3977959e-5 m^2/s.
    const double K = CFP1_LAMINAR_DERIVATIVE(0.01, 100.0, PIPE_NU, PIPE_G);
    EXPECT_NEAR(K, 2.3977959326840556e-5, 1e-9 * K);
    const double Q = CFP1_LAMINAR_FLOW(10.5, 10.0, 0.01, 100.0, PIPE_NU, PIPE_G);
    EXPECT_NEAR(Q, 1.1988979663420278e-5, 1e-9 * Q);
    EXPECT_NEAR(K * 0.5, Q, 1e-15 * Q);
    EXPECT_EQ(CFP1_LAMINAR_FLOW(10.0, 10.5, 0.01, 100.0, PIPE_NU, PIPE_G), -Q);
    // The area form with the full section is the same law.
    const double A = 3.141592654 * 0.01 * 0.01 / 4.0;
    EXPECT_NEAR(CFP1_LAMINAR_FLOW_AREA(10.5, 10.0, 0.01, 100.0, PIPE_NU, PIPE_G, A), Q, 1e-12 * Q);
}

TEST(ConduitFlowLaws, TurbulentAgainstColebrookIteration) {
    const struct {
        double D, k, L, dh;
    } cases[] = {
        {0.2, 0.001, 100.0, 0.5},   // Q = 0.025011038, Re = 158622
        {0.5, 0.01, 50.0, 2.0},
        {0.05, 0.0001, 10.0, 0.1},
        {1.0, 0.0, 1000.0, 0.02},   // smooth wall
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.D);
        const double reference = colebrook_flow(k.D, k.k, k.L, k.dh);
        const double Q = CFP1_TURBULENT_FLOW(3.0 + k.dh, 3.0, k.D, k.L, k.k, PIPE_NU, PIPE_G);
        EXPECT_NEAR(Q, reference, 1e-9 * reference);
        EXPECT_EQ(CFP1_TURBULENT_FLOW(3.0, 3.0 + k.dh, k.D, k.L, k.k, PIPE_NU, PIPE_G), -Q);
        const double A = 3.141592654 * k.D * k.D / 4.0;
        EXPECT_NEAR(CFP1_TURBULENT_FLOW_AREA(3.0 + k.dh, 3.0, k.D, k.L, k.k, PIPE_NU, PIPE_G, A), Q, 1e-12 * Q);

        // The derivative against a central difference of the flow, the same
        // for either sign of the head difference.
        const double e = 1e-5 * k.dh;
        const double fd = (CFP1_TURBULENT_FLOW(3.0 + k.dh + e, 3.0, k.D, k.L, k.k, PIPE_NU, PIPE_G) -
                           CFP1_TURBULENT_FLOW(3.0 + k.dh - e, 3.0, k.D, k.L, k.k, PIPE_NU, PIPE_G)) /
                          (2.0 * e);
        const double d = CFP1_TURBULENT_DERIVATIVE(3.0 + k.dh, 3.0, k.D, k.L, k.k, PIPE_NU, PIPE_G);
        EXPECT_NEAR(d, fd, 1e-6 * fd);
        EXPECT_EQ(CFP1_TURBULENT_DERIVATIVE(3.0, 3.0 + k.dh, k.D, k.L, k.k, PIPE_NU, PIPE_G), d);
    }
    EXPECT_NEAR(CFP1_TURBULENT_FLOW(10.0, 9.5, 0.2, 100.0, 0.001, PIPE_NU, PIPE_G), 0.025011038, 1e-9);
}

TEST_F(Dense, RelativeRoughnessAndEqualHeads) {
    const std::string quiet = console_of([&] {
        EXPECT_EQ(CFP1_TURBULENT_FLOW(5.0, 4.0, 2.0, 100.0, -0.01, PIPE_NU, PIPE_G),
                  CFP1_TURBULENT_FLOW(5.0, 4.0, 2.0, 100.0, 0.02, PIPE_NU, PIPE_G));
        EXPECT_EQ(CFP1_TURBULENT_DERIVATIVE(5.0, 4.0, 2.0, 100.0, -0.01, PIPE_NU, PIPE_G),
                  CFP1_TURBULENT_DERIVATIVE(5.0, 4.0, 2.0, 100.0, 0.02, PIPE_NU, PIPE_G));
        EXPECT_EQ(CFP1_TURBULENT_FLOW_AREA(5.0, 4.0, 2.0, 100.0, -0.01, PIPE_NU, PIPE_G, 1.5),
                  CFP1_TURBULENT_FLOW_AREA(5.0, 4.0, 2.0, 100.0, 0.02, PIPE_NU, PIPE_G, 1.5));
        // Equal heads: no flow, no derivative, nothing divided by zero, and
        // no warning even where the roughness would give one.
        EXPECT_EQ(CFP1_LAMINAR_FLOW(4.0, 4.0, 0.2, 100.0, PIPE_NU, PIPE_G), 0.0);
        EXPECT_EQ(CFP1_LAMINAR_FLOW_AREA(4.0, 4.0, 0.2, 100.0, PIPE_NU, PIPE_G, 0.01), 0.0);
        EXPECT_EQ(CFP1_TURBULENT_FLOW(4.0, 4.0, 0.2, 100.0, 5.0, PIPE_NU, PIPE_G), 0.0);
        EXPECT_EQ(CFP1_TURBULENT_FLOW_AREA(4.0, 4.0, 0.2, 100.0, 5.0, PIPE_NU, PIPE_G, 0.01), 0.0);
        EXPECT_EQ(CFP1_TURBULENT_DERIVATIVE(4.0, 4.0, 0.2, 100.0, 5.0, PIPE_NU, PIPE_G), 0.0);
    });
    EXPECT_EQ(quiet, "");
}

TEST_F(Dense, RoughnessAboveTheDiameterWarnsAtEveryEvaluation) {
    // k = 0.5 > 3.71 D: log10(X) > 0 for any head difference, the flow runs
    // uphill: Q = -2 S log10(X) with S = sqrt(dh g D^5 pi^2 / (8 L)).
    const double D = 0.1, L = 10.0, k = 0.5, dh = 1.0;
    const double S = std::sqrt(dh * PIPE_G * std::pow(D, 5) * 9.869604403666765 / (8.0 * L));
    const double expected = -2.0 * S * std::log10(7.88539756154 * PIPE_NU * D / (4.0 * S) + k / (3.71 * D));
    double q1 = 0.0, q2 = 0.0, d = 0.0;
    const std::string console = console_of([&] {
        q1 = CFP1_TURBULENT_FLOW(3.0, 2.0, D, L, k, PIPE_NU, PIPE_G);
        q2 = CFP1_TURBULENT_FLOW_AREA(2.0, 3.0, D, L, -5.0, PIPE_NU, PIPE_G, 3.141592654 * D * D / 4.0);
        d = CFP1_TURBULENT_DERIVATIVE(3.0, 2.0, D, L, k, PIPE_NU, PIPE_G);
    });
    EXPECT_LT(q1, 0.0);
    EXPECT_NEAR(q1, expected, 1e-12 * std::fabs(expected));
    EXPECT_NEAR(q2, -q1, 1e-12 * std::fabs(expected));
    EXPECT_LT(d, 0.0);   // the derivative prints nothing
    const std::string line = " WARNING! TURBULENT FLOW HAS WRONG SIGN";
    const std::string data = "diam:   0.10000000     length:    10.000000     k:   0.50000000";
    EXPECT_EQ(trimmed_lines_of(console), (std::vector<std::string>{line, data, line, data})) << console;
}

// ---------------------------------------------------------------- regimes

using Regimes = PipeTest;

// One tube from node 1 (head ha) to node 2 (head hb), both at elevation 5.
struct OneTube {
    double ha, hb;
    int regime;                   // before the call
    PipeTube tube;
};

TEST_F(Regimes, SwitchesAtTheCriticalValuesExactly) {
    // The laminar and the turbulent Reynolds number of the tube at dh 0.5,
    // taken from a call that cannot switch, become the critical values.
    const PipeTube t{0.01, 100.0, 0.001, -1.0, 1e12};
    set_chain({10.5, 10.0}, {t});
    turb_re2(s_, c);
    const double laminar_re = c.TUBE_RE(1);
    EXPECT_NEAR(laminar_re, 1520.701528945796, 1e-9 * laminar_re);   // 4 Q / (pi D nu)
    EXPECT_NEAR(c.TUBE_FLOW(1, 1), 1.1988979663420278e-5, 1e-9 * 1.2e-5);
    c.TUBE_REGIME(1) = 1;
    turb_re2(s_, c);
    const double turbulent_re = c.TUBE_RE(1);
    EXPECT_EQ(c.TUBE_REGIME(1), 1);

    const double above = std::nextafter(laminar_re, 1e300);
    const double below = std::nextafter(turbulent_re, 0.0);
    const struct {
        int regime;
        double lcritrey, tcritrey;
        int after;
    } cases[] = {
        {0, -1.0, laminar_re, 1},       // laminar Re == tcritrey: turbulent
        {0, -1.0, above, 0},            // just below: stays
        {1, turbulent_re, 1e12, 0},     // turbulent Re == lcritrey: laminar
        {1, below, 1e12, 1},            // just above: stays
        {0, 0.5 * laminar_re, 2.0 * laminar_re, 0},       // between: both keep
        {1, 0.5 * turbulent_re, 2.0 * turbulent_re, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.regime * 10 + k.after);
        c.TUBE_REGIME(1) = k.regime;
        c.TUBE_DATA(1, 5) = k.lcritrey;
        c.TUBE_DATA(1, 6) = k.tcritrey;
        turb_re2(s_, c);
        EXPECT_EQ(c.TUBE_REGIME(1), k.after);
        EXPECT_EQ(c.TURB_TUBE_COUNT, k.after);
        // The stored flow and Reynolds number are those of the final regime.
        EXPECT_EQ(c.TUBE_RE(1), k.after == 1 ? turbulent_re : laminar_re);
    }
}

TEST_F(Regimes, SwitchLinesOnTheListing) {
    // Laminar Re 1520.7 (D 0.01, dh 0.5); turbulent Re of the same tube.
    set_chain({10.5, 10.0}, {PipeTube{0.01, 100.0, 0.001, 1000.0, 1500.0}});
    turb_re2(s_, c);   // laminar -> turbulent
    ASSERT_EQ(c.TUBE_REGIME(1), 1);
    c.TUBE_DATA(1, 5) = 1e6;
    turb_re2(s_, c);   // turbulent -> laminar
    EXPECT_EQ(trimmed_listing(), (std::vector<std::string>{
                                     "tube   1 lam_re>=tcritrey lam_Re:   1521.     tcritrey   1500.",
                                     "tube   1 turbrey<=lcritrey:   1521.     turb_Re:  0.1000E+07",
                                 }));
}

TEST_F(Regimes, DryFullAndPartlyFilledTubes) {
    // D 0.2 at elevation 5; heads a power of two apart from the mean so
    // that the mean head is exactly the bottom, the top or the axis.
    const double r = 0.1, d = 0.015625;
    const double bottom = 5.0 - r, top = 5.0 + r;
    const double K = laminar_conductance(0.2, 100.0);
    const struct {
        std::string name;
        OneTube u;
        int after;
        double flow;
        std::vector<std::string> lines;   // collapsed
    } cases[] = {
        {"laminar dry at the mean bottom", {bottom - 1.0, bottom + 1.0, 0, {0.2, 100.0, 0.001, 10.0, 1e12}}, 0, 0.0,
         {"1 tube in turb_re2 set dry"}},
        {"turbulent dry turns laminar", {bottom, bottom, 1, {0.2, 100.0, 0.001, 0.0, 1e12}}, 0, 0.0,
         {"1 tube in turb_re2 set dry", "tube 1 is dry"}},
        {"turbulent dry with a negative lcritrey stays", {bottom - 0.5, bottom + 0.5, 1, {0.2, 100.0, 0.001, -1.0, 1e12}},
         1, 0.0, {"1 tube in turb_re2 set dry"}},
        {"full at the mean top", {top + d, top - d, 0, {0.2, 100.0, 0.001, 10.0, 1e12}}, 0, K * 2 * d, {}},
        // Mean head at the axis: the wetted section is half the tube, the
        // laminar area flow half the full one; both stay laminar and the
        // stored flow is the full tube's.
        {"partly filled ends with the full-tube flow", {5.0 + d, 5.0 - d, 0, {0.2, 100.0, 0.001, 10.0, 1e12}}, 0, K * 2 * d,
         {"1 tube in turb_re2 corrected for partially saturated conditions"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        restart_listing();
        set_chain({k.u.ha, k.u.hb}, {k.u.tube});
        c.TUBE_REGIME(1) = k.u.regime;
        c.TUBE_FLOW(1, 1) = 99.0;
        c.TUBE_RE(1) = 99.0;
        turb_re2(s_, c);
        EXPECT_EQ(c.TUBE_REGIME(1), k.after);
        EXPECT_EQ(c.TURB_TUBE_COUNT, k.after);
        EXPECT_NEAR(c.TUBE_FLOW(1, 1), k.flow, 1e-12 * std::fabs(k.flow) + 1e-300);
        if (k.flow == 0.0) {
            EXPECT_EQ(c.TUBE_RE(1), 0.0);
        }
        std::vector<std::string> lines;
        for (const std::string& line : trimmed_listing()) lines.push_back(collapsed(line));
        EXPECT_EQ(lines, k.lines);
    }
}

TEST_F(Regimes, PartlyFilledSwitchUsesTheWettedSection) {
    // D 0.01 at elevation 5, head difference 0.02. The wetted section of
    // depth y has the central angle theta = 2 acos(1 - 2 y / D), the
    // hydraulic diameter Dh = D (1 - sin(theta) / theta), and the program's
    // area (theta - sin(theta)) Dh^2 / 8, formed with Dh. At the axis Dh is D
    // and the laminar area flow half the full one.
    const double D = 0.01, dh = 0.02, pi = 3.141592654;
    const auto section_re = [&](double y) {
        const double theta = 2.0 * std::acos(1.0 - 2.0 * y / D);
        const double Dh = D * (1.0 - std::sin(theta) / theta);
        const double A = (theta - std::sin(theta)) * Dh * Dh / 8.0;
        const double Q = Dh * Dh * PIPE_G * dh * A / (32.0 * PIPE_NU * 100.0);
        return 4.0 * Q / (pi * Dh * PIPE_NU);
    };
    const double full_re = 4.0 * laminar_conductance(D, 100.0) * dh / (pi * D * PIPE_NU);
    const double half_re = section_re(D / 2);
    const double quarter_re = section_re(D / 4);
    EXPECT_NEAR(half_re, 0.5 * full_re, 1e-9 * full_re);
    const auto g12 = [](double v) { return fio::format("(G12.4)", v); };
    const struct {
        std::string name;
        double y;             // depth of the mean head
        int regime;           // before the call
        PipeTube tube;
        int after;
        std::string line;     // the switch line of the wetted section
    } cases[] = {
        // Laminar with tcritrey below the section's Reynolds number: L2 with
        // that number; the full-tube evaluation starts turbulent.
        {"laminar at the axis", D / 2, 0, {D, 100.0, 0.001, 1.0, 0.4 * full_re}, 1,
         "tube   1 lamrey=>tcritrey. lam_Re:" + g12(half_re) + " tcritrey" + g12(0.4 * full_re)},
        {"laminar at a quarter of the diameter", D / 4, 0, {D, 100.0, 0.001, 1.0, 0.9 * quarter_re}, 1,
         "tube   1 lamrey=>tcritrey. lam_Re:" + g12(quarter_re) + " tcritrey" + g12(0.9 * quarter_re)},
        // Turbulent at or below lcritrey: L1 with the section's laminar
        // Reynolds number; the full tube then stays laminar.
        {"turbulent at the axis", D / 2, 1, {D, 100.0, 0.001, 1e6, 1e12}, 0,
         "tube   1 turbrey<=lcritrey lam_Re:" + g12(half_re) + " turb_Re:" + g12(1e6)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        restart_listing();
        const double w = 5.0 - D / 2 + k.y;
        set_chain({w + dh / 2, w - dh / 2}, {k.tube});
        c.TUBE_REGIME(1) = k.regime;
        turb_re2(s_, c);
        EXPECT_EQ(c.TUBE_REGIME(1), k.after);
        EXPECT_EQ(c.TURB_TUBE_COUNT, k.after);
        const std::vector<std::string> lines = trimmed_listing();
        ASSERT_EQ(lines.size(), 2u) << joined(lines);
        EXPECT_EQ(collapsed(lines[0]), "1 tube in turb_re2 corrected for partially saturated conditions");
        EXPECT_EQ(lines[1], rtrim(k.line));
        // The stored flow is the full tube's in its final regime.
        const double full_flow =
            k.after == 1 ? CFP1_TURBULENT_FLOW(w + dh / 2, w - dh / 2, D, 100.0, 0.001, PIPE_NU, PIPE_G)
                         : laminar_conductance(D, 100.0) * dh;
        EXPECT_NEAR(c.TUBE_FLOW(1, 1), full_flow, 1e-9 * full_flow);
    }
}

TEST_F(Regimes, EqualHeadsAboveEveryTube) {
    // Three tubes, heads 20 everywhere: no flow; the turbulent tubes with a
    // lower critical value of 0 or more turn laminar with an L5 line at 0,
    // the one with a negative value stays.
    set_chain({20.0, 20.0, 20.0, 20.0},
              {PipeTube{0.2, 100.0, 0.001, 2000.0, 4000.0}, PipeTube{0.2, 100.0, 0.001, 0.0, 4000.0},
               PipeTube{0.2, 100.0, 0.001, -1.0, 4000.0}});
    c.TUBE_REGIME(2) = c.TUBE_REGIME(3) = 1;
    const std::string console = console_of([&] { turb_re2(s_, c); });
    EXPECT_EQ(console, "");
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(c.TUBE_FLOW(t, 1), 0.0);
        EXPECT_EQ(c.TUBE_RE(t), 0.0);
    }
    EXPECT_EQ(c.TUBE_REGIME(1), 0);
    EXPECT_EQ(c.TUBE_REGIME(2), 0);
    EXPECT_EQ(c.TUBE_REGIME(3), 1);
    EXPECT_EQ(c.TURB_TUBE_COUNT, 1);
    EXPECT_EQ(trimmed_listing(), (std::vector<std::string>{"tube   2 turbrey<=lcritrey:   0.000     turb_Re:   0.000"}));
}

}  // namespace
}  // namespace pelorin::test
