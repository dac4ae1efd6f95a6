// Two confined layers of one row and four columns (T 100 on cells of 10 by
// 10, so 100 between neighbours; leakance 1, so 100 between the layers),
// layer 1 held at 10 in column 1, layer 2 held at 0 in column 4, every
// other head starting at 5; steady state, one outer iteration (MXITER 1).
//
// By hand: the model is symmetric under swapping the layers, reversing the
// columns and taking 10 - h, so h2(j) = 10 - h1(5 - j). The balances of
// layer 1 then read 20 - 3 h12 = 0, h14 + 10 - 3 h13 = 0 and h13 - 2 h14 = 0:
// layer 1 holds 10, 20/3, 4, 2 and layer 2 holds 8, 6, 10/3, 0, and 1600/3
// enters and leaves through the held cells.
//
// One outer iteration counts as converged only when the solver's own
// closure passed in it: the inner iterations of PG2, PG4 and PG5 and the
// direct solve of DE4 solve this linear model in that iteration; SIP and SOR
// close on the head change, which one iteration from heads 5 m off cannot
// pass with HCLOSE 1e-12, so the step fails (one SIP iteration leaves the
// heads up to 0.5 off and the budget 22 percent out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace mxiter_one_layers_test {

const char* FIXTURE = "tests/models/mxiter_one_layers";
const double EXPECTED[8] = {10.0, 20.0 / 3.0, 4.0, 2.0, 8.0, 6.0, 10.0 / 3.0, 0.0};

struct SolverCase {
    const char* name_line;           // the solver line of the name file
    std::vector<FileEdit> edits;     // of the solver file
    bool closes;
    bool solved;                     // the heads are the hand values
};

TEST(MxiterOneLayers, OneIterationClosesOnlyWhenTheSolversOwnClosurePassed) {
    const std::vector<SolverCase> cases = {
        {"SIP 19 t.sip", {}, false, false},
        {"SOR 19 t.sor", {}, false, false},
        // The same single SIP iteration within an HCLOSE of 10 passes its test.
        {"SIP 19 t.sip", {{"t.sip", "1.0E-12", "   10.0"}}, true, false},
        {"DE4 19 t.de4", {}, true, true},
        {"PG4 19 t.pg4", {}, true, true},
        {"PG5 19 t.pg5", {}, true, true},
        {"PG2 19 t.pg2", {}, true, true},
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name_line + std::string(c.edits.empty() ? "" : ", HCLOSE 10"));
        ProgramModelRun m(FIXTURE, joined_edits({{"t.nam", "SIP 19 t.sip", c.name_line}}, c.edits));
        const RunResult r = m.run("t.nam");
        const auto lst = m.lines("t.lst");
        if (!c.closes) {
            EXPECT_EQ(r.exit_status, 2) << r.console;
            EXPECT_NE(r.console.find("FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1"),
                      std::string::npos)
                << r.console;
            continue;
        }
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        if (!c.solved) continue;
        const auto heads = read_layer_arrays(m.path("t.hds"), false);
        ASSERT_EQ(heads.size(), 2u);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(heads[k].values.at(j), EXPECTED[4 * k + j], 1.0e-4) << "layer " << k + 1 << " column " << j + 1;
        const BudgetRates held = last_budget_rates(lst, "   CONSTANT HEAD");
        ASSERT_TRUE(held.found);
        EXPECT_NEAR(held.in, 1600.0 / 3.0, 0.01);
        EXPECT_NEAR(held.out, 1600.0 / 3.0, 0.01);
    }
}

}  // namespace mxiter_one_layers_test
}  // namespace pelorin::test
