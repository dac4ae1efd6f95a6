// The reach-list stream package's input (options, reach lists, channels,
// tributaries and diversions of every period) on the diversion strip.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/str_diversion_strip", "str.nam", "str.str"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
