// The subsidence input (first record, system layers, bed counts, no-delay
// and delay arrays, zone table, output-control records) in the one-cell
// delay-bed model, through its define, read and period steps.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/sub_interbeds", "m7.nam", "m7.sub"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
