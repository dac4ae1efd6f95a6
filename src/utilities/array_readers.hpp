#pragma once
// The array readers: each call reads one array control record ("CONSTANT",
// "INTERNAL", "EXTERNAL", "OPEN/CLOSE" or the fixed-column form), then the
// values it names (a constant, text in free or fixed format, or binary),
// multiplies them by a nonzero multiplier, writes its heading to the listing
// unit and prints the values when the print code is 0 or above.
//
// Arrays are column fastest. |name| is the 24-character array name used in
// every heading and message. A layer number above 0 names a layer in the
// headings, below 0 a cross section, 0 neither.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utilities/file_layer_data.hpp"
#include "utilities/views.hpp"

namespace pelorin {

void UTIL_READ_REAL_ARRAY_2D(FileLayerData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int layer, int input_unit, int list_unit);
void UTIL_READ_INT_ARRAY_2D(FileLayerData& s, std::span<std::int32_t> values, std::string_view name,
                            int nrow, int ncol, int layer, int input_unit, int list_unit);
// 8-byte values, which may sit at a 4-byte boundary inside X.
void UTIL_READ_DOUBLE_ARRAY_2D(FileLayerData& s, DoubleView values, std::string_view name, int nrow,
                               int ncol, int layer, int input_unit, int list_unit);

void UTIL_READ_REAL_ARRAY_1D(FileLayerData& s, std::span<float> values, std::string_view name, int n,
                             int input_unit, int list_unit);
void UTIL_READ_DOUBLE_ARRAY_1D(FileLayerData& s, DoubleView values, std::string_view name, int n,
                               int input_unit, int list_unit);
// No binary form: a location of 0 or below means the constant.
void UTIL_READ_INT_ARRAY_1D(FileLayerData& s, std::span<std::int32_t> values, std::string_view name,
                            int n, int input_unit, int list_unit);

// One control record per layer, layers 1 to nlay in order, after one blank line.
void UTIL_READ_REAL_ARRAY_3D(FileLayerData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int nlay, int input_unit, int list_unit);

// Pre-pass reader: reads the control record and its headings, but values only
// when they stand in the package file itself (location = input_unit); arrays
// in other files keep what they held, and nothing is opened. The layer number
// is accepted and not used.
void UTIL_READ_REAL_ARRAY_PREPASS(FileLayerData& s, std::span<float> values, std::string_view name,
                                  int nrow, int ncol, int layer, int input_unit, int list_unit);

// The place of the control record of the last array read ("File m.bcf,
// line 6"), where the checks of its values refuse them. A real value that
// is not a finite number is refused there by the readers themselves.
std::string last_array_place();

}  // namespace pelorin
