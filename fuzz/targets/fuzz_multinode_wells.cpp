// The multi-node-well input (option record, well table, period records with
// their per-layer lines) in the one-layer well model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase well_model{"tests/models/wl5_wells", "pg5.nam", "m.wl5"};
    pelorin::fuzz::run_model_input(well_model, pelorin::fuzz::as_text(data, size));
    return 0;
}
