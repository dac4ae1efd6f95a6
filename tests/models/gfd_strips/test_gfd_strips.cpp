// Four one-row models whose conductances and capacities are given directly,
// run by the program:
//   m1g  confined strip, C 1000 between fixed heads 100 and 90: heads fall by
//        1 per column, 1000 through every face;
//   m2g  Dupuit strip, C/b 10 on a bottom at 0 between fixed heads 20 and 10:
//        h_j = sqrt(400 - 30 (j - 1)) and 5 (h_j^2 - h_j+1^2) = 150 per face
//        (every thickness ratio lies inside 0.8..1.25: arithmetic mean);
//   m4g  diffusion from a fixed head, C 100 and capacity 0.1 on cells of 10 by
//        10 (T 100, S 1e-3): erfc profile, inflow 2 dh W sqrt(T S t / pi);
//   m5vg convertible cell, top 5, capacities 0.1 above and 10 below, from 6
//        into a fixed head of 0 through C 1: h = 50.1 / 11.
// The cell solver and the two global-system solvers give the same heads
// (within 2 HCLOSE).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

const char* FIXTURE = "tests/models/gfd_strips";

struct Solver {
    const char* name;
    std::string line;   // the solver line of the name file
};

std::vector<FileEdit> with_solver(const std::string& model, const Solver& solver) {
    if (solver.line.empty()) return {};
    return {{model + ".nam", "SIP 19 " + model + ".sip", solver.line}};
}

const std::vector<Solver>& solvers() {
    static const std::vector<Solver> all = {{"SIP", ""}, {"PCG5", "PG5 19 g.pg5"}, {"PCG4", "PG4 19 g.pg4"}};
    return all;
}

std::vector<float> final_heads(const ProgramModelRun& m, const std::string& model) {
    const auto heads = m.layer_records(model + ".hds");
    if (heads.empty()) return {};
    return heads.back().values;
}

// Heads of the global-system solvers within 2 HCLOSE of the cell solver's,
// which come first.
void expect_same_heads(std::vector<float>& reference, const std::vector<float>& heads) {
    if (reference.empty()) {
        reference = heads;
        return;
    }
    ASSERT_EQ(heads.size(), reference.size());
    for (std::size_t c = 0; c < heads.size(); ++c) EXPECT_NEAR(heads[c], reference[c], 2e-6) << "column " << c + 1;
}

// Runs the model with each solver, the cell solver first; checks the exit
// status and the agreement of the heads, then calls check(run, heads).
void for_each_solver(const std::string& model,
                     const std::function<void(const ProgramModelRun&, const std::vector<float>&)>& check) {
    std::vector<float> reference;
    for (const Solver& solver : solvers()) {
        SCOPED_TRACE(solver.name);
        ProgramModelRun m(FIXTURE, with_solver(model, solver));
        const RunResult r = m.run(model + ".nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto h = final_heads(m, model);
        expect_same_heads(reference, h);
        check(m, h);
    }
}

void expect_closed_budgets(const std::vector<std::string>& lst) {
    const auto tables = budget_tables(lst);
    ASSERT_FALSE(tables.empty());
    for (const BudgetTable& t : tables) {
        EXPECT_TRUE(flow_entries_lead(t));
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01) << "step " << t.kstp;
    }
}

TEST(GfdStrips, ConfinedStripHeadsBudgetAndRecords) {
    for_each_solver("m1g", [&](const ProgramModelRun& m, const std::vector<float>& h) {
        ASSERT_EQ(h.size(), 11u);
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 1e-5) << "column " << j;
        const auto lst = m.lines("m1g.lst");
        expect_closed_budgets(lst);
        const BudgetTableTerm ch = budget_tables(lst).back().terms[1];
        EXPECT_NEAR(ch.rate_in, 1000.0, 1e-3);
        EXPECT_NEAR(ch.rate_out, 1000.0, 1e-3);

        // Steady, one row, one layer: constant head and right faces only.
        const auto records = read_cell_by_cell(m.path("m1g.cbb"), false, true);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
        ASSERT_EQ(records[1].values.size(), 11u);
        for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 1000.0f, 1e-2f) << "face " << j;
        EXPECT_EQ(records[1].values[10], 0.0f);
        EXPECT_NEAR(records[0].values[0], 1000.0f, 1e-2f);
        EXPECT_NEAR(records[0].values[10], -1000.0f, 1e-2f);
    });
}

