// A step that ponds an overland node, fails and is repeated under adaptive
// time stepping. Three overland nodes of 10 by 10 (bed 10, Manning 0.05,
// rill height 0.001, bed leakance 1e-4) over one confined layer held at 5
// through cell 3, dry in period 1; in period 2 a source of 0.3 feeds node
// 1, whose analytic infiltration follows Kostiakov's law (K 0.001, a 0.5)
// from the start of the step in which it first ponds (a depth above
// 0.001). Both periods last 1 day; period 2 starts with a step of 1.0 that
// takes all ten outer iterations of the solver: node 1 ponds in the attempt,
// which fails. The step is cut to 0.2 and repeated.
//
// The repeat starts from the ponding clocks of the step start (node 1 not
// yet ponded), not from those the failed attempt left (node 1 ponded, so
// that it would infiltrate from the repeat's first iteration on): the run
// is the run whose period 2 starts with a step of 0.2, the same heads byte
// for byte and the same budgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ato_cut_ponding_test {

const char* FIXTURE = "tests/models/ato_cut_ponding";

int count_lines_with(const std::vector<std::string>& lst, const std::string& text) {
    int n = 0;
    for (const std::string& line : lst) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(AtoCutPondingModel, RepeatedStepStartsFromThePondingClocksOfTheStepStart) {
    ProgramModelRun cut(FIXTURE);
    const RunResult r = cut.run("p.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = cut.lines("p.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"    10 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       2"},
              {"0          ---- FAILED TO CONVERGE FOR DELT =   1.000     IN TIME STEP        1 OF STRESS PERIOD       2----"},
              {"0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       2----"}}))
        << joined(lst);
    EXPECT_EQ(count_lines_with(lst, "FAILED TO CONVERGE"), 1);
    // Node 1 ponds in the repeated step and its clock starts at the step
    // start: over the step of 0.2 it infiltrates 0.001 x 0.5 x 0.2^-0.5 x 100.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       2"},
              {"    OLF INFILTRATION =       2.2361E-02      OLF INFILTRATION =           0.1118"}}))
        << joined(lst);

    // Period 2 starting with a step of 0.2.
    const std::string period_2 = "        -1         1         1         0         0         0         0         0       0.0\n";
    ProgramModelRun direct(FIXTURE, {{"p.ato", period_2 + "       1.0      0.01", period_2 + "       0.2      0.01"}});
    ASSERT_EQ(direct.run("p.nam").exit_status, 0);
    const std::vector<std::string> direct_lst = direct.lines("p.lst");
    EXPECT_EQ(count_lines_with(direct_lst, "FAILED TO CONVERGE"), 0);
    EXPECT_TRUE(read_bytes(cut.path("p.hds")) == read_bytes(direct.path("p.hds")));
    EXPECT_EQ(budget_table_lines(lst), budget_table_lines(direct_lst));
}

}  // namespace ato_cut_ponding_test
}  // namespace pelorin::test
