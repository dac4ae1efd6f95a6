// The lake file of version 3: the input is read as lake.lk3 of the lake
// grid, in the 2006 and in the 1999 form, through the define step and three
// stress periods (steady, transient, steady) of period input, conductances,
// step start and lake-cell marks. The driver's define pass cannot reach the
// lake period input in this build (the lake define step stops the run), so
// the target runs the lake steps itself after the basic and flow passes.
#include <memory>
#include <new>

#include "basic/bas5.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "harness.hpp"
#include "lakes/lak3/lak3.hpp"
#include "model_input.hpp"

namespace {

void lake_steps(int form) {
    using namespace pelorin;
    auto s = std::make_unique<SharedData>();
    auto pk = std::make_unique<Packages>();
    RunState run;
    SFR_INIT_POINTERS(*s);
    LAK3_INIT_POINTERS(*s);
    GAGE_INIT_POINTERS(*s);
    NAME_RUN(*s, {"3", "lake.nam"});
    BAS5_DEFINE(*s);
    define_pass(*s, *pk, run);
    read_pass(*s, *pk, run);
    s->iunit(39) = 41;
    s->LAK_VERSION_SWITCH = form == 2006 ? 1 : 0;
    lak3_define(*s, pk->lak3, form);
    if (s->iunit(39) < 1) return;
    Workspaces& ws = s->ws;
    // The lake arrays the program would allocate with the workspaces; where
    // the maxima ask for more memory than there is, the program stops with
    // its allocation message, and so does this run.
    try {
        ws.RX.resize(static_cast<std::size_t>(ws.RX_NEXT_FREE), 0.0f);
        ws.IR.resize(static_cast<std::size_t>(ws.IR_NEXT_FREE), 0);
        ws.RZ.resize(static_cast<std::size_t>(ws.RZ_NEXT_FREE), 0.0);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (s->KPER = 1; s->KPER <= 3; ++s->KPER) {
        s->ISS = s->KPER == 2 ? 0 : 1;
        if (form == 2006) LAK3_READ_PERIOD(*s, pk->lak3);
        else LAK3_99_READ_PERIOD(*s, pk->lak3);
        LAK3_PRINT_CONDUCTANCES(*s, pk->lak3, pk->bcf4);
        s->KSTP = 1;
        LAK3_ADVANCE(*s, pk->lak3);
        LAK3_FLAG_LAKE_CELLS(*s, pk->lak3, 0);
        LAK3_FLAG_LAKE_CELLS(*s, pk->lak3, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (int form : {2006, 1999})
        pelorin::fuzz::run_fixture_steps("tests/models/lake_interfaces", "lake.lk3", bytes, [form] { lake_steps(form); });
    return 0;
}
