// A pipe exchanging with the aquifer: one row of five 100 by 100 cells,
// confined with face conductance 1e-3 m2/s, fixed heads 10 and 9 at the
// ends, pipe nodes in columns 2 and 4 (elevation 5, EXCH_COEF 1e-4) joined
// by one laminar tube (D 0.02, length 200: K = 1.9182368e-4), steady, metres
// and seconds. The five linear equations, solved by hand: h2 = 9.740462791,
// h3 = 9.5, h4 = 9.259537209 (nodes 9.549718621 and 9.450281379).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_coupled_row_test {

const char* FIXTURE = "tests/models/cfp_coupled_row";

TEST(CfpCoupledRow, HeadsReachTheHandSolveOfTheCoupledEquations) {
    ProgramModelRun m(FIXTURE);
    SharedData s;
    const RunResult r = m.run_in_process(s, "r.nam");
    const std::vector<std::string> lst = m.lines("r.lst");

    // The heads of the step: from the head file once the pipe budget is
    // built; until then the run ends at that budget and the heads are read
    // from the run's arrays.
    std::vector<double> heads;
    if (r.exit_status == 0) {
        const auto records = m.layer_records("r.hds");
        ASSERT_EQ(records.size(), 1u);
        heads.assign(records[0].values.begin(), records[0].values.end());
    } else {
        ASSERT_EQ(r.exit_status, 1) << r.console;
        ASSERT_FALSE(lst.empty());
        ASSERT_EQ(lst.back(), " CFP1_BUDGET IS NOT AVAILABLE IN THIS BUILD") << joined(lst);
        for (int j = 1; j <= 5; ++j) heads.push_back(s.HNEW().get(static_cast<std::size_t>(j)));
    }
    const double hand[5] = {10.0, 9.740462791, 9.5, 9.259537209, 9.0};
    ASSERT_EQ(heads.size(), 5u);
    for (int j = 1; j <= 5; ++j) EXPECT_NEAR(heads[j - 1], hand[j - 1], 1e-5) << "column " << j;

    // Every call starts the all-laminar network from the precalculation;
    // one attempt: one exchange line per node.
    int precalculations = 0, exchange_lines = 0;
    for (const std::string& line : lst) {
        precalculations += line == " LAMINAR PRECALCULATION";
        exchange_lines += line == "SURFACE-AREA DEPENDENT EXCHANGE IS NOT ACTIVE";
        EXPECT_EQ(line.find("WARNING. NO CONVERGENCE IN CONDUIT"), std::string::npos) << line;
    }
    EXPECT_GE(s.KITER, 2);
    EXPECT_EQ(precalculations, s.KITER + 1);   // every outer iteration and the final call
    EXPECT_EQ(exchange_lines, 2);
}

}  // namespace cfp_coupled_row_test
}  // namespace pelorin::test
