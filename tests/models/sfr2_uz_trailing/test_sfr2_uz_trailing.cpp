// The reach of sfr2_uz_front (ICALC 1, w L = 500, zone D = 10 thick, θs
// 0.35, θr 0.10, ε 3.5, Ks 1, three trailing waves) flows for four steps,
// then runs dry (inflow 0) for ten. By hand, after the first period the
// zone holds θs over its whole thickness (1250) and drains at Ks. The drop
// of the rate to 0 makes a set of three trailing waves at the surface:
// contents θL = θs - 1e-8, θL - 2 (θs - θr)/5 and (floored) θr + 1e-6; the
// lead moves at c(θL) = Ks ε/(θs - θr) SeL^(ε-1) and reaches the water table
// at tA = D/c(θL) < 1; each follower moves down from the surface at
// (K(θa) - K(θb))/(θa - θb) against the wave above it, the speed that keeps
// the water between them. The zone sends down Ks through the whole first
// dry step and keeps (θL - θr)(D - d1) + (θ1 - θr)(d1 - d2) + (θ2 - θr) d2
// of water afterwards (per unit area): it has lost what it sent down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_uz_listing.hpp"

namespace pelorin::test {
namespace test_sfr2_uz_trailing_test {

TEST(Sfr2UzTrailing, DryStreamDrainsTheZoneThroughTrailingWaves) {
    ProgramModelRun m("tests/models/sfr2_uz_trailing");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const std::vector<UzTable> uz = uz_tables(lst);
    const std::vector<BudgetTable> model = budget_tables(lst);
    ASSERT_EQ(uz.size(), 14u);
    ASSERT_EQ(model.size(), 14u);

    // The zone's first dry step, by hand.
    const double ts = 0.35, tr = 0.35 - 0.25, eps = 3.5, ks = 1.0, d = 10.0, wl = 500.0;
    auto k = [&](double t) { return ks * std::pow((t - tr) / (ts - tr), eps); };
    const double lead = ts - 1e-8;
    const double first = lead - 2.0 * (ts - tr) / 5.0, second = tr + 1e-6;
    const double t_arrival = d / (ks * eps / (ts - tr) * std::pow((lead - tr) / (ts - tr), eps - 1.0));
    ASSERT_LT(t_arrival, 1.0);
    const double d1 = (k(lead) - k(first)) / (lead - first);
    const double d2 = (k(first) - k(second)) / (first - second);
    ASSERT_LT(d2, d1);
    const double kept = ((lead - tr) * (d - d1) + (first - tr) * (d1 - d2) + (second - tr) * d2) * wl;
    const double full = (ts - tr) * d * wl;
    const UzTable& dry = uz[4];
    EXPECT_NEAR(dry.loss_rate, 0.0, 1e-9);
    EXPECT_NEAR(dry.recharge_rate, wl, 1e-4 * wl);
    EXPECT_NEAR(dry.storage_rate, kept - full, 1e-4 * wl);
    EXPECT_NEAR(dry.storage_rate, -dry.recharge_rate, 1e-4 * wl);

    // The recharge the aquifer gets never grows while the stream is dry,
    // nothing more is lost by the stream, and every step's model budget
    // closes, and so does the zone's own table. Once the zone has sent
    // down all it can, the aquifer sheds the last millionths of its
    // recharge to the boundary, and its table closes to the solver's
    // closure on rates that small.
    double previous = 1e30;
    for (std::size_t s = 4; s < 14; ++s) {
        SCOPED_TRACE("dry step " + std::to_string(s - 3));
        const BudgetTableTerm* stream = model[s].term("  STREAM LEAKAGE");
        ASSERT_NE(stream, nullptr);
        EXPECT_LE(stream->rate_in, previous + 1e-6 * wl);
        previous = stream->rate_in;
        EXPECT_NEAR(uz[s].loss, uz[3].loss, 1e-6 * wl);
        if (model[s].rate_total_in > 1e-4 * wl) EXPECT_LE(std::fabs(model_rate_percent(model[s])), 0.01);
        EXPECT_LE(std::fabs(model[s].rate_difference), 1e-6 * wl);
        EXPECT_LE(std::fabs(uz[s].rate_percent), 0.01);
        EXPECT_LE(std::fabs(uz[s].cumulative_percent), 0.01);
    }
    EXPECT_LT(previous, 0.1 * wl);
}

}  // namespace test_sfr2_uz_trailing_test
}  // namespace pelorin::test
