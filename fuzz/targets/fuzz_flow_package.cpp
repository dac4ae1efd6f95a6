// The block-centred flow package's input (options, layer codes, the layer
// arrays, wetting and the variably saturated records) in the row model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/row_model_r", "wel.nam", "r.bcf"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
