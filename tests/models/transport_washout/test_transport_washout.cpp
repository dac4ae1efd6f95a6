// Washout of a well-mixed cell: one active cell of 1 m3, porosity 0.25, in
// a transient confined period, with an injection well of Q = 0.0025 per day
// at C = 0 and an extraction well of -Q, so the head stays where it is.
// Each step of 1 day dilutes by 1 + Q dt / (phi V) = 1.01.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace transport_washout_test {

TEST(TransportWashout, WellMixedCellDilutesEveryStep) {
    ProgramModelRun m("tests/models/transport_washout");
    const RunResult r = m.run("wo.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("wo.lst"));
    const std::vector<LayerRecord> records = m.layer_records("wo.ucn");
    ASSERT_EQ(records.size(), 100u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        ASSERT_EQ(records[k].values.size(), 1u);
        const double expected = std::pow(1.01, -static_cast<double>(k + 1));
        EXPECT_NEAR(records[k].values[0], expected, 2e-7 * expected) << "step " << k + 1;
    }
    // Q t / (phi V) = 1 after 100 steps.
    EXPECT_NEAR(records.back().values[0], std::exp(-1.0), 0.002);
}

}  // namespace transport_washout_test
}  // namespace pelorin::test
