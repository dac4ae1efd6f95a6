// The row model R (one layer, one row, eleven columns of 10 by 10,
// transmissivity 100, so a conductance of 100 between neighbours) with its
// heads held by the time-varying specified-head package, run by the
// program with the conjugate-gradient solver (HCLOSE 1e-6): a steady model
// held at both ends, a transient ramp over two steps, a second period that
// reuses the first period's nodes, and the stops on bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace chd_row_model_test {

const char* FIXTURE = "tests/models/chd_row_model";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The heads of the last saved record of layer 1.
std::vector<float> last_heads(const ProgramModelRun& m, const std::string& file) {
    const std::vector<LayerRecord> records = m.layer_records(file);
    EXPECT_FALSE(records.empty());
    return records.empty() ? std::vector<float>{} : records.back().values;
}

TEST(ChdRowModel, BothEndsHeldGiveLinearHeadsAndTheConstantHeadBudget) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("chd.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    // Every cell starts active at 95: columns 1 and 11 become fixed at 100
    // and 90, and the heads between them fall by 1 per column.
    const std::vector<float> h = last_heads(m, "chd.hds");
    ASSERT_EQ(h.size(), 11u);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[static_cast<std::size_t>(j - 1)], 100.0 - (j - 1), 1e-4) << "column " << j;
    const std::vector<std::string> lst = m.lines("chd.lst");
    // 100 x (100 - 90) / 10 enters at column 1 and leaves at column 11.
    const BudgetRates ch = last_budget_rates(lst, "   CONSTANT HEAD");
    ASSERT_TRUE(ch.found) << joined(lst);
    EXPECT_NEAR(ch.in, 100.0, 1e-3);
    EXPECT_NEAR(ch.out, 100.0, 1e-3);
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{" A TOTAL OF    2 CONSTANT-HEAD CELLS MAY BE SPECIFIED EACH STRESS PERIOD.",
               "      6 ELEMENTS IN X ARRAY ARE USED FOR CONSTANT-HEAD CELLS"},
              {"0CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87 INPUT READ FROM UNIT 22", "0", "",
               "     2 SPECIFIED-HEAD CELLS", "0               LAYER     ROW     COL   STRT HEAD   ENDING HEAD",
               blanks(16) + std::string(48, '-'),
               blanks(16) + "       1        1       1    100.0         100.0",
               blanks(16) + "       1        1      11    90.00         90.00",
               "0", "", "     0 SPECIFIED-HEAD OLF CELLS", "0", "", "     0 SPECIFIED-HEAD CHF CELLS"}}))
        << joined(lst);
}

