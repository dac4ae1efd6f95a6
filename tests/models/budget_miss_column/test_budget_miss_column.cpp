// A budget that misses is said on the console. One column of four cells of
// 100 by 100, transmissivity 1000 (C = 1000 between rows), no storage, rows
// 1 and 4 held at 100 and 90, rows 2 and 3 starting at 100, two steps solved
// by slice over-relaxation with one cell to a slice (a Gauss-Seidel sweep,
// factor 1). With HCLOSE 10 the first sweep of a step already passes the
// head-change test:
//   step 1: h2 = (100 + 100) / 2 = 100, h3 = (100 + 90) / 2 = 95 (change
//   5): in 1000 (100 - 100) = 0, out 1000 (95 - 90) = 5000, discrepancy
//   100 (0 - 5000) / 2500 = -200 (its table is not printed);
//   step 2, from there: h2 = 97.5, h3 = 93.75 (change 2.5): in 2500, out
//   3750, discrepancy 100 (2500 - 3750) / 3125 = -40; cumulative in 2500,
//   out 8750, 100 (2500 - 8750) / 5625 = -111.11.
// Solved to closure (h2 = 96.67, h3 = 93.33) the budget closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace budget_miss_column_test {

const char* FIXTURE = "tests/models/budget_miss_column";

const std::string MISS_STEP_1 = " WARNING: VOLUMETRIC BUDGET IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -200.00 PERCENT";
const std::string MISS_STEP_2 = " WARNING: VOLUMETRIC BUDGET IN TIME STEP 2, STRESS PERIOD 1 MISSES BY -40.00 PERCENT";

long count_of(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

long count_containing(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(BudgetMissColumn, EveryStepThatMissesWarnsAndTheEndOfTheRunCountsThem) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto console = trimmed_lines_of(r.console);
    const auto lst = m.lines("c.lst");

    // The printed table of step 2 is the hand budget.
    const BudgetRates ch = last_budget_rates(lst, "   CONSTANT HEAD");
    ASSERT_TRUE(ch.found) << joined(lst);
    EXPECT_NEAR(ch.in, 2500.0, 1e-3);
    EXPECT_NEAR(ch.out, 3750.0, 1e-3);
    EXPECT_GE(find_block(lst, {" PERCENT DISCREPANCY =        -111.11     PERCENT DISCREPANCY =         -40.00"}), 0);
    EXPECT_EQ(budget_tables(lst).size(), 1u);

    // One line per step on both; step 1 prints no table and still warns.
    for (const auto* lines : {&console, &lst}) {
        EXPECT_EQ(count_of(*lines, MISS_STEP_1), 1) << r.console;
        EXPECT_EQ(count_of(*lines, MISS_STEP_2), 1) << r.console;
        EXPECT_EQ(count_containing(*lines, "WARNING"), 2) << r.console;
    }
    const std::string summary =
        " 2 TIME STEPS HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, -200.00 PERCENT, WAS THE "
        "VOLUMETRIC BUDGET IN TIME STEP 1, STRESS PERIOD 1";
    const auto at = std::find(console.begin(), console.end(), summary);
    ASSERT_NE(at, console.end()) << r.console;
    const auto end = std::find_if(console.begin(), console.end(), [](const std::string& l) {
        return l.find("END OF SIMULATION") != std::string::npos;
    });
    EXPECT_LT(at, end) << "the count comes before the closing lines";
    EXPECT_EQ(count_containing(lst, "HAD A BUDGET"), 0) << "the count is for the console";
}

TEST(BudgetMissColumn, AStepThatFailsWarnsAndTheStoppedRunStillCountsIt) {
    // Two sweeps with HCLOSE 1e-6: not converged, heads 97.5 and 93.75.
    ProgramModelRun m(FIXTURE, {{"c.sor", "        50\n       1.0      10.0", "         2\n       1.0    1.0E-6"}});
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const auto console = trimmed_lines_of(r.console);
    const std::string warning = " WARNING: VOLUMETRIC BUDGET IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -40.00 PERCENT";
    EXPECT_EQ(count_of(console, warning), 1) << r.console;
    EXPECT_EQ(count_of(m.lines("c.lst"), warning), 1);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(),
              " 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, -40.00 PERCENT, WAS THE "
              "VOLUMETRIC BUDGET IN TIME STEP 1, STRESS PERIOD 1")
        << r.console;
    EXPECT_EQ(count_containing(console, "FAILED TO CONVERGE"), 1) << r.console;
}

