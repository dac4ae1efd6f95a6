// The closed-cell decay model with the salt chemistry on and the shipped
// chemistry step, which changes nothing: the listing echoes the package
// input and the period input, the chemistry's three outer iterations leave
// the concentrations exactly as the same model without it computes them,
// and every cell's evapotranspiration factor stays 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "chemistry/slc.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace slc_empty_step_test {

const char* FIXTURE = "tests/models/slc_empty_step";

TEST(SaltChemistryEmptyStep, ConcentrationsAsWithoutItAndTheInputEchoed) {
    ProgramModelRun with(FIXTURE);
    SharedData s;
    const RunResult r = with.run_in_process(s, "se.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(with.lines("se.lst"));
    EXPECT_EQ(s.SLC_ACTIVE, 1);
    EXPECT_EQ(s.hphi3, std::vector<float>(5, 1.0f));

    ProgramModelRun without(FIXTURE, {{"se.nam", "SLC 33 se.slc\n", ""}});
    ASSERT_EQ(without.run("se.nam").exit_status, 0);
    const std::vector<LayerRecord> a = with.layer_records("se.ucn"), b = without.layer_records("se.ucn");
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].values, b[k].values) << "step " << k + 1;

    const std::vector<std::string> lst = with.lines("se.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"SALTCHEM PACKAGE IS ACTIVE AND USING UNIT 33",
               "     # OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) =          3",
               "     # OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) =          4",
               "     # OF IMMOBILE SPECIES OF REACTION .....(NIMSPCSU) =          0",
               "          OUTER ITERATION CONCENTRATION TOLERANCE FOR SALTCHEM COMPONENTS:",
               "            0.1000E-02", "Printing flag (KodPr) =  T"},
              {" Bulk Density (g/cm^3)    =   1.300000     FOR LAYER   1"},
              {" DOC (umol/l)             =   5.000000     FOR LAYER   1"},
              {"READING SALTCHEM PACKAGE INPUT USING UNIT 33"},
              {" Param hphi50 (length)    =  0.5000000"},
              {" CO2(vol frac gas phase)  =  0.1000000E-01 FOR LAYER   1"}}))
        << joined(lst);
    // Up to three outer iterations: the species' second solve changes
    // nothing, so the salt-chemistry test ends every step after two.
    const std::vector<std::string> plain = without.lines("se.lst");
    const auto solves = [](const std::vector<std::string>& l) {
        return std::count(l.begin(), l.end(), "          CONJUGATE GRADIENT ITERATIONS SUMMARY:");
    };
    EXPECT_EQ(solves(lst) - solves(plain), 10);
    EXPECT_TRUE(has_blocks_in_order(lst, {{"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"},
                                          {"0   MAXIMUM CONC CHANGE OF SPECIES    1FOR EACH SALTCHEM ITERATION:",
                                           "0CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,"
                                           "ROW,COL,CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,ROW,COL,"}}))
        << joined(lst);
}

