// Canopy interception over one row of eleven unit columns (DELR = DELC = 1,
// ITMUNI 4), one confined layer of transmissivity 1 and storage 1; column 1
// is held at 10 and takes no part; the ten others carry a canopy of
// parameter 0.001 and leaf area index 2 (capacity C = 0.002) under a
// potential of 0.001 per day, starting empty. The throughfall is the
// recharge (option 1) of each column.
//
// Period 1 (length 5, precipitation 0.005): adaptive time stepping starts
// with DELT 5, which the conjugate-gradient solver (one inner iteration per
// outer one, 40 outer iterations) cannot close; the step is cut to 1 and
// repeated, from the storage of the step start. Then four more steps of 1.
// Period 2 (length 1): no precipitation. Per column, by hand:
//   step 1: W = 0 + 0.005; e = min(min(C, W), 0.001) = 0.001; storage
//           0.001 (gained, out); throughfall (W - C) = 0.003; below 0.
//   steps 2 to 5: W = 0.001 + 0.005; e = 0.001; storage stays 0.001 (no
//           change); throughfall 0.004.
//   period 2: W = 0.001; e = 0.001; storage 0 (0.001 released, in); no
//           throughfall.
// Ten columns: every entry is ten times that; "TOT PET POSSIBLE" shows 0.01
// on both sides, "PET BELOW CANOPY" 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ipt_canopy_bucket_test {

const char* const FIXTURE = "tests/models/ipt_canopy_bucket";
const int COLUMNS = 10;
const std::vector<std::string> PLANE_LABELS = {"INTERCEPT. STOR.", "PRECIPITATION   ", "EVP. CANOPY     ",
                                               "RECH. TO GROUND ", "TOT PET POSSIBLE", "PET BELOW CANOPY"};

::testing::AssertionResult close(double actual, double expected, double relative = 1e-5) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Per column: storage change (positive gained), precipitation, canopy
// evaporation, throughfall, potential, potential below the canopy.
struct Column {
    double change, precipitation, evaporation, throughfall, potential, below;
};
const Column FIRST_STEP{0.001, 0.005, 0.001, 0.003, 0.001, 0.0};
const Column LATER_STEP{0.0, 0.005, 0.001, 0.004, 0.001, 0.0};
const Column RELEASE_STEP{-0.001, 0.0, 0.001, 0.0, 0.001, 0.0};
// The accepted steps of the run in order.
const std::vector<Column> STEPS = {FIRST_STEP, LATER_STEP, LATER_STEP, LATER_STEP, LATER_STEP, RELEASE_STEP};

// The budget-table rates of a step by hand: the six interception entries
// and the recharge, as (label, in, out).
struct Rate {
    std::string label;
    double in, out;
};
std::vector<Rate> hand_rates(const Column& c) {
    const double n = COLUMNS;
    return {{"INTERCEPT. STOR.", n * std::max(0.0, -c.change), n * std::max(0.0, c.change)},
            {"PRECIPITATION   ", n * c.precipitation, 0.0},
            {"EVP. CANOPY     ", 0.0, n * c.evaporation},
            {"RECH. TO GROUND ", 0.0, n * c.throughfall},
            {"TOT PET POSSIBLE", n * c.potential, n * c.potential},
            {"PET BELOW CANOPY", n * c.below, n * c.below},
            {"        RECHARGE", n * c.throughfall, 0.0}};
}

const std::string FAILED =
    "0          ---- FAILED TO CONVERGE FOR DELT =   5.000     IN TIME STEP        1 OF STRESS PERIOD       1----";
const std::string NEW_DELT =
    "0          ---- NEW DELT OF   1.000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----";

TEST(IptCanopyBucketModel, BudgetEntriesByHandOverARepeatedAttemptAndTwoPeriods) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("c.lst");
    EXPECT_TRUE(has_blocks_in_order(lst, {{FAILED}, {NEW_DELT}})) << joined(lst);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), STEPS.size());
    for (std::size_t i = 0; i < STEPS.size(); ++i) {
        SCOPED_TRACE("budget table " + std::to_string(i + 1));
        for (const Rate& rate : hand_rates(STEPS[i])) {
            const BudgetTableTerm* t = tables[i].term(rate.label);
            ASSERT_NE(t, nullptr) << rate.label;
            EXPECT_TRUE(close(t->rate_in, rate.in)) << rate.label << " in";
            EXPECT_TRUE(close(t->rate_out, rate.out)) << rate.label << " out";
        }
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[i])), 0.01);
    }
    // The cumulative volumes after the run: storage gained 0.01 and released
    // 0.01; precipitation 0.25; canopy evaporation 0.06; throughfall 0.19.
    const BudgetTable& last = tables.back();
    EXPECT_TRUE(close(last.term("INTERCEPT. STOR.")->cumulative_in, 0.01));
    EXPECT_TRUE(close(last.term("INTERCEPT. STOR.")->cumulative_out, 0.01));
    EXPECT_TRUE(close(last.term("PRECIPITATION   ")->cumulative_in, 0.25));
    EXPECT_TRUE(close(last.term("EVP. CANOPY     ")->cumulative_out, 0.06));
    EXPECT_TRUE(close(last.term("RECH. TO GROUND ")->cumulative_out, 0.19));
    EXPECT_TRUE(close(last.term("        RECHARGE")->cumulative_in, 0.19));
}

