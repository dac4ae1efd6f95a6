// The fractured-well input (first record with its option words, the count
// and the rows of every stress period) in the two-layer well model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase well_model{"tests/models/fwl_wells", "pg5.nam", "m.fwl"};
    pelorin::fuzz::run_model_input(well_model, pelorin::fuzz::as_text(data, size));
    return 0;
}
