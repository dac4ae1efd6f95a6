#include "utilities/printers.hpp"

namespace pelorin {

void UTIL_PRINT_LAYER_STRIPS(std::span<const float> values, std::string_view label, int kstp, int kper,
                             int ncol, int nrow, int layer, int print_code, int list_unit) {
}

void UTIL_PRINT_LAYER_WRAP(std::span<const float> values, std::string_view label, int kstp, int kper,
                           int ncol, int nrow, int layer, int print_code, int list_unit) {
}

void UTIL_PRINT_DOUBLE_ARRAY_2D(DoubleView values, std::string_view label, int kstp, int kper, int ncol,
                                int nrow, int layer, int print_code, int list_unit) {
}

void UTIL_PRINT_DOUBLE_LAYER_WRAP(DoubleView values, std::string_view label, int kstp, int kper,
                                  int ncol, int nrow, int layer, int print_code, int list_unit) {
}

void UTIL_PRINT_COLUMN_HEADING(int first, int last, int indent, int per_line, int chars_per_column,
                               int list_unit) {
}

void print_int_layer(std::span<const std::int32_t> values, int ncol, int nrow, int print_code,
                     int list_unit) {
}

void print_real_list(std::span<const float> values, int print_code, int list_unit) {
}

void print_double_list(DoubleView values, int print_code, int list_unit) {
}

void print_int_list(std::span<const std::int32_t> values, int print_code, int list_unit) {
}

}  // namespace pelorin
