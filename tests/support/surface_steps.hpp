#pragma once
// Whole-model runs of surface-water fixtures in process, through the
// driver's own phases: for each stress period its period input, then for
// each time step the step start, the attempt's set-up, the per-step updates
// and the flow iterations. The budget phase and the step output are left
// out: these runs look at heads; the budget fixtures run the whole program
// (support/program_model_run.hpp) with every_step_budget below.
#include <functional>
#include <string>
#include <vector>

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

// Output-control words that print the budget table at every step of
// periods of the given step counts.
inline std::string every_step_budget(const std::vector<int>& steps_per_period) {
    std::string text;
    for (std::size_t kper = 1; kper <= steps_per_period.size(); ++kper)
        for (int kstp = 1; kstp <= steps_per_period[kper - 1]; ++kstp)
            text += "PERIOD " + std::to_string(kper) + " STEP " + std::to_string(kstp) + "\nPRINT BUDGET\n";
    return text;
}

}  // namespace pelorin::test
