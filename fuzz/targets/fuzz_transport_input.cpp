// The basic transport package's input (options, species, the layer arrays
// of the cells) in the solute column, without the prescribed-concentration
// files: the run stops at their set-up once the basic input is read.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase btn{
        "tests/models/transport_column", "btn.nam", "c.btn",
        {{"btn.nam", "LIST 6 b.lst\nBAS 1 c.bas\nBCF 11 c.bcf\nOC 12 c.oc\nPG4 19 c.pg4\nBTN 17 c.btn\n"}}};
    pelorin::fuzz::run_model_input(btn, pelorin::fuzz::as_text(data, size));
    return 0;
}
