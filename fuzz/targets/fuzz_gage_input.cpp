// The gage file (count, stream and lake records, their units and files) on
// the seepage-decay lake, through the define and read passes and the
// period-1 start-up that locates the gages and writes their file heads.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input({"tests/models/lake_gage_decay", "lake.nam", "lake.gag"},
                                   pelorin::fuzz::as_text(data, size));
    return 0;
}
