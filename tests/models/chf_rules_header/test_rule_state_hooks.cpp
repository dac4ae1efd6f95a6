// The driver's hand-over of the structure states and the trigger history,
// on the confined strip (eleven cells, one steady period) with one
// structure and one level rule put in by hand: the step start copies the
// states last applied into the start-of-step states and, with IOLDTR 1,
// notes the step's time beside the heads as they stand; a cut step puts
// the applied states back to those of the step start.
#include <gtest/gtest.h>

#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "support/flow_model_run.hpp"

namespace pelorin::test {
namespace {

TEST(RuleStateHooks, StepStartAndCutStepCarryTheStructureStates) {
    FlowModelRun m("tests/models/m1_confined_strip");
    m.start({"3", "m1.nam"});
    SharedData& s = m.s;
    ChannelPackage& p = m.pk.chf1;
    s.KPER = 1;
    read_period_input(s, m.pk, m.state);
    p.NSTRUCT = 1;
    p.STRKR = {0.25, 0.75};   // step start, last applied
    s.LURULE = 27;
    s.IOLDTR = 1;
    RuleTables& r = p.rules;
    r.MXRULS = 1;
    r.ISTRMGT.assign(8, 0);
    r.STRMGT.assign(6, 0.0f);
    r.rules_read = 1;
    r.item(1, 1) = 1;
    r.item(6, 1) = 5;   // cell 5
    s.HNEW().set(5, 96.5);

    s.KSTP = 1;
    step_start(s, m.pk, m.state);
    EXPECT_EQ(p.STRKR, (std::vector<double>{0.75, 0.75}));
    EXPECT_EQ(r.trigger(1, 1), s.TOTIM);
    EXPECT_GT(s.TOTIM, 0.0);
    EXPECT_EQ(r.trigger(1, 2), 96.5);

    p.STRKR[1] = 0.1;
    ASSERT_FALSE(run_until_stop([&] { retry_failed_step(s, m.pk, m.state); }).stopped);
    EXPECT_EQ(p.STRKR, (std::vector<double>{0.75, 0.75}));
}

}  // namespace
}  // namespace pelorin::test
