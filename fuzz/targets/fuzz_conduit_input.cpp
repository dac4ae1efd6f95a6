// The conduit process's input (mode, layers, the pipe network with its node
// table and geometry) in the conduit input model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/cfp_input", "c.nam", "c.cfp"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