// Three immobile salt species: their budgets follow the period input, the
// species budgets book no salt-chemistry gain or loss, and the step stays
// as without the chemistry.
TEST(SaltChemistryEmptyStep, ImmobileSpeciesAreReadAndBudgeted) {
    const std::vector<FileEdit> immobile = {
        {"se.slc", "    3    4    0\n0.001\n", "    3    4    3\n0.001 0.001 0.001 0.001\n"},
        {"se.slc", "1.0 1.0 0.5\n", "1.0 1.0 0.5\nCONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 3.0\n"}};
    ProgramModelRun with(FIXTURE, immobile);
    SharedData s;
    const RunResult r = with.run_in_process(s, "se.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(with.lines("se.lst"));
    EXPECT_EQ(s.hphi3, std::vector<float>(5, 1.0f));
    const std::vector<std::string> lst = with.lines("se.lst");
    for (int component = 2; component <= 4; ++component) {
        SCOPED_TRACE("component " + std::to_string(component));
        EXPECT_GE(last_transport_budget(lst, component), 0) << joined(lst);
        const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN          =", true, component);
        ASSERT_TRUE(gain.found);
        EXPECT_EQ(gain.cumulative, 0.0);
    }
    const TransportBudgetValue production = transport_budget_value(lst, "PRODUCTION BY REACTION=", false);
    const TransportBudgetValue decay = transport_budget_value(lst, "DECAY BY REACTION     =", true);
    ASSERT_TRUE(production.found && decay.found) << joined(lst);
    EXPECT_EQ(production.cumulative, 0.0);
    EXPECT_EQ(decay.cumulative, 0.0);
    // The species test and the three immobile species' tests.
    EXPECT_TRUE(has_blocks_in_order(lst, {{"0   MAXIMUM CONC CHANGE OF SPECIES    1FOR EACH SALTCHEM ITERATION:"},
                                          {"0   MAXIMUM CONC CHANGE OF SPECIES    4FOR EACH SALTCHEM ITERATION:"}}))
        << joined(lst);

    ProgramModelRun without(FIXTURE, {{"se.nam", "SLC 33 se.slc\n", ""}});
    ASSERT_EQ(without.run("se.nam").exit_status, 0);
    // The saved concentrations of the species (the immobile species' records
    // come after them in each step).
    const std::vector<LayerRecord> all = with.layer_records("se.ucn"), b = without.layer_records("se.ucn");
    std::vector<LayerRecord> a;
    for (const LayerRecord& record : all)
        if (record.label == b.front().label) a.push_back(record);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].values, b[k].values) << "step " << k + 1;
    EXPECT_EQ(all.size(), 4 * b.size());
}

