// Five closed dual-domain cells (equal heads, no flow): mobile fraction
// 0.6, mobile porosity 0.25, immobile porosity 0.1, no exchange between the
// domains. The chain 1 -> 2 -> 3 -> 4 of first-order reactions (module 5,
// rates 0.5, 0.05, 0.005 and 0 per day, yields 1) runs in the immobile
// domain only (IDOMN 1), from C1 = 1 there; the mobile domain holds 0.5 of
// species 1 and does not react. Ten steps of 10 days: the immobile domain
// follows the Bateman solution and keeps it from step to step, and its
// reaction terms are the mass change of its species (0.4 x 0.1 per unit
// cell: 0.2 per unit concentration over the five cells).
// The same model, transient, with all four species as density species at
// the density of fresh water (1000 at the reference concentration): the
// flow does not change, the species are transported inside the flow
// iterations, and the results must be those of the transport once per step.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/bateman_chain.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_immobile_chain_test {

const char* FIXTURE = "tests/models/rct_immobile_chain";

// The period made transient (storage 1e-3, the heads stay fixed): in a
// steady period the density species pass through the flow iterations in
// its first step only.
const std::vector<FileEdit> TRANSIENT = {
    {"ic.bcf", "         1         0\n", "         0         0\n"},
    {"ic.bcf", "CONSTANT 1.0\nCONSTANT 0.6\n", "CONSTANT 1.0E-3\nCONSTANT 1.0\nCONSTANT 0.6\n"},
    {"ic.bas", "     100.0        10       1.0\n", "     100.0        10       1.0        TR\n"},
};
// All four species density species (NDENS 4) of density 1000 at C = 1.
const std::vector<FileEdit> DENSITY = {
    {"ic.btn", "         0         0         0         0         0\n         0    1.0E-8",
     "         0         0         0         4         0\n"
     "  1000.000         0         0     0.000         0         0         0     0.000\n"
     "         0    1.0E-8"},
    {"ic.btn", "       0.0       0.0       0.0       0.0\n",
     "       0.0       0.0       0.0       0.0\n"
     "       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n"
     "       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n"},
};

struct ChainRun {
    const char* what;
    std::vector<FileEdit> edits;
};

const std::vector<ChainRun> RUNS = {
    {"species transported once per step", {}},
    {"four density species at fresh-water density, transient", joined_edits(TRANSIENT, DENSITY)},
};

TEST(RctImmobileChain, ImmobileDomainFollowsTheBatemanSolution) {
    for (const ChainRun& run : RUNS) {
        SCOPED_TRACE(run.what);
        ProgramModelRun m(FIXTURE, run.edits);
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
}

// The immobile domain's reaction terms are its species' mass changes, the
// immobile-region storage takes the same change, and every table closes.
TEST(RctImmobileChain, ReactionTermsAreTheImmobileMassChanges) {
    for (const ChainRun& run : RUNS) {
        SCOPED_TRACE(run.what);
        ProgramModelRun m(FIXTURE, run.edits);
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
}

// The transient density run gives the immobile and mobile concentrations of
// every step and the species budget terms of the same run transported once
// per step.
TEST(RctImmobileChain, DensitySpeciesReactAsThePerStepTransport) {
    ProgramModelRun per_step(FIXTURE, TRANSIENT), dense(FIXTURE, joined_edits(TRANSIENT, DENSITY));
    for (ProgramModelRun* m : {&per_step, &dense}) {
        const RunResult r = m->run("ic.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
    }
    const std::vector<LayerRecord> a = per_step.layer_records("ic.ucn"), b = dense.layer_records("ic.ucn");
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
        ASSERT_EQ(b[n].label, a[n].label);
        ASSERT_EQ(b[n].values.size(), a[n].values.size());
        for (std::size_t c = 0; c < a[n].values.size(); ++c)
            EXPECT_NEAR(b[n].values[c], a[n].values[c], 1e-6) << a[n].label << " record " << n + 1;
    }
    const std::vector<std::string> la = per_step.lines("ic.lst"), lb = dense.lines("ic.lst");
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("species " + std::to_string(k));
        for (const auto& [label, out] : std::vector<std::pair<std::string, bool>>{
                 {"PRODUCTION BY REACTION=", false}, {"DECAY BY REACTION     =", true},
                 {"IMMOBILE REGION      =", false}, {"IMMOBILE REGION      =", true}}) {
            const TransportBudgetValue x = transport_budget_value(la, label, out, k),
                                       y = transport_budget_value(lb, label, out, k);
            ASSERT_TRUE(x.found && y.found) << label;
            EXPECT_NEAR(y.cumulative, x.cumulative, 1e-6) << label << (out ? " out" : " in");
            EXPECT_NEAR(y.rate, x.rate, 1e-6) << label << (out ? " out" : " in");
        }
    }
}

// ic_ri.nam: the same cells with one immobile reaction species in the
// inactive domain (C = 2.5 from the start; module 5 reacts on components 1
// to 4 only, so it keeps that value), observed at the middle cell. Each
// step's line holds the head, the mobile and immobile-domain concentration
// of each species, then that immobile species.
TEST(RctImmobileChain, ObservationPointCarriesTheInactiveDomainImmobileSpecies) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("ic_ri.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("ic_ri.lst"));
    const std::vector<std::string> obw = m.lines("ic.OBW");
    ASSERT_EQ(obw.size(), 21u) << joined(obw);
    const std::string heading = " LIST OF: WELL NO., TIME, HEAD AND CONCS FOR THE           4 SPECIES OF SIMULATION"
                                " IN MOBILE AND IMMOBILE DOMAINS RESPECTIVELY , AND            0 ACTIVE-DOMAIN"
                                " IMMOBILE SPECIES , AND            1 INACTIVE-DOMAIN IMMOBILE SPECIES";
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        EXPECT_EQ(obw[static_cast<std::size_t>(2 * n - 1)], heading);
        std::istringstream line(obw[static_cast<std::size_t>(2 * n)]);
        std::vector<double> v;
        for (double x; line >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 12u);   // number, time, head, 4 x (mobile, immobile), the immobile species
        EXPECT_EQ(v[0], 3.0);
        EXPECT_DOUBLE_EQ(v[1], 10.0 * n);
        EXPECT_DOUBLE_EQ(v[2], 10.0);
        const std::vector<double> expected = bateman(10.0 * n);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(v[3 + 2 * k], k == 0 ? 0.5 : 0.0) << "species " << k + 1;
            const double e = expected[k];
            EXPECT_NEAR(v[4 + 2 * k], e, e < 1e-6 ? 1e-12 : 1e-5 * e) << "species " << k + 1;
        }
        EXPECT_DOUBLE_EQ(v[11], 2.5);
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
