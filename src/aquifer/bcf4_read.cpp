// Static input of the flow package: the grid widths, anisotropy, layer
// properties and elevations, soil parameters and mobile fractions; then the
// initial saturations, the base copies of the time-varying properties, the
// interblock conductances and the air-phase base storage.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_saturation.hpp"
#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {
namespace {

// The cells of one slab of an array, as the array readers take them.
std::span<float> slab_span(View<float> array, int slab, int nrc) {
    // Slabs count from 1. With nrc = 12, slab 3 covers the elements at offsets 24 to 35. The span
    // is a view into the array, so writes through it change the array itself.
    return {array.data() + static_cast<std::size_t>(slab - 1) * nrc, static_cast<std::size_t>(nrc)};
}

// Reads the arrays and refuses a value outside its item's domain right
// after each array: in a layer array the layer k is named, in a grid array
// (DELR or DELC of a curvilinear grid) no layer, in a list the entry.
struct Reader {
    SharedData& s;
    int unit;
    int nrc;
    // The slab and k are separate because some arrays hold only the layers that need them: the
    // slab says where the values go, k is the model layer handed to the reader and the check.
    void layer(View<float> array, int slab, std::string_view label, int k, const InputItem& item) const {
        const std::span<float> values = slab_span(array, slab, nrc);
        UTIL_READ_REAL_ARRAY_2D(s, values, label, s.NROW, s.NCOL, k, unit, s.LIST_UNIT);
        check_input_array(s, item, k, values, s.NROW, s.NCOL);
    }
    // Fills slab 1 with one value per cell. The reader gets layer 1, while the check gets 0, which
    // stands for no layer.
    void grid(View<float> array, std::string_view label, const InputItem& item) const {
        const std::span<float> values = slab_span(array, 1, nrc);
        UTIL_READ_REAL_ARRAY_2D(s, values, label, s.NROW, s.NCOL, 1, unit, s.LIST_UNIT);
        check_input_array(s, item, 0, values, s.NROW, s.NCOL);
    }
    // Callers may pass a longer work array; only its first n elements are read and checked, so n
    // must not exceed its size.
    void list(std::span<float> values, std::string_view label, int n, const InputItem& item) const {
        const std::span<float> read = values.first(static_cast<std::size_t>(n));
        UTIL_READ_REAL_ARRAY_1D(s, read, label, n, unit, s.LIST_UNIT);
        check_input_list(s, item, read);
    }
};

// The reads follow the order of the items in the input, so moving one shifts all that come after
// it. BUFF serves as scratch space for the one-dimensional lists, and its former contents are
// lost.
void read_grid_and_anisotropy(SharedData& s, const Bcf4Package& p, const Reader& in) {
    View<float> buff = s.BUFF();
    View<float> delr = s.DELR();
    View<float> delc = s.DELC();
    View<float> anisotropy = s.ANISOTROPY();
    const int nrc = in.nrc;
    if (s.AXISYMMETRIC_FLAG > 0) {
        in.list({buff.data(), buff.size()}, "                    DELR", s.NCOL, bcf4_items::DELR);
        View<float> radius = s.NODE_RADIUS();
        // Radius of each column's node, half a width in from the axis for the first and then from
        // centre to centre. Widths 2, 4 and 6 give radii 1, 4 and 9.
        radius(1) = 0.5f * buff(1);
        for (int j = 2; j <= s.NCOL; ++j) radius(j) = radius(j - 1) + 0.5f * (buff(j - 1) + buff(j));
        // DELR is stored per cell, so the width of a column is repeated in every row.
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) delr((i - 1) * s.NCOL + j) = buff(j);
        }
        for (int n = 1; n <= nrc * s.NLAY; ++n) anisotropy(n) = 1.0f;
        // An axisymmetric grid takes neither anisotropy nor DELC from the input. DELC is not set
        // here; the variably saturated storage terms form it from the node radius.
        return;
    }
    if (p.ANISOTROPY_BY_CELL_FLAG == 0) {
        in.list({buff.data(), buff.size()}, "COLUMN TO ROW ANISOTROPY", s.NLAY, bcf4_items::ANISOTROPY);
        // The list holds one factor per layer, which is spread over the nrc cells of that layer.
        std::vector<float> values(buff.begin(), buff.begin() + s.NLAY);
        for (int k = 1; k <= s.NLAY; ++k) {
            for (int c = 1; c <= nrc; ++c) anisotropy((k - 1) * nrc + c) = values[k - 1];
        }
    } else {
        for (int k = 1; k <= s.NLAY; ++k) in.layer(anisotropy, k, "COLUMN TO ROW ANISOTROPY", k, bcf4_items::ANISOTROPY);
    }
    if (p.CURVILINEAR_GRID_FLAG == 0) {
        in.list({buff.data(), buff.size()}, "                    DELR", s.NCOL, bcf4_items::DELR);
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) delr((i - 1) * s.NCOL + j) = buff(j);
        }
        in.list({buff.data(), buff.size()}, "                    DELC", s.NROW, bcf4_items::DELC);
        // Here the row index picks the value: DELC varies by row and is repeated along the
        // columns, the reverse of DELR.
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) delc((i - 1) * s.NCOL + j) = buff(i);
        }
    } else {
        in.grid(delr, "                    DELR", bcf4_items::DELR);
        in.grid(delc, "                    DELC", bcf4_items::DELC);
    }
}