// The budget of the initial state after the salt-chemistry input: no step
// has run, so it shows the decay rate of the initial mass (0.1 x 1.25) but
// books nothing, and the last step's cumulative decay is that of the ten
// implicit steps alone (C = 1.1^-n), balanced by the storage loss.
TEST(SaltChemistryEmptyStep, InitialStateBudgetBooksNothing) {
    ProgramModelRun model(FIXTURE);
    const RunResult r = model.run("se.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = model.lines("se.lst");
    ASSERT_EQ(transport_budget_count(lst), 2) << joined(lst);
    const std::vector<std::string> initial(lst.begin(), lst.begin() + last_transport_budget(lst, 1));
    const TransportBudgetValue first = transport_budget_value(initial, "DECAY IN WATER   =", true);
    ASSERT_TRUE(first.found) << joined(initial);
    EXPECT_EQ(first.cumulative, 0.0);
    EXPECT_NEAR(first.rate, 0.125, 1e-6);
    EXPECT_EQ(transport_budget_value(initial, "TOTAL OUT =", true).cumulative, 0.0);

    const double decayed = 1.25 * (1.0 - std::pow(1.1, -10));
    const TransportBudgetValue decay = transport_budget_value(lst, "DECAY IN WATER   =", true);
    const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    ASSERT_TRUE(decay.found && loss.found) << joined(lst);
    EXPECT_NEAR(decay.cumulative, decayed, 1e-5 * decayed);
    EXPECT_NEAR(loss.cumulative, decayed, 1e-5 * decayed);
    EXPECT_LE(std::abs(transport_budget_percent(lst).cumulative), 1e-3);
}

// Chemistry steps standing in for a real one, each with a known effect.
// The closed cells hold one species at 1 without decay.
std::vector<FileEdit> no_decay() { return {{"se.btn", "         0       0.1\n", "         0       0.0\n"}}; }

// Takes a tenth of the species from the water of every cell and reports
// the change.
void remove_a_tenth(int, float, float, int, int, int, int, int nspeci, int, DoubleView, DoubleView conc,
                    std::span<double>, std::span<double>, View<float>, DoubleView, std::span<double> dconc3,
                    std::span<const float>, std::span<const float>, std::span<const float>, std::span<float>,
                    std::span<const float>, std::span<const float>, float, float, float, bool, bool, bool, bool) {
    const std::size_t cells = dconc3.size() / static_cast<std::size_t>(nspeci);
    for (std::size_t n = 1; n <= cells; ++n) {
        const double before = conc.get(n);
        conc(n) = 0.9 * before;
        dconc3[n - 1] = conc.get(n) - before;
    }
}

// Moves the species by 0.01 per outer iteration: the iterations never
// settle while the step is longer than `settled_below`.
float settled_below = 0.0f;
void drift(int outer_iteration, float, float delt, int, int, int, int, int, int, DoubleView, DoubleView conc,
           std::span<double>, std::span<double>, View<float>, DoubleView, std::span<double> dconc3,
           std::span<const float>, std::span<const float>, std::span<const float>, std::span<float>,
           std::span<const float>, std::span<const float>, float, float, float, bool, bool, bool, bool) {
    if (delt < settled_below) return;
    for (std::size_t n = 1; n <= dconc3.size(); ++n) conc(n) = conc.get(n) + 0.01 * outer_iteration;
}

// Installs a chemistry step for the life of the object.
struct ChemistryStep {
    explicit ChemistryStep(SlcChemistryStep step) : previous(slc_chemistry_step()) { slc_chemistry_step() = step; }
    ~ChemistryStep() { slc_chemistry_step() = previous; }
    SlcChemistryStep previous;
};

TEST(SaltChemistryStep, RemovedMassIsBookedAsDecayByTheChemistry) {
    ProgramModelRun model(FIXTURE, no_decay());
    SharedData s;
    RunResult r;
    {
        ChemistryStep step(&remove_a_tenth);
        r = model.run_in_process(s, "se.nam");
    }
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(model.lines("se.lst"));
    const std::vector<LayerRecord> c = model.layer_records("se.ucn");
    ASSERT_EQ(c.size(), 10u);
    for (std::size_t k = 0; k < c.size(); ++k)
        for (float v : c[k].values) EXPECT_NEAR(v, std::pow(0.9, static_cast<double>(k + 1)), 1e-6) << k + 1;
    // Five cells of porosity 0.25 and volume 1 lost 1 - 0.9^10 of 1 each.
    const std::vector<std::string> lst = model.lines("se.lst");
    const TransportBudgetValue decay = transport_budget_value(lst, "DECAY BY REACTION     =", true);
    const TransportBudgetValue storage = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    ASSERT_TRUE(decay.found && storage.found) << joined(lst);
    const double lost = 5 * 0.25 * (1.0 - std::pow(0.9, 10));
    EXPECT_NEAR(decay.cumulative, lost, 1e-4 * lost);
    EXPECT_NEAR(storage.cumulative, lost, 1e-4 * lost);
    EXPECT_NEAR(decay.rate, 5 * 0.25 * 0.1 * std::pow(0.9, 9), 1e-4);
    EXPECT_LE(std::abs(transport_budget_percent(lst).cumulative), 0.01);
}

// Adds 0.5 per day of the attempt to the immobile salt species at the first
// outer iteration of each attempt (later iterations leave it), drifting the
// species as `drift` does (over the cells); records the immobile change the driver wrote
// into DCONC3 by the time of the next call.
std::vector<double> immobile_change_seen;
void grow_immobile(int outer_iteration, float, float delt, int, int, int, int, int nspeci, int, DoubleView,
                   DoubleView conc, std::span<double>, std::span<double> biosu, View<float>, DoubleView,
                   std::span<double> dconc3, std::span<const float>, std::span<const float>, std::span<const float>,
                   std::span<float>, std::span<const float>, std::span<const float>, float, float, float, bool, bool,
                   bool, bool) {
    const std::size_t cells = biosu.size();
    if (outer_iteration > 1)
        for (std::size_t n = 0; n < cells; ++n)
            immobile_change_seen.push_back(dconc3[static_cast<std::size_t>(nspeci) * cells + n]);
    if (outer_iteration == 1)
        for (std::size_t n = 0; n < cells; ++n) biosu[n] += 0.5 * delt;
    if (delt >= settled_below)
        for (std::size_t n = 1; n <= cells; ++n) conc(n) = conc.get(n) + 0.01 * outer_iteration;
}

// One immobile salt species starting at 1 that the chemistry raises by 0.5
// per day. Full steps never settle: each failed attempt is undone (its
// amounts back to the start of the step) and the step is done in two
// halves, the second starting from the first's amounts, so every step end
// holds 1 + 0.5 t as without cuts. DCONC3 holds the change since the start
// of the (sub-)step: 0.25 for each half.
TEST(SaltChemistryStep, ImmobileAmountsAreUndoneWithAFailedAttempt) {
    ProgramModelRun model(FIXTURE, {{"se.slc", "    3    4    0\n0.001\n", "    3    4    1\n0.001 0.001\n"},
                                    {"se.slc", "1.0 1.0 0.5\n", "1.0 1.0 0.5\nCONSTANT 1.0\n"}});
    SharedData s;
    RunResult r;
    settled_below = 0.6f;
    immobile_change_seen.clear();
    {
        ChemistryStep step(&grow_immobile);
        r = model.run_in_process(s, "se.nam");
    }
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(model.lines("se.lst"));
    std::vector<LayerRecord> immobile;
    const std::vector<LayerRecord> all = model.layer_records("se.ucn");
    ASSERT_FALSE(all.empty());
    for (const LayerRecord& record : all)
        if (record.label != all.front().label) immobile.push_back(record);
    ASSERT_EQ(immobile.size(), 10u);
    for (std::size_t k = 0; k < immobile.size(); ++k)
        for (float v : immobile[k].values) EXPECT_NEAR(v, 1.0 + 0.5 * static_cast<double>(k + 1), 1e-6) << k + 1;
    // Iterations after the first of the settled halves (the failed full
    // attempts see 0.5).
    ASSERT_FALSE(immobile_change_seen.empty());
    const auto halves = std::count(immobile_change_seen.begin(), immobile_change_seen.end(), 0.25);
    const auto fulls = std::count(immobile_change_seen.begin(), immobile_change_seen.end(), 0.5);
    EXPECT_EQ(halves + fulls, static_cast<long>(immobile_change_seen.size()));
    EXPECT_GT(halves, 0);
}

TEST(SaltChemistryStep, UnsettledStepsAreHalvedAndFinishedInSubSteps) {
    // Full steps of 1 never settle, halves do: every step is done in two
    // sub-steps of 0.5, each with the implicit decay of its own length.
    ProgramModelRun model(FIXTURE);
    SharedData s;
    RunResult r;
    settled_below = 0.6f;
    {
        ChemistryStep step(&drift);
        r = model.run_in_process(s, "se.nam");
    }
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(model.lines("se.lst"));
    const std::vector<std::string> lst = model.lines("se.lst");
    const auto count = [&lst](const std::string& text) {
        return std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("*** OUTER TRANSPORT ITERATIONS NOT CONVERGING, REDUCING TIME STEP SIZE TO  0.5000     ***"), 10);
    const std::vector<LayerRecord> c = model.layer_records("se.ucn");
    ASSERT_EQ(c.size(), 10u);
    for (std::size_t k = 0; k < c.size(); ++k)
        for (float v : c[k].values)
            EXPECT_NEAR(v, std::pow(1.0 / (1.05 * 1.05), static_cast<double>(k + 1)), 1e-6) << "step " << k + 1;
    // The last step's table comes twice, after each sub-step; the rates of
    // the sub-step balance.
    EXPECT_EQ(transport_budget_count(lst), 3);   // with the table of the period start
    EXPECT_LE(std::abs(transport_budget_percent(lst).rate), 0.01);
}

TEST(SaltChemistryStep, StepThatNeverSettlesStopsAfterItsOutputs) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        int cuts;   // the halvings before the stop
    };
    const std::vector<Case> cases = {
        {"NNOTCV 5", {}, 5},
        {"NNOTCV 0", {{"se.slc", "    3    4    0", "    3    0    0"}, {"se.btn", "1.0E-8         1         5       0.5         0         0", "1.0E-8         1         0       0.4         0         1"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun model(FIXTURE, c.edits);
        SharedData s;
        RunResult r;
        settled_below = 0.0f;
        {
            ChemistryStep step(&drift);
            r = model.run_in_process(s, "se.nam");
        }
        EXPECT_EQ(r.exit_status, 2);
        const std::vector<std::string> lst = model.lines("se.lst");
        const auto halvings = std::count_if(lst.begin(), lst.end(), [](const std::string& l) {
            return l.find("*** OUTER TRANSPORT ITERATIONS NOT CONVERGING, REDUCING TIME STEP SIZE TO") != std::string::npos;
        });
        EXPECT_EQ(halvings, c.cuts);
        const std::string delt = fio::format("(G14.5)", std::pow(0.5, c.cuts));
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{"          *** EXCEEDED LIMIT ON SUB-STEPS FOR TIME STEP        1FOR OUTER ITERATION NON-CONVERGENCE ***",
                   "          PREVIOUS TIME-STEP SIZE WAS " + delt + " INCREASE NNOTCV TO " +
                       fio::format("(I5)", c.cuts + 1) + " ***"}}))
            << joined(lst);
        // The step's outputs come first: its concentrations are saved.
        EXPECT_EQ(model.layer_records("se.ucn").size(), 1u);
    }
}

