// M3a run by the program: 40 rings of widths 1.2^(j-1), T 1000, heads 10
// and 0 in rings 1 and 40. The face between rings j and j+1 has
// C = 2*T*2*pi*(r_j + w_j/2)/(w_j + w_j+1); the heads follow the series flow
// through those faces and lie within 1 % of the head range of the Thiem
// solution, the flow within 1 % of 2*pi*T*dh/ln(R/r_w).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(M3aThiem, RadialSteadyFlowOnTheAxisymmetricGrid) {
    ProgramModelRun m("tests/models/m3a_thiem");
    const RunResult r = m.run("m3a.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    std::vector<double> width, radius;
    for (int j = 0; j < 40; ++j) width.push_back(std::pow(1.2, j));
    radius.push_back(0.5 * width[0]);
    for (int j = 1; j < 40; ++j) radius.push_back(radius[j - 1] + 0.5 * (width[j - 1] + width[j]));
    const double two_pi = 2.0 * std::acos(-1.0);
    std::vector<double> faces;
    for (int j = 0; j < 39; ++j)
        faces.push_back(2.0 * 1000.0 * two_pi * (radius[j] + 0.5 * width[j]) / (width[j] + width[j + 1]));
    double q = 0.0;
    const std::vector<double> series = series_heads(10.0, 0.0, faces, q);

    const auto heads = m.layer_records("m3a.hds");
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(heads[0].values.size(), 40u);
    const double rw = radius[0], r_outer = radius[39];
    for (int j = 0; j < 40; ++j) {
        EXPECT_NEAR(heads[0].values[j], series[j], 1e-4) << "ring " << j + 1;
        const double thiem = 10.0 - 10.0 * std::log(radius[j] / rw) / std::log(r_outer / rw);
        EXPECT_NEAR(heads[0].values[j], thiem, 0.01 * 10.0) << "ring " << j + 1;
    }
    const auto tables = budget_tables(m.lines("m3a.lst"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(flow_entries_lead(tables[0]));
    const double thiem_flow = two_pi * 1000.0 * 10.0 / std::log(r_outer / rw);
    EXPECT_NEAR(tables[0].terms[1].rate_in, q, 1e-4 * q);
    EXPECT_NEAR(tables[0].terms[1].rate_out, q, 1e-4 * q);
    EXPECT_NEAR(tables[0].terms[1].rate_in, thiem_flow, 0.01 * thiem_flow);
}

}  // namespace
}  // namespace pelorin::test
