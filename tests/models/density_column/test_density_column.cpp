// The solute column (201 cells of 1 m, heads 20 and 0 at the ends, Darcy
// flux 0.1, porosity 0.25, dispersivity 1, C = 1 held at the inlet) with its
// period transient (100 steps of 1 day, heads linear from the start) and its
// species a density species whose reference density is the freshwater
// density: the species is transported inside the flow iterations, and the
// flow does not depend on it. So the concentrations are those of the same
// column with the species transported after each step, and both follow
// Ogata-Banks; every step converges in its second iteration, where the
// repeated transport no longer changes the concentrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace density_column_test {

const char* FIXTURE = "tests/models/density_column";

// The model with its species an ordinary one: NDENS 0, no density record,
// no reference of the species.
const std::vector<FileEdit> WITHOUT_DENSITY = {
    {"d.btn", "         0         0         0         1         0\n",
     "         0         0         0         0         0\n"},
    {"d.btn", "  1000.000         0         0     0.000         0         0         0     0.000\n", ""},
    {"d.btn", "       1.0    1000.0       0.0\n", ""},
};

struct Column {
    RunResult result;
    std::vector<std::string> lst;
    std::vector<float> conc;   // saved at step 100
};

Column run_column(const std::vector<FileEdit>& edits) {
    ProgramModelRun m(FIXTURE, edits);
    Column c;
    c.result = m.run("d.nam");
    c.lst = m.lines("d.lst");
    for (const LayerRecord& rec : m.layer_records("d.ucn"))
        if (rec.label == "CONC  M SPECI 1 " && rec.kstp == 100) c.conc = rec.values;
    return c;
}

int count_lines(const std::vector<std::string>& lst, const std::string& text) {
    return static_cast<int>(std::count(lst.begin(), lst.end(), text));
}

// The iteration counts of the density-species change tables, one per step.
std::vector<int> iteration_counts(const std::vector<std::string>& lst) {
    std::vector<int> counts;
    const std::string tail = " ITERATIONS FOR TIME STEP ", next = "0COMPONENT SPECIES NUMBER:";
    for (std::size_t k = 0; k + 1 < lst.size(); ++k) {
        const std::string& line = lst[k];
        if (line.size() > 6 + tail.size() && line.compare(6, tail.size(), tail) == 0 &&
            lst[k + 1].rfind(next, 0) == 0)
            counts.push_back(std::stoi(line.substr(0, 6)));
    }
    return counts;
}

TEST(DensityColumn, DensitySpeciesInsideTheIterationsMatchTheSpeciesAfterTheStep) {
    const Column density = run_column({});
    const Column plain = run_column(WITHOUT_DENSITY);
    ASSERT_EQ(density.result.exit_status, 0) << density.result.console;
    ASSERT_EQ(plain.result.exit_status, 0) << plain.result.console;
    ASSERT_EQ(density.conc.size(), 201u);
    ASSERT_EQ(plain.conc.size(), 201u);
    double worst_pair = 0.0, worst_density = 0.0, worst_plain = 0.0;
    for (std::size_t j = 0; j < 201; ++j) {
        // v = q / phi = 0.4, D = alpha v = 0.4 (midstream weighting at Peclet 1).
        const double exact = ogata_banks(static_cast<double>(j), 0.4, 0.4, 100.0);
        worst_pair = std::max(worst_pair, std::abs(static_cast<double>(density.conc[j]) - plain.conc[j]));
        worst_density = std::max(worst_density, std::abs(density.conc[j] - exact));
        worst_plain = std::max(worst_plain, std::abs(plain.conc[j] - exact));
    }
    EXPECT_LE(worst_pair, 1e-6);
    EXPECT_LT(worst_density, 0.01);
    EXPECT_LT(worst_plain, 0.01);

    // One change table per step, each of two iterations: the second
    // transport of a step changes nothing.
    const std::vector<int> counts = iteration_counts(density.lst);
    EXPECT_EQ(counts, std::vector<int>(100, 2));
    EXPECT_TRUE(iteration_counts(plain.lst).empty());

    // The species budget of the density loop balances.
    const TransportBudgetValue percent = transport_budget_percent(density.lst);
    ASSERT_TRUE(percent.found) << joined(density.lst);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
    const TransportBudgetValue inlet = transport_budget_value(density.lst, "CONST CONC BOUND.=", false);
    ASSERT_TRUE(inlet.found);
    EXPECT_GT(inlet.cumulative, 9.0);

    // The flow-only passes of the iterations book nothing: the volumetric
    // table holds storage and the fixed heads once, with q t = 0.1 x 100.
    const int table = find_block(density.lst, {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP     100 IN "
                                               "STRESS PERIOD       1"});
    ASSERT_GE(table, 0) << joined(density.lst);
    EXPECT_GE(find_block(density.lst,
                         {"           IN:                                      IN:",
                          "           ---                                      ---",
                          "             STORAGE =       2.1488E-10               STORAGE =           0.0000",
                          "       CONSTANT HEAD =          10.0000         CONSTANT HEAD =           0.1000", "",
                          "            TOTAL IN =          10.0000              TOTAL IN =           0.1000"},
                         table),
              0)
        << joined(density.lst);
}

