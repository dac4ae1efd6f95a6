// Newton-Raphson (NR_FLAG 1) against Picard iterations on the two tilted
// V-catchments under steady rain: overland flow alone, and overland flow
// draining into the channel of the valley. The same PCG4 closure, only the
// flag differs. Both runs of a model print the same budget tables (the
// rates agree to the closure), the Newton run reports fewer outer
// iterations over the run, and its budgets close.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace nr_surface_catchments_test {

struct Catchment {
    const char* folder;          // under tests/models; name file v.nam, solver file v.pg4
    const char* newton_solver;   // v.pg4 with NR_FLAG 1 and its fourth item of record 2
    double rate_tolerance;       // relative, of the closure
};

const Catchment CATCHMENTS[] = {
    {"olf_v_catchment",
     "       500       100         1         0         0         0         0\n"
     "    1.0E-8         1         5       0.0\n",
     1e-4},
    {"chf_v_catchment",
     "       500       100         1         0         0         0         0\n"
     "    1.0E-6         1         5       0.0\n",
     1e-3},
};

struct CatchmentRun {
    std::vector<BudgetTable> budgets;
    int outer_iterations = 0;   // summed over the steps
    int steps = 0;
    bool newton_echoed = false;
};

CatchmentRun run_catchment(const Catchment& c, bool newton) {
    ProgramModelRun m(std::string("tests/models/") + c.folder);
    if (newton) write_text(m.path("v.pg4"), c.newton_solver);
    const RunResult r = m.run("v.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    CatchmentRun out;
    const auto lst = m.lines("v.lst");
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
