// The general finite-difference flow package's input (first record, layer
// codes, cell widths and the per-layer arrays, then the grid check) in a
// transient two-layer model of 3 columns and 2 rows.
#include "harness.hpp"
#include "model_input.hpp"

namespace {

const char* NAME_FILE =
    "LIST 6 f.lst\n"
    "BAS 1 f.bas\n"
    "GFD 11 f.gfd\n"
    "OC 12 m5vg.oc\n"
    "SIP 19 m5vg.sip\n"
    "DATA(BINARY) 40 f.cbb\n"
    "DATA(BINARY) 30 f.hds\n";

const char* BASIC_FILE =
    "TWO LAYERS OF 3 BY 2\n"
    "FIXED CORNER\n"
    "         2         2         3         1         4\n"
    "\n"
    "         1         0\n"
    "INTERNAL 1 (FREE) -1\n"
    "-1 1 1\n"
    "1 1 1\n"
    "CONSTANT 1\n"
    "    -999.0       0.0\n"
    "CONSTANT 6.0\n"
    "CONSTANT 6.0\n"
    "       1.0         1       1.0        TR         0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::fuzz::run_model_input(
        {"tests/models/gfd_strips", "f.nam", "f.gfd", {{"f.nam", NAME_FILE}, {"f.bas", BASIC_FILE}}},
        pelorin::fuzz::as_text(data, size));
    return 0;
}
