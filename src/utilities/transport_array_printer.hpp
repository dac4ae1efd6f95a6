#pragma once
// Printer of one layer of a transport array (4-byte reals, columns x rows,
// column fastest) on the listing: a title when the layer is above 0, then
// the rows in the number layout of the print code (its magnitude limited to
// 12, 0 taken as 12), laid out as the layer printer UTIL_PRINT_LAYER_WRAP
// lays out the flow arrays. Its caller is the legacy array reader RARRAY.
#include <span>
#include <string_view>

namespace pelorin {

void UTIL_PRINT_TRANSPORT_ARRAY(std::span<const float> values, std::string_view label, int transport_step,
                                int kstp, int kper, int ncol, int nrow, int layer, int print_code,
                                int list_unit);

}  // namespace pelorin
