// The Dupuit recharge mound: an unconfined layer (K = 10 on a bottom at 0)
// of 21 cells of 10 by 10 between heads of 10 at both ends, recharged at
// W = 0.001 per unit area. K (h^2)'' / 2 = -W gives
// h^2 = 100 + (W / K) x (200 - x), so the centre (x = 100) stands at
// sqrt(101) = 10.0499; the 19 recharged cells take 19 x 0.1 = 1.9 in, which
// leaves through the fixed heads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace rch_dupuit_test {

double dupuit_head(int j) {
    const double x = 10.0 * (j - 1);
    return std::sqrt(100.0 + 1e-4 * x * (200.0 - x));
}

TEST(RechargeDupuitModel, UnconfinedMoundFollowsTheDupuitParabola) {
    TempDir dir;
    copy_fixture("tests/models/rch_dupuit", dir.path());
    const RunResult r = run_program(dir.path(), {"3", "d.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = read_layer_arrays(dir / "d.hds", false);
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(heads[0].values.size(), 21u);
    const double centre = heads[0].values[10];
    EXPECT_NEAR(centre, std::sqrt(101.0), 0.005 * std::sqrt(101.0));
    for (int j = 1; j <= 21; ++j) {
        const double expected = dupuit_head(j);
        EXPECT_NEAR(heads[0].values[static_cast<std::size_t>(j - 1)], expected, 0.005 * expected) << "column " << j;
    }

    const auto lst = trimmed_lines(dir / "d.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* recharge = tables[0].term("        RECHARGE");
    const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
    ASSERT_NE(recharge, nullptr) << joined(lst);
    ASSERT_NE(fixed, nullptr);
    EXPECT_NEAR(recharge->rate_in, 1.9, 1e-4);
    EXPECT_NEAR(fixed->rate_out, 1.9, 1e-3);
}

}  // namespace rch_dupuit_test
}  // namespace pelorin::test
