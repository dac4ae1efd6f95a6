// The water-supply file of the 2 x 2 still-pond model (unit 30, opened by
// its type): options, zone arrays, cycle and duty tables, indoor fractions,
// reapplication, extraction points with their Q(t) tables (read pass),
// then the duty update and the zone map at the start of every time step.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/wss_input", "s.nam", "r.wss", {}, true},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
