// The conduit process's input (mode, layers, the pipe network with its node
// table and geometry) in the conduit input model, and the same bytes as the
// conduit recharge file of the recharge-routing model, read at the start of
// every stress period.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pelorin::fuzz::as_text(data, size);
    pelorin::fuzz::run_model_input({"tests/models/cfp_input", "c.nam", "c.cfp"}, text);
    pelorin::fuzz::run_model_input({"tests/models/cfp_recharge_routing", "c.nam", "c.cfr"}, text);
    return 0;
}
