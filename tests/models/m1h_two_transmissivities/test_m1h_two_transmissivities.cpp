// M1h run by the program: T 10 in columns 1-5 and 40 in 6-11, DELC 50, so
// faces of 5 and 20 and an interface conductance of 8 (code 0), 12.5 (code
// 10) or 50*2*(30/ln 4)/200 (code 20); the heads follow the series flow
// Q = dh / sum(1/C) through the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M1hTwoTransmissivities, SeriesFlowThroughTheInterfaceOfEveryAveragingCode) {
    struct Case {
        const char* code;
        double interface_conductance;
    } cases[] = {{" 0", 8.0}, {"10", 12.5}, {"20", 50.0 * 2.0 * (30.0 / std::log(4.0)) / 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ProgramModelRun m("tests/models/m1h_two_transmissivities",
                          {{"m1h.bcf", "\n 0\n", std::string("\n") + c.code + "\n"}});
        const RunResult r = m.run("m1h.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        double q = 0.0;
        const std::vector<double> expected =
            series_heads(100.0, 90.0, {5, 5, 5, 5, c.interface_conductance, 20, 20, 20, 20, 20}, q);
        const auto heads = m.layer_records("m1h.hds");
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads[0].values.size(), 11u);
        for (int j = 0; j < 11; ++j) EXPECT_NEAR(heads[0].values[j], expected[j], 1e-4) << "column " << j + 1;
        const auto tables = budget_tables(m.lines("m1h.lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_TRUE(flow_entries_lead(tables[0]));
        EXPECT_NEAR(tables[0].terms[1].rate_in, q, 2e-4 * q);
        EXPECT_NEAR(tables[0].terms[1].rate_out, q, 2e-4 * q);
    }
}

}  // namespace
}  // namespace pelorin::test
