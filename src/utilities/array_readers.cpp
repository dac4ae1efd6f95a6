#include "utilities/array_readers.hpp"

namespace pelorin {

void UTIL_READ_REAL_ARRAY_2D(SharedData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int layer, int input_unit, int list_unit) {
}

void UTIL_READ_INT_ARRAY_2D(SharedData& s, std::span<std::int32_t> values, std::string_view name,
                            int nrow, int ncol, int layer, int input_unit, int list_unit) {
}

void UTIL_READ_DOUBLE_ARRAY_2D(SharedData& s, DoubleView values, std::string_view name, int nrow,
                               int ncol, int layer, int input_unit, int list_unit) {
}

void UTIL_READ_REAL_ARRAY_1D(SharedData& s, std::span<float> values, std::string_view name, int n,
                             int input_unit, int list_unit) {
}

void UTIL_READ_DOUBLE_ARRAY_1D(SharedData& s, DoubleView values, std::string_view name, int n,
                               int input_unit, int list_unit) {
}

void UTIL_READ_INT_ARRAY_1D(SharedData& s, std::span<std::int32_t> values, std::string_view name,
                            int n, int input_unit, int list_unit) {
}

void UTIL_READ_REAL_ARRAY_3D(SharedData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int nlay, int input_unit, int list_unit) {
}

void UTIL_READ_REAL_ARRAY_PREPASS(SharedData& s, std::span<float> values, std::string_view name,
                                  int nrow, int ncol, int layer, int input_unit, int list_unit) {
}

}  // namespace pelorin
