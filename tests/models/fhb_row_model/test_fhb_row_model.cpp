// The row model R (one layer, one row, eleven columns of 10 by 10,
// conductance 100 between neighbours, column 1 fixed at 100), made
// transient with a storage coefficient of 0.001, with flow-and-head series
// at its ends, run by the driver with the conjugate-gradient solver. The
// expected rates are the trapezoids of the series' broken lines over each
// step, divided by the step, worked out by hand; every budget table closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace fhb_row_model_test {

const char* FIXTURE = "tests/models/fhb_row_model";
const char* TERM = "       FHB FLOWS";

// The rate in of the term in every budget table, each table closing to
// 0.01 percent.
std::vector<double> rates_in(const std::vector<std::string>& lst) {
    std::vector<double> rates;
    for (const BudgetTable& t : budget_tables(lst)) {
        EXPECT_LE(std::abs(t.rate_percent), 0.01) << "step " << t.kstp << " period " << t.kper;
        const BudgetTableTerm* term = t.term(TERM);
        EXPECT_NE(term, nullptr);
        if (term == nullptr) continue;
        EXPECT_EQ(term->rate_out, 0.0);
        rates.push_back(term->rate_in);
    }
    return rates;
}

void expect_near_all(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << "entry " << k;
}

TEST(FhbRowModel, FlowAndHeadSeriesOverFourSteps) {
    // Times 0, 10, 20. Flow at column 11 with rates 0, 10, 0 over steps of
    // 5: 2.5, 7.5, 7.5, 2.5. Head at column 1 with 100, 110, 110: 105 and
    // then 110 at the step ends. A datum adjustment of 5 changes neither
    // the echo (heads as read) nor the saved heads (held 5 lower inside,
    // the datum added back on output).
    for (const char* datum : {"       0.0", "       5.0"}) {
        SCOPED_TRACE(datum);
        ProgramModelRun m(FIXTURE, {{"r.bas", "    -999.0       0.0", std::string("    -999.0") + datum}});
        auto s = std::make_unique<SharedData>();
        const RunResult r = m.run_in_process(*s, "r.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("r.lst");
        expect_near_all(rates_in(lst), {2.5, 7.5, 7.5, 2.5}, 1e-4);
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{" LAYER  ROW  COL IAUX              FLOW RATES", " " + std::string(55, '-'),
                   "        1    1   11    0   0.00000       10.0000       0.00000"},
                  {" LAYER  ROW  COL IAUX             HEAD VALUES", " " + std::string(55, '-'),
                   "        1    1    1    0   100.000       110.000       110.000"}}))
            << joined(lst);
        const std::vector<LayerRecord> heads = m.layer_records("r.hds");
        ASSERT_EQ(heads.size(), 4u);
        const float held[] = {105.0f, 110.0f, 110.0f, 110.0f};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(heads[k].values.at(0), held[k]) << "step " << k + 1;
        // The full-array record of every step holds the rate at column 11.
        const double expected[] = {2.5, 7.5, 7.5, 2.5};
        int step = 0;
        for (const CbbRecord& rec : read_cell_by_cell(m.path("r.cbb"), false, true)) {
            if (rec.label != "    FHB GW FLOWS") continue;
            ASSERT_EQ(rec.values.size(), 11u);
            EXPECT_NEAR(rec.values[10], expected[step], 1e-5);
            EXPECT_EQ(rec.values[0], 0.0f);
            ++step;
        }
        EXPECT_EQ(step, 4);
    }
}

TEST(FhbRowModel, StepModeKeepsTheRateOfEachIntervalAndTheLinearModeExtendsTheLastLine) {
    // Times 0, 10, 20 with rates 1, 2, 3 at column 11; four periods of one
    // step: 0-10, 10-12, 12-25, 25-30. Step mode: 1, 2, 2, 2. Linear mode:
    // (1 + 2) / 2; 10-12 from 2 to 2.2; 12-25 on the line 2.2 .. 3.5; 25-30
    // on the last interval's line extended, 3.5 .. 4.
    struct Case {
        const char* name;
        const char* ithtfhb;
        std::vector<double> rates;
    };
    const Case cases[] = {
        {"step mode", "         2", {1.0, 2.0, 2.0, 2.0}},
        {"linear", "         0", {1.5, 2.1, 2.85, 3.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, {{"step.fhb", "         0         0         0         2", std::string("         0         0         0") + c.ithtfhb}});
        auto s = std::make_unique<SharedData>();
        const RunResult r = m.run_in_process(*s, "step.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        expect_near_all(rates_in(m.lines("step.lst")), c.rates, 1e-4);
    }
}

TEST(FhbRowModel, AdaptiveStepsEndOnTheSeriesTimes) {
    // Steps start at 4 and would double to 8, ending at 12; the series time
    // 10 cuts the second step to 6. Rates (0 + 4) / 2, (4 + 10) / 2, then
    // the trapezoid 10 x 10 / 2 over 10.
    ProgramModelRun m(FIXTURE);
    auto s = std::make_unique<SharedData>();
    const RunResult r = m.run_in_process(*s, "ato.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("ato.lst");
    expect_near_all(rates_in(lst), {2.0, 7.0, 5.0}, 1e-4);
    // Ten days: 864000 seconds, 14400 minutes, 240 hours, 10 days.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"   TIME STEP LENGTH  518400.0      8640.000      144.0000      6.000000     1.6427105E-02"},
              {"         TOTAL TIME  864000.0      14400.00      240.0000      10.00000     2.7378507E-02"}}))
        << joined(lst);
}

TEST(FhbRowModel, BadTimesStopBeforeTheFirstStep) {
    ProgramModelRun m(FIXTURE, {{"r.fhb", "0.0 10.0 20.0", "0.0 10.0 5.0"}});
    const RunResult r = m.run("r.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const std::vector<std::string> lst = m.lines("r.lst");
    EXPECT_GE(find_block(lst, {" File r.fhb, line 3: TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING."}), 0)
        << joined(lst);
    EXPECT_NE(r.console.find(" File r.fhb, line 3: TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING."),
              std::string::npos)
        << r.console;
    EXPECT_LT(find_block(lst, {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"}), 0);
    EXPECT_TRUE(m.layer_records("r.hds").empty());
}

}  // namespace fhb_row_model_test
}  // namespace pelorin::test
