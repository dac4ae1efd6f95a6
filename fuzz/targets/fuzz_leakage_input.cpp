// The transient-leakage input (first record, the layers above the units, the
// three arrays of each unit, the restart record when one is named) in the
// two-layer step model of two columns.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/tlk_unit_step", "m8.nam", "m8.tlk"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
