// Concentration output (see tra1_output.hpp).
#include "transport/tra1_output.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "boundaries/wl5.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/printers.hpp"

namespace pelorin {

namespace tra1_output_detail {

// The listing records of this file pass through here, so each write status is handed to
// check_write instead of being dropped.
template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// The sign of CONC_PRINT_FORMAT picks the layout and its size picks the format: -12 prints in
// strips with format 12, while 12 prints wrapped with format 12. Zero takes the wrapped branch.
void print_values(const SharedData& s, std::span<const float> values, std::string_view label, int ncol, int nrow,
                  int layer) {
    const int c = s.CONC_PRINT_FORMAT;
    if (c < 0)
        UTIL_PRINT_LAYER_STRIPS(values, label, s.KSTP, s.KPER, ncol, nrow, layer, -c, s.LIST_UNIT);
    else
        UTIL_PRINT_LAYER_WRAP(values, label, s.KSTP, s.KPER, ncol, nrow, layer, c, s.LIST_UNIT);
}

// One array saved on `unit` in the concentration save format (binary
// records when none is given).
void save_values(const SharedData& s, std::span<const float> values, std::string_view label, int ncol, int nrow,
                 int layer, int unit) {
    save_layer_array(values, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, ncol, nrow, layer, unit, s.CONC_SAVE_FORMAT,
                     s.CONC_SAVE_LABEL_FLAG);
}

// The number of dashes comes from the caller and is not measured from the title, so a changed
// title needs its count changed at the call. The species number adds three characters (I3) to the
// title's width.
void heading(const SharedData& s, std::string_view title, int dashes, int species) {
    list(s, "()");
    list(s, "(10X,A,I3)", std::string(title), species);
    list(s, "(10X,A)", std::string(static_cast<std::size_t>(dashes), '-'));
    list(s, "(1X)");
}

// The layer passes shared by the mobile, immobile-domain, immobile-species
// and NAPL outputs: column `column` of `values` (leading dimension ld).
void layer_passes(SharedData& s, DoubleView values, int ld, int column, std::string_view label,
                  std::string_view save_record) {
    // One layer at a time is copied into a 4-byte buffer. With ld 1000, 200 cells per layer,
    // column 2 and layer 3, the base is 1000 + 400 = 1400, so the layer is elements 1401 to 1600
    // of the array.
    const int per_layer = s.NCOL * s.NROW;
    std::vector<float> buff(static_cast<std::size_t>(per_layer));
    auto fill = [&](int k) {
        const std::size_t base = static_cast<std::size_t>(column - 1) * ld + static_cast<std::size_t>(k - 1) * per_layer;
        for (int m = 1; m <= per_layer; ++m) buff[m - 1] = static_cast<float>(values.get(base + m));
    };
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, 5) == 0) continue;
        fill(k);
        print_values(s, buff, label, s.NCOL, s.NROW, k);
    }
    // The print pass is already complete here, so a save unit below 1 suppresses the saved records
    // but not the listing.
    if (s.CONC_SAVE_UNIT < 1) return;
    bool noticed = false;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, 6) <= 0) continue;
        // The notice precedes the first layer that is really saved, and it is left out when no
        // layer has its save flag set.
        if (!noticed) {
            list(s, save_record, s.CONC_SAVE_UNIT, s.KSTP, s.KPER);
            noticed = true;
        }
        // The buffer still holds the last layer printed or saved, so it has to be filled again for
        // this one.
        fill(k);
        save_values(s, buff, label, s.NCOL, s.NROW, k, s.CONC_SAVE_UNIT);
    }
}

// The leading '0' is the Fortran carriage control for a double-spaced line.
constexpr std::string_view CONC_SAVE_RECORD =
    "('0','CONC WILL BE SAVED ON UNIT',I3,' AT END OF TIME STEP',1X,I8,', STRESS PERIOD',I8)";

// The result is itself a format, and the given word ends up inside one of its quoted literals, so
// it must not contain an apostrophe.
std::string surface_notice(std::string_view what) {
    return "(1X/1X,'" + std::string(what) + " CONCS WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I8,"
           "', STRESS PERIOD',I8)";
}

}  // namespace tra1_output_detail

using namespace tra1_output_detail;

// Each branch returns exactly two characters; the fixed width of the record labels depends on
// that.
std::string tra1_species_field(int species) {
    if (species >= 1 && species <= 9) return std::to_string(species) + " ";
    if (species >= 10 && species <= 35) return std::to_string(species);
    return "? ";
}

