// The interception package's input in the 2 x 2 x 2 pseudo-soil model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/ipt_input", "ipt.nam", "r.ipt"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
