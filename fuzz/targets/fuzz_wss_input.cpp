// The water-supply file of the 2 x 2 still-pond model (unit 30, opened by
// its type): options, zone arrays, cycle and duty tables, indoor fractions,
// reapplication, extraction points with their Q(t) tables (read pass),
// then the duty update and the zone map at the start of every time step.
#include <memory>

#include "basic/bas5.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "harness.hpp"
#include "model_input.hpp"
#include "streams/stream_lake_interface.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorin;
    fuzz::run_fixture_steps("tests/models/wss_input", "s.wss", fuzz::as_text(data, size), [] {
        auto s = std::make_unique<SharedData>();
        auto pk = std::make_unique<Packages>();
        RunState run;
        SFR_INIT_POINTERS(*s);
        LAK3_INIT_POINTERS(*s);
        GAGE_INIT_POINTERS(*s);
        NAME_RUN(*s, {"3", "s.nam"});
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
    });
    return 0;
}
