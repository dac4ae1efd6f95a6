// The land-use file in the 2 x 2 still-pond model: options, codes, the
// property and cyclic tables (define and read passes), then the fraction
// records that the start of every time step reads.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/lup_roughness", "r.nam", "r.lup", {}, true},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
