#pragma once
// Helpers of the areal packages (recharge, evapotranspiration and its
// segmented form), which act on one cell of every vertical column: the
// per-column arrays are NCOL x NROW, column fastest, 1-based.
#include <cstdint>
#include <span>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// 1-based position of column (row i, column j) in the per-column arrays.
inline int areal_column(const SharedData& s, int i, int j) { return (i - 1) * s.NCOL + j; }

// DELC of column (row i, column j); axisymmetric runs first store the ring
// width 2 pi r of the column into it.
float areal_column_width(SharedData& s, int i, int j);

// Rates per unit area times the cell area DELR x DELC, in 4-byte arithmetic
// (axisymmetric runs store the ring widths into DELC on the way).
void areal_to_volumetric(SharedData& s, View<float> values);

// Stops the run at the first value of an integer per-column array outside
// low..high, naming the place of the array (the last one read), the
// package, the array, the column and the value.
void areal_check_column_values(const SharedData& s, View<std::int32_t> values, const char* package,
                               const char* name, int low, int high, const char* high_name);

// Layer of the evapotranspiration cell of column (i, j): option 1 the top
// layer, option 2 the layer of the column in `layers`, option 3 the first
// layer from the top whose IBOUND is not 0 (layer 1 when all are 0).
int areal_et_layer(SharedData& s, int option, View<std::int32_t> layers, int i, int j);
// Node of that cell when it takes part (IBOUND above 0), else 0.
int areal_et_node(SharedData& s, int option, View<std::int32_t> layers, int i, int j);

// HDIAG += d and RHS += d h - q at cell n (q a flow into the cell), in
// 8-byte arithmetic stored as 4-byte values.
void areal_add_linearised(SharedData& s, int n, double q, double d, double h);

// Opens the unit through the opener unless it is connected already; the
// prompt is blank-padded to 45 characters.
void areal_open_unit(SharedData& s, int unit, const char* prompt, const char* type, int status_code, int form_code);

// Reads NSPECI fractions of species mass removed with the water (10
// characters each, up to 200 to a line), prints them under the title and a
// rule of `dashes` dashes, and keeps them in `kept` as far as it reaches;
// with an item, the kept ones are checked against its domain (named
// "<item> <species>").
void areal_read_species_fractions(SharedData& s, int unit, const char* title, int dashes, View<float> kept,
                                  const InputItem* item = nullptr);

inline std::span<float> span_of(View<float> v) { return {v.data(), v.size()}; }
inline std::span<std::int32_t> span_of(View<std::int32_t> v) { return {v.data(), v.size()}; }

}  // namespace pelorin
