// Five closed cells (equal heads, no flow, equal concentrations) of porosity
// 0.25 and volume 1, one species at C0 = 1 that reacts into one
// reaction-only species, ten steps of 1 day, up to three outer iterations.
// Transport changes nothing in a closed cell, so whatever the reaction step
// does is the whole change. The reaction step is a stand-in with a known
// effect: exact first-order decay C := C exp(-k dt), k = 0.1 per day, the
// mass lost going to the reaction-only species (mass per bulk volume), both
// changes reported as the step's reaction change; optionally it also drifts
// the species by 0.01 per outer iteration, so that the iterations never
// settle while the step is long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"
#include "transport/tra1_outer.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace transport_reaction_cell_test {

const char* FIXTURE = "tests/models/transport_reaction_cell";
constexpr double RATE = 0.1;
// The mass of the five cells per unit concentration.
constexpr double MASS_PER_CONC = 5 * 0.25;

// The drift is on for steps of at least this length (0: always).
double drift_from = 1e30;
// The species' concentrations the last reaction step left (the step ends
// with it; the run's arrays are gone once it returns).
std::vector<double> last_reacted;

void decaying(SharedData& s, Packages& pk, int domain, int outer_iteration) {
    ReactionDomainSet& d = pk.rct1.set(domain);
    const std::size_t cells = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    const DoubleView conc = s.CONC(), change = d.RCT1_REACTION_CHANGE(s);
    const DoubleView now = d.RCT1_IMMOBILE_CONC(s), start = d.RCT1_IMMOBILE_CONC_START(s);
    const View<float> phi = pk.tra1.POROSITY(s);
    const View<std::int32_t> ibound = s.IBOUND();
    for (std::size_t n = 1; n <= cells; ++n) {
        if (ibound(n) == 0) continue;
        const double before = conc.get(n);
        double after = before * std::exp(-RATE * s.DELT);
        if (s.DELT >= drift_from) after += 0.01 * outer_iteration;
        conc(n) = after;
        change(n) = after - before;
        now(n) = start.get(n) + static_cast<double>(phi(n)) * (before - after);
        change(cells + n) = now.get(n) - start.get(n);
    }
    last_reacted.assign(cells, 0.0);
    for (std::size_t n = 1; n <= cells; ++n) last_reacted[n - 1] = conc.get(n);
}

// Installs the stand-in reaction step for the life of the object.
struct ReactionStep {
    explicit ReactionStep(double drift) : previous(tra1_reaction_step()) {
        drift_from = drift;
        tra1_reaction_step() = &decaying;
    }
    ~ReactionStep() {
        tra1_reaction_step() = previous;
        drift_from = 1e30;
    }
    OuterReactionStep previous;
};

struct CellRun {
    RunResult result;
    std::vector<std::string> lst;
    std::vector<LayerRecord> records;
    std::vector<double> conc;   // as the last reaction step left them
};

CellRun run_cell(const std::vector<FileEdit>& edits, double drift = 1e30) {
    ProgramModelRun m(FIXTURE, edits);
    SharedData s;
    CellRun r;
    last_reacted.clear();
    {
        ReactionStep step(drift);
        r.result = m.run_in_process(s, "rc.nam");
    }
    r.lst = m.lines("rc.lst");
    r.records = m.layer_records("rc.ucn");
    r.conc = last_reacted;
    return r;
}

