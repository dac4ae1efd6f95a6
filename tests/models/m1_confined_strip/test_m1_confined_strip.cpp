// M1 run by the program: T 1000 between fixed heads 100 and 90 over ten
// faces of C = 2*T*T*W/(D*T + D*T) = 1000, so the heads fall by exactly 1
// per column and 1000 enters and leaves through the fixed heads. The saved
// heads, the budget table, the cell-by-cell records in full and compact
// form with and without record markers, and the constant-head listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace m1_confined_strip_test {

const char* FIXTURE = "tests/models/m1_confined_strip";

TEST(M1ConfinedStrip, HeadsBudgetAndRecordsInBothFramings) {
    for (const char* mode : {"3", "4"}) {
        SCOPED_TRACE(mode);
        const bool framed = std::string(mode) == "4";
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run("m1.nam", mode);
        ASSERT_EQ(r.exit_status, 0) << r.console;

        const auto heads = read_layer_arrays(m.path("m1.hds"), framed);
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads[0].values.size(), 11u);
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(heads[0].values[j - 1], 101.0 - j, 1e-4) << "column " << j;

        const auto lst = m.lines("m1.lst");
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u) << joined(lst);
        EXPECT_TRUE(flow_entries_lead(tables[0]));
        const BudgetTableTerm& storage = tables[0].terms[0];
        EXPECT_EQ(storage.rate_in, 0.0);
        EXPECT_EQ(storage.rate_out, 0.0);
        EXPECT_EQ(storage.cumulative_in, 0.0);
        EXPECT_EQ(storage.cumulative_out, 0.0);
        const BudgetTableTerm& ch = tables[0].terms[1];
        EXPECT_NEAR(ch.rate_in, 1000.0, 0.1);
        EXPECT_NEAR(ch.rate_out, 1000.0, 0.1);
        EXPECT_GE(find_block(lst, {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}), 0);

        // Steady: no storage record; one row and one layer: only right faces.
        const auto records = read_cell_by_cell(m.path("m1.cbb"), framed, true);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
        for (const CbbRecord& rec : records) {
            EXPECT_EQ(rec.header_bytes, 44u);
            EXPECT_EQ(rec.ncol, 11);
            EXPECT_EQ(rec.nrow, 1);
            EXPECT_EQ(rec.nlay, 1);
            ASSERT_EQ(rec.values.size(), 11u);
        }
        for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 1000.0f, 0.1f) << "face " << j;
        EXPECT_EQ(records[1].values[10], 0.0f);
        EXPECT_NEAR(records[0].values[0], 1000.0f, 0.1f);
        EXPECT_NEAR(records[0].values[10], -1000.0f, 0.1f);
        for (int j = 2; j <= 10; ++j) EXPECT_EQ(records[0].values[j - 1], 0.0f) << "column " << j;
    }
}

TEST(M1ConfinedStrip, CompactRecordsListTheFixedCells) {
    for (const char* mode : {"3", "4"}) {
        SCOPED_TRACE(mode);
        const bool framed = std::string(mode) == "4";
        ProgramModelRun m(FIXTURE, {{"m1.oc", "HEAD SAVE UNIT 30", "COMPACT BUDGET\nHEAD SAVE UNIT 30"}});
        const RunResult r = m.run("m1.nam", mode);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto records = read_cell_by_cell(m.path("m1.cbb"), framed, true);
        ASSERT_EQ(records.size(), 2u);
        for (const CbbRecord& rec : records) {
            EXPECT_EQ(rec.header_bytes, 36u);
            EXPECT_EQ(rec.nlay, -1);
            EXPECT_EQ(rec.delt, 1.0f);
            EXPECT_EQ(rec.pertim, 1.0f);
            EXPECT_EQ(rec.totim, 1.0f);
        }
        EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[0].type, 2);
        ASSERT_EQ(records[0].list.size(), 2u);   // one entry per fixed cell
        EXPECT_EQ(records[0].list[0].first, 1);
        EXPECT_NEAR(records[0].list[0].second, 1000.0f, 0.1f);
        EXPECT_EQ(records[0].list[1].first, 11);
        EXPECT_NEAR(records[0].list[1].second, -1000.0f, 0.1f);
        EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
        EXPECT_EQ(records[1].type, 1);
        ASSERT_EQ(records[1].values.size(), 11u);
        EXPECT_NEAR(records[1].values[4], 1000.0f, 0.1f);
    }
}

// The fourteenth option field nonzero: full headers without the times.
TEST(M1ConfinedStrip, HeaderOptionDropsTheTimesFromFullHeaders) {
    ProgramModelRun m(FIXTURE, {{"m1.bcf", "         1        40\n",
                                 fixed_fields({"1", "40", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"})}});
    const RunResult r = m.run("m1.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto records = read_cell_by_cell(m.path("m1.cbb"), false, false);
    ASSERT_EQ(records.size(), 2u);
    for (const CbbRecord& rec : records) {
        EXPECT_EQ(rec.header_bytes, 36u);
        EXPECT_EQ(rec.nlay, 1);
        ASSERT_EQ(rec.values.size(), 11u);
    }
    EXPECT_NEAR(records[1].values[0], 1000.0f, 0.1f);
}

// A negative unit: the constant-head flows go to the listing, cell by cell,
// and no record is written.
TEST(M1ConfinedStrip, NegativeUnitListsTheConstantHeadFlows) {
    ProgramModelRun m(FIXTURE, {{"m1.bcf", "         1        40", "         1       -40"}});
    const RunResult r = m.run("m1.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("m1.lst");
    const int at = find_block(lst, {"", "    CONSTANT HEAD   PERIOD       1   STEP       1"});
    ASSERT_GE(at, 0) << joined(lst);
    const std::string first = " LAYER    1   ROW    1   COL    1   RATE";
    const std::string last = " LAYER    1   ROW    1   COL   11   RATE";
    ASSERT_GT(lst.size(), static_cast<std::size_t>(at + 3));
    ASSERT_EQ(lst[at + 2].substr(0, first.size()), first);
    ASSERT_EQ(lst[at + 3].substr(0, last.size()), last);
    EXPECT_EQ(lst[at + 2].size(), first.size() + 15 - 4);   // G15.6 of a fixed value: 4 trailing blanks trimmed
    EXPECT_NEAR(std::strtod(lst[at + 2].c_str() + first.size(), nullptr), 1000.0, 0.1);
    EXPECT_NEAR(std::strtod(lst[at + 3].c_str() + last.size(), nullptr), -1000.0, 0.1);
    EXPECT_TRUE(read_cell_by_cell(m.path("m1.cbb"), false, true).empty());
}

}  // namespace m1_confined_strip_test
}  // namespace pelorin::test
