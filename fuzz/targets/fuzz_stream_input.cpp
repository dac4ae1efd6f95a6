// The newer streamflow-routing package's input (options, reaches,
// parameters, segment records and the period input) on the one-segment
// stream model.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/sfr2_period_input", "s.nam", "s.sfr"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
