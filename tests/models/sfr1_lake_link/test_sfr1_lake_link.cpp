// The lakes of the 1999 form linked to the older stream routing: the lake of
// one cell of 100 x 100 (A = 10000, lakebed 100, C = 1000 to the aquifer
// cell below, which a general-head boundary holds near 102) receives
// segment 1 (ICALC 0, headwater of 5000, no streambed leakage) and feeds
// segment 2 (ICALC 1, outlet at 103, width 10, n 0.03, slope (103 - 102) /
// 100, no streambed leakage), over ten steps of 10 with theta 1, from the
// stage 106. The lake stage of each flow iteration lags the heads by one
// iteration (the stream routing and the seepage terms use the stage the
// previous iteration left), and a step closes only once the stage has
// stopped moving; the run starts near the lake's balance, so that few flow
// iterations bring stage and heads together.
//
// The stage of each step is the head the budget writes at the lake cell,
// the seepage the lake's cell-by-cell record, the stream flows the
// "STREAMFLOW OUT  " record of the stream budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace sfr1_lake_link_test {

constexpr double A = 10000.0, DT = 10.0, INFLOW = 5000.0, OUTLET = 103.0, START = 106.0;

std::vector<float> values_of(const std::vector<test::CbbRecord>& records, const std::string& label, std::size_t cell) {
    std::vector<float> v;
    for (const auto& r : records)
        if (r.label == label) v.push_back(r.values.at(cell));
    return v;
}

// The numbers of every gage line that holds a record (17 values for OUTTYPE 3).
std::vector<std::vector<double>> gage_records(const std::vector<std::string>& lines) {
    std::vector<std::vector<double>> out;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<double> v;
        double x = 0.0;
        while (in >> x) v.push_back(x);
        if (v.size() == 17 && in.eof()) out.push_back(v);
    }
    return out;
}

TEST(Sfr1LakeLink, LakeBalanceTakesTheStreamFlowsOfTheStep) {
    test::ProgramModelRun run("tests/models/sfr1_lake_link");
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const auto heads = run.layer_records("lake.hed");
    const auto records = test::read_cell_by_cell(run.path("lake.cbb"), false, true);
    std::vector<double> stages;
    for (const auto& r : heads)
        if (r.layer == 1) stages.push_back(r.values.at(4));   // the lake cell (row 2, column 2)
    const std::vector<float> seepage = values_of(records, "   LAKE  SEEPAGE", 9 + 4);
    const std::vector<float> into_lake = values_of(records, "STREAMFLOW OUT  ", 9);        // reach 1, cell (2, 1, 1)
    const std::vector<float> out_of_lake = values_of(records, "STREAMFLOW OUT  ", 9 + 8);   // reach 2, cell (2, 3, 3)
    ASSERT_EQ(stages.size(), 10u);
    ASSERT_EQ(seepage.size(), 10u);
    ASSERT_EQ(into_lake.size(), 10u);
    ASSERT_EQ(out_of_lake.size(), 10u);
    const auto gages = gage_records(run.lines("lake.ggo"));
    ASSERT_GE(gages.size(), 10u);
    const std::vector<std::vector<double>> steps(gages.end() - 10, gages.end());

    // The outlet's Manning coefficient kappa0 / n x W in 4-byte arithmetic.
    const double kappa = static_cast<float>(static_cast<float>(1.486f / 0.03f) * 10.0f);
    const double slope = static_cast<float>(1.0f / 100.0f);
    const double spacing = A * (std::nextafter(110.0f, 1e9f) - 110.0f);   // one 4-byte stage step of volume
    double previous = START;
    for (std::size_t n = 0; n < 10; ++n) {
        const double stage = stages[n], q = seepage[n], in = into_lake[n], out = out_of_lake[n];
        EXPECT_EQ(in, INFLOW) << "step " << n + 1;
        ASSERT_GT(stage, OUTLET) << "step " << n + 1;
        // The outlet flow follows the lake stage above the outlet.
        EXPECT_NEAR(out, kappa * std::pow(stage - OUTLET, 1.6666666f) * std::sqrt(slope), 1e-5 * out) << "step " << n + 1;
        // Volume change = stream inflow - stream outflow - seepage, volumes of the step.
        const double change = A * (stage - previous);
        const double largest = std::max({INFLOW * DT, out * DT, std::fabs(q) * DT, std::fabs(change)});
        EXPECT_NEAR(change, (in - out - q) * DT, 1e-5 * largest + 2.0 * spacing) << "step " << n + 1;
        // The gage record: time, stage, volume, P, E, R, seepage in and
        // out, stream in and out, withdrawal, all volumes of the step.
        const auto& g = steps[n];
        EXPECT_NEAR(g[0], DT * static_cast<double>(n + 1), 1e-3);
        EXPECT_NEAR(g[1], stage, 1e-3);
        EXPECT_NEAR(g[2], (stage - 100.0) * A, 1e-3 * g[2]);
        EXPECT_NEAR(g[6], 0.0, 1e-9);
        EXPECT_NEAR(g[7], q * DT, 1e-3 * q * DT);
        EXPECT_NEAR(g[8], in * DT, 1e-3 * in * DT);
        EXPECT_NEAR(g[9], out * DT, 1e-3 * out * DT);
        EXPECT_NEAR(g[10], 0.0, 1e-9);
        previous = stage;
    }
    // The lake table of each step (before its cumulative table) prints the
    // stream volumes as the budget formed them.
    std::vector<std::string> rows;
    for (std::size_t i = 0; i + 1 < lst.size(); ++i)
        if (lst[i] == " LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW") rows.push_back(lst[i + 1]);
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t n = 0; n < 10; ++n) {
        const std::string& row = rows[2 * n];
        EXPECT_NEAR(std::stod(row.substr(28, 12)), INFLOW * DT, 1e-4 * INFLOW * DT) << row;
        EXPECT_NEAR(std::stod(row.substr(40, 12)), out_of_lake[n] * DT, 1e-4 * out_of_lake[n] * DT) << row;
    }
    const auto tables = test::budget_tables(lst);
    ASSERT_EQ(tables.size(), 10u);
    for (const auto& t : tables) EXPECT_LE(std::fabs(test::rate_percent_discrepancy(t)), 0.01) << "step " << t.kstp;
}

}  // namespace sfr1_lake_link_test
}  // namespace pelorin
