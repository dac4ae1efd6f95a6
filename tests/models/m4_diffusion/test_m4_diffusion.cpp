// M4 run by the program: head 1 at column 1 spreads into 199 columns of T
// 100 and S 1e-3 over one time unit in 50 steps growing by 1.05. The heads
// lie within 0.005 of erfc(x/(2*sqrt(T*t/S))); the cumulative inflow of the
// fixed head, 2*dh*W*sqrt(T*S*t/pi) = 3.568 within 3 %, all goes into
// storage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M4Diffusion, HeadsFollowErfcAndTheFixedHeadFillsTheStorage) {
    ProgramModelRun m("tests/models/m4_diffusion");
    const RunResult r = m.run("m4.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto heads = m.layer_records("m4.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].kstp, 50);
    EXPECT_NEAR(heads[0].totim, 1.0f, 1e-6f);
    ASSERT_EQ(heads[0].values.size(), 200u);
    for (int x = 50; x <= 400; x += 10) {
        const double exact = std::erfc(x / (2.0 * std::sqrt(100.0 * 1.0 / 1e-3)));
        EXPECT_NEAR(heads[0].values[x / 10], exact, 0.005) << "x = " << x;
    }
    const auto tables = budget_tables(m.lines("m4.lst"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(flow_entries_lead(tables[0]));
    const BudgetTableTerm& storage = tables[0].terms[0];
    const BudgetTableTerm& ch = tables[0].terms[1];
    const double inflow = 2.0 * 1.0 * 10.0 * std::sqrt(100.0 * 1e-3 * 1.0 / std::acos(-1.0));
    EXPECT_NEAR(inflow, 3.568, 5e-4);
    EXPECT_NEAR(ch.cumulative_in, inflow, 0.03 * inflow);
    EXPECT_NEAR(storage.cumulative_out, ch.cumulative_in, 1e-4 * ch.cumulative_in);

    // Transient: the storage record comes first.
    const auto records = read_cell_by_cell(m.path("m4.cbb"), false, true);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].label, "         STORAGE");
    EXPECT_EQ(records[1].label, "   CONSTANT HEAD");
    EXPECT_EQ(records[2].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(records[0].values[0], 0.0f);   // the fixed cell stores nothing
    EXPECT_LT(records[0].values[1], 0.0f);   // water goes into storage
}

}  // namespace
}  // namespace pelorin::test
