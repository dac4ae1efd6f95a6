#pragma once
// Readers of the records an earlier flow run saved, for transport on saved
// flows: one layer-array record (heads), one full-array budget record of the
// grid or of the overland plane, one budget record of a boundary package,
// and one one-dimensional channel record.
//
// Every reader announces the record on the listing, reads its first record,
// checks it in the order step, size, label, and only then reads the values.
// A mismatch prints its lines on the listing, the first after the place of
// the first record (" File c.cbb, record 3: ERROR: NAME OF FLOW TERMS DOES
// NOT MATCH"), and stops the run (status 1); the end of the file or a short
// record stops it through the file layer, with a line that names the record
// and the flow terms being read (" In reading the first record of the saved
// flow terms "   CONSTANT HEAD"").
// Budget records carry the period and total times in their first record
// only while header_option (BUDGET_HEADER_OPTION of the flow package input)
// is 0; layer-array records always carry them. The times are read and not
// compared.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelorin {

// The first record the readers read last.
struct SavedRecordHeader {
    int kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string label;
    int n1 = 0, n2 = 0, n3 = 0;   // columns, rows, layers (layer number; count and 1, 1 for 1-D records)
};
const SavedRecordHeader& last_saved_record_header();

// One layer-array record into layer `layer` of values (ncol x nrow x nlay,
// column fastest). Echo "Y" or "y" prints the layer read.
void UTIL_READ_SAVED_ARRAY_TIMED(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                                 std::string_view label, std::span<float> values, char echo, int layer);

// One full-array budget record of ncol x nrow x nlay values.
void UTIL_READ_BUDGET_RECORD_GW(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                                std::string_view label, std::span<float> values, char echo, int header_option);

// The same without echo, then the count of non-zero values against
// expected_count (0 or less: not compared): more stops the run, fewer
// prints a line and goes on.
void UTIL_READ_BUDGET_RECORD(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                             std::string_view label, std::span<float> values, int expected_count,
                             int header_option);

// One one-dimensional channel record of n values, with the count check as above.
void CHF1_READ_SAVED_FLOWS(int unit, int list_unit, int n, int kper, int kstp, std::string_view label,
                           std::span<float> values, int expected_count, int header_option);

// A saved record that does not fit the run, as the lines `formatted` of the
// reader's layout say: they go to the listing, the first after the place of
// the record last read on `unit` (refuse_input_lines), and the run stops.
[[noreturn]] void refuse_saved_record(int unit, int list_unit, const std::string& formatted);

// The number of values that are not zero (NaN is not counted).
int saved_nonzero_count(std::span<const float> values);

}  // namespace pelorin
