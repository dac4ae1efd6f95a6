// Budgets that miss: the figure judged on a table's rates in any unit, the
// tables' printed figures beside it, the warning line on the listing and the
// console, the count of the steps that warned, the worst figure and the
// closing line.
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

// Rates whose figure is `percent`: 100 + percent / 2 in, 100 - percent / 2 out.
BalanceRates rates_of(double percent) { return BalanceRates{}.add_in(100.0 + percent / 2.0).add_out(100.0 - percent / 2.0); }

// The judged figure: the difference over the mean of in and out, whatever
// the unit of the rates; a term booked against its side (a negative inflow)
// holds the divisor to half the largest term; nothing moving is no miss.
TEST(BudgetWarnings, TheMissIsTheDifferenceOverTheMeanInAnyUnit) {
    struct Case {
        const char* name;
        BalanceRates rates;
        double percent;   // by hand
        bool misses;
    };
    const Case cases[] = {
        {"100 in, 98 out: 2 / 99", BalanceRates{}.add_in(100.0).add_out(98.0), 200.0 / 99.0, true},
        {"the sign of a loss", BalanceRates{}.add_in(98.0).add_out(100.0), -200.0 / 99.0, true},
        {"exactly 1 percent does not miss", BalanceRates{}.add_in(100.5).add_out(99.5), 1.0, false},
        {"nor a loss of exactly 1 percent", BalanceRates{}.add_in(99.5).add_out(100.5), -1.0, false},
        {"just above 1 percent misses", rates_of(1.0000001), 1.0000001, true},
        {"and so does a loss just above it", rates_of(-1.0000001), -1.0000001, true},
        {"the same rates times 1e-8", BalanceRates{}.add_in(100.0e-8).add_out(98.0e-8), 200.0 / 99.0, true},
        {"a trickle with nothing against it", BalanceRates{}.add_in(2.0e-12), 200.0, true},
        {"nothing in or out", BalanceRates{}, 0.0, false},
        {"terms on both sides add up", BalanceRates{}.add_in(60.0).add_in(40.0).add_out(50.0).add_out(49.5),
         100.0 / 199.5, false},
        {"net terms go to their side", BalanceRates{}.add_in(100.0).add_net(-97.0).add_net(-1.0), 200.0 / 99.0,
         true},
        // 1000 - 999 in against 0.5 out: the mean 0.75 would make it 66.67,
        // the floor 500 makes it 0.1.
        {"a term against its side", BalanceRates{}.add_in(1000.0).add_in(-999.0).add_out(0.5), 0.1, false},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(budget_miss_percent(c.rates), c.percent, 1e-9 * std::fabs(c.percent)) << c.name;
        EXPECT_EQ(budget_misses(c.rates), c.misses) << c.name;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const BalanceRates& r : {BalanceRates{}.add_in(nan), BalanceRates{}.add_in(inf), BalanceRates{}.add_out(inf)})
        EXPECT_FALSE(budget_misses(r)) << "rates that are not finite are the finite checks' to report";
}

enum class Rule { Volumetric, Species, Pipe };

struct TableFigures {
    double printed = 0.0;   // as the table prints it
    BalanceRates judged;    // as the warning judges it
};

// A table with rates `in` and `out`, by the table's own routines.
TableFigures table_figures(Rule rule, double in, double out) {
    switch (rule) {
        case Rule::Volumetric: {
            SharedData s;
            s.DELT = 1.0;
            BUDGET_BEGIN_PHASE(s);
            BUDGET_ADD_TERM(s, "   CONSTANT HEAD", in, out);
            return {BUDGET_RATE_DISCREPANCY(s), BUDGET_RATES(s)};
        }
        case Rule::Species: return {tra1_budget_percent(in, out), BalanceRates{}.add_in(in).add_out(out)};
        case Rule::Pipe: {
            ConduitData c;
            c.PB_EXCH_IN_RATE = in;
            c.PB_EXCH_OUT_RATE = -out;
            c.PB_IN_MINUS_OUT_RATE = in - out;
            c.PB_SUM_RATE = in + out;
            return {CFP1_RATE_PERCENT_ERROR(c), CFP1_RATE_BALANCE(c)};
        }
    }
    return {};
}