namespace tra1_output_detail {

// stem, padded to fit, + the first `letters` letters of "SPECIES" + " " +
// the species field: 16 characters in all.
std::string species_label(std::string_view stem, std::size_t letters, int species) {
    // The widths add up to 13 - letters + letters + 1 + 2 = 16. The resize pads a short stem and
    // cuts a long one: "OLF CONC" with four letters and species 3 becomes "OLF CONC SPEC 3 ".
    std::string label(stem);
    label.resize(13 - letters, ' ');
    return label + std::string("SPECIES").substr(0, letters) + " " + tra1_species_field(species);
}

}  // namespace tra1_output_detail

std::string tra1_layer_label(std::string_view stem8, int species) {
    return tra1_output_detail::species_label(stem8, 5, species);
}

std::string tra1_domain_label(std::string_view stem9, int species) {
    return tra1_output_detail::species_label(stem9, 4, species);
}

// The species number doubles as the column number, so the array must hold its species in order
// from column 1.
void TRA1_SAVE_CONC(SharedData& s, DoubleView values, int ld, int species, std::string_view label) {
    layer_passes(s, values, ld, species, label, CONC_SAVE_RECORD);
}

// The well values are gathered in two shapes in one pass over the wells: a layer-by-well table for
// the listing and a plain node list for the saved record.
void TRA1_SAVE_FWL5_CONC(SharedData& s, int species) {
    const int wells = s.MXFWEL5;
    // The entry of the last well is read next, so a table shorter than the number of wells ends
    // the output here.
    if (wells < 1 || s.LENDFWL5.size() < static_cast<std::size_t>(wells)) return;
    const int nodes = s.LENDFWL5[static_cast<std::size_t>(wells) - 1];
    std::vector<float> buff1d(static_cast<std::size_t>(std::max(nodes, 0)), 0.0f);
    // Layers that a well does not reach keep the value 0 in the printed table.
    std::vector<float> table(static_cast<std::size_t>(s.NLAY) * wells, 0.0f);
    const std::string label = tra1_domain_label("WL5 CONC", species);
    const int row = s.well_output_row();
    const int print = s.ioflg(row, 5), save = s.ioflg(row, 6);
    if (print == 0 && save == 0) return;
    // In the concentration columns the well nodes follow the subsurface, overland and channel
    // nodes.
    const int offset = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    int m = 0;
    for (int w = 1; w <= wells; ++w) {
        int k1 = 0, k2 = 0;
        WL5_WELL_LAYER_RANGE(s, w, k1, k2);
        for (int k = k1; k <= k2; ++k) {
            // LENDFWL5 holds the last node of the well, and its layers are counted back from
            // there. With last node 10 and layers 2 to 4, the layers read nodes 8, 9 and 10.
            const float v = static_cast<float>(s.conc(offset + s.LENDFWL5[w - 1] - (k2 - k), species));
            if (k >= 1 && k <= s.NLAY) table[static_cast<std::size_t>(w - 1) * s.NLAY + k - 1] = v;
            // The counter m also advances when a value does not fit, so values beyond the node
            // count are dropped and the list is not overrun.
            if (m < nodes) buff1d[static_cast<std::size_t>(m)] = v;
            ++m;
        }
    }
    // The table is printed as a single layer with the model layers as columns and the wells as
    // rows.
    if (print != 0) print_values(s, table, label, s.NLAY, wells, 1);
    // A negative head unit switches the well save off, 0 sends it to the concentration unit and a
    // positive value names its own unit. CONC_SAVE_UNIT must be above 0 even in that last case.
    if (s.CONC_SAVE_UNIT > 0 && s.WL5_HEAD_SAVE_UNIT >= 0 && save != 0) {
        const int unit = s.WL5_HEAD_SAVE_UNIT == 0 ? s.CONC_SAVE_UNIT : s.WL5_HEAD_SAVE_UNIT;
        list(s, surface_notice("FWL5"), unit, s.KSTP, s.KPER);
        // On the concentration unit in its save format; the wells' own head
        // unit takes binary records.
        if (unit == s.CONC_SAVE_UNIT)
            save_values(s, buff1d, label, nodes, 1, 1, unit);
        else
            UTIL_SAVE_LAYER_ARRAY(buff1d, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, nodes, 1, 1, unit);
    }
}

