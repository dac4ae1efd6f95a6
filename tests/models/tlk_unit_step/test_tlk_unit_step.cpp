// A confining unit below one cell whose head steps from 0 to 1 at the start
// and above a fixed head of 0: two layers of one row and two columns; in
// layer 1 column 1 is fixed at 1 and joined to column 2 by a conductance of
// 1e6 (no storage), layer 2 is fixed at 0. The unit has K' = 1, b' = 1,
// Ss' = 1 on cells of 1 x 1 (C = 1, diffusion time 1); one period of 5 in
// 50 steps growing by 1.05.
//
// Diffusion through a slab whose top rises by 1 at t = 0 and whose base
// stays at 0 gives at the base the flow
//   q(t) = C [1 + 2 sum_{n>=1} (-1)^n exp(-n^2 pi^2 t)],
// whose mean over a step [t0, t1] is
//   C [1 + 2 sum (-1)^n (exp(-n^2 pi^2 t0) - exp(-n^2 pi^2 t1)) / (n^2 pi^2 (t1 - t0))].
// The water the unit holds at the end tends to Ss' b' A / 2 = 0.5 (a linear
// profile from 1 to 0).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_tlk_unit_step_test {

const char* FIXTURE = "tests/models/tlk_unit_step";
const std::string STORAGE = "    C.B. STORAGE";
const std::string LEAKAGE = "    C.H. LEAKAGE";

double mean_base_flow(double t0, double t1) {
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    double sum = 0.0;
    for (int n = 1; n <= 2000; ++n) {
        const double a = n * n * pi2;
        sum += (n % 2 == 0 ? 1.0 : -1.0) * (std::exp(-a * t0) - std::exp(-a * t1)) / a;
    }
    return 1.0 + 2.0 * sum / (t1 - t0);
}

// The step lengths of a period of 5 in 50 steps growing by 1.05.
std::vector<double> step_ends() {
    std::vector<double> ends;
    double dt = 5.0 * (1.05 - 1.0) / (std::pow(1.05, 50) - 1.0), t = 0.0;
    for (int k = 0; k < 50; ++k, dt *= 1.05) ends.push_back(t += dt);
    return ends;
}

void expect_balanced(const std::vector<BudgetTable>& tables) {
    for (const BudgetTable& t : tables) {
        SCOPED_TRACE(t.kstp);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    }
}

TEST(TlkUnitStep, BaseFlowFollowsDiffusionThroughTheUnit) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("m8.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(m.lines("m8.lst"));
    ASSERT_EQ(tables.size(), 50u);
    expect_balanced(tables);
    const std::vector<double> ends = step_ends();
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const BudgetTableTerm* leak = tables[k].term(LEAKAGE);
        ASSERT_NE(leak, nullptr);
        const double t0 = k == 0 ? 0.0 : ends[k - 1];
        // The fixed cell below takes the base flow; a small return in the
        // first step (the series' early error) counts as inflow.
        EXPECT_NEAR(leak->rate_out - leak->rate_in, mean_base_flow(t0, ends[k]), 0.05);
    }
    EXPECT_NEAR(tables.back().term(STORAGE)->cumulative_out - tables.back().term(STORAGE)->cumulative_in, 0.5,
                0.005);

    // The records put every value at the cell above the unit (layer 1): the
    // unit's storage change and the flows into it at its top and base. The
    // column between two fixed cells takes no part and shows 0.
    const auto records = read_cell_by_cell(m.path("m8.cbt"), false, true);
    ASSERT_EQ(records.size(), 150u);
    const char* labels[3] = {"    C.B. STORAGE", "     FLOW IN TOP", "    FLOW IN BASE"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CbbRecord& rec = records[i];
        ASSERT_EQ(rec.label, labels[i % 3]);
        ASSERT_EQ(rec.values.size(), 4u);
        EXPECT_EQ(rec.values[0], 0.0f);
        EXPECT_EQ(rec.values[2], 0.0f);
        EXPECT_EQ(rec.values[3], 0.0f);
    }
    // Last step: storage change = -(inflow at top) - (inflow at base).
    const float store = records[147].values[1], top = records[148].values[1], base = records[149].values[1];
    EXPECT_NEAR(store, -(top + base), 1e-6);
    EXPECT_NEAR(-base, tables.back().term(LEAKAGE)->rate_out, 1e-4);
    EXPECT_NEAR(top, 1.0, 1e-4);
}

// With Ss' = 1e-6 the dimensionless step exceeds 1000 from the first step:
// the unit is a plain leaky bed, the heads are those of the model without
// the package and a leakance K'/b' = 1, nothing is stored.
TEST(TlkUnitStep, UnitWithoutStorageIsASteadyBed) {
    ProgramModelRun bed(FIXTURE, {{"m8.tlk", "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
                                    "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0E-6\n"}});
    ProgramModelRun plain(FIXTURE, {{"m8.nam", "TLK 13 m8.tlk\n", ""},
                                    {"m8.bcf", "CONSTANT 1.0E6\nCONSTANT 0.0\n", "CONSTANT 1.0E6\nCONSTANT 1.0\n"}});
    ASSERT_EQ(bed.run("m8.nam").exit_status, 0);
    ASSERT_EQ(plain.run("m8.nam").exit_status, 0);
    const auto a = bed.layer_records("m8.hds"), b = plain.layer_records("m8.hds");
    ASSERT_EQ(a.size(), 100u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j) EXPECT_NEAR(a[i].values[j], b[i].values[j], 1e-6);
    // Records alternate layer 1 and layer 2; the cell above the unit ends at
    // 1e6 / (1e6 + 1).
    EXPECT_EQ(a[98].layer, 1);
    EXPECT_NEAR(a[98].values[1], 1.0 - 1e-6, 1e-6);
    const auto tables = budget_tables(bed.lines("m8.lst"));
    ASSERT_EQ(tables.size(), 50u);
    expect_balanced(tables);
    for (const BudgetTable& t : tables) {
        EXPECT_EQ(t.term(STORAGE)->rate_in, 0.0);
        EXPECT_EQ(t.term(STORAGE)->rate_out, 0.0);
        EXPECT_NEAR(t.term(LEAKAGE)->rate_out, 1.0, 2e-6);
    }
}

// The general finite-difference flow package gives the unit the same heads
// on both sides, so the unit's three records agree with those of the
// block-centred run.
TEST(TlkUnitStep, SameFlowsBesideEitherFlowPackage) {
    ProgramModelRun bcf(FIXTURE), gfd(FIXTURE);
    ASSERT_EQ(bcf.run("m8.nam").exit_status, 0);
    const RunResult r = gfd.run("m8g.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto a = read_cell_by_cell(bcf.path("m8.cbt"), false, true);
    const auto b = read_cell_by_cell(gfd.path("m8.cbt"), false, true);
    ASSERT_EQ(a.size(), 150u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].label, b[i].label);
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(a[i].values[j], b[i].values[j], 1e-6) << i;
    }
    const auto tables = budget_tables(gfd.lines("m8g.lst"));
    ASSERT_EQ(tables.size(), 50u);
    expect_balanced(tables);
}

}  // namespace test_tlk_unit_step_test
}  // namespace pelorin::test