// Takes a tenth of the species as remove_a_tenth does but reports no
// change: the mass budget books none of the loss.
void remove_a_tenth_unreported(int, float, float, int, int, int, int, int nspeci, int, DoubleView, DoubleView conc,
                               std::span<double>, std::span<double>, View<float>, DoubleView,
                               std::span<double> dconc3, std::span<const float>, std::span<const float>,
                               std::span<const float>, std::span<float>, std::span<const float>,
                               std::span<const float>, float, float, float, bool, bool, bool, bool) {
    const std::size_t cells = dconc3.size() / static_cast<std::size_t>(nspeci);
    for (std::size_t n = 1; n <= cells; ++n) conc(n) = 0.9 * conc.get(n);
}

// A mass budget that misses is said on the listing and the console: each
// step's storage loss, 5 x 0.25 x 0.1 C of the step's start, has nothing on
// the other side, 100 x loss / (loss / 2) = 200 percent, in every one of
// the ten steps; the initial table books no step and says nothing.
TEST(SaltChemistryStep, AnUnreportedChangeMakesEveryStepsMassBudgetMiss) {
    ProgramModelRun model(FIXTURE, no_decay());
    SharedData s;
    RunResult r;
    {
        ChemistryStep step(&remove_a_tenth_unreported);
        r = model.run_in_process(s, "se.nam");
    }
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = model.lines("se.lst"), console = trimmed_lines_of(r.console);
    EXPECT_NEAR(transport_budget_percent(lst).rate, 200.0, 1e-3) << joined(lst);
    for (int k = 1; k <= 10; ++k) {
        const std::string warning = " WARNING: MASS BUDGET OF SPECIES 1 IN TIME STEP " + std::to_string(k) +
                                    ", STRESS PERIOD 1 MISSES BY 200.00 PERCENT";
        EXPECT_EQ(std::count(lst.begin(), lst.end(), warning), 1) << warning;
        EXPECT_EQ(std::count(console.begin(), console.end(), warning), 1) << warning;
    }
    EXPECT_EQ(std::count_if(lst.begin(), lst.end(),
                            [](const std::string& l) { return l.find("WARNING") != std::string::npos; }),
              10);
    EXPECT_EQ(s.BUDGET_MISSES.steps, 10);
    EXPECT_EQ(s.BUDGET_MISSES.worst_table, "MASS BUDGET OF SPECIES 1");
}

}  // namespace slc_empty_step_test
}  // namespace pelorin::test
