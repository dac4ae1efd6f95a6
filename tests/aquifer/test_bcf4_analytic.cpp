// Analytic and hand-checkable models run through the flow package's
// routines (formulation, direct solve, budget), from their input folders in
// tests/models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin {
namespace {

using test::FlowModelRun;

// M1: T 1000 between fixed heads 100 and 90 over 10 faces of C = 1000.
TEST(Bcf4Analytic, M1ConfinedStripHeadsBudgetAndRightFaceRecord) {
    FlowModelRun m("tests/models/m1_confined_strip");
    m.start({"3", "m1.nam"});
    m.run();
    const std::vector<double> h = m.heads();
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 1e-9) << "column " << j;
    const BudgetEntry& ch = m.term("   CONSTANT HEAD");
    EXPECT_NEAR(ch.rate_in, 1000.0, 1e-3);
    EXPECT_NEAR(ch.rate_out, 1000.0, 1e-3);
    const BudgetEntry& storage = m.term("         STORAGE");
    EXPECT_EQ(storage.rate_in, 0.0f);
    EXPECT_EQ(storage.cumulative_out, 0.0f);
    const auto records = test::read_cell_by_cell(m.path("m1.cbb"), false, true);
    ASSERT_EQ(records.size(), 2u);   // steady: no storage record; one row, one layer
    EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
    EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(records[1].header_bytes, 44u);
    for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 1000.0f, 1e-3f);
    EXPECT_EQ(records[1].values[10], 0.0f);
    EXPECT_NEAR(records[0].values[0], 1000.0f, 1e-3f);
    EXPECT_NEAR(records[0].values[10], -1000.0f, 1e-3f);
    EXPECT_GE(test::find_block(m.listing(), {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}), 0);
}

}  // namespace
}  // namespace pelorin
