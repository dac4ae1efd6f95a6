// Three confined layers (T 50, 200 and 750 on cells of 10 by 10, thickness
// 10 each) on 21 by 21 cells, the outer ring held at 100, not joined to one
// another (leakance 0) but through a multi-node well screened in all three
// at row 11, column 11 (radius 0.1, no skin, the bore conductances at the
// package's cap of 1e7), 1000 pumped at the bottom node; steady state.
//
// By hand: every conductance of a layer (between cells, and from the cell
// to its well node, 2 pi K b / ln(r_e / r)) is its T times the same
// geometric factor, and the bore ties the three well nodes to one head
// (they differ by the bore flows over 1e7, below 1e-4). So each layer
// carries Q T_k / sum T: 50, 200 and 750, and with Q_k / T_k the same in all
// three, every layer has the same heads cell by cell.
//
// The system is stiff: the restarted accelerations of the sparse-matrix
// solver (ORTHOMIN with its default two stored directions, GMRES restarted
// every five) make next to no progress on it in 100 inner iterations, each
// outer iteration moving the heads by about 1e-5. The step must then fail
// at MXITER rather than close on the small head change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace wl5_screened_layers_test {

const char* FIXTURE = "tests/models/wl5_screened_layers";
const char* PG5_RECORD_2 = "    1.0E-6         2         0         1         0         0         0         0";
constexpr int CELLS = 21 * 21;

struct SolverCase {
    const char* name;
    const char* name_file;
    const char* pg5_record_2;   // replaces the default record 2 (nullptr: kept)
    bool solved;
};

int count_lines_with(const std::vector<std::string>& lst, const std::string& text) {
    int n = 0;
    for (const std::string& line : lst) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(Wl5ScreenedLayers, StalledInnerSolvesFailTheStepOthersSplitThePumpingByTransmissivity) {
    const SolverCase cases[] = {
        {"PG5, default acceleration (ORTHOMIN, 2 directions)", "pg5.nam", nullptr, false},
        {"PG5, GMRES restarted every 5", "pg5.nam",
         "    1.0E-6         2         5         1        -4         0         0         0", false},
        {"PG5, CGSTAB", "pg5.nam", "    1.0E-6         2         5         1        -3         0         0         0", true},
        {"PG5, CGS", "pg5.nam", "    1.0E-6         2         5         1        -2         0         0         0", true},
        {"PG4, conjugate gradients", "pg4.nam", nullptr, true},
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileEdit> edits;
        if (c.pg5_record_2) edits.push_back({"w.pg5", PG5_RECORD_2, c.pg5_record_2});
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run(c.name_file);
        const auto lst = m.lines("w.lst");
        if (!c.solved) {
            // Every inner solve stops short; the step runs to MXITER and fails.
            EXPECT_EQ(r.exit_status, 2) << r.console;
            EXPECT_EQ(count_lines_with(lst, "MAT1S did not converge"), 20);
            EXPECT_GE(find_block(lst, {"    20 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"}), 0);
            EXPECT_NE(r.console.find("FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1"),
                      std::string::npos)
                << r.console;
            continue;
        }
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const BudgetRates held = last_budget_rates(lst, "   CONSTANT HEAD");
        const BudgetRates well = last_budget_rates(lst, "        WL5 FLOW");
        ASSERT_TRUE(held.found && well.found) << joined(lst);
        EXPECT_NEAR(held.in, 1000.0, 0.01);
        EXPECT_NEAR(well.out, 1000.0, 0.01);
        EXPECT_GE(find_block(lst, {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}), 0);

        const std::vector<CbbRecord> records = read_cell_by_cell(m.path("w.cbb"), false, true);
        const CbbRecord* to_cell = nullptr;
        for (const CbbRecord& rec : records)
            if (rec.label == "WL5 CELL TO WELL") to_cell = &rec;
        ASSERT_TRUE(to_cell);
        ASSERT_EQ(to_cell->values.size(), 3u);
        EXPECT_NEAR(to_cell->values[0], -50.0, 0.05);
        EXPECT_NEAR(to_cell->values[1], -200.0, 0.05);
        EXPECT_NEAR(to_cell->values[2], -750.0, 0.05);

        const auto heads = read_layer_arrays(m.path("w.hds"), false);
        ASSERT_EQ(heads.size(), 3u);
        const int well_cell = 10 * 21 + 10;
        EXPECT_LT(heads[0].values.at(well_cell), 99.5f);   // drawn down far beyond the closure
        for (int n = 0; n < CELLS; ++n) {
            EXPECT_NEAR(heads[1].values.at(n), heads[0].values.at(n), 1.0e-4) << "cell " << n + 1;
            EXPECT_NEAR(heads[2].values.at(n), heads[0].values.at(n), 1.0e-4) << "cell " << n + 1;
        }
    }
}

}  // namespace wl5_screened_layers_test
}  // namespace pelorin::test