// Works in place, so it must run just once for a slab, after the read. The domain check has by
// then seen the elevations as they were entered.
void subtract_datum(const SharedData& s, View<float> array, int slab, int nrc) {
    for (float& v : slab_span(array, slab, nrc)) v -= s.DATUM_ADJUSTMENT;
}

// Multiplies cell by cell in place; a second call would apply the factor twice. The slab numbers
// may differ, since the factor can have a slab for each layer while the scaled array has fewer.
void scale_slab(View<float> array, int slab, View<float> factor, int factor_slab, int nrc) {
    std::span<float> a = slab_span(array, slab, nrc);
    std::span<float> f = slab_span(factor, factor_slab, nrc);
    for (int c = 0; c < nrc; ++c) a[c] *= f[c];
}

void read_soil_parameters(SharedData& s, const Bcf4Package& p, const Reader& in, int k, int soil_slab) {
    const int code = s.SOIL_FUNCTION_CODE;
    if (is_tabular_soil_code(code)) {
        // With no table entries nothing is read, and the input stays where it is.
        if (s.SOIL_TABLE_SIZE <= 0) return;
        View<float> table = p.SOIL_TABLE(s);
        static constexpr std::string_view labels[3] = {"  TABULAR RETENTION HEAD", "   TABULAR RETENTION SAT",
                                                       "    TABULAR RETENTION Kr"};
        static constexpr const InputItem* items[3] = {&bcf4_items::TABLE_HEAD, &bcf4_items::TABLE_SAT,
                                                      &bcf4_items::TABLE_KR};
        // The input gives head, saturation and Kr together for each entry, whereas storage keeps
        // each quantity in a plane of its own. Swapping the two loops would read the arrays in the
        // wrong order.
        for (int entry = 1; entry <= s.SOIL_TABLE_SIZE; ++entry) {
            for (int plane = 0; plane < 3; ++plane) {
                // Each plane has SOIL_TABLE_SIZE entries of NLAY slabs. With 10 entries and 3
                // layers, entry 2 of the saturation plane for soil slab 1 lands in slab (10 + 2 -
                // 1) * 3 + 1 = 34.
                const int slab = (plane * s.SOIL_TABLE_SIZE + entry - 1) * s.NLAY + soil_slab;
                in.layer(table, slab, labels[plane], k, *items[plane]);
            }
        }
        return;
    }
    in.layer(p.SOIL_ALPHA(s), soil_slab, "ALPHA PARAMETER FOR SOIL", k, bcf4_items::SOIL_ALPHA);
    in.layer(p.SOIL_BETA(s), soil_slab, " BETA PARAMETER FOR SOIL", k, bcf4_items::SOIL_BETA);
    in.layer(p.SOIL_RESIDUAL_SAT(s), soil_slab, "      RES. SAT. FOR SOIL", k, bcf4_items::SOIL_RESIDUAL_SAT);
    // The parameters from here on are in the input only for the codes tested, so a changed
    // condition also changes what the next read finds.
    if (code == 2 || code == 12)
        in.layer(p.SOIL_BROOKS_COREY_N(s), soil_slab, "BROOKS-COREY N. FOR SOIL", k, bcf4_items::SOIL_BROOKS_COREY_N);
    if (code == 4) {
        in.layer(p.SOIL_S_STAR(s), soil_slab, "  S_star for compound Kr", k, bcf4_items::SOIL_S_STAR);
        in.layer(p.SOIL_D_STAR(s), soil_slab, "  D_star for compound Kr", k, bcf4_items::SOIL_D_STAR);
    }
}

