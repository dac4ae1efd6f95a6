// A seepage face on the row model R (column 1 fixed at 100, T = 100): a
// seepage-face node at column 11 with elevation 90 and no recharge. Column
// 11 has no row conductance (the last column) and no column conductance (one
// row), so the drain conductance is its floor f = 10000; with the head well
// above the smoothing band the outflow is f (h11 - 90) through the
// resistance 0.1 from column 1, q = 10 / (0.1 + 1e-4) = 99.9001, and it is
// the rate out of "        RECHARGE". The ponding elevation of a column
// drains its receiving cell through the same smoothed drain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace {

const double SEEPAGE = 10.0 / (0.1 + 1e-4);

struct SeepageRun {
    TempDir dir;
    RunResult result;
    std::vector<std::string> listing;
};

void run_seepage(SeepageRun& m, const std::string& name_file,
                 const std::vector<std::pair<std::string, std::string>>& rch_edits = {}) {
    copy_fixture("tests/models/rch_seepage", m.dir.path());
    for (const auto& [from, to] : rch_edits) replace_in_file(m.dir / "r.rch", from, to);
    m.result = run_program(m.dir.path(), {"3", name_file});
    m.listing = trimmed_lines(m.dir / "r.lst");
}

void expect_seepage_outflow(const SeepageRun& m) {
    const auto tables = budget_tables(m.listing);
    ASSERT_EQ(tables.size(), 1u) << joined(m.listing);
    const BudgetTableTerm* recharge = tables[0].term("        RECHARGE");
    const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
    ASSERT_NE(recharge, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_NEAR(recharge->rate_out, SEEPAGE, 2e-3);
    EXPECT_EQ(recharge->rate_in, 0.0);
    EXPECT_NEAR(fixed->rate_in, SEEPAGE, 2e-3);
    const auto heads = read_layer_arrays(m.dir / "r.hds", false);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].values.at(10), 100.0 - 0.1 * SEEPAGE, 2e-5);
    EXPECT_NEAR(heads[0].values.at(5), 100.0 - 0.05 * SEEPAGE, 2e-5);
}

TEST(RechargeSeepageModel, SeepageFaceDrainsTheRowModelThroughTheRechargeTerm) {
    SeepageRun m;
    run_seepage(m, "seep.nam");
    ASSERT_EQ(m.result.exit_status, 0) << m.result.console;
    expect_seepage_outflow(m);
    EXPECT_GE(find_block(m.listing, {" RSF4 -- RECHARGE SEEPAGE FACE PACKAGE, 12/23/95  INPUT READ FROM UNIT 18",
                                     " OPTION 1 -- RECHARGE TO TOP LAYER",
                                     " MAXIMUM OF    1 SEEPAGE-FACE BOUNDARY NODES",
                                     "         26 ELEMENTS OF X ARRAY USED FOR RSF4 PACKAGE"}),
              0)
        << joined(m.listing);
    EXPECT_GE(find_block(m.listing, {"", "", "", "     1 SEEPAGE-FACE BOUNDARY NODES", "",
                                     "                LAYER     ROW     COL   ELEVATION   BOUND NO.",
                                     "                " + std::string(60, '-'),
                                     "                    1        1      11    90.00           1"}),
              0)
        << joined(m.listing);
}

// A free-format run reads the seepage-face records in fixed columns all the
// same (the first record has no blanks between its fields), and INSEEP =
// MXSEEP = 2 is accepted; the second node lies above the heads and drains
// nothing.
TEST(RechargeSeepageModel, FreeFormatFilesKeepFixedColumnsForTheSeepageRecords) {
    SeepageRun m;
    run_seepage(m, "seepf.nam");
    ASSERT_EQ(m.result.exit_status, 0) << m.result.console;
    expect_seepage_outflow(m);
    EXPECT_GE(find_block(m.listing, {"     2 SEEPAGE-FACE BOUNDARY NODES", "",
                                     "                LAYER     ROW     COL   ELEVATION   BOUND NO.",
                                     "                " + std::string(60, '-'),
                                     "                    1        1      11    90.00           1",
                                     "                    1        1      11    1000.           2"}),
              0)
        << joined(m.listing);
}

