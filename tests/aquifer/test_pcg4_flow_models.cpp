// The analytic models of tests/models solved by the PCG4 package on the
// global system: the driver's define and read passes (PCG4's define step,
// the pattern built in the read pass), the flow package's formulation, the
// grid rows loaded and solved at every outer iteration, the budget.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

using test::FlowModelRun;

// The model's SIP entry replaced by a PG4 file on the same unit.
std::function<void(const std::filesystem::path&)> with_pcg4(const std::string& model, const std::string& hclose) {
    return [=](const std::filesystem::path& dir) {
        test::replace_in_file(dir / (model + ".nam"), "SIP 19 " + model + ".sip", "PG4 19 " + model + ".pg4");
        test::write_text(dir / (model + ".pg4"), "       100        50         0         0         0         0         0\n"
                                                 "    " + hclose + "         1    1.0E-9\n");
    };
}

TEST(Pcg4FlowModels, M1ConfinedStripHeadsAndBudget) {
    FlowModelRun m("tests/models/m1_confined_strip", with_pcg4("m1", "1.0E-6"));
    m.use_model_solver = true;
    m.start({"3", "m1.nam"});
    m.run();
    EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(m.last_iterations, 2);  // the solve, then a change below the closure
    const std::vector<double> h = m.heads();
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 2.0e-6) << "column " << j;
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, 1000.0, 1e-2);
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_out, 1000.0, 1e-2);
    const auto lst = m.listing();
    EXPECT_GE(test::find_block(lst, {"0PCG4 -- CONJUGATE GRADIENT SOLUTION PACKAGE, VERSION 3, 10/22/95 INPUT READ FROM UNIT 19"}), 0);
    EXPECT_GE(test::find_block(lst, {"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"}), 0);
    EXPECT_GE(test::find_block(lst, {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}), 0);
}

// M2: unconfined flow between fixed heads 20 and 10; the conductances follow
// the saturated thickness, so the outer iterations carry the nonlinearity.
TEST(Pcg4FlowModels, M2DupuitHeads) {
    FlowModelRun m("tests/models/m2_dupuit", with_pcg4("m2", "1.0E-7"));
    m.use_model_solver = true;
    m.start({"3", "m2.nam"});
    m.run();
    EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
    const std::vector<double> h = m.heads();
    for (int j = 1; j <= 11; ++j) {
        const double exact = std::sqrt(400.0 - 30.0 * (j - 1));
        EXPECT_NEAR(h[j - 1], exact, 1e-7 * exact + 2.0e-7) << "column " << j;
    }
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, 150.0, 1e-3);
}

}  // namespace
}  // namespace pelorin
