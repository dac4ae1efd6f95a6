// M2 run by the program: unconfined flow of K 10 over a bottom of 0 between
// fixed heads 20 and 10. The unconfined mean (code 31) passes
// K*W*(h1^2 - h2^2)/(2*dx) through every face, so h_j^2 = 400 - 30*(j - 1)
// and 150 flows through every face; the harmonic mean (code 1) comes within
// 0.5 % of those heads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M2Dupuit, HeadsOfTheUnconfinedMeanAreExact) {
    struct Case {
        const char* code;
        double tolerance;   // of the heads, relative
    } cases[] = {{"31", 1e-5}, {" 1", 5e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ProgramModelRun m("tests/models/m2_dupuit", {{"m2.bcf", "\n31\n", std::string("\n") + c.code + "\n"}});
        const RunResult r = m.run("m2.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto heads = m.layer_records("m2.hds");
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads[0].values.size(), 11u);
        for (int j = 1; j <= 11; ++j) {
            const double exact = std::sqrt(400.0 - 30.0 * (j - 1));
            EXPECT_NEAR(heads[0].values[j - 1], exact, c.tolerance * exact) << "column " << j;
        }
        const auto tables = budget_tables(m.lines("m2.lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_TRUE(flow_entries_lead(tables[0]));
        if (std::string(c.code) != "31") continue;
        EXPECT_NEAR(tables[0].terms[1].rate_in, 150.0, 0.01);
        EXPECT_NEAR(tables[0].terms[1].rate_out, 150.0, 0.01);
        const auto records = read_cell_by_cell(m.path("m2.cbb"), false, true);
        ASSERT_EQ(records.size(), 2u);
        ASSERT_EQ(records[1].label, "FLOW RIGHT FACE ");
        for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 150.0f, 0.01f) << "face " << j;
    }
}

}  // namespace
}  // namespace pelorin::test
