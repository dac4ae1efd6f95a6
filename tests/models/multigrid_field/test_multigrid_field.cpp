// The multigrid solver (the LMG entry) and the sparse-matrix solver PCG5 on
// the same heterogeneous model: two confined layers of 5 x 7 cells of 100 by
// 100, transmissivities from 10 to 4000 and vertical leakances from 1e-4 to
// 0.09 varying cell by cell, fixed heads 100 (layer 1, column 1) and 90
// (layer 2, column 7), wells of -2000 and -500. Both solve to the head
// closure 1e-7: their heads agree within twice the closure (plus the
// 4-byte rounding of the saved heads), and in both the fixed heads supply
// exactly what the wells take. The slice-successive over-relaxation solver
// (closure 1e-9) and the direct solver (one exact elimination, the model
// being linear) solve the same model to the sparse-matrix solver's heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace multigrid_field_test {

constexpr double HCLOSE = 1.0e-7;

struct FieldRun {
    std::vector<float> heads;  // layer 1 then layer 2, row by row
    std::vector<std::string> listing;
    double fixed_in = 0.0, fixed_out = 0.0, wells_out = 0.0, percent = 1e9;
};

FieldRun run_field(const std::string& variant) {
    TempDir dir("multigrid-field");
    copy_fixture("tests/models/multigrid_field", dir.path());
    const RunResult r = run_program(dir.path(), {"3", variant + ".nam"});
    FieldRun out;
    out.listing = trimmed_lines(dir / (variant + ".lst"));
    EXPECT_EQ(r.exit_status, 0) << variant << "\n" << r.console << joined(out.listing);
    const std::vector<LayerArray> layers = read_layer_arrays(dir / (variant + ".hds"), false);
    EXPECT_EQ(layers.size(), 2u) << variant;
    for (const LayerArray& a : layers) out.heads.insert(out.heads.end(), a.values.begin(), a.values.end());
    const std::vector<BudgetTable> tables = budget_tables(out.listing);
    EXPECT_EQ(tables.size(), 1u) << variant;
    if (tables.empty()) return out;
    if (const BudgetTableTerm* fixed = tables.back().term("   CONSTANT HEAD")) {
        out.fixed_in = fixed->rate_in;
        out.fixed_out = fixed->rate_out;
    }
    if (const BudgetTableTerm* wells = tables.back().term("           WELLS")) out.wells_out = wells->rate_out;
    out.percent = tables.back().rate_percent;
    return out;
}

TEST(MultigridField, MultigridAndSparseMatrixSolversAgreeWithinTheClosure) {
    const FieldRun pcg5 = run_field("pcg5");
    const FieldRun lmg = run_field("lmg");
    EXPECT_GE(find_block(lmg.listing, {" SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011"}), 0);
    EXPECT_LT(find_block(pcg5.listing, {" SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011"}), 0);
    ASSERT_EQ(pcg5.heads.size(), 70u);
    ASSERT_EQ(lmg.heads.size(), 70u);
    double spread = 0.0;
    for (std::size_t n = 0; n < 70; ++n) {
        // Rounding of a 4-byte head near 100: half a unit in the last place.
        const double rounding = 0.5 * std::ldexp(1.0, std::ilogb(pcg5.heads[n]) - 23);
        EXPECT_NEAR(lmg.heads[n], pcg5.heads[n], 2.0 * HCLOSE + 2.0 * rounding) << "cell " << n + 1;
        spread = std::fmax(spread, std::fabs(pcg5.heads[n] - 95.0));
    }
    EXPECT_GT(spread, 1.0);  // the wells drew the heads well away from the start
    for (const FieldRun* run : {&pcg5, &lmg}) {
        EXPECT_NEAR(run->wells_out, 2500.0, 1e-3);
        EXPECT_NEAR(run->fixed_in - run->fixed_out, 2500.0, 0.05);
        EXPECT_LE(std::fabs(run->percent), 0.01);
    }
}

TEST(MultigridField, OverRelaxationAndDirectSolversAgreeWithTheSparseMatrixSolver) {
    const FieldRun pcg5 = run_field("pcg5");
    ASSERT_EQ(pcg5.heads.size(), 70u);
    struct Case {
        const char* variant;
        const char* banner;
        const char* iterations;  // part of the line that reports the solution
    };
    const Case CASES[] = {
        {"sor", "  2000 ITERATIONS ALLOWED FOR SOR CLOSURE", "ITERATIONS FOR TIME STEP       1 IN STRESS PERIOD       1"},
        {"de4", "                     SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION",
         " MAXIMUM HEAD CHANGE IN TIME STEP       1 OF STRESS PERIOD       1 ="},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.variant);
        const FieldRun run = run_field(c.variant);
        EXPECT_GE(find_block(run.listing, {c.banner}), 0) << joined(run.listing);
        EXPECT_TRUE(std::any_of(run.listing.begin(), run.listing.end(), [&](const std::string& line) {
            return line.find(c.iterations) != std::string::npos;
        })) << joined(run.listing);
        ASSERT_EQ(run.heads.size(), 70u);
        for (std::size_t n = 0; n < 70; ++n) {
            const double rounding = 0.5 * std::ldexp(1.0, std::ilogb(pcg5.heads[n]) - 23);
            EXPECT_NEAR(run.heads[n], pcg5.heads[n], 2.0 * HCLOSE + 2.0 * rounding) << "cell " << n + 1;
        }
        EXPECT_NEAR(run.wells_out, 2500.0, 1e-3);
        EXPECT_NEAR(run.fixed_in, pcg5.fixed_in, 0.05);
        EXPECT_NEAR(run.fixed_out, pcg5.fixed_out, 0.05);
        EXPECT_LE(std::fabs(run.percent), 0.01);
    }
}

}  // namespace multigrid_field_test
}  // namespace pelorin::test