// The end of the iterations with one iteration allowed, with and without
// moving on, and a transport that fails inside the iterations.
TEST(DensityColumn, HowTheIterationsOfAStepEnd) {
    const std::string moving_on = " DENSITY/FLOW ITERATIONS NOT CONVERGED, MOVING ON";
    const std::string failed = " Density iter, or transport not converging";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        int exit_status;
        std::vector<int> iterations;   // of the change tables
        int moving_on_lines, failed_lines;
    };
    const FileEdit one_iteration{"d.pg4", "         5        50", "         1        50"};
    const FileEdit move_on{"d.btn", "  1000.000         0", "  1000.000         1"};
    // The flux limiter with three inner iterations and a closure it cannot
    // reach: the transport of the first iteration fails.
    const std::vector<FileEdit> failing = {
        {"d.btn", "         0         1         0         1         1", "         0         1         0         2         1"},
        {"d.btn", "    1.0E-8         1", "   1.0E-18         3"}};
    const Case cases[] = {
        // A single iteration counts as converged although its change is the
        // whole step's.
        {"one iteration", {one_iteration}, 0, std::vector<int>(100, 1), 0, 0},
        // With IMOVEON 1 the single, unconverged iteration is accepted with
        // the message.
        {"one iteration, moving on", {one_iteration, move_on}, 0, std::vector<int>(100, 1), 100, 0},
        // The failed transport ends the iterations of step 1 unconverged:
        // the transport's table of its three inner iterations, the message,
        // the step's output with the density table of its one flow
        // iteration, then the stop of a non-converged step.
        {"transport fails", failing, 2, {3, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Column column = run_column(c.edits);
        EXPECT_EQ(column.result.exit_status, c.exit_status) << column.result.console;
        EXPECT_EQ(iteration_counts(column.lst), c.iterations);
        EXPECT_EQ(count_lines(column.lst, moving_on), c.moving_on_lines);
        EXPECT_EQ(count_lines(column.lst, failed), c.failed_lines);
    }
}

// Two density species: species 1 enters at the inlet, species 2 is 0
// everywhere and never changes. The concentrations have converged only when
// both pass their check, so every step still takes two iterations, and
// species 1 is the one of the single-species run.
TEST(DensityColumn, EveryDensitySpeciesMustPassItsCheck) {
    const std::vector<FileEdit> two_species = {
        {"d.btn", "         0         1         0         1         1         0         0         0         1         0\n",
         "         0         1         0         1         2         0         0         0         2         0\n"},
        {"d.btn", "       0.0\n       1.0    1000.0       0.0\n",
         "       0.0       0.0\n       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n"},
        {"d.btn", "1.0 200*0.0\n", "1.0 200*0.0\n         0       0.0\n         0       0.0\nCONSTANT 0.0\n"},
        {"d.hcn", "         1         1         1       1.0", "         1         1         1       1.0       0.0"},
        {"d.hcn", "         1         1       201       0.0", "         1         1       201       0.0       0.0"},
    };
    const Column one = run_column({});
    const Column two = run_column(two_species);
    ASSERT_EQ(two.result.exit_status, 0) << two.result.console << joined(two.lst);
    // A table per species and step, each of two iterations.
    EXPECT_EQ(iteration_counts(two.lst), std::vector<int>(200, 2));
    ASSERT_EQ(one.conc.size(), 201u);
    ASSERT_EQ(two.conc.size(), 201u);
    for (std::size_t j = 0; j < 201; ++j) EXPECT_NEAR(two.conc[j], one.conc[j], 1e-6) << j;
}

}  // namespace density_column_test
}  // namespace pelorin::test
