// An unconfined strip whose cell 20 dries, solved by Newton-Raphson with
// and without residual backtracking, by PG4 and by PG5: one convertible
// layer (K 10, bottom 0, top 20) of 21 cells of 10 by 10 between fixed
// heads of 10 (column 1) and 5 (column 21), every other head starting at 9.
// Cell 20 stands on a bottom at 5.8, above the 5.36 that the Dupuit
// parabola h^2 = 100 - 75 x / 200 gives at its centre (x = 190): it dries
// in the fourth outer iteration, whose step backtracking (BFACT 0.3, RESRED
// 0.9) then shortens. With cell 20 dry the strip has no outlet: columns 1
// to 19 stand at 10 and no water flows. Backtracking changes the path to
// the solution, not the solution: the dry cell is saved at HDRY (-999) and
// both runs save the same heads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace nr_drying_strip_test {

const char* FIXTURE = "tests/models/nr_drying_strip";

// The backtrack count of the first report after the conversion of cell 20
// (-1 when there is none).
int shortenings_after_drying(const std::vector<std::string>& lst) {
    const int dry = find_block(lst, {"  DRY(  1, 20)"});
    if (dry < 0) return -1;
    for (std::size_t i = static_cast<std::size_t>(dry); i < lst.size(); ++i)
        if (lst[i].rfind(" BACKTRACK COUNT=", 0) == 0) return std::stoi(lst[i].substr(17, 3));
    return -1;
}

TEST(NrDryingStripModel, DriedCellIsSavedDryWithAndWithoutBacktracking) {
    for (const std::string solver : {"pg4", "pg5"}) {
        std::vector<float> without_backtracking;
        for (const bool backtracking : {false, true}) {
            SCOPED_TRACE(solver + (backtracking ? " with backtracking" : " without backtracking"));
            // RESRED 0 switches backtracking off.
            std::vector<FileEdit> edits;
            if (!backtracking) edits.push_back({"s." + solver, "       0.9", "       0.0"});
            ProgramModelRun m(FIXTURE, edits);
            const RunResult r = m.run(solver + ".nam");
            ASSERT_EQ(r.exit_status, 0) << r.console;
            const std::vector<std::string> lst = m.lines(solver + ".lst");
            if (backtracking) {
                EXPECT_GT(shortenings_after_drying(lst), 0) << joined(lst);
            }

            const std::vector<LayerRecord> heads = m.layer_records(solver + ".hds");
            ASSERT_EQ(heads.size(), 1u);
            const std::vector<float>& h = heads[0].values;
            ASSERT_EQ(h.size(), 21u);
            for (int j = 1; j <= 19; ++j) EXPECT_NEAR(h[j - 1], 10.0f, 1e-3f) << "column " << j;
            EXPECT_EQ(h[19], -999.0f);
            EXPECT_EQ(h[20], 5.0f);
            if (backtracking) {
                for (std::size_t j = 0; j < h.size(); ++j)
                    EXPECT_NEAR(h[j], without_backtracking.at(j), 1e-3f) << "column " << j + 1;
            } else {
                without_backtracking = h;
            }

            // No flow through the strip: the fixed cells take in and give nothing.
            const std::vector<BudgetTable> tables = budget_tables(lst);
            ASSERT_EQ(tables.size(), 1u);
            const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
            ASSERT_NE(fixed, nullptr);
            EXPECT_NEAR(fixed->rate_in, 0.0, 1e-3);
            EXPECT_NEAR(fixed->rate_out, 0.0, 1e-3);
        }
    }
}

}  // namespace nr_drying_strip_test
}  // namespace pelorin::test
