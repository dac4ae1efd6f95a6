// M5v run by the program: top 5, capacities 0.1 above it and 10 below, the
// cell starting at 6 drains through C = 1 into a fixed head of 0: after the
// cell converts, h = 50.1/11, and the storage released, 0.1*(6 - 5) +
// 10*(5 - h), leaves through the fixed head.
#include <gtest/gtest.h>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M5vConvertibleReservoir, StorageChangesCoefficientAtTheTop) {
    ProgramModelRun m("tests/models/m5v_convertible_reservoir");
    const RunResult r = m.run("m5v.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const double h = 50.1 / 11.0;
    const auto heads = m.layer_records("m5v.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].values.at(1), h, 1e-5);
    const auto tables = budget_tables(m.lines("m5v.lst"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(flow_entries_lead(tables[0]));
    EXPECT_NEAR(tables[0].terms[0].rate_in, 0.1 * (6.0 - 5.0) + 10.0 * (5.0 - h), 1e-4);
    EXPECT_NEAR(tables[0].terms[1].rate_out, h, 1e-4);
}

}  // namespace
}  // namespace pelorin::test