// Air-phase runs carry conductivities of the air: K * VISW / VISG.
void convert_layer_to_air_phase(SharedData& s, const Bcf4Package& p, int k, int bottom_slab, int nrc) {
    auto convert = [&](std::span<float> values) {
        for (float& v : values) v = v * s.VISW / s.VISG;
    };
    convert(slab_span(s.HYD_COND_ROW(), bottom_slab, nrc));
    // The vertical property sits in COND_ROW when conductivities were read and in COND_VERT when
    // leakances were. Only the one that was read is scaled, as a leakance derived later already
    // carries the factor.
    convert(slab_span(p.VERTICAL_K_FLAG != 0 ? s.COND_ROW() : s.COND_VERT(), k, nrc));
}

void read_layers(SharedData& s, Bcf4Package& p, const Reader& in) {
    const int nrc = in.nrc;
    const bool transient = s.ISS == 0;
    // Emptied first, so a layer without a TOP or mobile fraction array keeps an empty place.
    p.top_places.assign(static_cast<std::size_t>(s.NLAY), std::string());
    p.mobile_fraction_places.assign(static_cast<std::size_t>(s.NLAY), std::string());
    for (int k = 1; k <= s.NLAY; ++k) {
        const bool forced = bcf4_is_forced_layer(s, k);
        // A forced layer is read as type 3 whatever its LAYCON says. LAYCON itself is left alone
        // here; convert_top_layer changes it after all layers are read.
        const int type = forced ? 3 : s.LAYCON[k - 1];
        const int kb = BCF4_BOTTOM_SLAB(s, k);
        const int kt = BCF4_TOP_SLAB(s, k);
        const int ks = BCF4_SECONDARY_SLAB(s, k);
        if (transient) in.layer(s.STORAGE_PRIMARY(), k, "    PRIMARY STORAGE COEF", k, bcf4_items::STORAGE_PRIMARY);
        if (bcf4_type_in(type, {1, 3, 4})) {
            in.layer(s.HYD_COND_ROW(), kb, "   HYD. COND. ALONG ROWS", k, bcf4_items::HYD_COND_ROW);
            // COND_ROW is only borrowed for the vertical conductivity, until the leakances and
            // base copies have been taken from it.
            if (p.VERTICAL_K_FLAG != 0)
                in.layer(s.COND_ROW(), k, "VERTICAL HYDRAULIC COND.", k, bcf4_items::VERTICAL_K);
            in.layer(s.BOTTOM(), kb, "                  BOTTOM", k, bcf4_items::BOTTOM);
            subtract_datum(s, s.BOTTOM(), kb, nrc);
        } else {
            // Types 0 and 2 give transmissivity in place of conductivity and bottom, and it is
            // held in COND_COL for the time being.
            in.layer(s.COND_COL(), k, "    TRANSMIS. ALONG ROWS", k, bcf4_items::TRANSMISSIVITY);
            if (p.VERTICAL_K_FLAG != 0)
                in.layer(s.COND_ROW(), k, "VERTICAL HYDRAULIC COND.", k, bcf4_items::VERTICAL_K);
        }
        // The lowest layer has no layer beneath it and so no leakance item. With vertical
        // conductivities the leakances are computed after all layers are in.
        if (k < s.NLAY && p.VERTICAL_K_FLAG == 0)
            in.layer(s.COND_VERT(), k, "VERT HYD COND /THICKNESS", k, bcf4_items::LEAKANCE);
        if (bcf4_type_in(type, {2, 3, 4})) {
            if (transient && !forced)
                in.layer(s.STORAGE_SECONDARY(), ks, "  SECONDARY STORAGE COEF", k, bcf4_items::STORAGE_SECONDARY);
            in.layer(s.TOP(), kt, "                     TOP", k, bcf4_items::TOP);
            p.top_places[static_cast<std::size_t>(k - 1)] = last_array_place();
            subtract_datum(s, s.TOP(), kt, nrc);
        }
        if (bcf4_type_in(type, {1, 3, 4}) && p.IWDFLG != 0)
            in.layer(s.WETDRY(), kb, "        WETDRY PARAMETER", k, bcf4_items::WETDRY);
        if (s.SOIL_FUNCTION_CODE > 0 && type == 3) {
            // A forced layer has no soil parameters in the input, yet its conductivities are still
            // converted below when the code is above 10.
            if (!forced) read_soil_parameters(s, p, in, k, ks);
            if (s.SOIL_FUNCTION_CODE > 10) convert_layer_to_air_phase(s, p, k, kb, nrc);
        }
        // This comes last for the layer because the storage coefficients it scales must already
        // have been read. A forced layer read no secondary storage, so only its primary storage is
        // scaled.
        if (s.IDUAL != 0) {
            View<float> fraction = p.MOBILE_FRACTION(s);
            in.layer(fraction, k, "         MOBILE FRACTION", k, bcf4_items::MOBILE_FRACTION);
            p.mobile_fraction_places[static_cast<std::size_t>(k - 1)] = last_array_place();
            if (transient) {
                scale_slab(s.STORAGE_PRIMARY(), k, fraction, k, nrc);
                if (bcf4_type_in(type, {2, 3, 4}) && !forced) scale_slab(s.STORAGE_SECONDARY(), ks, fraction, k, nrc);
            }
        }
    }
}

