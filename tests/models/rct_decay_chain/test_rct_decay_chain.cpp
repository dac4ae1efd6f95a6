// Five closed cells (equal heads, no flow, equal concentrations) with a
// chain 1 -> 2 -> 3 -> 4 of first-order reactions in water (module 5):
// rates 0.5, 0.05, 0.005 and 0 per day, yields 1, porosity 0.25, saturation
// 1, no sorption, ten steps of 10 days. Transport changes nothing in a
// closed cell, so every step end holds the Bateman solution from C1 = 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bateman_chain.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_decay_chain_test {

const char* FIXTURE = "tests/models/rct_decay_chain";

TEST(RctDecayChain, EveryStepEndHoldsTheBatemanSolution) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("dc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dc.lst"));
    const std::vector<LayerRecord> records = m.layer_records("dc.ucn");
    ASSERT_EQ(records.size(), 40u);
    for (int n = 1; n <= 10; ++n) {
        const std::vector<double> expected = bateman(10.0 * n);
        double total = 0.0;
        for (int k = 1; k <= 4; ++k) {
            const LayerRecord& rec = records[static_cast<std::size_t>(4 * (n - 1) + k - 1)];
            ASSERT_EQ(rec.kstp, n);
            ASSERT_EQ(rec.label, "CONC  M SPECI " + std::to_string(k) + " ");
            ASSERT_EQ(rec.values.size(), 5u);
            const double e = expected[static_cast<std::size_t>(k - 1)];
            const double limit = e < 1e-6 ? 1e-12 : 1e-5 * e;
            for (float v : rec.values) EXPECT_NEAR(v, e, limit) << "species " << k << " step " << n;
            total += rec.values[0];
        }
        // Yields 1 and a stable last member: the chain keeps its mass.
        EXPECT_NEAR(total, 1.0, 1e-5) << "step " << n;
    }
}

// The species tables of the last step book the change by reaction: over
// the run each species' production minus decay by reaction is the mass
// change of the Bateman solution (five unit cells of porosity 0.25: a mass
// of 1.25 per unit concentration), storage takes the same change, and each
// table closes.
TEST(RctDecayChain, SpeciesBudgetsBookTheChangeByReaction) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("dc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("dc.lst");
    const std::vector<double> end = bateman(100.0), start = {1.0, 0.0, 0.0, 0.0};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("species " + std::to_string(k));
        const TransportBudgetValue production = transport_budget_value(lst, "PRODUCTION BY REACTION=", false, k);
        const TransportBudgetValue decay = transport_budget_value(lst, "DECAY BY REACTION     =", true, k);
        const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false, k);
        const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true, k);
        ASSERT_TRUE(production.found && decay.found && loss.found && gain.found) << joined(lst);
        const double change = 1.25 * (end[static_cast<std::size_t>(k - 1)] - start[static_cast<std::size_t>(k - 1)]);
        EXPECT_NEAR(production.cumulative - decay.cumulative, change, 1e-4 * 1.25);
        EXPECT_NEAR(gain.cumulative - loss.cumulative, change, 1e-4 * 1.25);
        EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-6);
        EXPECT_NEAR(transport_budget_percent(lst, k).rate, 0.0, 1e-6);
    }
}

// Species 1 held at 1 in the first cell: the reaction takes 1 - e^-5 of it
// there in every step of 10 days and the prescribed concentration gives it
// back, so the boundary's inflow over the ten steps is 10 x 0.25 (1 - e^-5)
// and the table still closes.
TEST(RctDecayChain, PrescribedConcentrationGivesBackWhatTheReactionTook) {
    ProgramModelRun m(FIXTURE, {{"dc.nam", "RCT 32 dc.rct", "RCT 32 dc.rct\nPCN 23 dc.pcn"}});
    write_text(m.path("dc.pcn"), "         1\n         1         0         0\n         1         1         1       1.0         1         0\n");
    const RunResult r = m.run("dc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dc.lst"));
    const std::vector<std::string> lst = m.lines("dc.lst");
    const TransportBudgetValue held = transport_budget_value(lst, "CONST CONC BOUND.=", false, 1);
    ASSERT_TRUE(held.found) << joined(lst);
    EXPECT_NEAR(held.cumulative, 2.5 * (1.0 - std::exp(-5.0)), 1e-4);
    EXPECT_NEAR(held.rate, 0.025 * (1.0 - std::exp(-5.0)), 1e-6);
    EXPECT_NEAR(transport_budget_percent(lst, 1).cumulative, 0.0, 1e-4);
    EXPECT_NEAR(transport_budget_percent(lst, 1).rate, 0.0, 1e-4);
}

