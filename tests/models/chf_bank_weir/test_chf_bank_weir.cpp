// One rectangular segment (bed 9, bank 10, length 100) fed 50 m3/s under an
// overland node held at the land surface 10: the bank is raised to the land
// surface plus its rill height, and the water leaves over both banks as a
// free broad-crested weir, Q = CWEIRCH sqrt(2 g) (2/3) (h - zb)^(3/2) 2 L, so
// the stage stands (Q / (CWEIRCH sqrt(2 g) (2/3) 2 L))^(2/3) above the bank.
#include <gtest/gtest.h>

#include <cmath>

#include "channel/chf1_segment_columns.hpp"
#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_bank_weir_test {

TEST(ChfBankWeir, StageStandsAboveTheBankByTheFreeWeirHead) {
    FlowModelRun run("tests/models/chf_bank_weir");
    run.start({"3", "w.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double g = static_cast<double>(9.81f);
    const double head = std::pow(50.0 / (std::sqrt(2.0 * g) * (2.0 / 3.0) * 200.0), 2.0 / 3.0);
    EXPECT_NEAR(head, 0.19281, 1e-5);
    const double bank = s.SEGPROP_COLUMN(CHF_SEG_BANK).get(1);
    EXPECT_NEAR(bank, 10.0 + 1.0e-6, 1e-9);
    const double stage = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + 1));
    EXPECT_NEAR(stage - bank, head, 1e-4);
}

}  // namespace chf_bank_weir_test
}  // namespace pelorin::test