// A pseudo-soil top layer of type 1 becomes type 3: its top is set 5 above
// the top of layer 2 and its primary storage becomes its secondary storage.
// The primary storage already carries the mobile fraction of dual-domain
// runs, so the secondary storage takes it once.
void convert_top_layer(SharedData& s, int nrc) {
    if (!bcf4_is_pseudo_soil(s, 1) || s.LAYCON[0] != 1) return;
    fio::check_write(fio::write(s.LIST_UNIT,
                                "(1X,/10X,'***LAYCON OF 1 CHANGED TO 3 FOR LAYAVG OF  40 OR 50***',1X,"
                                "'TOP RAISED BY 5, SF2 MADE FROM SF1')"));
    View<float> top = s.TOP();
    // LAYCON is changed only at the end, so these slab numbers are found with the same layer types
    // as in read_layers.
    const int top1 = BCF4_TOP_SLAB(s, 1);
    const int top2 = BCF4_TOP_SLAB(s, 2);
    for (int c = 1; c <= nrc; ++c) top((top1 - 1) * nrc + c) = top((top2 - 1) * nrc + c) + 5.0f;
    if (s.ISS == 0) {
        View<float> primary = s.STORAGE_PRIMARY();
        View<float> secondary = s.STORAGE_SECONDARY();
        const int ks = BCF4_SECONDARY_SLAB(s, 1);
        // The copy must come before the primary value is overwritten with 0.001, or the storage
        // that was read would be lost.
        for (int c = 1; c <= nrc; ++c) {
            secondary((ks - 1) * nrc + c) = primary(c);
            primary(c) = 0.001f;
        }
    }
    // From here on the layer counts as type 3, so initial_saturations gives it a soil slab. It
    // also makes a repeated call return at the first test.
    s.LAYCON[0] = 3;
}

