// A dry lake fed through a side face. The lake is one cell of 100 x 100
// (A = 10000) in layer 1 whose bottom, 100, is its bottom elevation; it
// starts at 100, dry. Its one active neighbour, column 3 of the same row
// and layer, has its bottom at 90 and its top at 110 and is held by a
// general-head boundary of head 104 and conductance G = 1000; it has no
// storage and no other connection. The side face joins a lakebed of
// leakance 0.1 (0.1 x 100 = 10) and the aquifer's 2 K dy / dx = 20 in
// series: C = 20/3 per unit saturated thickness, so the cell gives the lake
// Q = C (h - 90) (h - S) (theta 1), and G (104 - h) = Q.
//
// With evaporation 0.11 a day (1100 over the lake) the lake stays dry: the
// head solves G (104 - h) = C (h - 90) (h - 100), and what seeps in
// evaporates, so the lake's table books it as inflow and as evaporation and
// its volume stays 0. (The water seeping in through the side counts as
// available to the dry lake, as it does in the stage solution: left out, the
// table would book an inflow that goes nowhere.) Without evaporation the
// lake fills: each step, A (S - S') = G (104 - h) dt = C (h - 90) (h - S) dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_dry_lateral_seepage_test {

constexpr double A = 1e4, G = 1000.0, HG = 104.0, C = 20.0 / 3.0;

double side_seepage(double h, double stage) { return C * (h - 90.0) * (h - stage); }

// The head of the side cell at the end of a step that starts from lake
// stage s0: the root of G (104 - h) = C (h - 90) (h - S) with the lake
// stage S = 100 (dry) or S = s0 + G (104 - h) / A (filling), by bisection.
double side_head(double s0, bool filling) {
    double lo = s0, hi = HG;
    for (int n = 0; n < 200; ++n) {
        const double h = 0.5 * (lo + hi);
        const double stage = filling ? s0 + G * (HG - h) / A : 100.0;
        (G * (HG - h) > side_seepage(h, stage) ? lo : hi) = h;
    }
    return 0.5 * (lo + hi);
}

const char* const IS_DRY = " ..........LAKE  1 IS DRY..........";

// The lake's table and stage, the side cell's head and exchange, and the
// aquifer's budget, every step, for the lake that stays dry and the lake
// that fills.
TEST(LakeDryLateralSeepage, SideInflowOfADryLakeIsBookedAndBalanced) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        bool filling;
    };
    const Case cases[] = {
        {"evaporation takes the side inflow", {}, false},
        {"the side inflow fills the lake",
         {{"lake.lk3", "       0.0      0.11       0.0       0.0", "       0.0       0.0       0.0       0.0"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m("tests/models/lake_dry_lateral_seepage", c.edits);
        const RunResult r = m.run("lake.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lake.lst");
        const std::vector<LakeStep> steps = lake_steps(lst);
        ASSERT_EQ(steps.size(), 5u) << joined(lst);
        const std::vector<BudgetTable> tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 5u);
        std::vector<float> side, lake_cell;
        for (const LayerRecord& h : m.layer_records("lake.hds")) {
            if (h.layer != 1) continue;
            lake_cell.push_back(h.values[4]);
            side.push_back(h.values[5]);
        }
        ASSERT_EQ(side.size(), 5u);
        double stage = 100.0, volume = 0.0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k + 1));
            const LakeStep& t = steps[k];
            const double h = side_head(stage, c.filling);
            const double next = c.filling ? stage + G * (HG - h) / A : 100.0;
            const double q = side_seepage(h, next);
            EXPECT_NEAR(side[k], h, 2e-4);
            EXPECT_NEAR(t.stage, next, 2e-4);
            EXPECT_NEAR(t.gw_in, q, 0.1);
            EXPECT_EQ(t.gw_out, 0.0);
            EXPECT_EQ(t.precip, 0.0);
            EXPECT_NEAR(t.evap, c.filling ? 0.0 : q, 0.1);
            // The table balances: the volume changes by what came in less
            // what went out, and the stage with the volume.
            EXPECT_NEAR(t.volume - volume, t.gw_in - t.evap, 0.1);
            EXPECT_NEAR(t.volume, (t.stage - 100.0) * A, 1.0);
            EXPECT_NEAR(t.change, t.stage - stage, 2e-4);
            // The lake cell shows the stage while the lake holds water.
            if (c.filling) {
                EXPECT_NEAR(lake_cell[k], next, 2e-4);
            } else {
                EXPECT_EQ(lake_cell[k], -999.0f);
            }
            // The aquifer gives the lake what the boundary gives the cell.
            const BudgetTableTerm* lake = tables[k].term("   LAKE  SEEPAGE");
            const BudgetTableTerm* ghb = tables[k].term(" HEAD DEP BOUNDS");
            ASSERT_NE(lake, nullptr);
            ASSERT_NE(ghb, nullptr);
            EXPECT_NEAR(lake->rate_out, q, 0.1);
            EXPECT_EQ(lake->rate_in, 0.0);
            EXPECT_NEAR(ghb->rate_in, G * (HG - h), 0.2);
            EXPECT_NEAR(lake->rate_out, t.gw_in, 0.01);
            EXPECT_LT(std::abs(rate_percent_discrepancy(tables[k])), 0.01);
            stage = t.stage;
            volume = t.volume;
        }
        EXPECT_EQ(static_cast<int>(std::count(lst.begin(), lst.end(), IS_DRY)), c.filling ? 0 : 5);
    }
}

}  // namespace lake_dry_lateral_seepage_test
}  // namespace pelorin::test
