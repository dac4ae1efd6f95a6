// The land-use file in the 2 x 2 still-pond model: options, codes, the
// property and cyclic tables (define and read passes), then the fraction
// records that the start of every time step reads.
#include "attempt_steps.hpp"
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorin;
    fuzz::run_fixture_steps("tests/models/lup_roughness", "r.lup", fuzz::as_text(data, size),
                            [] { fuzz::run_attempt_set_ups("r.nam"); });
    return 0;
}
