#pragma once
// Printers of two-dimensional arrays on the listing file in one of eighteen
// number formats chosen by a print code (any code outside 1 to 18 prints as
// 12), and the column ruler above every printout. A layer above 0 prints the
// layer title, below 0 the cross-section title, 0 no title.
#include <cstdint>
#include <span>
#include <string_view>

#include "utilities/views.hpp"

namespace pelorin {

// A layer of 4-byte reals (ncol x nrow, column fastest) in column strips.
void UTIL_PRINT_LAYER_STRIPS(std::span<const float> values, std::string_view label, int kstp, int kper,
                             int ncol, int nrow, int layer, int print_code, int list_unit);
// The same with each row wrapped over as many lines as it needs.
void UTIL_PRINT_LAYER_WRAP(std::span<const float> values, std::string_view label, int kstp, int kper,
                           int ncol, int nrow, int layer, int print_code, int list_unit);
// 8-byte reals in wrapped rows without a title (label, step, period and layer
// are accepted and not printed).
void UTIL_PRINT_DOUBLE_ARRAY_2D(DoubleView values, std::string_view label, int kstp, int kper, int ncol,
                                int nrow, int layer, int print_code, int list_unit);
// 8-byte reals in wrapped rows under the narrower 8-byte title.
void UTIL_PRINT_DOUBLE_LAYER_WRAP(DoubleView values, std::string_view label, int kstp, int kper,
                                  int ncol, int nrow, int layer, int print_code, int list_unit);
// The column ruler: a blank line, the column numbers first..last (per_line to
// a line, chars_per_column apart after |indent| blanks) and a line of dots.
void UTIL_PRINT_COLUMN_HEADING(int first, int last, int indent, int per_line, int chars_per_column,
                               int list_unit);

// Echo of an integer layer by the array readers (print codes 1 to 9; 0 and
// above 9 print as 6): ruler, then each row as 1X, I3, 1X and its values.
void print_int_layer(std::span<const std::int32_t> values, int ncol, int nrow, int print_code,
                     int list_unit);
// Echo of one-dimensional arrays: 10 values a line for print code 0, 5 above.
void print_real_list(std::span<const float> values, int print_code, int list_unit);
void print_double_list(DoubleView values, int print_code, int list_unit);
void print_int_list(std::span<const std::int32_t> values, int print_code, int list_unit);

}  // namespace pelorin
