// Newton-Raphson (NR_FLAG 1) against Picard iterations on the two tilted
// V-catchments under steady rain: overland flow alone, and overland flow
// draining into the channel of the valley. The same PCG4 closure, only the
// flag differs: the Newton runs are the name files of this folder, which
// take every other file from the catchment's folder. Both runs of a model
// print the same budget tables (the rates agree to the closure), the Newton
// run reports fewer outer iterations over the run, and its budgets close.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace nr_surface_catchments_test {

struct Catchment {
    const char* folder;          // under tests/models: the model with Picard iterations, v.nam
    const char* newton_name;     // name file of this folder: the same files with a Newton solver file
    double rate_tolerance;       // relative, of the closure
};

const Catchment CATCHMENTS[] = {
    {"olf_v_catchment", "olf_v.nam", 1e-4},
    {"chf_v_catchment", "chf_v.nam", 1e-3},
};

struct CatchmentRun {
    std::vector<BudgetTable> budgets;
    int outer_iterations = 0;   // summed over the steps
    int steps = 0;
    bool newton_echoed = false;
};

// Copies of the two folders side by side, as in the source tree, since the
// name files of this folder name the catchment's files as ../<folder>/v.*.
CatchmentRun run_catchment(const Catchment& c, bool newton) {
    TempDir models("nr-catchment");
    for (const std::string& folder : {std::string(c.folder), std::string("nr_surface_catchments")}) {
        std::filesystem::create_directory(models / folder);
        copy_fixture("tests/models/" + folder, models / folder);
    }
    const std::filesystem::path dir = models / (newton ? "nr_surface_catchments" : c.folder);
    const std::string name_file = newton ? c.newton_name : "v.nam";
    const RunResult r = run_program(dir, {"3", name_file});
    EXPECT_EQ(r.exit_status, 0) << r.console;
    CatchmentRun out;
    const auto lst = trimmed_lines(dir / (name_file.substr(0, name_file.size() - 4) + ".lst"));
    out.budgets = budget_tables(lst);
    for (const std::string& line : lst) {
        const auto at = line.find(" ITERATIONS FOR TIME STEP");
        if (at != std::string::npos) {
            out.outer_iterations += std::stoi(line.substr(0, at));
            ++out.steps;
        }
        if (line == "0FLOW SOLVER USES N-R METHOD") out.newton_echoed = true;
        EXPECT_EQ(line.find("FAILED TO CONVERGE"), std::string::npos) << line;
    }
    return out;
}

TEST(NrSurfaceCatchments, NewtonMatchesPicardBudgetsInFewerOuterIterations) {
    for (const Catchment& c : CATCHMENTS) {
        SCOPED_TRACE(c.folder);
        const CatchmentRun picard = run_catchment(c, false);
        const CatchmentRun newton = run_catchment(c, true);
        EXPECT_FALSE(picard.newton_echoed);
        EXPECT_TRUE(newton.newton_echoed);
        ASSERT_GT(picard.steps, 0);
        EXPECT_EQ(newton.steps, picard.steps);
        EXPECT_LT(newton.outer_iterations, picard.outer_iterations);
        ASSERT_FALSE(picard.budgets.empty());
        ASSERT_EQ(newton.budgets.size(), picard.budgets.size());
        for (std::size_t t = 0; t < picard.budgets.size(); ++t) {
            const BudgetTable& p = picard.budgets[t];
            const BudgetTable& n = newton.budgets[t];
            SCOPED_TRACE("step " + std::to_string(p.kstp) + " period " + std::to_string(p.kper));
            EXPECT_EQ(n.kstp, p.kstp);
            ASSERT_EQ(n.terms.size(), p.terms.size());
            const double scale = p.rate_total_in;
            ASSERT_GT(scale, 0.0);
            for (std::size_t i = 0; i < p.terms.size(); ++i) {
                EXPECT_EQ(n.terms[i].label, p.terms[i].label);
                EXPECT_NEAR(n.terms[i].rate_in, p.terms[i].rate_in, c.rate_tolerance * scale) << p.terms[i].label;
                EXPECT_NEAR(n.terms[i].rate_out, p.terms[i].rate_out, c.rate_tolerance * scale) << p.terms[i].label;
            }
            for (const BudgetTable* b : {&p, &n}) EXPECT_LE(std::fabs(rate_percent_discrepancy(*b)), 0.01);
        }
    }
}

}  // namespace nr_surface_catchments_test
}  // namespace pelorin::test
