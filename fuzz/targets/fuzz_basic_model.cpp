// The basic model's input: the basic-package file (titles, grid, options,
// boundary array, heads, stress periods) and the output control file, each
// in turn in the row model with one well list.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = pelorin::fuzz::as_text(data, size);
    pelorin::fuzz::run_model_input({"tests/models/row_model_r", "wel.nam", "r.bas"}, bytes);
    pelorin::fuzz::run_model_input({"tests/models/row_model_r", "wel.nam", "r.oc"}, bytes);
    return 0;
}
