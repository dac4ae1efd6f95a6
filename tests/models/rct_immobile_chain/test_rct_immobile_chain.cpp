// Five closed dual-domain cells (equal heads, no flow): mobile fraction
// 0.6, mobile porosity 0.25, immobile porosity 0.1, no exchange between the
// domains. The chain 1 -> 2 -> 3 -> 4 of first-order reactions (module 5,
// rates 0.5, 0.05, 0.005 and 0 per day, yields 1) runs in the immobile
// domain only (IDOMN 1), from C1 = 1 there; the mobile domain holds 0.5 of
// species 1 and does not react. Ten steps of 10 days: the immobile domain
// follows the Bateman solution and keeps it from step to step, and its
// reaction terms are the mass change of its species (0.4 x 0.1 per unit
// cell: 0.2 per unit concentration over the five cells).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/bateman_chain.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_immobile_chain_test {

const char* FIXTURE = "tests/models/rct_immobile_chain";

TEST(RctImmobileChain, ImmobileDomainFollowsTheBatemanSolution) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("ic.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("ic.lst"));
    const std::vector<LayerRecord> records = m.layer_records("ic.ucn");
    // Each step: per species the immobile-domain record, then the mobile one.
    ASSERT_EQ(records.size(), 80u);
    for (int n = 1; n <= 10; ++n) {
        const std::vector<double> expected = bateman(10.0 * n);
        for (int k = 1; k <= 4; ++k) {
            const LayerRecord& im = records[static_cast<std::size_t>(8 * (n - 1) + 2 * (k - 1))];
            const LayerRecord& mob = records[static_cast<std::size_t>(8 * (n - 1) + 2 * (k - 1) + 1)];
            ASSERT_EQ(im.label, "CONC IM SPECI " + std::to_string(k) + " ");
            ASSERT_EQ(mob.label, "CONC  M SPECI " + std::to_string(k) + " ");
            const double e = expected[static_cast<std::size_t>(k - 1)];
            const double limit = e < 1e-6 ? 1e-12 : 1e-5 * e;
            for (std::size_t c = 0; c < 5; ++c) {
                EXPECT_NEAR(im.values[c], e, limit) << "species " << k << " step " << n;
                EXPECT_EQ(mob.values[c], k == 1 ? 0.5f : 0.0f) << "species " << k << " step " << n;
            }
        }
    }
}

// The immobile domain's reaction terms are its species' mass changes, the
// immobile-region storage takes the same change, and every table closes.
TEST(RctImmobileChain, ReactionTermsAreTheImmobileMassChanges) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("ic.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("ic.lst");
    const std::vector<double> end = bateman(100.0), start = {1.0, 0.0, 0.0, 0.0};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("species " + std::to_string(k));
        const TransportBudgetValue production = transport_budget_value(lst, "PRODUCTION BY REACTION=", false, k);
        const TransportBudgetValue decay = transport_budget_value(lst, "DECAY BY REACTION     =", true, k);
        const TransportBudgetValue loss = transport_budget_value(lst, "IMMOBILE REGION      =", false, k);
        const TransportBudgetValue gain = transport_budget_value(lst, "IMMOBILE REGION      =", true, k);
        ASSERT_TRUE(production.found && decay.found && loss.found && gain.found) << joined(lst);
        const double change = 0.2 * (end[static_cast<std::size_t>(k - 1)] - start[static_cast<std::size_t>(k - 1)]);
        EXPECT_NEAR(production.cumulative - decay.cumulative, change, 1e-4 * 0.2);
        EXPECT_NEAR(gain.cumulative - loss.cumulative, change, 1e-4 * 0.2);
        EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-4);
        EXPECT_NEAR(transport_budget_percent(lst, k).rate, 0.0, 1e-4);
    }
}

// The same cells without the reaction module: first-order decay in water
// of species 1 (0.05 per day, ICHAIN 1) feeds species 2 in both domains.
// Decay is implicit, so after n steps of 10 days C1 = C1(0) / 1.5^n and the
// daughter holds the rest: each domain keeps its mass, and the daughter's
// budget closes.
TEST(RctImmobileChain, ChainDecayInWaterKeepsTheMassOfEachDomain) {
    ProgramModelRun m(FIXTURE, {{"ic.nam", "RCT 32 ic.rct", "# no reaction module"},
                                {"ic.btn", "         4         0", "         4         1"},
                                {"ic.btn", "         0       0.0", "         0      0.05"}});
    const RunResult r = m.run("ic.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("ic.lst"));
    const std::vector<LayerRecord> records = m.layer_records("ic.ucn");
    ASSERT_EQ(records.size(), 80u);
    for (int n = 1; n <= 10; ++n) {
        const double left = std::pow(1.5, -n);
        for (int k = 1; k <= 4; ++k) {
            const LayerRecord& im = records[static_cast<std::size_t>(8 * (n - 1) + 2 * (k - 1))];
            const LayerRecord& mob = records[static_cast<std::size_t>(8 * (n - 1) + 2 * (k - 1) + 1)];
            ASSERT_EQ(im.label, "CONC IM SPECI " + std::to_string(k) + " ");
            const double e = k == 1 ? left : (k == 2 ? 1.0 - left : 0.0);
            for (std::size_t c = 0; c < 5; ++c) {
                EXPECT_NEAR(im.values[c], e, 1e-6) << "species " << k << " step " << n;
                EXPECT_NEAR(mob.values[c], 0.5 * e, 1e-6) << "species " << k << " step " << n;
            }
        }
    }
    const std::vector<std::string> lst = m.lines("ic.lst");
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("species " + std::to_string(k));
        EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-3);
        EXPECT_NEAR(transport_budget_percent(lst, k).rate, 0.0, 1e-3);
    }
}

}  // namespace rct_immobile_chain_test
}  // namespace pelorin::test
