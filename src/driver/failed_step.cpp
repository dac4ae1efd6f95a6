// A failed step under adaptive time stepping: reported, cut to a fifth and
// put back to the start of the step, so that the attempt runs again with
// the shorter step; or, when the cut would fall below the minimum step
// length, brought to its stop.
#include <algorithm>

#include "basic/ato4.hpp"
#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "conduits/cfp1_layers.hpp"
#include "driver/decoupled_pass.hpp"
#include "driver/density_transport.hpp"
#include "driver/step_phases.hpp"
#include "transport/tra1_mass.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin {

namespace {

// What a cut puts back besides the heads: the canopy storage of the step
// start, while interception storage is on, and the structure states of the
// step start, while structure rules are on.
RetryRestores retry_restores(SharedData& s, Packages& pk) {
    RetryRestores restores;
    std::vector<double>& states = pk.chf1.STRKR;
    if (!states.empty()) {
        const std::size_t n = states.size() / 2;
        restores.structure_state = {states.data() + n, n};
        restores.structure_state_start = {states.data(), n};
    }
    if (s.INDINS > 0) {
        const View<float> start = pk.ipt1.IPT_STORAGE_OLD(s), now = pk.ipt1.IPT_STORAGE(s);
        restores.interception_storage_new = {now.data(), now.size()};
        restores.interception_storage = {start.data(), start.size()};
    }
    return restores;
}

}  // namespace

StepState step_state(SharedData& s, Packages& pk) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };
    StepState state;
    bas5_step_state(s, state);
    if (on(slots::BCF)) bcf4_step_state(s, pk.bcf4, state);
    if (on(slots::SUB)) sub1_step_state(s, pk.sub1, pk.sip1, state);
    if (on(slots::STR)) str1_step_state(s, pk.str1, state);
    if (on(slots::PRL)) ifl1_step_state(s, pk.ifl1, state);
    if (on(slots::FWL)) fwl4_step_state(pk.fwl4, state);
    if (on(slots::CFP)) cfp1_layers_step_state(pk.cfp1, state);
    return state;
}

bool retry_failed_step(SharedData& s, Packages& pk, RunState& run) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };
    const bool density_in_iterations = s.NDENS >= 1 && s.ILAG == 0;

    /*  4 */ if (s.NDENS >= 1) {
                 print_head_change_table(s);
                 if (s.ILAG == 0)
                     for (int k = 1; k <= s.NDENS; ++k) TRA1_PRINT_CHANGES(s, pk.tra1, k);
             }
    // The sub-step arrays that a cut also restores join the restores when
    // their packages keep them.
    /*  5 */ RetryRestores restores = retry_restores(s, pk);
             // The surface clock of a decoupled run starts again at the step
             // start, its sub-step length from DELTSUB.
             SubstepClock& clock = pk.swcpl.clock;
             if (s.IDECOUP == 1) {
                 clock.delt = s.DELTSUB;
                 restores.substep_clock = &clock;
             }
             ATO4_RETRY_STEP(s, restores);
             if (s.IDECOUP == 1) s.DELTSUB = clock.delt;
             // A shortened step starts from every package's state of the step start.
             if (s.IATOSTOP != 1) run.step_start.restore(step_state(s, pk));
    /*  6 */ if (s.NSUBDC > 1) restore_surface_step_start(s, pk, run);
    /*  7 */ if (density_in_iterations && s.IATOSTOP != 1) restore_density_step_start(s, pk, run);
    /*  8 */ if (on(slots::FHB)) {
                 FHB1_ADVANCE(s, pk.fhb1);
                 if (s.FHB_EVENT_FLAG != 0) s.NEXT_EVENT_TIME = std::min(s.NEXT_EVENT_TIME, s.FHB_NEXT_TIME);
             }
             if (on(slots::CHD)) CHD1_ADVANCE(s, pk.chd1);
    /*  9 */ if (s.IATOSTOP != 1) return true;
    /* 10 */ stop_below_minimum_step(s);
             return false;
}

}  // namespace pelorin