void TRA1_OUTPUT(SharedData& s, TransportPackage& p, int species, int print_switch) {
    if (print_switch != 0) {
        if (s.IDUAL != 0) {
            heading(s, "CONCENTRATION IN IMMOBILE DOMAIN FOR SPECIES", 47, species);
            // The immobile array has a row for the subsurface cells alone, whereas the mobile
            // columns below also carry the overland, channel and well nodes; hence the two
            // different leading dimensions.
            TRA1_SAVE_CONC(s, p.CONC_IMMOBILE(s), s.SUBSURFACE_NODE_COUNT, species,
                           tra1_layer_label("CONC IM ", species));
            heading(s, "CONCENTRATION IN MOBILE DOMAIN FOR SPECIES", 44, species);
        } else {
            heading(s, "CONCENTRATION OUTPUT FOR SPECIES", 37, species);
        }
        TRA1_SAVE_CONC(s, s.CONC(), s.TOTAL_NODE_COUNT, species, tra1_layer_label("CONC  M ", species));

        const int per_layer = s.NCOL * s.NROW;
        if (s.OLF_NODE_COUNT > 0) {
            const std::string label = tra1_domain_label("OLF CONC", species);
            const int row = s.overland_output_row();
            const int print = s.ioflg(row, 5), save = s.ioflg(row, 6);
            // With both flags 0 the buffer is neither allocated nor filled.
            if (print != 0 || save != 0) {
                std::vector<float> buff(static_cast<std::size_t>(per_layer));
                // The overland nodes are taken as one full grid layer that starts right after the
                // subsurface nodes.
                for (int m = 1; m <= per_layer; ++m)
                    buff[m - 1] = static_cast<float>(s.conc(s.SUBSURFACE_NODE_COUNT + m, species));
                if (print != 0) print_values(s, buff, label, s.NCOL, s.NROW, 1);
                if (s.CONC_SAVE_UNIT > 0 && save != 0) {
                    list(s, surface_notice("OVERLAND"), s.CONC_SAVE_UNIT, s.KSTP, s.KPER);
                    save_values(s, buff, label, s.NCOL, s.NROW, 1, s.CONC_SAVE_UNIT);
                }
            }
        }
        // The channel nodes follow the overland nodes and are written as one row of MXCHN columns.
        if (s.MXCHN > 0) {
            const std::string label = tra1_domain_label("CHF CONC", species);
            const int row = s.channel_output_row();
            const int print = s.ioflg(row, 5), save = s.ioflg(row, 6);
            if (print != 0 || save != 0) {
                std::vector<float> chf_work(static_cast<std::size_t>(s.MXCHN));
                for (int k = 1; k <= s.MXCHN; ++k)
                    chf_work[k - 1] = static_cast<float>(s.conc(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + k, species));
                if (print != 0) print_values(s, chf_work, label, s.MXCHN, 1, 1);
                if (s.CONC_SAVE_UNIT > 0 && save != 0) {
                    list(s, surface_notice("CHANNEL"), s.CONC_SAVE_UNIT, s.KSTP, s.KPER);
                    save_values(s, chf_work, label, s.MXCHN, 1, 1, s.CONC_SAVE_UNIT);
                }
            }
        }
        if (s.MXFWEL5 > 0) TRA1_SAVE_FWL5_CONC(s, species);
    }
    // Written whatever the print switch is; '1' is the Fortran carriage control for a new page.
    list(s, "('1')");
}

void TRA1_OUTPUT_IMMOBILE(SharedData& s, DoubleView values, int ld, int j, int print_switch) {
    if (print_switch != 0) {
        heading(s, "CONCENTRATION OUTPUT FOR IMMOBILE SPECIES", 41, j);
        layer_passes(s, values, ld, j, tra1_layer_label("IMMOBILE", j), CONC_SAVE_RECORD);
    }
    list(s, "('1')");
}

// The saturation has no species, so column 1 is the whole array, and the label is spelled out at
// its full 16 characters.
void TRA1_SAVE_NAPL(SharedData& s, DoubleView napl_saturation) {
    layer_passes(s, napl_saturation, s.SUBSURFACE_NODE_COUNT, 1, " NAPL SATURATION",
                 "('0','NAPL SATURATION WILL BE SAVED ON UNIT',I3,' AT END',1X,'OF TIME STEP ',I8,"
                 "', STRESS PERIOD',I8)");
}

}  // namespace pelorin
