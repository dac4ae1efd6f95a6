// The overland flow package's input and the analytic infiltration input,
// each in turn, in the 4 x 3 overland model (the second with a name file
// that adds the infiltration file on unit 27).
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/olf_input", "o.nam", "o.olf"},
        {"tests/models/olf_input", "prl.nam", "o.prl",
         {{"prl.nam", "LIST 6 p.lst\nBAS 1 o.bas\nBCF 11 o.bcf\nOC 12 o.oc\nPG4 19 o.pg4\n"
                      "OLF 25 o.olf\nPRL 27 o.prl\nCHD 22 o.chd\n"}}},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}
