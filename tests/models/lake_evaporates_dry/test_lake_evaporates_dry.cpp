// A lake of one cell of 100 x 100 (A = 10000) with its bed at 100, over an
// aquifer cell that a general-head boundary at 95 holds below the bed,
// starting at stage 100.25 (a volume of 2500),
// with precipitation 0.01 and evaporation 0.11 per day (P = 100, E = 1100 a
// day over the lake), theta 1, five steps of one day.
//
// Without seepage the depth falls by 0.1 a day: 0.15, 0.05, then the lake
// empties in step 3, where 500 is in the lake at the start and 100 falls
// on it, so that 600 evaporates. With a lakebed leakance of 0.1 under the
// lake (C = 1000; the head stays below the bed, so the seepage is C times
// the depth) the depth goes as d' = (A d + (P - E)) / (A + C): 1500/11000
// and 4000/121000, and the lake empties in step 3: its 4000/121 x 100 and
// the rain evaporate (the stage solution reaches the bottom, where the
// seepage is 0). After that the lake is dry: the rain evaporates, nothing
// is stored.
//
// With theta 0.5 the seepage of a step is C (d + d') / 2 and the depth goes
// as d' = (A d + (P - E) - C d / 2) / (A + C / 2). A leakance of 3 (C =
// 30000) empties the lake in step 1: of its 2500 and the 100 of rain, 1100
// evaporate and the bed takes the other 1500. A leakance of 0.25 (C = 2500)
// leaves 1187.5/11250 after step 1 (seepage 2500 (d1 + 0.25) / 2) and
// empties the lake in step 2, whose bed takes what the evaporation leaves.
// The general head boundary of these cases is stiff enough (C = 1000) that
// the head stays below the bed, so the seepage does not depend on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cmath>

#include "support/lake_listing.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_evaporates_dry_test {

int count(const std::vector<std::string>& lst, const std::string& line) {
    return static_cast<int>(std::count(lst.begin(), lst.end(), line));
}

const char* const GONE_DRY = " ..........LAKE  1 HAS JUST GONE DRY..........";
const char* const IS_DRY = " ..........LAKE  1 IS DRY..........";
// The lakebed leakance under the lake.
FileEdit leakance(const std::string& value) {
    return {"lake.lk3", "CONSTANT 0.0\nCONSTANT 0.0",
            "INTERNAL 1.0 (FREE) -1\n0.0 0.0 0.0\n0.0 " + value + " 0.0\n0.0 0.0 0.0\nCONSTANT 0.0"};
}
const FileEdit SEEPAGE = leakance("0.1");
const FileEdit CENTRED = {"lake.lk3", "       1.0         0       0.0", "       0.5         0       0.0"};
const FileEdit STIFF_BOUNDARY = {"lake.ghb", "95.0     100.0", "95.0    1000.0"};

// In - out of a model budget table, cumulative volumes or step rates, in
// percent of the mean of the two, or of the day's rain on the lake (100)
// where less flows: when nothing enters the aquifer, its few 1e-4 of
// storage and boundary flow are no discrepancy to speak of.
double discrepancy_percent(const BudgetTable& t, bool cumulative) {
    double in = 0.0, out = 0.0;
    for (const BudgetTableTerm& term : t.terms) {
        in += cumulative ? term.cumulative_in : term.rate_in;
        out += cumulative ? term.cumulative_out : term.rate_out;
    }
    return 100.0 * (in - out) / std::max((in + out) / 2.0, 100.0);
}

