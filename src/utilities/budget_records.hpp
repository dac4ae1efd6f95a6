#pragma once
// The unformatted records that later runs and other programs read: the
// layer-array record pair, its formatted twin, the full-array and compact
// cell-by-cell budget records with their list entries, and the
// one-dimensional budget record. 4-byte integers and reals, little-endian,
// 8-byte times written as 4-byte reals, labels of exactly 16 characters.
// The writers never open or close a unit; its framing (raw or with length
// markers) was chosen when it was opened. A failed write stops the run.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utilities/file_layer_data.hpp"

namespace pelorin {

// Header (step, period, period time, total time, label, ncol, nrow, layer:
// 44 bytes) and the ncol x nrow values. Prints nothing.
void UTIL_SAVE_LAYER_ARRAY(std::span<const float> values, std::string_view label, int kstp, int kper,
                           double pertim, double totim, int ncol, int nrow, int layer, int unit);
// Text twin: an optional header line, then each row under |format| (20 characters).
void UTIL_SAVE_LAYER_ARRAY_FORMATTED(std::span<const float> values, std::string_view label, int kstp,
                                     int kper, double pertim, double totim, int ncol, int nrow,
                                     int layer, int unit, std::string_view format, int header_flag);
// The layer saver of an output-control save format: binary records for a
// blank format, the text twin for any other.
void save_layer_array(std::span<const float> values, std::string_view label, int kstp, int kper, double pertim,
                      double totim, int ncol, int nrow, int layer, int unit, std::string_view save_format,
                      int header_flag);

// Full-array record; its first record carries the two times only while
// BUDGET_HEADER_OPTION is 0. The notice is always written to list_unit.
void UBUDSV(FileLayerData& s, int kstp, int kper, std::string_view label, int unit,
            std::span<const float> buffer, int ncol, int nrow, int nlay, int list_unit, double pertim,
            double totim);
// Compact forms (negative layer count, then type code and the three times).
// Their notices are written only when list_unit is above 0.
void UBDSV1(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            int ncol, int nrow, int nlay, int list_unit, double delt, double pertim, double totim);
// Type 2: the caller then writes exactly list_count UTIL_BUDGET_LIST_ENTRY records.
void UBDSV2(int kstp, int kper, std::string_view label, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim);
void UTIL_BUDGET_LIST_ENTRY(int unit, int ncol, int nrow, int column, int row, int layer, float value);
// Option 1: type 4, the first layer of the buffer; otherwise type 3, the
// indicator array and the buffer value at each column, row and indicated layer.
void UBDSV3(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            std::span<const std::int32_t> layer_indicator, int option, int ncol, int nrow, int nlay,
            int list_unit, double delt, double pertim, double totim);
// Type 5: the caller then writes exactly list_count UTIL_BUDGET_LIST_ENTRY_AUX records.
void UBDSV4(int kstp, int kper, std::string_view label, int aux_count,
            std::span<const std::string> aux_names, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim);
// Cell number, value and aux_count values of |list_row| from the 1-based
// position |first_aux|.
void UTIL_BUDGET_LIST_ENTRY_AUX(int unit, int ncol, int nrow, int column, int row, int layer,
                                float value, std::span<const float> list_row, int aux_count,
                                int first_aux);

// One-dimensional budget record (n columns, one row, one layer); with a unit
// of 0 or below the values are printed on list_unit instead.
void UTIL_SAVE_1D_BUDGET(FileLayerData& s, int kstp, int kper, std::string_view label, int unit,
                         std::span<const float> values, int n, int list_unit, double pertim,
                         double totim);

}  // namespace pelorin
