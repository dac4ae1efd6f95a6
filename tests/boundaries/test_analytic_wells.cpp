// A pumping well in a square aquifer with a fixed-head perimeter, against the
// radial solutions: the steady drawdown of Thiem between two radii and at the
// well cell (equivalent radius 0.208 of the cell width), and the transient
// drawdown of Theis with W(u) from its series. By t = 1 the cone of the
// Theis case has reached the fixed perimeter 500 m away (the Theis drawdown
// there is a seventh of that at 100 m), so the transient reference is Theis
// with the image wells of the square's fixed-head sides.
#include <gtest/gtest.h>

#include <cmath>

#include "boundaries/list_fixture.hpp"
#include "support/analytic_solutions.hpp"

namespace pelorin::test {
namespace {

constexpr double PI = 3.14159265358979323846;

// Drawdown of a well of rate |q| at the centre of a square of half-width L
// whose sides are held at the starting head: Theis with images of
// alternating sign at (2mL, 2nL); at (x, y) from the well, time t.
double bounded_theis(double q, double t_, double s_, double x, double y, double L, double t) {
    double sum = 0.0;
    for (int m = -4; m <= 4; ++m)
        for (int n = -4; n <= 4; ++n) {
            const double dx = x - 2.0 * m * L, dy = y - 2.0 * n * L;
            const double u = (dx * dx + dy * dy) * s_ / (4.0 * t_ * t);
            if (u > 50.0) continue;   // W below 1e-23
            sum += ((m + n) % 2 == 0 ? 1.0 : -1.0) * well_function(u);
        }
    return q / (4.0 * PI * t_) * sum;
}

class AnalyticWellTest : public ListTest {
protected:
    // n x n cells of 10 m, transmissivity 100 (conductance 100), the
    // perimeter fixed at 100; a well of rate q at the centre cell.
    void square_with_well(int n, double q) {
        CellModel m = uniform_model("square", n, n, 1, 100.0f, 100.0);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (i == 1 || j == 1 || i == n || j == n) m.ibound[static_cast<std::size_t>(m.index(1, i, j))] = -1;
        grid(m);
        const std::string c = std::to_string(n / 2 + 1);
        define(Kind::Wel, fields({"1", "0"}) + fields({"1"}) + fields({"1", c, c, std::to_string(q)}));
    }
};

TEST(WellFunction, SeriesAgainstTabulatedValues) {
    EXPECT_NEAR(well_function(0.025), 3.1365, 1e-4);
    EXPECT_NEAR(well_function(1.0), 0.21938, 1e-5);
    EXPECT_NEAR(well_function(0.01), 4.0379, 1e-4);
    EXPECT_NEAR(well_function(2.0), 0.048901, 1e-6);
    EXPECT_NEAR(well_function(5.0), 0.0011483, 1e-7);
}

TEST_F(AnalyticWellTest, ThiemSteadyDrawdown) {
    square_with_well(61, -1000.0);
    solver("1.0E-6", "0.01");
    allocate();
    WEL1_READ_PERIOD(s_, pk.wel);
    ASSERT_TRUE(solve_steady([&] { WEL1_FORMULATE(s_, pk.wel); }));

    const double a = 1000.0 / (2.0 * PI * 100.0);   // |Q| / (2 pi T)
    const double h1 = head(34, 31), h2 = head(37, 31), hw = head(31, 31);   // r = 30, 60, well
    const double between = a * std::log(2.0);                              // 1.1032
    EXPECT_NEAR(h2 - h1, between, 0.015 * between);
    const double to_well = a * std::log(30.0 / (0.208 * 10.0));
    EXPECT_NEAR(h1 - hw, to_well, 0.02 * to_well);

    begin_budget(0);
    WEL1_BUDGET(s_, pk.wel);
    EXPECT_EQ(term(1).label, "           WELLS");
    EXPECT_EQ(term(1).rate_out, 1000.0f);
    EXPECT_NEAR(constant_head().in, 1000.0, 0.1);
}

TEST_F(AnalyticWellTest, TheisTransientDrawdown) {
    const int n = 101;
    square_with_well(n, -1000.0);
    solver("1.0E-6", "0.01");
    allocate();
    WEL1_READ_PERIOD(s_, pk.wel);
    // One period of length 1 in 40 steps growing by 1.1.
    const int steps = 40;
    const double multiplier = 1.1;
    double delt = 1.0 * (multiplier - 1.0) / (std::pow(multiplier, steps) - 1.0);
    const double storativity = 1.0e-3, area = 100.0, transmissivity = 100.0;
    double t = 0.0;
    int checked = 0;
    s_.KPER = 1;
    s_.ISS = 0;
    for (int step = 1; step <= steps; ++step, delt *= multiplier) {
        s_.KSTP = step;
        s_.DELT = delt;
        t += delt;
        model.start_head = heads();
        model.storage.assign(static_cast<std::size_t>(model.cells()), static_cast<float>(storativity * area / delt));
        ASSERT_TRUE(solve([&] { WEL1_FORMULATE(s_, pk.wel); })) << "step " << step;
        // r = 100: ten cells from the well along its row.
        const double u = 100.0 * 100.0 * storativity / (4.0 * transmissivity * t);
        const double theis = 1000.0 / (4.0 * PI * transmissivity) * well_function(u);
        const double expected = bounded_theis(1000.0, transmissivity, storativity, 100.0, 0.0, 500.0, t);
        if (t < 0.5 - 1e-9) {
            // While the perimeter is far in terms of the cone, plain Theis holds too.
            if (theis - expected < 0.005 * theis && t > 0.05) {
                EXPECT_NEAR(100.0 - head(61, 51), theis, 0.03 * theis) << "t = " << t;
            }
            continue;
        }
        EXPECT_NEAR(100.0 - head(61, 51), expected, 0.03 * expected) << "t = " << t;
        ++checked;
    }
    EXPECT_NEAR(t, 1.0, 1e-9);
    EXPECT_GE(checked, 5);
    // By hand at t = 1: u = 0.025, W = 3.1365, plain Theis s = 2.496; the
    // images lower it by about a twentieth.
    EXPECT_NEAR(1000.0 / (4.0 * PI * transmissivity) * well_function(0.025), 2.496, 1e-3);
}

}  // namespace
}  // namespace pelorin::test
