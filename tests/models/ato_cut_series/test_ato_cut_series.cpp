// Adaptive time stepping that cuts and repeats the first step, with the
// zonal recharge series and the specified-head ramp active. Five rows by
// eleven columns of 10 by 10, transmissivity 100, storage 1; column 1 held
// by the specified-head package, ramped from 100 to 115 over the period of
// 15, so h = 100 + t. Recharge: base 0, zone 0 on column 1, zone 1 on the
// other 50 cells. The solver (20 outer iterations of one inner iteration,
// HCLOSE 1e-3) fails on the first step of 10, which is cut to a fifth, 2,
// and repeated; the later steps converge.
//   Record (a, b, 1.0, 0.001): 50 x 0.001 x 100 = 5.0.
//   Record (b, 20, 2.0, 0.002): 50 x 0.002 x 2.0 x 100 = 20.0.
//   Held head at the end of the accepted first step: 100 + 2 = 102; the
//   failed attempt had set it to 100 + 10 = 110.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ato_cut_series_test {

const char* FIXTURE = "tests/models/ato_cut_series";
const std::string READ_NEXT = "          *** READING NEXT ZONAL-RECHARGE VALUES***";
const std::string READ_PREVIOUS = "          *** READING PREVIOUS ZONAL-RECHARGE VALUES***";
const std::string COLUMNS = "    TSTART           TEND       FACTR      ZNRCH FOR ALL ZONES";
const std::string UPDATED = " ** RECHARGE UPDATED FROM ZONAL VALUES **";
const std::string FAILED =
    "0          ---- FAILED TO CONVERGE FOR DELT =   10.00     IN TIME STEP        1 OF STRESS PERIOD       1----";
const std::string NEW_DELT =
    "0          ---- NEW DELT OF   2.000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----";

int count_lines(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line ? 1 : 0;
    return n;
}

TEST(AtoCutSeriesModel, RepeatedFirstStepKeepsItsSeriesRecordAndResetsTheHeldHeads) {
    struct Case {
        const char* what;
        const char* series;
        double first_end;       // end of the first record
        std::string first_row;  // the first record as the listing echoes it
        int first_row_echoes;   // read forward once
        // What the failed attempt and the repeat write before the first
        // budget: the failed attempt takes the first record, in hand at
        // its start, and reads on to the second when it ends beyond the
        // first; the repeat keeps the first record and reads nothing.
        std::vector<std::vector<std::string>> after_cut;
    };
    const std::string row_12 = " 0.00000      12.0000       1.00      0.100E-02";
    const std::string row_5 = " 0.00000      5.00000       1.00      0.100E-02";
    const Case cases[] = {
        {"failed attempt ends inside the first record", "0.0 12.0 1.0 0.001\n12.0 20.0 2.0 0.002\n", 12.0, row_12, 1,
         {{READ_NEXT, COLUMNS, row_12, UPDATED}, {FAILED}, {NEW_DELT}, {READ_NEXT, COLUMNS, " 12.0000      20.0000       2.00      0.200E-02"}}},
        {"failed attempt ends in the second record", "0.0 5.0 1.0 0.001\n5.0 20.0 2.0 0.002\n", 5.0, row_5, 1,
         {{READ_NEXT, COLUMNS, row_5, UPDATED, READ_NEXT, COLUMNS, " 5.00000      20.0000       2.00      0.200E-02"},
          {FAILED},
          {NEW_DELT},
          {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE);
        write_text(m.path("c.rts"), c.series);
        const RunResult r = m.run("c.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("c.lst");

        // One cut, of the first step, and the first record read forward once.
        int failures = 0;
        for (const auto& l : lst) failures += l.rfind("0          ---- FAILED TO CONVERGE", 0) == 0 ? 1 : 0;
        EXPECT_EQ(failures, 1) << joined(lst);
        EXPECT_EQ(count_lines(lst, FAILED), 1);
        EXPECT_EQ(count_lines(lst, c.first_row), c.first_row_echoes) << joined(lst);
        EXPECT_EQ(find_block(lst, {READ_NEXT, COLUMNS, c.first_row}), find_block(lst, {READ_NEXT, COLUMNS}));
        EXPECT_TRUE(has_blocks_in_order(lst, c.after_cut)) << joined(lst);

        // Every step, the accepted first one included, gets the record in
        // hand at its start, which, as the steps end on the record times,
        // is the record in force at its end, and the ramp's head at its end.
        EXPECT_EQ(count_lines(lst, READ_PREVIOUS), 0);
        const std::vector<BudgetTable> tables = budget_tables(lst);
        const std::vector<LayerRecord> heads = m.layer_records("c.hds");
        ASSERT_FALSE(heads.empty());
        ASSERT_EQ(tables.size(), heads.size());
        EXPECT_EQ(heads[0].kstp, 1);
        EXPECT_EQ(heads[0].totim, 2.0f);
        EXPECT_EQ(heads.back().totim, 15.0f);
        for (std::size_t k = 0; k < heads.size(); ++k) {
            const LayerRecord& h = heads[k];
            SCOPED_TRACE(h.totim);
            const BudgetTableTerm* recharge = tables[k].term("        RECHARGE");
            ASSERT_NE(recharge, nullptr);
            EXPECT_NEAR(recharge->rate_in, h.totim <= c.first_end ? 5.0 : 20.0, 1e-4);
            ASSERT_EQ(h.values.size(), 55u);
            for (int row = 1; row <= 5; ++row)
                EXPECT_NEAR(h.values[static_cast<std::size_t>(11 * (row - 1))], 100.0 + h.totim, 1e-4) << "row " << row;
        }
    }
}

}  // namespace ato_cut_series_test
}  // namespace pelorin::test
