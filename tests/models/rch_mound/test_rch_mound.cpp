// Recharge on the row model R with both end columns held at 100: the mound
// between them, the budget entry "        RECHARGE" and its cell-by-cell
// record in full and compact form. With T = 100 and a recharge of 0.01 per
// unit area (1.0 on each cell of 10 by 10), T h'' = -0.01 gives
// h = 100 + 5e-5 x (100 - x) at x = 10 (j - 1), which the difference
// equations reproduce exactly (the centre is 100.125); the nine interior
// cells take 9.0 in, and the fixed cells, which take no recharge, 9.0 out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace {

// 0.01 per unit area on a cell of 10 by 10, as the 4-byte product.
const float CELL_RECHARGE = 0.01f * 10.0f * 10.0f;

double mound_head(int j) {
    const double x = 10.0 * (j - 1);
    return 100.0 + 5e-5 * x * (100.0 - x);
}

TEST(RechargeMoundModel, ConfinedMoundIsExactAndRechargeEntersTheBudget) {
    TempDir dir;
    copy_fixture("tests/models/rch_mound", dir.path());
    const RunResult r = run_program(dir.path(), {"3", "rch.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = read_layer_arrays(dir / "r.hds", false);
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(heads[0].values.size(), 11u);
    for (int j = 1; j <= 11; ++j)
        EXPECT_NEAR(heads[0].values[static_cast<std::size_t>(j - 1)], mound_head(j), 2e-5) << "column " << j;
    EXPECT_NEAR(heads[0].values[5], 100.125, 2e-5);

    const auto lst = trimmed_lines(dir / "r.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* recharge = tables[0].term("        RECHARGE");
    const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
    ASSERT_NE(recharge, nullptr) << joined(lst);
    ASSERT_NE(fixed, nullptr);
    EXPECT_NEAR(recharge->rate_in, 9.0, 1e-4);
    EXPECT_NEAR(recharge->cumulative_in, 9.0, 1e-4);
    EXPECT_EQ(recharge->rate_out, 0.0);
    EXPECT_NEAR(fixed->rate_out, 9.0, 1e-3);
    EXPECT_NEAR(fixed->rate_in, 0.0, 1e-3);

    // The full record: 1.0 on the interior cells, 0 on the fixed ones.
    const auto records = read_cell_by_cell(dir / "r.cbb", false, true);
    ASSERT_EQ(records.size(), 3u);
    const CbbRecord& rec = records[2];
    EXPECT_EQ(rec.label, "        RECHARGE");
    EXPECT_EQ(rec.nlay, 1);
    ASSERT_EQ(rec.values.size(), 11u);
    for (int j = 1; j <= 11; ++j)
        EXPECT_EQ(rec.values[static_cast<std::size_t>(j - 1)], (j == 1 || j == 11) ? 0.0f : CELL_RECHARGE) << "column " << j;
}

TEST(RechargeMoundModel, CompactRecordOfOptionOneIsTheTopLayer) {
    TempDir dir;
    copy_fixture("tests/models/rch_mound", dir.path());
    replace_in_file(dir / "r.oc", "HEAD SAVE UNIT 30", "COMPACT BUDGET\nHEAD SAVE UNIT 30");
    const RunResult r = run_program(dir.path(), {"3", "rch.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto records = read_cell_by_cell(dir / "r.cbb", false, true);
    ASSERT_EQ(records.size(), 3u);
    const CbbRecord& rec = records[2];
    EXPECT_EQ(rec.label, "        RECHARGE");
    EXPECT_EQ(rec.nlay, -1);
    EXPECT_EQ(rec.type, 4);
    EXPECT_EQ(rec.delt, 1.0f);
    ASSERT_EQ(rec.values.size(), 11u);
    for (int j = 1; j <= 11; ++j)
        EXPECT_EQ(rec.values[static_cast<std::size_t>(j - 1)], (j == 1 || j == 11) ? 0.0f : CELL_RECHARGE) << "column " << j;
    const auto lst = trimmed_lines(dir / "r.lst");
    EXPECT_GE(find_block(lst, {" UBDSV3 SAVING \"        RECHARGE\" ON UNIT  40 AT TIME STEP     1, STRESS PERIOD     1"}),
              0)
        << joined(lst);
}

}  // namespace
}  // namespace pelorin::test
