/*
 * Serves packages that act on one cell per vertical column, with arrays indexed by areal_column.
 * Rates per unit area are turned into volumes, integer arrays are range-checked, and the
 * evapotranspiration cell is picked and its flow added to HDIAG and RHS. areal_et_node builds on
 * areal_et_layer, and areal_to_volumetric on areal_column_width, which may rewrite the shared
 * DELC. The remaining helpers open input units and read species fractions.
 */
#include "boundaries/areal_columns.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/opener.hpp"
#include "utilities/word_parser.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

float areal_column_width(SharedData& s, int i, int j) {
    // A reference, so the axisymmetric assignment below changes DELC itself for later users.
    // NODE_RADIUS is indexed by j alone, which gives every row of a column the same ring width.
    float& delc = s.DELC()(static_cast<std::size_t>(areal_column(s, i, j)));
    if (s.AXISYMMETRIC_FLAG >= 1) delc = BCF4_TWO_PI * s.NODE_RADIUS()(static_cast<std::size_t>(j));
    return delc;
}

void areal_to_volumetric(SharedData& s, View<float> values) {
    const View<float> delr = s.DELR();
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const auto c = static_cast<std::size_t>(areal_column(s, i, j));
            const float width = areal_column_width(s, i, j);
            // Scaled in place: a second call on the same array would multiply by the area again,
            // so call it once per set of newly read rates.
            values(c) = values(c) * delr(c) * width;
        }
    }
}

void areal_check_column_values(const SharedData& s, View<std::int32_t> values, const char* package,
                               const char* name, int low, int high, const char* high_name) {
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int v = values(static_cast<std::size_t>(areal_column(s, i, j)));
            if (v >= low && v <= high) continue;
            refuse_layout(s, last_array_place(),
                          "(1X,/1X,A,1X,A,' AT ROW',I8,', COLUMN',I8,': VALUE',I8,' IS OUTSIDE',I8,' TO ',A,'(',I8,')')",
                          std::string(package), std::string(name), i, j, v, low, std::string(high_name), high);
        }
    }
}

int areal_et_layer(SharedData& s, int option, View<std::int32_t> layers, int i, int j) {
    if (option == 1) return 1;
    if (option == 2) return layers(static_cast<std::size_t>(areal_column(s, i, j)));
    const View<std::int32_t> ibound = s.IBOUND();
    for (int layer = 1; layer <= s.NLAY; ++layer)
        if (ibound(static_cast<std::size_t>(s.node(layer, i, j))) != 0) return layer;
    return 1;
}

int areal_et_node(SharedData& s, int option, View<std::int32_t> layers, int i, int j) {
    const int layer = areal_et_layer(s, option, layers, i, j);
    // With option 2 the layer comes straight from the array, so it is tested before it is used to
    // index IBOUND.
    if (layer < 1 || layer > s.NLAY) return 0;
    const int n = s.node(layer, i, j);
    return s.IBOUND()(static_cast<std::size_t>(n)) > 0 ? n : 0;
}

void areal_add_linearised(SharedData& s, int n, double q, double d, double h) {
    const auto k = static_cast<std::size_t>(n);
    float& hdiag = s.HDIAG()(k);
    float& rhs = s.RHS()(k);
    hdiag = static_cast<float>(static_cast<double>(hdiag) + d);
    // At a new head h' the two terms stand for the flow q + d (h' - h). With q = -2, d = -0.5 and
    // h = 10, RHS gains -3, and -0.5 * 10 + 3 gives back -2.
    rhs = static_cast<float>(static_cast<double>(rhs) - q + d * h);
}

void areal_open_unit(SharedData& s, int unit, const char* prompt, const char* type, int status_code, int form_code) {
    if (!fio::is_connected(unit)) UTIL_OPEN_FILE(s, blank_padded(prompt, 45), type, status_code, form_code, unit);
}

void areal_read_species_fractions(SharedData& s, int unit, const char* title, int dashes, View<float> kept,
                                  const InputItem* item) {
    std::vector<float> fractions(static_cast<std::size_t>(std::max(s.NSPECI, 0)));
    fio::check_read(fio::read(unit, "(200F10.0)", std::span<float>(fractions)));
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,/10X,A,/10X,A)", std::string(title),
                                std::string(static_cast<std::size_t>(dashes), '-')));
    fio::check_write(write_numbered_values(s.LIST_UNIT, "(200(1X,G10.3))", fractions));
    // Fractions beyond the size of `kept` are printed but neither stored nor checked.
    const std::size_t n = std::min(fractions.size(), kept.size());
    std::copy_n(fractions.begin(), n, kept.begin());
    if (item == nullptr) return;
    for (std::size_t k = 0; k < n; ++k)
        check_input_value_at(s, input_place(unit), *item, static_cast<double>(fractions[k]),
                             std::string(item->name) + " " + std::to_string(k + 1));
}

}  // namespace pelorin
