#pragma once
// The older family of two-dimensional array readers, beside the array
// readers of array_readers.hpp and independent of them. Each reads a
// fixed-column control record (columns 1-10 location code, 11-20 constant,
// 21-40 format text, 41-50 print code), then the array as the location
// code says:
//     0        every element is the constant; nothing else is read
//     100      one row per read from the input unit, with the format text
//     101      blocks: a count, then per block first row, last row, first
//              column, last column and value (free form)
//     102      zones: a count (at most 200), the zone values, then the zone
//              number of every cell, one row per read with the format text;
//              zone number 0 gives 0
//     103      the whole array in free form from the input unit
//     other >0 one row per read from the unit of that number
//     <0       unformatted from the unit of the absolute value: one record
//              skipped, then the array as one record
// A nonzero constant multiplies the values read. Block rectangles and zone
// numbers outside the array or the zone count stop the run.
//
// A unit that is not connected is opened through UTIL_OPEN_ARRAY_FILE under
// the readers' own file name, which nothing sets: such an open fails, and
// the run stops after its message. Arrays are column fastest; |name| is the
// 24-character array name of the headings.
#include <cstdint>
#include <span>
#include <string_view>

#include "utilities/views.hpp"

namespace pelorin {

constexpr int LEGACY_MAX_ZONES = 200;

void IARRAY(std::span<std::int32_t> values, std::string_view name, int nrow, int ncol, int layer,
            int input_unit, int list_unit);
// Prints the array (for a print code of 0 or above) with the transport array printer.
void RARRAY(std::span<float> values, std::string_view name, int nrow, int ncol, int layer, int input_unit,
            int list_unit);
// 8-byte values throughout; they may sit at a 4-byte boundary inside X.
void DARRAY(DoubleView values, std::string_view name, int nrow, int ncol, int layer, int input_unit,
            int list_unit);

// Connects a file to |unit|'s absolute value: formatted for a positive unit,
// unformatted records for a negative one; status code 1 or more "OLD", below
// 0 "NEW", 0 "UNKNOWN"; then rewinds it. Unit 0, and an open that fails,
// print their message on the console and stop the run.
void UTIL_OPEN_ARRAY_FILE(int unit, int status_code, std::string_view file_name);

}  // namespace pelorin
