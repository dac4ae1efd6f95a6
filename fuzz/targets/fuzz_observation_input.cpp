// The observation-point input (maxima record, per-period counts and lists)
// in the row model of two observation points.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase obs_model{"tests/models/obs_two_points", "z.nam", "z.obs"};
    pelorin::fuzz::run_model_input(obs_model, pelorin::fuzz::as_text(data, size));
    return 0;
}
