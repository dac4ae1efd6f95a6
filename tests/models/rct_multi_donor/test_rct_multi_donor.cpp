// Three closed cells (equal heads, no flow) with one donor and five
// acceptors (module 8, seven species, three pools): the donor at 10^6 in
// every cell, acceptor 4 at 1, everything else 0; porosity 0.25, saturation
// 1, no sorption, ten steps of 1 day. Acceptor 4's rate is
// e(4) C_donor M(c, e(24)) e(60) with e(4) = 1e-7, e(24) = 0.5, e(60) = 0.5,
// so c follows K ln(c / c0) + (c - c0) = -k t with K = 0.5 and
// k = 1e-7 x 0.5 x 10^6; the product gains p(10) = 2 times e(60) of the
// donor mass lost.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_multi_donor_test {

const char* FIXTURE = "tests/models/rct_multi_donor";

// The integrated Monod law solved by bisection.
double acceptor4(double t) {
    const double K = 0.5, k = double(1.0e-7f) * 0.5 * 1.0e6;
    double lo = 1e-12, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (K * std::log(mid) + (mid - 1.0) + k * t > 0.0 ? hi : lo) = mid;
    }
    return lo;
}

TEST(RctMultiDonor, Acceptor4FollowsTheMonodLawAndFeedsTheProduct) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("md.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("md.lst"));
    const std::vector<LayerRecord> records = m.layer_records("md.ucn");
    // Each saved step: the seven species, then the three pools.
    ASSERT_EQ(records.size(), 20u);
    for (int saved = 0; saved < 2; ++saved) {
        const double t = 5.0 * (saved + 1), c = acceptor4(t);
        auto species = [&](int k) -> const std::vector<float>& {
            const LayerRecord& rec = records[static_cast<std::size_t>(10 * saved + k - 1)];
            if (k <= 7) EXPECT_EQ(rec.label, "CONC  M SPECI " + std::to_string(k) + " ");
            return rec.values;
        };
        for (std::size_t cell = 0; cell < 3; ++cell) {
            const std::string where = "t " + std::to_string(t) + " cell " + std::to_string(cell + 1);
            EXPECT_NEAR(species(6)[cell], c, 1e-4 * c) << where;
            // The product: p(10) e(60) of the donor lost, the donor losing
            // the acceptor's loss over e(60): 2 (1 - c).
            EXPECT_NEAR(species(2)[cell], 2.0 * (1.0 - double(species(6)[cell])), 1e-6 * 2.0 * (1.0 - c)) << where;
            for (int k : {3, 4, 5, 7, 8, 9, 10}) EXPECT_EQ(species(k)[cell], 0.0f) << where << " component " << k;
            EXPECT_NEAR(species(1)[cell], 1.0e6, 1.0) << where;
        }
    }
}

// The species tables book the reactions by their yields: acceptor 4 loses
// e(60) of what the donor loses, the product gains p(10) e(60) of it, and
// the mass the reactions took of acceptor 4 is what it lost (three cells of
// porosity 0.25: 0.75 per unit concentration).
TEST(RctMultiDonor, SpeciesBudgetsBalanceByTheYields) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("md.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("md.lst");
    const TransportBudgetValue donor = transport_budget_value(lst, "DECAY BY REACTION     =", true, 1);
    const TransportBudgetValue product = transport_budget_value(lst, "PRODUCTION BY REACTION=", false, 2);
    const TransportBudgetValue acceptor = transport_budget_value(lst, "DECAY BY REACTION     =", true, 6);
    ASSERT_TRUE(donor.found && product.found && acceptor.found) << joined(lst);
    EXPECT_NEAR(acceptor.cumulative, 0.75 * (1.0 - acceptor4(10.0)), 1e-4 * acceptor.cumulative);
    EXPECT_NEAR(acceptor.cumulative, 0.5 * donor.cumulative, 1e-4 * acceptor.cumulative);
    EXPECT_NEAR(product.cumulative, 2.0 * 0.5 * donor.cumulative, 1e-4 * product.cumulative);
    for (int k : {1, 2, 6}) EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-4) << k;
}

// The observation file (text, unit -70) of a point in cell 2 carries, after
// the head and the seven species, the three pools of the reaction: the
// heading counts them and every step's line holds the pool values that the
// concentration file saves (pool 3 starts at 3 and takes no part).
TEST(RctMultiDonor, ObservationPointCarriesTheImmobilePools) {
    ProgramModelRun m(FIXTURE, {{"md.nam", "RCT 32 md.rct\n", "RCT 32 md.rct\nOBS 16 md.obs\n"},
                                {"md.rct", "1.0E-14 1.0E-9\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 0.0",
                                 "1.0E-14 1.0E-9\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 3.0"}});
    const RunResult r = m.run("md.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("md.lst"));
    const std::vector<std::string> obw = m.lines("md.OBW");
    ASSERT_EQ(obw.size(), 21u) << joined(obw);
    const std::string heading = " LIST OF: WELL NO., TIME, HEAD AND CONCS FOR THE           7 SPECIES OF SIMULATION"
                                " , AND            3 ACTIVE-DOMAIN IMMOBILE SPECIES";
    const std::vector<LayerRecord> records = m.layer_records("md.ucn");
    ASSERT_EQ(records.size(), 20u);
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(obw[static_cast<std::size_t>(2 * step - 1)], heading);
        std::istringstream line(obw[static_cast<std::size_t>(2 * step)]);
        std::vector<double> v;
        for (double x; line >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 13u);   // number, time, head, 7 species, 3 pools
        EXPECT_EQ(v[0], 5.0);
        EXPECT_DOUBLE_EQ(v[1], step);
        EXPECT_DOUBLE_EQ(v[12], 3.0);
        if (step % 5 != 0) continue;
        const std::size_t block = static_cast<std::size_t>(10 * (step / 5 - 1));
        for (std::size_t k = 0; k < 10; ++k)
            EXPECT_NEAR(v[3 + k], records[block + k].values[1], 1e-6 * std::fabs(records[block + k].values[1]))
                << "component " << k + 1;
    }
}

}  // namespace rct_multi_donor_test
}  // namespace pelorin::test
