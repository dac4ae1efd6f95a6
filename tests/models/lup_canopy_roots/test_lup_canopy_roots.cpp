// Land-use change of the canopy storage parameter, the leaf area index and
// the root zone, at a period boundary, under canopy interception and
// complex evapotranspiration.
//
// One row of three columns of area 2 (DELR 2, DELC 1, ITMUNI 4) over two
// saturated pseudo-soil layers (10 to 9, 9 to 8); column 3 is held at 20 in
// both layers and takes no part in the interception. Two periods of two
// steps of 1. Two land-use types:
//   type 1: canopy parameter 0.001, leaf area index 2, roots 0.6 / 0.4;
//   type 2: canopy parameter 0.002, leaf area index 4, roots 0.2 / 0.8;
// the canopy parameter and the roots averaged arithmetically, the leaf
// area index logarithmically. Fractions of type 2 by stress period (step-
// wise records by period number): column 1 holds 0 in period 1 and 0.5 in
// period 2, column 2 holds 0.75 in both, column 3 holds 1 and then 0.
// The interception input gives a leaf area index of 1 and roots of
// 0.5 / 0.5, which the land use overwrites; C1 0.1 and C2 0.5 make the
// transpiration fraction f = min(1, 0.1 LAI + 0.5).
//
// Precipitation 0.012 and potential 0.01 per day, the canopy starting
// empty. Every capacity C = parameter x LAI lies below both, so in every
// step the canopy fills to C and loses all of it to evaporation: storage
// stays 0, throughfall (the recharge) is 0.012 - C and the potential left
// below the canopy is R = 0.01 - C; the package holds each of these as a
// volume, times the area 2. The saturated cells lie between field
// capacity and the oxic limit (stress factor 1) and the soil evaporation
// goes to layer 1: T_k = f root_k R, E_1 = (1 - f) R, total R.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace lup_canopy_roots_test {

const char* const FIXTURE = "tests/models/lup_canopy_roots";
const int COLUMNS = 3;
const double AREA = 2.0, PRECIPITATION = 0.012, POTENTIAL = 0.01;
// The budget table prints five significant digits.
const double PRINTED = 5e-5;

::testing::AssertionResult close(double actual, double expected, double relative = 1e-5) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// The averaged properties of one column in one period, worked by hand,
// and the volumes of a step of 1 that follow from them.
struct Column {
    double parameter, lai, fraction, root1, root2;
    double capacity() const { return AREA * parameter * lai; }
    double throughfall() const { return AREA * PRECIPITATION - capacity(); }
    double below() const { return AREA * POTENTIAL - capacity(); }
};
// By hand: type-2 fraction 0 gives type 1; 0.5 gives parameter 0.0015,
// LAI 10^(0.5 log 2 + 0.5 log 4) = 2^1.5, roots 0.4 / 0.6; 0.75 gives
// 0.00175, 2^1.75, 0.3 / 0.7; 1 gives type 2 (f = 0.9).
const Column TYPE_1{0.001, 2.0, 0.7, 0.6, 0.4};
const Column HALF{0.0015, 2.8284271, 0.78284271, 0.4, 0.6};
const Column THREE_QUARTERS{0.00175, 3.3635857, 0.83635857, 0.3, 0.7};
const Column TYPE_2{0.002, 4.0, 0.9, 0.2, 0.8};
// Columns 1 to 3 in each period.
const std::vector<std::vector<Column>> PERIODS = {{TYPE_1, THREE_QUARTERS, TYPE_2}, {HALF, THREE_QUARTERS, TYPE_1}};
const bool TAKES_PART[COLUMNS] = {true, true, false};

TEST(LupCanopyRootsModel, AveragedPropertiesAndTheCanopyStepByHandAcrossTheChange) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "l.nam"});
    int steps = 0;
    for (int kper = 1; kper <= 2; ++kper) {
        ASSERT_TRUE(run_surface_period(run, kper, [&](FlowModelRun& r) {
            ++steps;
            SharedData& s = r.s;
            InterceptionPackage& ipt = r.pk.ipt1;
            const std::size_t n = COLUMNS;
            for (std::size_t c = 1; c <= n; ++c) {
                SCOPED_TRACE("period " + std::to_string(kper) + " step " + std::to_string(s.KSTP) + " column " +
                             std::to_string(c));
                const Column& k = PERIODS[static_cast<std::size_t>(kper - 1)][c - 1];
                // The parameter is held times the cell area.
                EXPECT_TRUE(close(ipt.IPT_CANOPY_PARAMETER(s)(c), AREA * k.parameter));
                EXPECT_TRUE(close(ipt.IPT_LAI(s)(c), k.lai));
                EXPECT_TRUE(close(ipt.IPT_TRANSPIRATION_FRACTION(s)(c), k.fraction));
                EXPECT_TRUE(close(ipt.IPT_ROOT_DISTRIBUTION(s)(c), k.root1));
                EXPECT_TRUE(close(ipt.IPT_ROOT_DISTRIBUTION(s)(n + c), k.root2));
                if (!TAKES_PART[c - 1]) continue;
                EXPECT_TRUE(close(r.pk.rsf4.RECH(s)(c), k.throughfall()));
                EXPECT_TRUE(close(ipt.IPT_PET_BELOW_CANOPY(s)(c), k.below()));
                EXPECT_EQ(ipt.IPT_STORAGE(s)(c), 0.0f);
            }
        }));
    }
    EXPECT_EQ(steps, 4);
}