int count_containing(const std::vector<std::string>& lst, const std::string& text) {
    return static_cast<int>(std::count_if(lst.begin(), lst.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

std::vector<LayerRecord> species_records(const std::vector<LayerRecord>& all) {
    std::vector<LayerRecord> out;
    for (const LayerRecord& rec : all)
        if (rec.label == "CONC  M SPECI 1 ") out.push_back(rec);
    return out;
}

// The decay is exact and transport adds nothing: C = exp(-k t) at every
// step end; the species table books the loss as decay by reaction and the
// reaction-only species' table the same mass as production, both closing.
// The second outer iteration repeats the first exactly, so the tests stop
// there.
TEST(TransportReactionCell, ExactDecayIsTheWholeChangeAndBothTablesClose) {
    const CellRun r = run_cell({});
    ASSERT_EQ(r.result.exit_status, 0) << r.result.console << joined(r.lst);
    ASSERT_EQ(r.conc.size(), 5u);
    for (double c : r.conc) EXPECT_NEAR(c, std::exp(-1.0), 1e-12 * std::exp(-1.0));
    const std::vector<LayerRecord> saved = species_records(r.records);
    ASSERT_EQ(saved.size(), 10u);
    for (std::size_t k = 0; k < saved.size(); ++k)
        for (float v : saved[k].values)
            EXPECT_FLOAT_EQ(v, static_cast<float>(std::exp(-RATE * static_cast<double>(k + 1)))) << "step " << k + 1;

    const double lost = MASS_PER_CONC * (1.0 - std::exp(-1.0));
    const TransportBudgetValue decay = transport_budget_value(r.lst, "DECAY BY REACTION     =", true, 1);
    const TransportBudgetValue loss = transport_budget_value(r.lst, "STORAGE LOSS IN WATER =", false, 1);
    ASSERT_TRUE(decay.found && loss.found) << joined(r.lst);
    EXPECT_NEAR(decay.cumulative, lost, 1e-4 * lost);
    EXPECT_NEAR(loss.cumulative, lost, 1e-4 * lost);
    EXPECT_NEAR(decay.rate, MASS_PER_CONC * std::exp(-0.9) * (1.0 - std::exp(-RATE)), 1e-4 * decay.rate);
    EXPECT_LE(std::abs(transport_budget_percent(r.lst, 1).cumulative), 0.01);
    EXPECT_LE(std::abs(transport_budget_percent(r.lst, 1).rate), 0.01);

    // The reaction-only species (component 2) gained what the species lost:
    // each step starts from the amount the step before left.
    std::vector<LayerRecord> immobile;
    for (const LayerRecord& rec : r.records)
        if (rec.label != "CONC  M SPECI 1 ") immobile.push_back(rec);
    ASSERT_EQ(immobile.size(), 10u);
    for (float v : immobile.back().values) EXPECT_NEAR(v, 0.25 * (1.0 - std::exp(-1.0)), 1e-6);
    // Its table:
    const TransportBudgetValue produced = transport_budget_value(r.lst, "PRODUCTION BY REACTION=", false, 2);
    const TransportBudgetValue stored = transport_budget_value(r.lst, "STORAGE GAIN          =", true, 2);
    ASSERT_TRUE(produced.found && stored.found) << joined(r.lst);
    EXPECT_NEAR(produced.cumulative, lost, 1e-4 * lost);
    EXPECT_NEAR(stored.cumulative, lost, 1e-4 * lost);
    EXPECT_LE(std::abs(transport_budget_percent(r.lst, 2).cumulative), 0.01);

    EXPECT_EQ(count_containing(r.lst, "     2 ITERATIONS FOR TIME STEP "), 10) << joined(r.lst);
    EXPECT_TRUE(has_blocks_in_order(
        r.lst, {{"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"},
                {"0   MAXIMUM CONC CHANGE OF SPECIES    1FOR EACH REACTION ITERATION:"},
                {"0   MAXIMUM CONC CHANGE OF IMMOBILE SPECIES    1FOR EACH REACTION ITERATION:"}}))
        << joined(r.lst);
}

// Reactions that do not settle at the full step: each failure halves the
// step and starts it again from its start. When halves settle, every step
// is done in two sub-steps and still ends at exactly exp(-k t): the drift
// of the failed attempts is gone and the second sub-step starts from the
// first one's result. When nothing settles, the cuts run out, the step's
// outputs are written and the run stops.
TEST(TransportReactionCell, UnsettledReactionsCutTheStep) {
    const std::string halving = "*** OUTER TRANSPORT ITERATIONS NOT CONVERGING, REDUCING TIME STEP SIZE TO";
    const std::string limit = "*** EXCEEDED LIMIT ON SUB-STEPS FOR TIME STEP        1FOR OUTER ITERATION NON-CONVERGENCE ***";
    struct Case {
        const char* name;
        double drift_from;
        int exit_status, halvings, saved_steps, limit_lines;
    };
    const Case cases[] = {
        {"halves settle", 0.6, 0, 10, 10, 0},
        {"nothing settles", 0.0, 2, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellRun r = run_cell({}, c.drift_from);
        EXPECT_EQ(r.result.exit_status, c.exit_status) << r.result.console;
        EXPECT_EQ(count_containing(r.lst, halving), c.halvings) << joined(r.lst);
        EXPECT_EQ(count_containing(r.lst, limit), c.limit_lines);
        EXPECT_EQ(species_records(r.records).size(), static_cast<std::size_t>(c.saved_steps));
        if (c.exit_status != 0) continue;
        for (double v : r.conc) EXPECT_NEAR(v, std::exp(-1.0), 1e-12);
        const double lost = MASS_PER_CONC * (1.0 - std::exp(-1.0));
        EXPECT_NEAR(transport_budget_value(r.lst, "DECAY BY REACTION     =", true, 1).cumulative, lost, 1e-4 * lost);
        EXPECT_NEAR(transport_budget_value(r.lst, "PRODUCTION BY REACTION=", false, 2).cumulative, lost, 1e-4 * lost);
        EXPECT_LE(std::abs(transport_budget_percent(r.lst, 1).cumulative), 0.01);
        EXPECT_LE(std::abs(transport_budget_percent(r.lst, 2).cumulative), 0.01);
    }
}

// The period transient and the species a density species of no density
// effect (reference density that of fresh water), transported inside the
// flow iterations; IMOVEON as given.
std::vector<FileEdit> density(int imoveon) {
    return {
        {"rc.bcf", "         1         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
         "         0         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n"},
        {"rc.btn", "         0         0         0         0         0\n",
         "         0         0         0         1         0\n" +
             fio::format("(F10.3,2I10,F10.3,3I10,F10.3)", 1000.0f, imoveon, 0, 0.0f, 0, 0, 0, 0.0f) + "\n"},
        {"rc.btn", "       0.0\n", "       0.0\n       1.0    1000.0       0.0\n"},
    };
}

// The species a density species transported inside the flow iterations of
// a transient period. Its reactions run in the density calls; the per-step
// call after them has no species left and reacts nothing, so with the exact
// decay each step takes exp(-k dt) once. When the reactions never settle, a
// density call does not cut the step: with IMOVEON 1 each call moves on with
// its message and the run ends; with IMOVEON 0 the first call hands the
// failure to the flow iterations, which end the step unconverged and stop
// the run.
TEST(TransportReactionCell, DensityCallsMoveOnOrHandTheFailureUp) {
    const std::string moving_on = " TRANSPORT OUTER ITERATIONS NOT CONVERGED, MOVING ON";
    const std::string failed = " Density iter, or transport not converging";
    const std::string halving = "*** OUTER TRANSPORT ITERATIONS NOT CONVERGING";
    {
        SCOPED_TRACE("settling");
        const CellRun r = run_cell(density(0));
        EXPECT_EQ(r.result.exit_status, 0) << r.result.console << joined(r.lst);
        ASSERT_EQ(r.conc.size(), 5u);
        for (double v : r.conc) EXPECT_NEAR(v, std::exp(-1.0), 1e-12);
        EXPECT_EQ(count_containing(r.lst, halving), 0);
        // Every flow iteration's density call reacts the step from its
        // start, the reaction-only species included: it holds what the
        // species lost once, not once per flow iteration, and its table
        // closes on the species' loss.
        std::vector<LayerRecord> immobile;
        for (const LayerRecord& rec : r.records)
            if (rec.label != "CONC  M SPECI 1 ") immobile.push_back(rec);
        ASSERT_EQ(immobile.size(), 10u) << joined(r.lst);
        for (float v : immobile.back().values) EXPECT_NEAR(v, 0.25 * (1.0 - std::exp(-1.0)), 1e-6);
        const double lost = MASS_PER_CONC * (1.0 - std::exp(-1.0));
        EXPECT_NEAR(transport_budget_value(r.lst, "PRODUCTION BY REACTION=", false, 2).cumulative, lost, 1e-4 * lost);
        EXPECT_NEAR(transport_budget_value(r.lst, "STORAGE GAIN          =", true, 2).cumulative, lost, 1e-4 * lost);
        EXPECT_LE(std::abs(transport_budget_percent(r.lst, 2).cumulative), 0.01);
    }
    {
        SCOPED_TRACE("IMOVEON 1");
        const CellRun r = run_cell(density(1), 0.0);
        EXPECT_EQ(r.result.exit_status, 0) << r.result.console << joined(r.lst);
        EXPECT_GE(count_containing(r.lst, moving_on), 10) << joined(r.lst);
        EXPECT_EQ(count_containing(r.lst, failed), 0);
        EXPECT_EQ(count_containing(r.lst, halving), 0);
    }
    {
        SCOPED_TRACE("IMOVEON 0");
        const CellRun r = run_cell(density(0), 0.0);
        EXPECT_EQ(r.result.exit_status, 2) << r.result.console << joined(r.lst);
        EXPECT_EQ(count_containing(r.lst, moving_on), 0);
        EXPECT_EQ(count_containing(r.lst, failed), 1) << joined(r.lst);
        EXPECT_EQ(count_containing(r.lst, halving), 0);
    }
}

// The same density run under adaptive time stepping (first step 1 day, a
// cut divides it by 5, steps do not grow, TMIN as given): the density call
// of the full first step fails, the head-change table and the species'
// concentration-change table come before the failure report, and the step
// is repeated at 0.2. When those settle, the repeated step starts from the
// step-start concentration (its first change is exp(-0.02) - 1 from 1, not
// from the failed attempt's values) and the run ends at exp(-1).
// When the cut falls below TMIN the run stops with the output of the
// failed attempt, whose concentration is not put back.
TEST(TransportReactionCell, FailedDensityStepIsRepeatedFromItsStart) {
    const std::string failed =
        "0          ---- FAILED TO CONVERGE FOR DELT =   1.000     IN TIME STEP        1 OF STRESS PERIOD       1----";
    struct Case {
        const char* name;
        double drift_from;
        const char* tmin;
        int exit_status;
    };
    const Case cases[] = {{"fifths settle", 0.6, "      0.10", 0}, {"cut below TMIN", 0.0, "      0.60", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileEdit> edits = density(0);
        edits.push_back({"rc.nam", "OC 12 rc.oc", "ATO 22 rc.ato"});
        edits.push_back({"rc.ato", "       1.0      0.10", std::string("       1.0") + c.tmin});
        const CellRun r = run_cell(edits, c.drift_from);
        EXPECT_EQ(r.result.exit_status, c.exit_status) << r.result.console << joined(r.lst);
        EXPECT_EQ(count_containing(r.lst, failed), 1) << joined(r.lst);
        EXPECT_TRUE(has_blocks_in_order(r.lst, {{" MAXIMUM HEAD CHANGE FOR EACH ITERATION:"},
                                                {"0COMPONENT SPECIES NUMBER:  1   MAXIMUM CONC CHANGE FOR EACH ITERATION:"},
                                                {failed}}))
            << joined(r.lst);
        ASSERT_EQ(r.conc.size(), 5u);
        if (c.exit_status == 0) {
            for (double v : r.conc) EXPECT_NEAR(v, std::exp(-1.0), 1e-12);
            const int retry = find_block(r.lst, {failed});
            const int table = find_block(r.lst, {"0COMPONENT SPECIES NUMBER:  1   MAXIMUM CONC CHANGE FOR EACH ITERATION:"}, retry);
            ASSERT_GE(table, 0) << joined(r.lst);
            EXPECT_NE(r.lst[static_cast<std::size_t>(table) + 3].find(fio::format("(G12.4)", std::exp(-0.02) - 1.0)),
                      std::string::npos)
                << joined(r.lst);
        } else {
            // The failed attempt's three outer iterations left exp(-0.1) + 0.03.
            for (double v : r.conc) EXPECT_NEAR(v, std::exp(-0.1) + 0.03, 1e-9);
        }
    }
}

}  // namespace transport_reaction_cell_test
}  // namespace pelorin::test
