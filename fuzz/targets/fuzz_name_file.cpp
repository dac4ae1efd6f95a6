// The name file: file types, units, names and the unit guards, with the
// row model's package files at hand in the working folder.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/row_model_r", "fuzz.nam", "fuzz.nam"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
