// The land-use file with its water-supply input inline, in the row of three
// overland nodes whose middle node is inactive: options, zone arrays (a
// served cell over the inactive node is refused), duty and indoor tables,
// extraction points, then the duty update of the time steps.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/wss_unhonoured_supply", "z.nam", "z.lup", {}, true},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
