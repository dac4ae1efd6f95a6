// The transport array printer: it selects the print code (magnitude
// limited to 12, 0 taken as 12) and prints through the layer printer, whose
// title (for a layer above 0) and row layouts are those of the flow arrays.
// Its one caller, RARRAY, passes layer 0: only the rows.
#include "utilities/transport_array_printer.hpp"

#include <cstdlib>

#include "utilities/printers.hpp"

namespace pelorin {

void UTIL_PRINT_TRANSPORT_ARRAY(std::span<const float> values, std::string_view label, int /*transport_step*/,
                                int kstp, int kper, int ncol, int nrow, int layer, int print_code,
                                int list_unit) {
    int code = std::abs(print_code);
    if (code == 0 || code > 12) code = 12;
    UTIL_PRINT_LAYER_WRAP(values, label, kstp, kper, ncol, nrow, layer, code, list_unit);
}

}  // namespace pelorin
