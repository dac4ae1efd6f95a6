// The cell that takes each column's recharge, by layer option, on two
// confined layers of one row and four columns (1.0 of recharge per column):
//
//   column        1        2         3         4
//   layer 1       fixed    inactive  inactive  active
//   layer 2       active   active    fixed     active
//
// Option 1 recharges the top layer only where it is active (column 4);
// option 2 the layer IRCH = 2 2 2 1 where that cell is active (columns 1, 2,
// 4); option 3 the first cell from the top that is not inactive, and none
// where that cell is fixed (columns 2 and 4). The cell-by-cell records hold
// the flow at the receiving cell; the compact record of options 2 and 3 is
// the layer-indicator form with the layer of each column's receiving cell,
// 1 where a column has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace {

const float Q = 0.01f * 10.0f * 10.0f;   // the recharge of one column

TEST(RechargeLayersModel, EachOptionRechargesItsReceivingCells) {
    struct Case {
        const char* name;
        const char* option;      // first field of the option record
        const char* more_input;  // arrays after the recharge array
        double total;
        std::vector<float> full;   // layer 1 then layer 2
        int compact_type;
        std::vector<int> indicator;
        std::vector<float> compact;
    };
    const Case cases[] = {
        {"option 1", "         1", "", 1.0, {0, 0, 0, Q, 0, 0, 0, 0}, 4, {}, {0, 0, 0, Q}},
        {"option 2", "         2", "INTERNAL 1 (FREE) -1\n2 2 2 1\n", 3.0, {0, 0, 0, Q, Q, Q, 0, 0}, 3, {2, 2, 2, 1},
         {Q, Q, 0, Q}},
        {"option 3", "         3", "", 2.0, {0, 0, 0, Q, 0, Q, 0, 0}, 3, {1, 2, 1, 1}, {0, Q, 0, Q}},
    };
    for (const Case& c : cases) {
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compact ? ", compact records" : ", full records"));
            TempDir dir;
            copy_fixture("tests/models/rch_layers", dir.path());
            replace_in_file(dir / "l.rch", "         3        40", std::string(c.option) + "        40");
            write_text(dir / "l.rch", read_text(dir / "l.rch") + c.more_input);
            if (compact) replace_in_file(dir / "l.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1");
            const RunResult r = run_program(dir.path(), {"3", "l.nam"});
            ASSERT_EQ(r.exit_status, 0) << r.console;

            const auto lst = trimmed_lines(dir / "l.lst");
            const auto tables = budget_tables(lst);
            ASSERT_EQ(tables.size(), 1u) << joined(lst);
            const BudgetTableTerm* recharge = tables[0].term("        RECHARGE");
            const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
            ASSERT_NE(recharge, nullptr);
            ASSERT_NE(fixed, nullptr);
            EXPECT_NEAR(recharge->rate_in, c.total, 1e-4);
            EXPECT_NEAR(fixed->rate_out, c.total, 1e-3);

            const auto records = read_cell_by_cell(dir / "l.cbb", false, true);
            ASSERT_FALSE(records.empty());
            const CbbRecord& rec = records.back();
            EXPECT_EQ(rec.label, "        RECHARGE");
            if (!compact) {
                EXPECT_EQ(rec.nlay, 2);
                EXPECT_EQ(rec.values, c.full);
                continue;
            }
            EXPECT_EQ(rec.nlay, -2);
            EXPECT_EQ(rec.type, c.compact_type);
            EXPECT_EQ(rec.indicator, c.indicator);
            EXPECT_EQ(rec.values, c.compact);
        }
    }
}

}  // namespace
}  // namespace pelorin::test