// Leakance between layers k and k+1 from the vertical conductivities in
// COND_ROW and the layer thicknesses; 0 where either cell is inactive.
void leakance_from_vertical_conductivity(SharedData& s, int nrc) {
    View<float> leakance = s.COND_VERT();
    View<std::int32_t> ibound = s.IBOUND();
    // Each value is stored at the upper cell of its pair, so the slab of the lowest layer is not
    // written.
    for (int k = 1; k < s.NLAY; ++k) {
        for (int c = 1; c <= nrc; ++c) {
            const int n1 = (k - 1) * nrc + c;
            const int n2 = n1 + nrc;
            leakance(n1) = (ibound(n1) == 0 || ibound(n2) == 0) ? 0.0f : BCF4_VERTICAL_LEAKANCE(s, k, c);
        }
    }
}

void initial_saturations(SharedData& s, const Bcf4Package& p) {
    DoubleView saturation = s.SATURATION();
    View<std::int32_t> ibound = s.IBOUND();
    const double no_flow = s.NO_FLOW_HEAD;
    // Inactive cells carry the no-flow head as a marker, and active cells start fully saturated
    // until a layer's own computation replaces that.
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) saturation(n) = ibound(n) == 0 ? no_flow : 1.0;
    const SoilFunctionArrays soil = p.soil_arrays(s);
    const AirPhaseConstants air = p.air_phase(s);
    const std::span<const int> laycon(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY));
    double max_change = 0.0;
    int soil_slab = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[k - 1];
        // Counted before the skip below so the number stays in step with the layers. For types 0,
        // 3, 1, 4 the second layer gets soil slab 1 and the fourth gets 2.
        if (type == 3 || type == 4) ++soil_slab;
        if (!bcf4_type_in(type, {1, 3, 4})) continue;
        // A type-1 layer outside pseudo-soil runs has no top of its own: its
        // active cells keep 1.0 until the first update, which works on the
        // transport elevations.
        const int kt = BCF4_TOP_SLAB(s, k);
        if (kt < 1) continue;
        BCF4_LAYER_SATURATION(k, soil_slab, saturation, s.HNEW(), ibound, s.NCOL, s.NROW, s.NLAY, laycon, s.TOP(),
                              kt, s.BOTTOM(), BCF4_BOTTOM_SLAB(s, k), soil, air, max_change);
    }
}

void copy_slabs(View<float> from, View<float> to, std::size_t n) {
    std::copy(from.begin(), from.begin() + n, to.begin());
}

// Base state of the time-varying material properties: the per-area input
// as read (COND_ROW still holds the vertical conductivity, COND_VERT the
// leakance), the storage coefficients and the starting heads.
void keep_time_varying_bases(SharedData& s, const Bcf4Package& p) {
    const int nodes = s.SUBSURFACE_NODE_COUNT;
    const int nrc = s.NCOL * s.NROW;
    auto base = [&](int at) { return s.ws.x_real(at, nodes); };
    // The conductivity array has NBOT slabs, not one per layer, so fewer elements than nodes may
    // be copied.
    copy_slabs(s.HYD_COND_ROW(), base(p.TMP1_BASE_HYD_COND_AT), static_cast<std::size_t>(nrc * s.NBOT));
    copy_slabs(s.COND_ROW(), base(p.TMP1_BASE_COND_ROW_AT), nodes);
    copy_slabs(s.COND_VERT(), base(p.TMP1_BASE_COND_VERT_AT), nodes);
    if (s.ISS == 0) {   // steady definitions reserve no storage arrays
        copy_slabs(s.STORAGE_PRIMARY(), base(p.TMP1_BASE_STORAGE_PRIMARY_AT), nodes);
        View<float> secondary = s.STORAGE_SECONDARY();
        copy_slabs(secondary, base(p.TMP1_BASE_STORAGE_SECONDARY_AT), secondary.size());
    }
    DoubleView head = s.HNEW();
    DoubleView base_head = s.ws.x_double(p.TMP1_BASE_HEAD_AT, nodes);
    for (int n = 1; n <= nodes; ++n) base_head(n) = static_cast<double>(head(n));
}

}  // namespace

