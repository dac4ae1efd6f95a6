#pragma once
// Whole-model runs of surface-water fixtures in process, through the
// driver's own phases: for each stress period its period input, then for
// each time step the step start, the attempt's set-up, the per-step updates
// and the flow iterations. The budget phase and the step output are left
// out: the overland budget is not built yet, and its stub stops a run at
// the end of its first step.
#include <functional>

#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "support/flow_model_run.hpp"

namespace pelorin::test {

// Stress period kper: its input, then every time step; after_step runs
// after the flow iterations of each step (CONVERGED_FLAG and KITER tell how
// they ended). Returns false at the first step that did not converge.
inline bool run_surface_period(FlowModelRun& run, int kper, const std::function<void(FlowModelRun&)>& after_step = {}) {
    SharedData& s = run.s;
    s.KPER = kper;
    read_period_input(s, run.pk, run.state);
    for (s.KSTP = 1; s.KSTP <= s.NSTP; ++s.KSTP) {
        step_start(s, run.pk, run.state);
        attempt_set_up(s, run.pk);
        per_step_updates(s, run.pk, run.state);
        flow_iterations(s, run.pk, run.state);
        if (after_step) after_step(run);
        if (s.CONVERGED_FLAG != 1) return false;
    }
    return true;
}

}  // namespace pelorin::test