TEST(BudgetWarnings, EachTablePrintsItsOwnFigureAndIsJudgedOnItsRates) {
    // The bound of the volumetric and species rules is the 4-byte 1E-4
    // (9.999999747378752E-05), 2E-4 its exact double as a 4-byte real.
    const double bound = static_cast<double>(1.0e-4f);
    struct Case {
        const char* name;
        Rule rule;
        double in, out;
        double printed;   // by hand
        bool misses;
    };
    const Case cases[] = {
        {"volumetric: 100 in, 98 out: 2 / 99", Rule::Volumetric, 100.0, 98.0, 200.0 / 99.0, true},
        {"volumetric: exactly 1 percent does not miss", Rule::Volumetric, 100.5, 99.5, 1.0, false},
        {"volumetric: mean at the bound, divisor 1", Rule::Volumetric, 2.0 * bound, 0.0, 200.0 * bound, true},
        {"volumetric: the miss of 2 / 99 at rates below the bound", Rule::Volumetric, 100.0e-8, 98.0e-8,
         200.0e-8, true},
        {"volumetric: mean above the bound", Rule::Volumetric, 3.0e-4, 0.0, 200.0, true},
        {"volumetric: nothing in or out", Rule::Volumetric, 0.0, 0.0, 0.0, false},
        // The species rule compares the sum, not the mean, with the bound.
        {"species: sum above the bound", Rule::Species, 1.5e-4, 0.0, 200.0, true},
        {"species: sum at the bound, divisor 1", Rule::Species, bound, 0.0, 100.0 * bound, true},
        {"species: 101 in, 99 out", Rule::Species, 101.0, 99.0, 2.0, true},
        // The pipe rule divides by the sum, and by 1 only at nothing.
        {"pipe: 101 in, 99 out: 2 / 200 printed, 2 / 100 judged", Rule::Pipe, 101.0, 99.0, 1.0, true},
        {"pipe: 100.4 in, 99.6 out: 0.8 / 100 judged", Rule::Pipe, 100.4, 99.6, 0.4, false},
        {"pipe: a trickle", Rule::Pipe, 1.0e-9, 0.0, 100.0, true},
        {"pipe: nothing in or out", Rule::Pipe, 0.0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        const TableFigures f = table_figures(c.rule, c.in, c.out);
        // The volumetric rates are 4-byte reals: 3E-4 is not exact.
        EXPECT_NEAR(f.printed, c.printed, 1e-6 * std::fabs(c.printed) + 1e-12) << c.name;
        EXPECT_EQ(budget_misses(f.judged), c.misses) << c.name;
    }
}

TEST(BudgetWarnings, LakeGagesPrintTheirPercentErrorAndTheBalanceIsJudgedOnItsVolumes) {
    // One lake, DELT 2: the ground-water and stream rates become volumes of
    // the step; the gage's divisor is IN when IN > OUT, else OUT, else |dV|.
    // The balance is judged with the volume change on its side.
    struct Case {
        const char* name;
        float gw_in, sw_out, interflux;   // rates, and the interflux volume
        float volume_change;
        float percent;   // by hand
        bool misses;
    };
    const Case cases[] = {
        {"IN 200 above OUT 0, dV 194: 6 / 200, judged 6 / 197", 100.0f, 0.0f, 0.0f, 194.0f, 3.0f, true},
        {"OUT 100, dV -99: -1 / 100, judged -1 / 99.5", 0.0f, 50.0f, 0.0f, -99.0f, -1.0f, true},
        {"OUT 100, dV -99.5: -0.5 / 100", 0.0f, 50.0f, 0.0f, -99.5f, -0.5f, false},
        {"neither in nor out, dV -3 by the interflux", 0.0f, 0.0f, -3.0f, -3.0f, 0.0f, false},
        {"neither in nor out, dV -3 unexplained: 3 / 3, judged 3 / 1.5", 0.0f, 0.0f, 0.0f, -3.0f, 100.0f, true},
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
        EXPECT_FLOAT_EQ(lake_percent_error(t, 1), c.percent) << c.name;
        const BalanceRates judged = BalanceRates{}
                                        .add_in(2.0 * c.gw_in)
                                        .add_out(2.0 * c.sw_out)
                                        .add_net(c.interflux)
                                        .add_net(-static_cast<double>(end - start));
        EXPECT_EQ(budget_misses(judged), c.misses) << c.name;
    }
}

TEST_F(BudgetWarningsTest, AMissWarnsOnBothTheStepCountsOnceAndTheWorstIsKept) {
    make_model({1, 1, 3});
    s_.KPER = 2;
    s_.KSTP = 3;
    std::string console = console_of([&] {
        BUDGET_WARN_IF_MISSES(s_, "VOLUMETRIC BUDGET", rates_of(-2.75));
        BUDGET_WARN_IF_MISSES(s_, "PIPE BUDGET", rates_of(5.5));
        BUDGET_WARN_IF_MISSES(s_, "BUDGET OF LAKE 1", rates_of(0.999));   // closes
    });
    const std::vector<std::string> step_3 = {
        " WARNING: VOLUMETRIC BUDGET IN TIME STEP 3, STRESS PERIOD 2 MISSES BY -2.75 PERCENT",
        " WARNING: PIPE BUDGET IN TIME STEP 3, STRESS PERIOD 2 MISSES BY 5.50 PERCENT",
    };
    EXPECT_EQ(trimmed_lines_of(console), step_3);
    EXPECT_EQ(listing_from(), step_3);
    EXPECT_EQ(s_.BUDGET_MISSES.steps, 1) << "two tables of one step";

    s_.KSTP = 4;
    console = console_of([&] { BUDGET_WARN_IF_MISSES(s_, "MASS BUDGET OF SPECIES 2", rates_of(-5.5)); });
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
                  BUDGET_WARN_IF_MISSES(s_, "VOLUMETRIC BUDGET", rates_of(0.5));
                  BUDGET_MISSES_SUMMARY(s_);
              }),
              "");
    EXPECT_TRUE(listing_from().empty());

    console_of([&] { BUDGET_WARN_IF_MISSES(s_, "BUDGET OF LAKE 2", rates_of(12.3456)); });
    EXPECT_EQ(trimmed_lines_of(console_of([&] { BUDGET_MISSES_SUMMARY(s_); })),
              std::vector<std::string>{" 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, "
                                       "12.35 PERCENT, WAS THE BUDGET OF LAKE 2 IN TIME STEP 1, STRESS PERIOD 1"});
    EXPECT_EQ(console_of([&] { BUDGET_MISSES_SUMMARY(s_); }), "")
        << "a stop after the closing count does not say it again";
}

}  // namespace budget_warnings_test
}  // namespace pelorin::test