// Leakance per unit area between cell c of layer k and the cell below, from the thickness-weighted
// harmonic mean of their vertical conductivities. COND_ROW must still hold those conductivities, k
// must be below NLAY, and the two thicknesses must not add up to zero.
float BCF4_VERTICAL_LEAKANCE(SharedData& s, int k, int c) {
    const int nrc = s.NCOL * s.NROW;
    View<float> top = s.TOP();
    View<float> bottom = s.BOTTOM();
    View<float> vk = s.COND_ROW();
    const int n1 = (k - 1) * nrc + c;
    const int n2 = n1 + nrc;
    const float t1 = top((BCF4_TOP_SLAB(s, k) - 1) * nrc + c) - bottom((BCF4_BOTTOM_SLAB(s, k) - 1) * nrc + c);
    const float t2 = top((BCF4_TOP_SLAB(s, k + 1) - 1) * nrc + c) - bottom((BCF4_BOTTOM_SLAB(s, k + 1) - 1) * nrc + c);
    // Thicknesses 10 and 20 with conductivities 1 and 2 give 10/1 + 20/2 = 20, over a total of 30,
    // so ke = 1.5.
    const float ke = 1.0f / ((t1 / vk(n1) + t2 / vk(n2)) * (1.0f / (t1 + t2)));
    // Layer 1 enters the flow distance with twice its thickness. With ke = 1.5 and thicknesses 10
    // and 20 the leakance is 3 / 40 = 0.075 for k = 1, and 3 / 30 = 0.1 for a deeper pair.
    const float d = (k == 1) ? 2.0f * t1 : t1;
    return 2.0f * ke / (d + t2);
}

void BCF4_READ_STATIC(SharedData& s, Bcf4Package& p) {
    const int nrc = s.NCOL * s.NROW;
    fio::check_write(fio::write(s.LIST_UNIT,
                                "(1X,/1X,'BCF4 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 4',', 7/9/92',"
                                "' INPUT READ FROM UNIT',I3)",
                                p.unit));
    const Reader in{s, p.unit, nrc};
    read_grid_and_anisotropy(s, p, in);
    if (s.SOIL_FUNCTION_CODE > 10) {
        // With INITW 0 a single slab gives the water table for the whole grid; otherwise a head is
        // read for every cell of every layer. Either one stands in the input ahead of the layer
        // arrays.
        if (s.INITW == 0) {
            in.layer(p.WATER_TABLE_ELEVATION(s), 1, "ELEVATION OF WATER TABLE", 1, bcf4_items::WATER_TABLE_ELEVATION);
        } else {
            View<float> head = p.AMBIENT_WATER_HEAD(s);
            UTIL_READ_REAL_ARRAY_3D(s, {head.data(), head.size()}, "   AMBIENT HEAD IN WATER", s.NROW, s.NCOL, s.NLAY,
                                    p.unit, s.LIST_UNIT);
        }
    }
    read_layers(s, p, in);
    // Must precede the leakances and initial saturations, which both use the raised top or the new
    // layer type.
    convert_top_layer(s, nrc);
    if (p.VERTICAL_K_FLAG != 0) leakance_from_vertical_conductivity(s, nrc);
    if (s.SATURATION_FLAG == 1) initial_saturations(s, p);
    // The copies are taken after the top layer's conversion, so they include its new storage, and
    // before the conductances replace the input held in COND_ROW and COND_VERT.
    if (s.iunit(slots::TMP) != 0) keep_time_varying_bases(s, p);
    BCF4_CONDUCTANCES(s, p);
    // The base is copied first because the call after it works from both the base and the current
    // primary storage.
    if (s.SOIL_FUNCTION_CODE > 10 && s.ISS == 0) {
        // Steady runs reserve no primary storage: nothing to keep.
        copy_slabs(s.STORAGE_PRIMARY(), p.STORAGE_PRIMARY_BASE(s), s.SUBSURFACE_NODE_COUNT);
        BCF4_CELL_CENTER_TERMS(s.HNEW(), s.NLAY, s.NCOL, s.NROW, s.STORAGE_PRIMARY(), s.STORAGE_SECONDARY(),
                               p.STORAGE_PRIMARY_BASE(s), s.TOP(), s.BOTTOM(),
                               std::span<const int>(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY)),
                               p.air_phase(s));
    }
}

}  // namespace pelorin
