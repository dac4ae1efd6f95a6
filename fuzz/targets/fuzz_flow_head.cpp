// The flow-and-head boundary input (first record, auxiliary names and
// weights, times, flow and head entries of every domain with their series)
// in three models: subsurface entries in the row model, entries at the
// channel nodes of a reach, entries at the nodes of a multi-node well. The
// step set-ups interpolate the series of every time step.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/fhb_row_model", "r.nam", "r.fhb", {}, true},
        {"tests/models/fhb_channel_reach", "c.nam", "c.fhb", {}, true},
        {"tests/models/fhb_wells", "a.nam", "a.fhb", {}, true},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}