// The ponding elevation P of column 11 (read as P + 0.01) turns the
// recharge of its cell into an outflow f (h11 - P) with f = 10000 where the
// head stands above it. With x = h11 - P beyond the smoothing band the cell
// balances R - f x = (P + x - 100) / 0.1, the flow to column 1:
//   recharge 100 on column 11, P = 105: 100 - 10000 x = 50 + 10 x, so
//   x = 50 / 10010 and the net recharge 50 + 10 x enters;
//   no recharge, P = 95: -10000 x = -50 + 10 x, so x = 50 / 10010 and the
//   outflow 10000 x leaves as the rate out of "        RECHARGE".
// The other columns stay below their ponding elevations.
TEST(RechargeSeepageModel, PondingElevationTurnsRechargeIntoOutflow) {
    const double x = 50.0 / 10010.0;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        double h11, rate_in, rate_out;
    };
    const std::string high = "1000.0 1000.0 1000.0 1000.0 1000.0 1000.0 1000.0 1000.0 1000.0 1000.0";
    const Case cases[] = {
        {"recharge above the ponding elevation", {}, 105.0 + x, 50.0 + 10.0 * x, 0.0},
        {"head above the ponding elevation without recharge",
         {{"0 0 0 0 0 0 0 0 0 0 1.0", "0 0 0 0 0 0 0 0 0 0 0.0"},
          {"105.01 105.01 105.01 105.01 105.01 105.01 105.01 105.01 105.01 105.01 105.01", high + " 95.01"}},
         95.0 + x, 0.0, 10000.0 * x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copy_fixture("tests/models/rch_seepage", dir.path());
        for (const auto& [from, to] : c.edits) replace_in_file(dir / "rp.rch", from, to);
        const RunResult r = run_program(dir.path(), {"3", "pond.nam"});
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto listing = trimmed_lines(dir / "r.lst");
        const auto tables = budget_tables(listing);
        ASSERT_EQ(tables.size(), 1u) << joined(listing);
        const BudgetTableTerm* recharge = tables[0].term("        RECHARGE");
        const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
        ASSERT_NE(recharge, nullptr);
        ASSERT_NE(fixed, nullptr);
        EXPECT_NEAR(recharge->rate_in, c.rate_in, 2e-3);
        EXPECT_NEAR(recharge->rate_out, c.rate_out, 2e-3);
        EXPECT_NEAR(fixed->rate_out, c.rate_in, 2e-3);
        EXPECT_NEAR(fixed->rate_in, c.rate_out, 2e-3);
        const auto heads = read_layer_arrays(dir / "r.hds", false);
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_NEAR(heads[0].values.at(10), c.h11, 1e-4);
    }
}

TEST(RechargeSeepageModel, SeepageListErrorsStopTheRun) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        std::string last_line;
    };
    const Case cases[] = {
        {"more nodes than MXSEEP",
         {{"         0         1         0\n", "         0         2         0\n"}},
         " File r.rch, line 2: INSEEP(       2) IS GREATER THAN MXSEEP(       1)"},
        {"layer outside the grid",
         {{"         1         1        11      90.0", "         2         1        11      90.0"}},
         " File r.rch, line 4: RSF4 SEEPAGE-FACE NODE       1: LAYER(       2) IS OUTSIDE 1 TO NLAY(       1)"},
        {"column outside the grid",
         {{"         1         1        11      90.0", "         1         1        12      90.0"}},
         " File r.rch, line 4: RSF4 SEEPAGE-FACE NODE       1: COLUMN(      12) IS OUTSIDE 1 TO NCOL(      11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeepageRun m;
        run_seepage(m, "seep.nam", c.edits);
        EXPECT_EQ(m.result.exit_status, 1) << m.result.console;
        ASSERT_FALSE(m.listing.empty());
        EXPECT_EQ(m.listing.back(), c.last_line) << joined(m.listing);
    }
}

}  // namespace
}  // namespace pelorin::test
