// Budgets that miss: which figures miss under each table's own divisor rule
// near zero, the warning line on the listing and the console, the count of
// the steps that warned, the worst figure and the closing line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/budget_warnings.hpp"
#include "conduits/cfp1_budget.hpp"
#include "output_fixture.hpp"
#include "streams/gage/gage.hpp"
#include "support/listing_check.hpp"
#include "transport/tra1_budget.hpp"

namespace pelorin::test {
namespace budget_warnings_test {

class BudgetWarningsTest : public OutputTest {};

enum class Rule { Volumetric, Species, Pipe };

// The step's percent figure of a table with rates `in` and `out`, by the
// table's own routine.
double table_percent(Rule rule, double in, double out) {
    switch (rule) {
        case Rule::Volumetric: {
            SharedData s;
            s.DELT = 1.0;
            BUDGET_BEGIN_PHASE(s);
            BUDGET_ADD_TERM(s, "   CONSTANT HEAD", in, out);
            return BUDGET_RATE_DISCREPANCY(s);
        }
        case Rule::Species: return tra1_budget_percent(in, out);
        case Rule::Pipe: {
            ConduitData c;
            c.PB_IN_MINUS_OUT_RATE = in - out;
            c.PB_SUM_RATE = in + out;
            return CFP1_RATE_PERCENT_ERROR(c);
        }
    }
    return 0.0;
}

TEST(BudgetWarnings, EachTableMissesByItsOwnDivisorRuleNearZero) {
    // The bound of the volumetric and species rules is the 4-byte 1E-4
    // (9.999999747378752E-05), 2E-4 its exact double as a 4-byte real.
    const double bound = static_cast<double>(1.0e-4f);
    struct Case {
        const char* name;
        Rule rule;
        double in, out;
        double percent;   // by hand
        bool misses;
    };
    const Case cases[] = {
        {"volumetric: 100 in, 98 out: 2 / 99", Rule::Volumetric, 100.0, 98.0, 200.0 / 99.0, true},
        {"volumetric: the sign of a loss", Rule::Volumetric, 98.0, 100.0, -200.0 / 99.0, true},
        {"volumetric: exactly 1 percent does not miss", Rule::Volumetric, 100.5, 99.5, 1.0, false},
        {"volumetric: mean at the bound, divisor 1", Rule::Volumetric, 2.0 * bound, 0.0, 200.0 * bound, false},
        {"volumetric: mean above the bound", Rule::Volumetric, 3.0e-4, 0.0, 200.0, true},
        {"volumetric: nothing in or out", Rule::Volumetric, 0.0, 0.0, 0.0, false},
        // The species rule compares the sum, not the mean, with the bound.
        {"species: sum above the bound", Rule::Species, 1.5e-4, 0.0, 200.0, true},
        {"species: sum at the bound, divisor 1", Rule::Species, bound, 0.0, 100.0 * bound, false},
        {"species: 101 in, 99 out", Rule::Species, 101.0, 99.0, 2.0, true},
        // The pipe rule divides by the sum, and by 1 only at nothing.
        {"pipe: 101 in, 99 out: 2 / 200", Rule::Pipe, 101.0, 99.0, 1.0, false},
        {"pipe: 102 in, 99 out: 3 / 201", Rule::Pipe, 102.0, 99.0, 300.0 / 201.0, true},
        {"pipe: a trickle has no bound", Rule::Pipe, 1.0e-9, 0.0, 100.0, true},
        {"pipe: nothing in or out", Rule::Pipe, 0.0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        const double percent = table_percent(c.rule, c.in, c.out);
        // The volumetric rates are 4-byte reals: 3E-4 is not exact.
        EXPECT_NEAR(percent, c.percent, 1e-6 * std::fabs(c.percent) + 1e-12) << c.name;
        EXPECT_EQ(budget_misses(percent), c.misses) << c.name;
    }
}

TEST(BudgetWarnings, LakesMissByThePercentErrorOfTheirGages) {
    // One lake, DELT 2: the ground-water and stream rates become volumes of
    // the step; the divisor is IN when IN > OUT, else OUT, else |dV|.
    struct Case {
        const char* name;
        float gw_in, sw_out, interflux;   // rates, and the interflux volume
        float volume_change;
        float percent;   // by hand
        bool misses;
    };
    const Case cases[] = {
        {"IN 200 above OUT 0, dV 194: 6 / 200", 100.0f, 0.0f, 0.0f, 194.0f, 3.0f, true},
        {"OUT 100, dV -99: -1 / 100", 0.0f, 50.0f, 0.0f, -99.0f, -1.0f, false},
        {"neither in nor out, dV -3 by the interflux", 0.0f, 0.0f, -3.0f, -3.0f, 0.0f, false},
        {"neither in nor out, dV -3 unexplained: 3 / 3", 0.0f, 0.0f, 0.0f, -3.0f, 100.0f, true},
        {"nothing at all", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        const float zero = 0.0f, start = 1000.0f, end = start + c.volume_change;
        auto one = [](const float& v) { return View<const float>(&v, 1); };
        LakeGageTerms t;
        t.delt = 2.0;
        t.nlakes = 1;
        t.volume = one(end);
        t.volume_step_start = one(start);
        t.precip = t.evap = t.runoff = t.gw_out = t.sw_in = t.withdrawal = t.conductance = one(zero);
        t.gw_in = one(c.gw_in);
        t.sw_out = one(c.sw_out);
        t.interflux = one(c.interflux);
        const float percent = lake_percent_error(t, 1);
        EXPECT_FLOAT_EQ(percent, c.percent) << c.name;
        EXPECT_EQ(budget_misses(percent), c.misses) << c.name;
    }
}

// A figure that is not finite comes of rates that are not, which the
// step's finite checks stop on with their cause: it warns of nothing.
TEST(BudgetWarnings, FiniteFiguresBeyondOnePercentEitherWayMiss) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double percent;
        bool misses;
    } cases[] = {{1.0, false}, {-1.0, false}, {1.0000001, true}, {-1.0000001, true}, {0.0, false},
                 {inf, false}, {-inf, false}, {nan, false}};
    for (const auto& c : cases) EXPECT_EQ(budget_misses(c.percent), c.misses) << c.percent;
}

TEST_F(BudgetWarningsTest, AMissWarnsOnBothTheStepCountsOnceAndTheWorstIsKept) {
    make_model({1, 1, 3});
    s_.KPER = 2;
    s_.KSTP = 3;
    std::string console = console_of([&] {
        BUDGET_WARN_IF_MISSES(s_, "VOLUMETRIC BUDGET", -2.75);
        BUDGET_WARN_IF_MISSES(s_, "PIPE BUDGET", 5.5);
        BUDGET_WARN_IF_MISSES(s_, "BUDGET OF LAKE 1", 0.999);   // closes
    });
    const std::vector<std::string> step_3 = {
        " WARNING: VOLUMETRIC BUDGET IN TIME STEP 3, STRESS PERIOD 2 MISSES BY -2.75 PERCENT",
        " WARNING: PIPE BUDGET IN TIME STEP 3, STRESS PERIOD 2 MISSES BY 5.50 PERCENT",
    };
    EXPECT_EQ(trimmed_lines_of(console), step_3);
    EXPECT_EQ(listing_from(), step_3);
    EXPECT_EQ(s_.BUDGET_MISSES.steps, 1) << "two tables of one step";

    s_.KSTP = 4;
    console = console_of([&] { BUDGET_WARN_IF_MISSES(s_, "MASS BUDGET OF SPECIES 2", -5.5); });
    EXPECT_EQ(trimmed_lines_of(console),
              std::vector<std::string>{
                  " WARNING: MASS BUDGET OF SPECIES 2 IN TIME STEP 4, STRESS PERIOD 2 MISSES BY -5.50 PERCENT"});
    EXPECT_EQ(s_.BUDGET_MISSES.steps, 2);

    const std::size_t listed = listing().size();
    console = console_of([&] { BUDGET_MISSES_SUMMARY(s_); });
    EXPECT_EQ(trimmed_lines_of(console),
              std::vector<std::string>{" 2 TIME STEPS HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, "
                                       "5.50 PERCENT, WAS THE PIPE BUDGET IN TIME STEP 3, STRESS PERIOD 2"})
        << "the first of two equal magnitudes stays the worst";
    EXPECT_EQ(listing().size(), listed) << "the closing count is for the console alone";
}

TEST_F(BudgetWarningsTest, TheClosingLineSaysOneStepAndNothingWhenNoneMissed) {
    make_model({1, 1, 3});
    EXPECT_EQ(console_of([&] {
                  BUDGET_WARN_IF_MISSES(s_, "VOLUMETRIC BUDGET", 0.5);
                  BUDGET_MISSES_SUMMARY(s_);
              }),
              "");
    EXPECT_TRUE(listing_from().empty());

    console_of([&] { BUDGET_WARN_IF_MISSES(s_, "BUDGET OF LAKE 2", 12.3456); });
    EXPECT_EQ(trimmed_lines_of(console_of([&] { BUDGET_MISSES_SUMMARY(s_); })),
              std::vector<std::string>{" 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, "
                                       "12.35 PERCENT, WAS THE BUDGET OF LAKE 2 IN TIME STEP 1, STRESS PERIOD 1"});
    EXPECT_EQ(console_of([&] { BUDGET_MISSES_SUMMARY(s_); }), "")
        << "a stop after the closing count does not say it again";
}

}  // namespace budget_warnings_test
}  // namespace pelorin::test