// Every step's lake table balances (the change of volume is what came in
// less what went out), the step in which the lake empties included; that
// step reports the drying and its stage change; the lake cell of the head
// file shows the stage while the lake holds water and the no-flow head
// once it is dry. The seepage the lake table books is what the aquifer
// receives (the model budget's lake seepage), and the model budget closes.
TEST(LakeEvaporatesDry, EveryStepOfTheLakeTableBalances) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        int empties;                     // the step in which the lake empties
        std::vector<double> stages;      // at the end of steps 1 to 5
        std::vector<double> evaporation;
        std::vector<double> seepage;     // out of the lake
    };
    const double d1 = 1500.0 / 11000.0, d2 = 4000.0 / 121000.0;
    const double c1 = 1187.5 / 11250.0;
    const Case cases[] = {
        {"evaporation alone", {}, 3, {100.15, 100.05, 100.0, 100.0, 100.0}, {1100, 1100, 600, 100, 100}, {0, 0, 0, 0, 0}},
        {"evaporation and seepage",
         {SEEPAGE},
         3,
         {100.0 + d1, 100.0 + d2, 100.0, 100.0, 100.0},
         {1100, 1100, 1e4 * d2 + 100, 100, 100},
         {1000 * d1, 1000 * d2, 0, 0, 0}},
        {"theta 0.5, the bed drains the lake in one step",
         {CENTRED, leakance("3.0"), STIFF_BOUNDARY},
         1,
         {100.0, 100.0, 100.0, 100.0, 100.0},
         {1100, 100, 100, 100, 100},
         {1500, 0, 0, 0, 0}},
        {"theta 0.5, the bed and the evaporation drain the lake over two steps",
         {CENTRED, leakance("0.25"), STIFF_BOUNDARY},
         2,
         {100.0 + c1, 100.0, 100.0, 100.0, 100.0},
         {1100, 1100, 100, 100, 100},
         {1250 * (c1 + 0.25), 1e4 * c1 + 100 - 1100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m("tests/models/lake_evaporates_dry", c.edits);
        const RunResult r = m.run("lake.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lake.lst");
        const std::vector<LakeStep> steps = lake_steps(lst);
        ASSERT_EQ(steps.size(), 5u) << joined(lst);
        double volume = 2500.0, stage = 100.25;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const LakeStep& t = steps[k];
            const double gain = t.precip - t.evap + t.runoff + t.gw_in - t.gw_out + t.sw_in - t.sw_out - t.use + t.influx;
            const double scale = std::max({t.precip, t.evap, t.gw_out, volume});
            EXPECT_NEAR(t.volume - volume, gain, 2e-4 * scale) << "step " << k + 1;
            EXPECT_NEAR(t.stage, c.stages[k], 1e-4) << "step " << k + 1;
            EXPECT_NEAR(t.change, t.stage - stage, 2e-4) << "step " << k + 1;
            EXPECT_NEAR(t.total_change, t.stage - 100.25, 2e-4) << "step " << k + 1;
            EXPECT_NEAR(t.volume, (t.stage - 100.0) * 1e4, 1.0) << "step " << k + 1;
            EXPECT_NEAR(t.precip, 100.0, 1e-3) << "step " << k + 1;
            EXPECT_NEAR(t.evap, c.evaporation[k], 0.05) << "step " << k + 1;
            EXPECT_NEAR(t.gw_out, c.seepage[k], 0.05) << "step " << k + 1;
            volume = t.volume;
            stage = t.stage;
        }
        // The aquifer receives what the lake table books as seepage (one
        // day steps), and the model budget closes in every step.
        const std::vector<BudgetTable> budgets = budget_tables(lst);
        ASSERT_EQ(budgets.size(), 5u);
        double received = 0.0;
        for (std::size_t k = 0; k < budgets.size(); ++k) {
            const BudgetTableTerm* lake = budgets[k].term("   LAKE  SEEPAGE");
            ASSERT_NE(lake, nullptr);
            EXPECT_NEAR(lake->rate_in, steps[k].gw_out, 2e-4 * std::max(1.0, steps[k].gw_out)) << "step " << k + 1;
            EXPECT_EQ(lake->rate_out, 0.0) << "step " << k + 1;
            received += steps[k].gw_out;
            EXPECT_NEAR(lake->cumulative_in, received, 2e-4 * std::max(1.0, received)) << "step " << k + 1;
            EXPECT_LE(std::fabs(discrepancy_percent(budgets[k], true)), 0.01) << "step " << k + 1;
            EXPECT_LE(std::fabs(discrepancy_percent(budgets[k], false)), 0.01) << "step " << k + 1;
        }
        // The drying is reported before the lake table of the step in which
        // the lake empties, the dry lake before each table after it.
        EXPECT_EQ(count(lst, GONE_DRY), 1) << joined(lst);
        EXPECT_EQ(count(lst, IS_DRY), 5 - c.empties);
        std::vector<std::vector<std::string>> order;
        for (int k = 1; k <= 5; ++k) {
            if (k == c.empties) order.push_back({GONE_DRY});
            if (k > c.empties) order.push_back({IS_DRY});
            order.push_back({" LAKE     STAGE     PRECIP       EVAP       RUNOFF"});
        }
        EXPECT_TRUE(has_blocks_in_order(lst, order));
        // The lake cell (layer 1, row 2, column 2) in the head file.
        std::vector<float> lake_cell;
        for (const LayerRecord& h : m.layer_records("lake.hds"))
            if (h.layer == 1) lake_cell.push_back(h.values[4]);
        ASSERT_EQ(lake_cell.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            if (static_cast<int>(k) + 1 < c.empties) {
                EXPECT_NEAR(lake_cell[k], c.stages[k], 1e-4) << "step " << k + 1;
            } else {
                EXPECT_EQ(lake_cell[k], -999.0f) << "step " << k + 1;
            }
        }
    }
}

}  // namespace lake_evaporates_dry_test
}  // namespace pelorin::test