TEST(GfdStrips, DupuitStripFollowsTheParabola) {
    for_each_solver("m2g", [&](const ProgramModelRun& m, const std::vector<float>& h) {
        ASSERT_EQ(h.size(), 11u);
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], std::sqrt(400.0 - 30.0 * (j - 1)), 1e-5) << "column " << j;
        expect_closed_budgets(m.lines("m2g.lst"));
        const auto records = read_cell_by_cell(m.path("m2g.cbb"), false, true);
        ASSERT_EQ(records.size(), 2u);
        for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 150.0f, 1e-3f) << "face " << j;
    });
}

TEST(GfdStrips, TransientDiffusionFillsTheStorageFromTheFixedHead) {
    for_each_solver("m4g", [&](const ProgramModelRun& m, const std::vector<float>& h) {
        ASSERT_EQ(h.size(), 200u);
        for (int x = 50; x <= 400; x += 10) {
            EXPECT_NEAR(h[static_cast<std::size_t>(x / 10)], std::erfc(x / (2.0 * std::sqrt(100.0 * 1.0 / 1e-3))), 0.005)
                << "x = " << x;
        }
        const auto lst = m.lines("m4g.lst");
        expect_closed_budgets(lst);
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTableTerm& storage = tables[0].terms[0];
        const BudgetTableTerm& ch = tables[0].terms[1];
        const double inflow = 2.0 * 1.0 * 10.0 * std::sqrt(100.0 * 1e-3 * 1.0 / std::acos(-1.0));
        EXPECT_NEAR(ch.cumulative_in, inflow, 0.03 * inflow);
        EXPECT_NEAR(storage.cumulative_out, ch.cumulative_in, 1e-4 * ch.cumulative_in);

        // Transient: the storage record leads; the fixed cell stores nothing.
        const auto records = read_cell_by_cell(m.path("m4g.cbb"), false, true);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].label, "         STORAGE");
        EXPECT_EQ(records[1].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[2].label, "FLOW RIGHT FACE ");
        EXPECT_EQ(records[0].values[0], 0.0f);
        EXPECT_LT(records[0].values[1], 0.0f);
    });
}

