// The interbed-storage input (first record, layer flags, the four arrays of
// each interbed layer, the output options) in the one-layer reservoir of
// two columns.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/ibs_reservoir", "m5i.nam", "m5i.ibs"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