// Per step, over the two columns that take part: the budget entries of the
// interception and the evapotranspiration, the records of the transpiration
// and evaporation of each cell, and the budget closing.
TEST(LupCanopyRootsModel, BudgetAndRecordsOfEveryStepByHandAcrossTheChange) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("l.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("l.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 4u);
    const auto records = read_cell_by_cell(m.path("l.es1"), false, true);
    ASSERT_EQ(records.size(), 3u * 4u);
    double cumulative_et = 0.0;
    for (std::size_t step = 0; step < 4; ++step) {
        SCOPED_TRACE("budget table " + std::to_string(step + 1));
        const std::vector<Column>& period = PERIODS[step / 2];
        double canopy = 0.0, below = 0.0;
        for (int c = 0; c < COLUMNS; ++c) {
            if (!TAKES_PART[c]) continue;
            canopy += period[static_cast<std::size_t>(c)].capacity();
            below += period[static_cast<std::size_t>(c)].below();
        }
        const double precipitation = 2 * AREA * PRECIPITATION;
        struct Rate {
            const char* label;
            double in, out;
        };
        const Rate rates[] = {
            {"INTERCEPT. STOR.", 0.0, 0.0},
            {"PRECIPITATION   ", precipitation, 0.0},
            {"EVP. CANOPY     ", 0.0, canopy},
            {"RECH. TO GROUND ", 0.0, precipitation - canopy},
            {"TOT PET POSSIBLE", 2 * AREA * POTENTIAL, 2 * AREA * POTENTIAL},
            {"PET BELOW CANOPY", below, below},
            {"        RECHARGE", precipitation - canopy, 0.0},
            {" ET AND EVP FLUX", 0.0, below},
        };
        for (const Rate& rate : rates) {
            const BudgetTableTerm* t = tables[step].term(rate.label);
            ASSERT_NE(t, nullptr) << rate.label;
            EXPECT_TRUE(close(t->rate_in, rate.in, PRINTED)) << rate.label << " in";
            EXPECT_TRUE(close(t->rate_out, rate.out, PRINTED)) << rate.label << " out";
        }
        cumulative_et += below;
        EXPECT_TRUE(close(tables[step].term(" ET AND EVP FLUX")->cumulative_out, cumulative_et, PRINTED));
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[step])), 0.01);

        // The records: the column's net flow, the evaporation of the two
        // layers and the (absent) overland plane, the transpiration of the
        // two layers; the held column holds 0.
        std::vector<double> net(COLUMNS, 0.0), evaporation(3 * COLUMNS, 0.0), transpiration(2 * COLUMNS, 0.0);
        for (int c = 0; c < COLUMNS; ++c) {
            if (!TAKES_PART[c]) continue;
            const Column& k = period[static_cast<std::size_t>(c)];
            const double R = k.below();
            net[static_cast<std::size_t>(c)] = -R;
            evaporation[static_cast<std::size_t>(c)] = -(1.0 - k.fraction) * R;
            transpiration[static_cast<std::size_t>(c)] = -k.fraction * k.root1 * R;
            transpiration[static_cast<std::size_t>(COLUMNS + c)] = -k.fraction * k.root2 * R;
        }
        struct Expected {
            const char* label;
            int nlay;
            const std::vector<double>& values;
        };
        const Expected expected[] = {{" ET AND EVP FLUX", 1, net},
                                     {"EVAPORATION FLUX", 3, evaporation},
                                     {"TRANSPIRATN FLUX", 2, transpiration}};
        for (std::size_t i = 0; i < 3; ++i) {
            const CbbRecord& rec = records[3 * step + i];
            SCOPED_TRACE(expected[i].label);
            EXPECT_EQ(rec.label, expected[i].label);
            EXPECT_EQ(rec.nlay, expected[i].nlay);
            ASSERT_EQ(rec.values.size(), expected[i].values.size());
            for (std::size_t v = 0; v < rec.values.size(); ++v)
                EXPECT_TRUE(close(rec.values[v], expected[i].values[v])) << "value " << v + 1;
        }
    }
    // The land use is updated at the first step of each period only: the
    // first records, then the record of period 2, each a step point of its
    // step-wise record.
    std::vector<std::string> summaries;
    for (const std::string& line : lst)
        if (rtrim(line).rfind("** ALL LAND USE PARAMATERS UPDATED **", 0) == 0) summaries.push_back(rtrim(line));
    EXPECT_EQ(summaries, (std::vector<std::string>{"** ALL LAND USE PARAMATERS UPDATED ** 1ST,STEP,",
                                                   "** ALL LAND USE PARAMATERS UPDATED ** NEW,STEP,"}));
}

}  // namespace lup_canopy_roots_test
}  // namespace pelorin::test
