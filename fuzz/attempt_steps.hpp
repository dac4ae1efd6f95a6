#pragma once
// A whole run of a name file through its define and read passes, then for
// every time step of every stress period the period input, the step start
// and the attempt's set-up (where the land-use advance reads its records
// and the water-supply duty update runs), without the flow iterations.
#include <memory>
#include <string>

#include "basic/bas5.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "streams/stream_lake_interface.hpp"

namespace pelorin::fuzz {

inline void run_attempt_set_ups(const std::string& name_file) {
    auto s = std::make_unique<SharedData>();
    auto pk = std::make_unique<Packages>();
    RunState run;
    SFR_INIT_POINTERS(*s);
    LAK3_INIT_POINTERS(*s);
    GAGE_INIT_POINTERS(*s);
    NAME_RUN(*s, {"3", name_file});
    BAS5_DEFINE(*s);
    define_pass(*s, *pk, run);
    read_pass(*s, *pk, run);
    for (s->KPER = 1; s->KPER <= s->NPER; ++s->KPER) {
        read_period_input(*s, *pk, run);
        for (s->KSTP = 1; s->KSTP <= s->NSTP; ++s->KSTP) {
            step_start(*s, *pk, run);
            attempt_set_up(*s, *pk);
        }
    }
}

}  // namespace pelorin::fuzz