TEST(BudgetMissColumn, ABudgetThatClosesWarnsNothing) {
    ProgramModelRun m(FIXTURE, {{"c.sor", "      10.0", "    1.0E-6"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("c.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    EXPECT_EQ(tables[0].rate_percent, 0.0);
    for (const auto& lines : {trimmed_lines_of(r.console), lst}) {
        EXPECT_EQ(count_containing(lines, "WARNING"), 0) << r.console;
        EXPECT_EQ(count_containing(lines, "HAD A BUDGET"), 0) << r.console;
    }
}

// The steps whose warning a run's console holds, in order.
std::vector<int> warned_steps(const std::vector<std::string>& console) {
    const std::string head = " WARNING: VOLUMETRIC BUDGET IN TIME STEP ";
    std::vector<int> steps;
    for (const std::string& l : console)
        if (l.rfind(head, 0) == 0) steps.push_back(std::stoi(l.substr(head.size())));
    return steps;
}

// Six steps of one sweep each close in on the solution: the misses of the
// rates are -200, -40, -9.52, -2.35, -0.59 and -0.15 percent, so steps 1
// to 4 warn. The same model with the transmissivity times 1E-8 and the
// period times 1E8 has the same heads and the same relative misses at rates
// of 1E-5: it warns in the same steps, while its table, dividing the rates
// by 1 below the bound 1E-4, prints -0.00 for step 2 (its cumulative
// volumes, of 2500 and more, keep their -111.11).
TEST(BudgetMissColumn, TheSameModelInAnotherUnitOfFlowWarnsInTheSameSteps) {
    const FileEdit six_steps{"c.bas", "       2.0         2", "       6.0         6"};
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        const char* step_2_percent;
    };
    const Case cases[] = {
        {"as given", {six_steps}, " PERCENT DISCREPANCY =        -111.11     PERCENT DISCREPANCY =         -40.00"},
        {"rates times 1e-8, steps times 1e8",
         {{"c.bas", "       2.0         2", "     6.0E8         6"}, {"c.bcf", "CONSTANT 1000.0", "CONSTANT 1.0E-5"}},
         " PERCENT DISCREPANCY =        -111.11     PERCENT DISCREPANCY =          -0.00"},
    };
    for (const Case& c : cases) {
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("c.nam");
        ASSERT_EQ(r.exit_status, 0) << c.name << r.console;
        EXPECT_EQ(warned_steps(trimmed_lines_of(r.console)), (std::vector<int>{1, 2, 3, 4})) << c.name << r.console;
        const auto lst = m.lines("c.lst");
        EXPECT_GE(find_block(lst, {c.step_2_percent}), 0) << c.name << joined(lst);
    }
}

// The column in two zones (cz.nam): zone 1 (rows 1 and 2) takes in what the
// fixed head of row 1 gives and gives zone 2 what row 2 passes to row 3,
// 0 and 5000 in step 1, 2500 and 3750 in step 2: it misses like the whole
// model. Zone 2 (rows 3 and 4) takes in from zone 1 what row 3 passes on to
// the fixed head of row 4 (5000 and 3750): it closes, though the model does
// not. The composite of both is the model.
TEST(BudgetMissColumn, AZoneThatMissesWarnsAndAZoneThatClosesDoesNot) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("cz.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> zone_misses = {
        " WARNING: ZONE BUDGET OF ZONE 1 IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -200.00 PERCENT",
        " WARNING: ZONE BUDGET OF COMPOSITE ZONE A IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -200.00 PERCENT",
        " WARNING: ZONE BUDGET OF ZONE 1 IN TIME STEP 2, STRESS PERIOD 1 MISSES BY -40.00 PERCENT",
        " WARNING: ZONE BUDGET OF COMPOSITE ZONE A IN TIME STEP 2, STRESS PERIOD 1 MISSES BY -40.00 PERCENT",
    };
    for (const auto& lines : {trimmed_lines_of(r.console), m.lines("cz.lst")}) {
        std::vector<std::string> zone_lines;
        for (const std::string& l : lines)
            if (l.find("WARNING: ZONE") != std::string::npos) zone_lines.push_back(l);
        EXPECT_EQ(zone_lines, zone_misses) << r.console;
        EXPECT_EQ(count_of(lines, MISS_STEP_1), 1) << r.console;
        EXPECT_EQ(count_of(lines, MISS_STEP_2), 1) << r.console;
    }
    // The steps are counted once, whatever number of their tables missed.
    EXPECT_EQ(count_containing(trimmed_lines_of(r.console), " 2 TIME STEPS HAD A BUDGET THAT MISSED"), 1) << r.console;
}

}  // namespace budget_miss_column_test
}  // namespace pelorin::test