TEST(ChdRowModel, TransientRampReachesTheEndHeadAtTheEndOfThePeriod) {
    // Start 10, end 20, two steps of 1 in a period of 2: the head of
    // column 1 is the ramp's value at the end of each step. A datum
    // adjustment of 5 changes neither the echo (heads as read) nor the
    // saved heads (the datum is added back on output).
    const std::string echo = blanks(16) + "       1        1       1    10.00         20.00";
    for (const char* datum : {"       0.0", "       5.0"}) {
        SCOPED_TRACE(datum);
        ProgramModelRun m(FIXTURE, {{"tr.bas", "    -999.0       0.0", std::string("    -999.0") + datum}});
        const RunResult r = m.run("tr.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<LayerRecord> records = m.layer_records("tr.hds");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].kstp, 1);
        EXPECT_EQ(records[1].kstp, 2);
        EXPECT_EQ(records[0].values.at(0), 15.0f);
        EXPECT_EQ(records[1].values.at(0), 20.0f);
        // The rest of the row follows from storage: it lags behind column 1.
        EXPECT_LT(records[1].values.at(10), 20.0f);
        EXPECT_GT(records[1].values.at(10), 10.0f);
        const std::vector<std::string> lst = m.lines("tr.lst");
        EXPECT_TRUE(has_blocks_in_order(lst, {{"     1 SPECIFIED-HEAD CELLS"}, {echo}})) << joined(lst);
    }
}

TEST(ChdRowModel, NegativeSubsurfaceCountKeepsTheNodesFixedAtTheirLastHeads) {
    // Period 1 holds column 1 at 100 and ramps column 11 from 90 to 80 (one
    // step: the end head). Period 2 gives the counts -1, 2, -1: its list
    // holds two overland entries only, which do not act in a run without
    // overland flow, and columns 1 and 11 stay fixed at 100 and 80.
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("two.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<LayerRecord> records = m.layer_records("two.hds");
    ASSERT_EQ(records.size(), 2u);
    for (const LayerRecord& rec : records) {
        SCOPED_TRACE(rec.kper);
        ASSERT_EQ(rec.values.size(), 11u);
        for (int j = 1; j <= 11; ++j)
            EXPECT_NEAR(rec.values[static_cast<std::size_t>(j - 1)], 100.0 - 2.0 * (j - 1), 1e-4) << "column " << j;
    }
    const std::vector<std::string> lst = m.lines("two.lst");
    const BudgetRates ch = last_budget_rates(lst, "   CONSTANT HEAD");
    EXPECT_NEAR(ch.in, 200.0, 1e-3);
    EXPECT_NEAR(ch.out, 200.0, 1e-3);
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87 INPUT READ FROM UNIT 22", "0", "",
               "     2 SPECIFIED-HEAD CELLS"},
              {"0CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87 INPUT READ FROM UNIT 22",
               "0REUSING CONSTANT-HEAD CELLS FROM LAST STRESS PERIOD", "0", "", "     2 SPECIFIED-HEAD OLF CELLS",
               "0               ROW     COL   STRT HEAD   ENDING HEAD", blanks(16) + std::string(48, '-'),
               blanks(16) + "        1       3    200.0         200.0",
               blanks(16) + "        1       5    300.0         300.0",
               "0REUSING CONSTANT-HEAD CELLS FROM LAST STRESS PERIOD FOR THE CHF DOMAIN"}}))
        << joined(lst);
}

TEST(ChdRowModel, InputThatBreaksALimitStopsTheRun) {
    const std::string first = "         1         1         1     100.0     100.0\n";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        // Three entries in a period of a list reserved for two.
        {"sum of the counts above MXCHD",
         {{"chd.chd", "         2         0         0", "         2         1         0"}},
         {" File chd.chd, line 2: NS+NO+NC(       3) IS GREATER THAN MXCHD(       2)"}},
        {"negative MXCHD", {{"chd.chd", "         2\n", "        -1\n"}}, {" File chd.chd, line 1: CHD1: MXCHD(      -1) IS LESS THAN 0"}},
        {"layer outside the grid",
         {{"chd.chd", "         1         1        11", "         2         1        11"}},
         {" File chd.chd, line 4: CHD1 CELL       2: LAYER(       2) IS OUTSIDE 1 TO NLAY(       1)"}},
        {"overland row outside the grid",
         {{"chd.chd", "         2         0         0\n" + first,
           "         1         1         0\n" + first + "         3        12      90.0      90.0\n"}},
         {" File chd.chd, line 4: CHD1 OLF CELL       1: ROW(       3) IS OUTSIDE 1 TO NROW(       1)"}},
        {"channel node below 1",
         {{"chd.chd", "         2         0         0\n" + first,
           "         1         0         1\n" + first + "         0      90.0      90.0\n"}},
         {" File chd.chd, line 4: CHD1 CHF NODE       1: SEGMENT(       0) IS OUTSIDE 1 TO MXCHN(       0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("chd.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::vector<std::string> lst = m.lines("chd.lst");
        EXPECT_GE(find_block(lst, c.message), 0) << joined(lst);
        EXPECT_LT(find_block(lst, {"    SAVE HEAD FOR ALL LAYERS"}), 0);
    }
}

}  // namespace chd_row_model_test
}  // namespace pelorin::test