// The records of every step: the height of the storage on entry on unit 42,
// the six planes on unit 41, one layer each; column 1 holds 0 everywhere.
std::vector<float> row_of(float value) {
    std::vector<float> v(COLUMNS + 1, value);
    v[0] = 0.0f;
    return v;
}

void expect_row(const CbbRecord& r, float value) {
    ASSERT_EQ(r.values.size(), static_cast<std::size_t>(COLUMNS + 1)) << r.label;
    const std::vector<float> expected = row_of(value);
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_TRUE(close(r.values[c], expected[c])) << r.label << " column " << c + 1;
}

TEST(IptCanopyBucketModel, RecordsFullCompactWithoutHeightHeightAloneAndNone) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        bool planes, height;
        int nlay;   // 1 full, -1 compact
    };
    const std::string record_a_1 = "         0         0         1         1         0         0         0         0       0.0";
    const std::string record_a_2 = "         0         0         1         2         0         0         0         0       0.0";
    const std::string record_a_0 = "         0         0         1         0         0         0         0         0       0.0";
    const std::string options = "         1         0         0         0        41         0         0         0        42";
    const std::string no_height = "         1         0         0         0        41         0         0         0         0";
    const std::string height_only = "         1         0         0         0         0         0         0         0        42";
    const Case cases[] = {
        {"ICBCFL 1, both units", {}, true, true, 1},
        {"ICBCFL 2: compact records",
         {{"c.ato", record_a_1, record_a_2}, {"c.ato", record_a_1, record_a_2}}, true, true, -1},
        {"no height unit", {{"c.ipt", options, no_height}}, true, false, 1},
        // The height record does not wait for the unit of the planes.
        {"height unit alone", {{"c.ipt", options, height_only}}, false, true, 1},
        {"ICBCFL 0: no record", {{"c.ato", record_a_1, record_a_0}, {"c.ato", record_a_1, record_a_0}}, false, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ProgramModelRun m(FIXTURE, k.edits);
        const RunResult r = m.run("c.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto planes = read_cell_by_cell(m.path("c.is1"), false, true);
        const auto heights = read_cell_by_cell(m.path("c.is2"), false, true);
        ASSERT_EQ(planes.size(), k.planes ? 6 * STEPS.size() : 0u);
        ASSERT_EQ(heights.size(), k.height ? STEPS.size() : 0u);
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const CbbRecord& rec = planes[i];
            EXPECT_EQ(rec.label, PLANE_LABELS[i % 6]);
            EXPECT_EQ(rec.nlay, k.nlay);
            EXPECT_EQ(rec.ncol, COLUMNS + 1);
            EXPECT_EQ(rec.nrow, 1);
            if (k.nlay < 0) {
                EXPECT_EQ(rec.type, 1);
            }
            const Column& c = STEPS[i / 6];
            const double values[6] = {c.change, c.precipitation, c.evaporation, c.throughfall, c.potential, c.below};
            expect_row(rec, static_cast<float>(values[i % 6]));
        }
        // The height is the storage as the step left it on entry to the
        // budget: 0.001 in period 1, 0 after the release.
        for (std::size_t i = 0; i < heights.size(); ++i) {
            EXPECT_EQ(heights[i].label, "INTERCEP. HEIGHT");
            expect_row(heights[i], i + 1 < STEPS.size() ? 0.001f : 0.0f);
        }
        // The budget entries do not depend on the records.
        const auto tables = budget_tables(m.lines("c.lst"));
        ASSERT_EQ(tables.size(), STEPS.size());
        EXPECT_TRUE(close(tables[0].term("RECH. TO GROUND ")->rate_out, 0.03));
    }
}

// One zone over every node reproduces the volumetric budget term by term;
// the two potential entries never reach the zones. The zone accumulators
// are not cleared between steps while the zone package is off, so they
// hold the sums of the step rates, which with steps of 1 are the
// cumulative volumes of the table.
TEST(IptCanopyBucketModel, OneZoneOverEveryNodeRepeatsTheTable) {
    ProgramModelRun m(FIXTURE);
    SharedData s;
    ask_one_zone(s, COLUMNS + 1, false);
    const RunResult r = m.run_in_process(s, "c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const int terms = s.BUDGET_TERM_COUNT - 1;
    ASSERT_GE(terms, 8);
    for (int t = 1; t <= terms; ++t) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
        SCOPED_TRACE(e.label);
        const bool potential = e.label == "TOT PET POSSIBLE" || e.label == "PET BELOW CANOPY";
        EXPECT_TRUE(close(zone_flow(s, 1, t, 1), potential ? 0.0 : e.cumulative_in));
        EXPECT_TRUE(close(zone_flow(s, 2, t, 1), potential ? 0.0 : e.cumulative_out));
    }
}

}  // namespace ipt_canopy_bucket_test
}  // namespace pelorin::test