// A layer code other than 0 to 3 is code 0: the transient strip gives the
// heads and budgets of code 0 byte for byte, and its listing but for the
// code as the layer table echoes it.
TEST(GfdStrips, LayerCodesOutsideTheirListAreFixedConductanceLayers) {
    ProgramModelRun zero(FIXTURE);
    ASSERT_EQ(zero.run("m4g.nam").exit_status, 0);
    for (const char* code : {" 4", "-1"}) {
        SCOPED_TRACE(code);
        ProgramModelRun other(FIXTURE, {{"m4g.gfd", "\n 0\n", std::string("\n") + code + "\n"}});
        const RunResult r = other.run("m4g.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        for (const char* file : {"m4g.hds", "m4g.cbb"}) EXPECT_EQ(read_bytes(other.path(file)), read_bytes(zero.path(file)));
        std::vector<std::string> expected = without_run_duration(zero.lines("m4g.lst"));
        const auto at = std::find(expected.begin(), expected.end(), "         1         0");
        ASSERT_NE(at, expected.end());
        *at = std::string("         1        ") + code;
        EXPECT_EQ(without_run_duration(other.lines("m4g.lst")), expected);
    }
}

TEST(GfdStrips, ConvertibleCellChangesCapacityAtItsTop) {
    const double h = 50.1 / 11.0;
    for_each_solver("m5vg", [&](const ProgramModelRun& m, const std::vector<float>& heads) {
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_NEAR(heads[1], h, 1e-5);
        const auto lst = m.lines("m5vg.lst");
        expect_closed_budgets(lst);
        const BudgetTable t = budget_tables(lst).back();
        EXPECT_NEAR(t.terms[0].rate_in, h, 1e-4);   // 0.1 (6 - 5) + 10 (5 - h)
        EXPECT_NEAR(t.terms[0].cumulative_in, h, 1e-4);
        EXPECT_NEAR(t.terms[1].rate_out, h, 1e-4);
    });
}

// A barrier of T 1000 (width 1) between columns 5 and 6 halves that face
// to 1000 x 1000 / 2000 = 500: Q = 10 / (9 / 1000 + 1 / 500) = 909.0909.
// The faces of a code-0 layer are fixed and take the barrier once.
TEST(GfdStrips, BarrierOnAFixedConductanceLayer) {
    for (const char* code : {" 0"}) {
        SCOPED_TRACE(code);
        ProgramModelRun m(FIXTURE, {{"m1g.gfd", "\n 0\n", std::string("\n") + code + "\n"},
                                    {"m1g.nam", "OC 12", "HFB 17 m1g.hfb\nOC 12"}});
        write_text(m.path("m1g.hfb"),
                   fixed_fields({"1", "0"}) + fixed_fields({"1"}) + fixed_fields({"1", "5", "1", "6", "1000.0"}));
        const RunResult r = m.run("m1g.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("m1g.lst");
        expect_closed_budgets(lst);
        EXPECT_NEAR(budget_tables(lst).back().terms[1].rate_in, 909.0909, 1e-2);
        const auto h = final_heads(m, "m1g");
        ASSERT_EQ(h.size(), 11u);
        EXPECT_NEAR(h[4] - h[5], 909.0909 / 500.0, 1e-4);
    }
}

// The Newton terms need arrays only the block-centred package has: the run
// stops at the package's static input, naming the option.
TEST(GfdStrips, NewtonOptionStopsTheRun) {
    ProgramModelRun m(FIXTURE, {{"m2g.nam", "SIP 19 m2g.sip", "PG4 19 newton.pg4"}});
    const RunResult r = m.run("m2g.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.lines("m2g.lst");
    EXPECT_GE(find_block(lst, {" GFD1 -- THE NEWTON-RAPHSON OPTION OF THE SOLVER (NR_FLAG =  1) CANNOT BE USED WITH THE "
                               "GFD PACKAGE.  STOPPING!"}),
              0)
        << joined(lst);
    EXPECT_TRUE(budget_tables(lst).empty());
}

// A transient period after a steady definition stops in the period check,
// naming the period record and the flow package that is on.
TEST(GfdStrips, TransientPeriodAfterSteadyDefinitionStops) {
    ProgramModelRun m(FIXTURE, {{"m1g.bas", "       1.0         1       1.0                   0",
                                 "       1.0         1       1.0                   0\n"
                                 "       1.0         1       1.0        TR         0"},
                                {"m1g.bas", "         1         1        11         1         4",
                                 "         1         1        11         2         4"}});
    const RunResult r = m.run("m1g.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.lines("m1g.lst");
    EXPECT_GE(find_block(lst, {" File m1g.bas, line 12: TRANSIENT STRESS PERIOD     2 IS NOT ALLOWED: THE GFD PACKAGE "
                               "WAS DEFINED STEADY-STATE (ISS NONZERO)",
                               " AND HAS NO STORAGE ARRAYS.  SET ISS TO 0 IN THE GFD PACKAGE.  STOPPING!"}),
              0)
        << joined(lst);
}

}  // namespace
}  // namespace pelorin::test
