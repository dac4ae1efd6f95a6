// The input of the lakes of version 2 (first line, options, the pre-scan and
// its rewind, lake settings, streams, rating parts, nodes and every period's
// rates) on the steady lake that feeds a stream reach.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/lak2_steady", "lak.nam", "lak.lak"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
