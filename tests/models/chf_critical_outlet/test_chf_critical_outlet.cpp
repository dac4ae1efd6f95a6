// Two rectangular segments (width 5, length 100, Manning n 0.03, beds 10.1
// and 10) over fixed cells, 2 m3/s entering at segment 1 and leaving
// through a critical-depth boundary at segment 2: there the outflow
// w sqrt(g) d^(3/2) equals the inflow, d = (Q^2 / (g w^2))^(1/3) above bed +
// rill.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_critical_outlet_test {

TEST(ChfCriticalOutlet, OutletDepthIsTheCriticalDepth) {
    FlowModelRun run("tests/models/chf_critical_outlet");
    run.start({"3", "c.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double critical = std::cbrt(2.0 * 2.0 / (9.81 * 25.0));
    EXPECT_NEAR(critical, 0.253601, 1e-6);
    const double depth = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 2)) - 10.0 - 1.0e-6;
    EXPECT_NEAR(depth, critical, 1e-4);
    // The outflow of the boundary law equals the inflow.
    EXPECT_NEAR(5.0 * std::sqrt(static_cast<double>(9.81f)) * std::pow(depth, 1.5), 2.0, 2.0e-4);
}

// Newton-Raphson iterations reach the Picard stages within 2 HCLOSE, the
// outlet at the critical depth, and the whole program's budget closes.
TEST(ChfCriticalOutlet, NewtonIterationsReachThePicardStages) {
    const auto [picard, newton] = expect_newton_stages_as_picard("tests/models/chf_critical_outlet", "c.nam", 1,
                                                                 "c.pg4", "1.0E-9", "critical outlet");
    ASSERT_EQ(newton.channel_heads.size(), 2u);
    EXPECT_NEAR(newton.channel_heads[1] - 10.0 - 1.0e-6, std::cbrt(2.0 * 2.0 / (9.81 * 25.0)), 1e-4);
    const BudgetTable t = newton_budget_table("tests/models/chf_critical_outlet", "c.nam", "c.lst", "c.pg4", "1.0E-9");
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

// Four reaches of two segments (sections.chf: beds 10, length 100, Manning
// n 0.03), each taking 1 at its first segment and giving it up through a
// critical-depth boundary at its second: a trapezoid (bottom 2, side
// slopes 1 and 2), a rectangle 3 wide, a pipe of radius 1 and tabulated
// section 2 (a trapezoid of bottom 1 and side slopes 1, points every 0.5;
// table 1 is a rectangle 5 wide). At each outlet the discharge is critical
// for the section's own area A and top width T: Q^2 T = g A^3, solved here
// by bisection on the section's own shape (the table interpolated linearly,
// as the tables are read).
struct Section {
    const char* name;
    std::function<double(double)> area, top_width;
};

double critical_depth(const Section& c, double q, double g) {
    double lo = 1.0e-6, hi = 1.9;   // below the crown of the pipe
    for (int k = 0; k < 200; ++k) {
        const double d = 0.5 * (lo + hi);
        const double a = c.area(d);
        if (q * q * c.top_width(d) > g * a * a * a) lo = d;
        else hi = d;
    }
    return 0.5 * (lo + hi);
}

double table_value(double d, const std::vector<double>& depths, const std::vector<double>& values) {
    std::size_t k = 1;
    while (k + 1 < depths.size() && d > depths[k]) ++k;
    const double f = (d - depths[k - 1]) / (depths[k] - depths[k - 1]);
    return values[k - 1] + f * (values[k] - values[k - 1]);
}

const Section TRAPEZOID{"trapezoid", [](double d) { return 2.0 * d + 1.5 * d * d; },
                        [](double d) { return 2.0 + 3.0 * d; }};
const Section RECTANGLE{"rectangle", [](double d) { return 3.0 * d; }, [](double) { return 3.0; }};
const Section PIPE{"pipe", [](double d) { return std::acos(1.0 - d) - (1.0 - d) * std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); },
                   [](double d) { return 2.0 * std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); }};
const Section TABLE_2{"table 2",
                      [](double d) { return table_value(d, {0.0, 0.5, 1.0, 1.5}, {0.0, 0.75, 2.0, 3.75}); },
                      [](double d) { return table_value(d, {0.0, 0.5, 1.0, 1.5}, {1.0, 2.0, 3.0, 4.0}); }};
const Section TABLE_1{"table 1", [](double d) { return 5.0 * d; }, [](double) { return 5.0; }};

// Outlet depths above bed + rill of the four reaches (segments 2, 4, 6, 8).
std::vector<double> outlet_depths(const std::function<void(const std::filesystem::path&)>& edit = {}) {
    FlowModelRun run("tests/models/chf_critical_outlet", edit);
    run.start({"3", "sections.nam"});
    SharedData& s = run.s;
    EXPECT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    std::vector<double> depths;
    for (int segment = 2; segment <= 8; segment += 2)
        depths.push_back(s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + segment)) - 10.0 - 1.0e-6);
    return depths;
}

TEST(ChfCriticalOutlet, EverySectionTypeDischargesAtItsOwnCriticalDepth) {
    const double g = static_cast<double>(9.81f);
    // The circle's critical depth, and the rectangle's in closed form.
    EXPECT_NEAR(critical_depth(PIPE, 1.0, g), 0.46635, 5e-6);
    EXPECT_NEAR(critical_depth(RECTANGLE, 1.0, g), std::cbrt(1.0 / (g * 9.0)), 1e-9);
    const std::vector<double> depths = outlet_depths();
    const Section* sections[4] = {&TRAPEZOID, &RECTANGLE, &PIPE, &TABLE_2};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(sections[r]->name);
        EXPECT_NEAR(depths[static_cast<std::size_t>(r)], critical_depth(*sections[r], 1.0, g), 1e-5);
    }
}

// The same reach naming table 1 instead takes table 1's geometry: the
// outlet follows the section the number names, never the number itself.
TEST(ChfCriticalOutlet, TheTabulatedOutletFollowsTheTableItNames) {
    const std::vector<double> depths = outlet_depths([](const std::filesystem::path& dir) {
        replace_in_file(dir / "sections.chf", "         4         3       2.0", "         4         3       1.0");
    });
    EXPECT_NEAR(depths[3], critical_depth(TABLE_1, 1.0, static_cast<double>(9.81f)), 1e-5);
    EXPECT_NEAR(depths[3], std::cbrt(1.0 / (9.81 * 25.0)), 1e-5);
}

}  // namespace chf_critical_outlet_test
}  // namespace pelorin::test
