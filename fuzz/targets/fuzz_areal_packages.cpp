// The areal packages: the input is read as the file of each of recharge
// with ponding, evapotranspiration, evapotranspiration segments and
// reservoirs in turn, in their row models.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/rch_ponded", "p.nam", "p.rch"},
        {"tests/models/et_row_model", "evt.nam", "r.evt"},
        {"tests/models/et_row_model", "et2.nam", "r.et2"},
        {"tests/models/res_row_model", "res.nam", "res.res"},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}