// Five outer iterations allowed, tolerance 1e-6: every step reacts once in
// the first iteration; the second transports the same start again, reacts
// to the same result (to rounding) and stops on the convergence test. The
// report of each step gives two iterations, the first with the step's
// reaction change of each species (the Bateman solution's change), the
// second with none above the tolerance; the concentrations stay those of
// the single pass.
TEST(RctDecayChain, OuterIterationsStopOnTheirConvergenceTest) {
    ProgramModelRun m(FIXTURE, {{"dc.rct", "    5   19    0    1    0    0", "    5   19    0    5    0    0"},
                                {"dc.rct", "1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9",
                                 "1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n"
                                 "1.0E-6 1.0E-6 1.0E-6 1.0E-6"}});
    const RunResult r = m.run("dc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dc.lst"));
    const std::vector<std::string> lst = m.lines("dc.lst");
    EXPECT_EQ(joined(lst).find("NOT CONVERGING"), std::string::npos);
    EXPECT_EQ(joined(lst).find("FOR EACH REACTION ITERATION IN IMMOBILE DOMAIN"), std::string::npos);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        char head[96];
        std::snprintf(head, sizeof head, "     2 ITERATIONS FOR TIME STEP %8d IN STRESS PERIOD       1", n);
        std::size_t at = 0;
        while (at < lst.size() && lst[at] != head) ++at;
        ASSERT_LT(at, lst.size()) << head << joined(lst);
        const std::vector<double> before = bateman(10.0 * (n - 1)), after = bateman(10.0 * n);
        for (int k = 1; k <= 4; ++k) {
            char title[96];
            std::snprintf(title, sizeof title, "0   MAXIMUM CONC CHANGE OF SPECIES%5dFOR EACH REACTION ITERATION:", k);
            std::size_t t = at;
            while (t < lst.size() && lst[t] != title) ++t;
            ASSERT_LT(t + 3, lst.size()) << title;
            const std::string& entries = lst[t + 3];
            ASSERT_GE(entries.size(), 53u) << entries;
            const double change = after[static_cast<std::size_t>(k - 1)] - before[static_cast<std::size_t>(k - 1)];
            EXPECT_NEAR(std::stod(entries.substr(1, 12)), change, 1e-3 * std::abs(change) + 1e-9) << entries;
            // Below the tolerance: the stop of the second iteration.
            EXPECT_LT(std::abs(std::stod(entries.substr(27, 12))), 1e-6) << entries;
            EXPECT_EQ(entries.size(), 53u) << "two iterations only: " << entries;
        }
    }
    const std::vector<LayerRecord> records = m.layer_records("dc.ucn");
    ASSERT_EQ(records.size(), 40u);
    for (int n = 1; n <= 10; ++n)
        for (int k = 1; k <= 4; ++k) {
            const double e = bateman(10.0 * n)[static_cast<std::size_t>(k - 1)];
            EXPECT_NEAR(records[static_cast<std::size_t>(4 * (n - 1) + k - 1)].values[0], e,
                        e < 1e-6 ? 1e-12 : 1e-5 * e);
        }
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-6) << k;
}

TEST(RctDecayChain, InputEchoAndReservation) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("dc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("dc.lst");
    // 19 uniform values, one per cell varying slot, 2 x 5 x 4 reaction
    // changes, 1 immobile slot, 100 flags, 4 + 4 tolerances, 1 outer
    // tolerance, 2 previous, 2 x 4 + 2 x 4 accumulators: 188.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{" RCT1 -- CHEMICAL REACTIONS PACKAGE, VER XRV_1.5, JULY 1996, INPUT READ FROM UNIT 32",
               "     INDEX FOR DOMAIN OF REACTIONS.............(IDOMN) =          0",
               "       = 0 FOR ACTIVE DOMAIN ONLY", "       = 1 FOR INACTIVE DOMAIN ONLY",
               "       = 2 FOR BOTH DOMAINS",
               "     KINETIC REACTION MODULE INDEX .........(KINETICS) =          5"},
              {"      188 ELEMENTS OF THE  X ARRAY USED BY THE RCT PACKAGE", ""},
              {" RCT1 -- CHEMICAL REACTIONS PACKAGE, VER XRV_1.5, JULY 1996, INPUT READ FROM UNIT 32", "",
               "          INDEX FOR VARYING (1) VS UNIFORM (0) PARAMETERS",
               "          -----------------------------------------------", "0000000000000000000",
               "          REACTION PARAMETER   1 IS CONSTANT WITH A VALUE OF 0.500000"},
              {"          TOLERANCES FOR REACTION ODE SOLVER"}}))
        << joined(lst);
}

}  // namespace rct_decay_chain_test
}  // namespace pelorin::test
