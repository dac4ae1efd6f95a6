// The prescribed-concentration and prescribed-head concentration files of
// the solute column: the bytes stand for each of the two in turn, through
// the define, read and period passes.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase pcn{"tests/models/transport_column", "c.nam", "c.pcn"};
    static const pelorin::fuzz::ModelCase hcn{"tests/models/transport_column", "c.nam", "c.hcn"};
    const std::string_view bytes = pelorin::fuzz::as_text(data, size);
    pelorin::fuzz::run_model_input(pcn, bytes);
    pelorin::fuzz::run_model_input(hcn, bytes);
    return 0;
}
