// The list boundary packages: the input is read as the file of each of
// wells, drains, drains with return flow, rivers, general-head boundaries
// and specified heads in turn, in the row models.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/row_model_r", "wel.nam", "r.wel"},
        {"tests/models/row_model_r", "drn.nam", "r.drn"},
        {"tests/models/row_model_r", "drr.nam", "r.drr"},
        {"tests/models/row_model_r", "riv.nam", "r.riv"},
        {"tests/models/row_model_r", "ghb.nam", "r.ghb"},
        {"tests/models/chd_row_model", "chd.nam", "chd.chd"},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}
