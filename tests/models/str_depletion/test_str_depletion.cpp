// Streamflow depletion by a well near a stream. One confined layer of
// T = 1000 and S = 0.2, cells of 25, 161 rows and 49 columns; a reach of
// conductance 1e5 and fixed stage 0 (bed bottom -10) in every cell of
// column 1, starting heads 0; a well of 500 in column 9 of row 81, a = 200
// from the stream. The share of the pumping that the stream gives up, the
// stream leakage into the aquifer over 500, follows the closed form
// q/Q = erfc(sqrt(a^2 S / (4 T t))) at t = 8, 16, 32 and 64.
//
// The datum is 0 rather than 100: the leakage uses the head rounded to 4
// bytes, and at 100 one rounding step (7.6e-6) times a conductance of 1e5
// moves a reach's leakage by 0.76, far beyond a balance of 0.01 percent.
// The flow problem is linear, so the depletion does not depend on it.
#include <gtest/gtest.h>

#include <cmath>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_str_depletion_test {

TEST(StrDepletion, LeakageFollowsTheClosedForm) {
    ProgramModelRun m("tests/models/str_depletion");
    const RunResult r = m.run("str.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(m.lines("str.lst"));
    ASSERT_EQ(tables.size(), 40u);   // every step
    for (const BudgetTable& table : tables)
        EXPECT_LE(std::abs(table.rate_percent), 0.01) << "period " << table.kper << " step " << table.kstp;
    // The last step of each period ends at t = 8, 16, 32, 64.
    const std::size_t last_steps[] = {15, 23, 31, 39};
    const double times[] = {8, 16, 32, 64};
    const double expected[] = {0.4795, 0.6171, 0.7237, 0.8026};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("t = " + std::to_string(times[k]));
        EXPECT_NEAR(std::erfc(std::sqrt(200.0 * 200.0 * 0.2 / (4.0 * 1000.0 * times[k]))), expected[k], 1e-4);
        const BudgetTable& table = tables[last_steps[k]];
        EXPECT_EQ(table.kper, static_cast<int>(k) + 1);
        const BudgetTableTerm* stream = table.term("  STREAM LEAKAGE");
        ASSERT_NE(stream, nullptr);
        EXPECT_NEAR(stream->rate_in / 500.0, expected[k], 0.02);
    }
}

}  // namespace test_str_depletion_test
}  // namespace pelorin::test
