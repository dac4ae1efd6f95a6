// Interblock conductances of the flow package: vertical conductances and
// storage capacities from the per-area input, the cut-off of inactive cells,
// the elimination of cells without any conductance, the horizontal
// conductances by averaging code and the base copies that later terms scale.
#include <cmath>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace {

// Cell (j, i) of layer k as a 1-based element of a cell array.
inline int cell(int j, int i, int k, int NCOL, int NROW) { return ((k - 1) * NROW + (i - 1)) * NCOL + j; }
// Columns run fastest, the same order as cell() within one layer: with NCOL = 10, column 3 of row
// 2 is element 13.
inline int plane(int j, int i, int NCOL) { return (i - 1) * NCOL + j; }

// Width of the face between ring j and j+1 (axisymmetric) or DELC; the ring
// width is written into DELC, where later terms find it.
float row_face_width(View<float> DELR, View<float> DELC, int j, int i, int NCOL, int AXISYMMETRIC_FLAG,
                     View<float> NODE_RADIUS) {
    // The width is the circumference at the outer edge of ring j, node radius plus half the ring
    // width: radius 5 and DELR 2 give 2*pi*6 = 37.7. This replaces the circumference at the node
    // that multiply_by_cell_area writes into the same DELC element, so the content of DELC depends
    // on which of the two ran last.
    const int at = plane(j, i, NCOL);
    if (AXISYMMETRIC_FLAG > 0) DELC(at) = BCF4_TWO_PI * (0.5f * DELR(at) + NODE_RADIUS(j));
    return DELC(at);
}

// The first three average whatever property the column array holds, a transmissivity or
// conductivity times thickness. Unconfined expects a bare conductivity there and multiplies its
// logarithmic mean by the mean thickness of the two cells.
enum class Mean { Harmonic, Arithmetic, Logarithmic, Unconfined };

// One pass of the averaging routines over layer k. The column array is
// overwritten in place; a cell's neighbours are read before their own turn.
void horizontal_pass(Mean mean, View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                     View<float> DELC, const View<float>* thickness, int k, int NCOL, int NROW,
                     int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS) {
    // The ascending order of i and j is what makes the in-place work possible: cell n reads only
    // n, n+1 and n+NCOL, and the last two are still properties because their turn comes later.
    // Reversing a loop would average conductances instead. Faces are stored with the cell on their
    // left or back side, so row_out is not computed for nonzero cells of the last column, and the
    // last row of the column array keeps its property.
    for (int i = 1; i <= NROW; ++i) {
        for (int j = 1; j <= NCOL; ++j) {
            const int n = cell(j, i, k, NCOL, NROW);
            const float p1 = column(n);
            // The column element is already zero here, so only the row face needs clearing.
            // Skipping the cell also leaves out a denominator that would be zero if the neighbour
            // were zero too.
            if (p1 == 0.0f) {
                row_out(n) = 0.0f;
                continue;
            }
            const float b1 = thickness ? (*thickness)(n) : 0.0f;
            if (j < NCOL) {
                const int m = n + 1;
                const float p2 = column(m);
                const float w = row_face_width(DELR, DELC, j, i, NCOL, AXISYMMETRIC_FLAG, NODE_RADIUS);
                const float d1 = DELR(plane(j, i, NCOL));
                const float d2 = DELR(plane(j + 1, i, NCOL));
                switch (mean) {
                case Mean::Harmonic: {
                    // Two half cells in series: with p1 = 10, p2 = 30, d1 = d2 = 100 and w = 50
                    // the denominator is 4000 and the conductance 2*30*10*50/4000 = 7.5. A zero
                    // neighbour gives zero through the product p2*p1, so this case needs no test
                    // for it, unlike the other means.
                    const float denominator = d2 * p1 + d1 * p2;
                    if (denominator > 1e-20f) row_out(n) = 2.0f * p2 * p1 * w / denominator;
                    break;
                }
                case Mean::Arithmetic:
                    // Without the zero test an inactive neighbour would still conduct, since half
                    // of p1 survives in the mean. For 10 and 30 with w = 50 and both lengths 100
                    // the result is 50*40/200 = 10.
                    row_out(n) = p2 == 0.0f ? 0.0f : w * (p2 + p1) / (d2 + d1);
                    break;
                case Mean::Logarithmic:
                    row_out(n) = p2 == 0.0f ? 0.0f : w * 2.0f * bcf4_logarithmic_mean(p1, p2) / (d2 + d1);
                    break;
                case Mean::Unconfined:
                    // The factor 2 of the node distance (d1 + d2)/2 cancels the half of the mean
                    // thickness (b1 + b2)/2, which is why neither appears.
                    row_out(n) = p2 == 0.0f ? 0.0f
                                            : w * bcf4_logarithmic_mean(p1, p2) * (b1 + (*thickness)(m)) / (d2 + d1);
                    break;
                }
            }
            if (i < NROW) {
                const int m = n + NCOL;
                const float p2 = column(m);
                // Anisotropy is read per cell and scales only the column direction; the value of
                // cell n serves the whole face to row i+1, and that of the neighbour is not used.
                const float a = ANISOTROPY(n);
                const float w = DELR(plane(j, i, NCOL));
                const float d1 = DELC(plane(j, i, NCOL));
                const float d2 = DELC(plane(j, i + 1, NCOL));
                switch (mean) {
                case Mean::Harmonic: {
                    const float denominator = d2 * p1 + d1 * p2;
                    if (denominator > 1e-20f) column(n) = a * 2.0f * p2 * p1 * w / denominator;
                    break;
                }
                case Mean::Arithmetic:
                    column(n) = p2 == 0.0f ? 0.0f : a * w * (p1 + p2) / (d2 + d1);
                    break;
                case Mean::Logarithmic:
                    column(n) = p2 == 0.0f ? 0.0f : a * 2.0f * w * bcf4_logarithmic_mean(p1, p2) / (d2 + d1);
                    break;
                case Mean::Unconfined:
                    column(n) = p2 == 0.0f
                                    ? 0.0f
                                    : a * w * bcf4_logarithmic_mean(p1, p2) * (b1 + (*thickness)(m)) / (d2 + d1);
                    break;
                }
            }
        }
    }
}

// Layer type during the passes: a forced pseudo-soil layer counts as type 3.
int pass_type(const SharedData& s, int k) { return bcf4_is_forced_layer(s, k) ? 3 : s.LAYCON[k - 1]; }

// Multiplies one slab of a cell array by the cell areas DELR * DELC (4-byte
// products); axisymmetric runs first write the node circumference 2*pi*r
// into DELC.
void multiply_by_cell_area(SharedData& s, View<float> values, int slab) {
    // In an axisymmetric run the area is the exact ring area: node radius 5 and DELR 2 give
    // 2*pi*5*2 = 62.8, equal to pi*(6*6 - 4*4). DELC is rewritten on each call because
    // row_face_width may have left the circumference of the outer face there.
    View<float> delr = s.DELR(), delc = s.DELC();
    const int first = (slab - 1) * s.NCOL * s.NROW;
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = plane(j, i, s.NCOL);
            if (s.AXISYMMETRIC_FLAG > 0) delc(c) = BCF4_TWO_PI * s.NODE_RADIUS()(j);
            values(first + c) = values(first + c) * delr(c) * delc(c);
        }
    }
}

// Step 1: leakance times cell area, and the copies kept for the soil
// functions, the density effect and wetting.
void vertical_conductances(SharedData& s, Bcf4Package& p) {
    // COND_VERT of a cell belongs to the face with the layer below, so a single layer has nothing
    // to convert and the loop stops before the bottom layer.
    if (s.NLAY <= 1) return;
    View<float> cv = s.COND_VERT();
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k < s.NLAY; ++k) multiply_by_cell_area(s, cv, k);
    // Both copies are taken before cut_off_inactive_cells runs, so they still hold the
    // conductances of cells that are inactive now. Taken later, they would have zeros there.
    if (s.SOIL_FUNCTION_CODE != 0 || s.KEFFECT != 0) {
        View<float> base = s.COND_VERT_BASE();
        for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) base(n) = cv(n);
    }
    if (p.IWDFLG != 0) {
        View<float> wet = p.COND_VERT_WET(s);
        for (int n = 1; n <= nrc * (s.NLAY - 1); ++n) wet(n) = cv(n);
    }
}

// Step 2: inactive cells lose every conductance.
void cut_off_inactive_cells(SharedData& s) {
    // The face to the layer above is stored in the upper cell, hence the second vertical entry at
    // n - nrc. In layers of type 0 and 2 COND_COL still holds the cell property at this point;
    // zeroing it makes the later averaging close the faces shared with the left and back
    // neighbours as well.
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT();
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            if (ibound(n) != 0) continue;
            if (k < s.NLAY) cv(n) = 0.0f;
            if (k > 1) cv(n - nrc) = 0.0f;
            cc(n) = 0.0f;
            cr(n) = 0.0f;
        }
    }
}

// Step 3: an active cell with no vertical conductance and no horizontal
// property becomes no-flow, unless wetting can still reach it from below.
void eliminate_cells_without_conductance(SharedData& s, Bcf4Package& p) {
    // Constant-head cells are tested too, since only IBOUND = 0 is skipped. Removing a cell needs
    // no second cut-off pass: its vertical conductances and its horizontal property are zero
    // already, so it changes nothing for its neighbours.
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cc = s.COND_COL(), cv = s.COND_VERT();
    DoubleView hnew = s.HNEW();
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = pass_type(s, k);
        const bool convertible = bcf4_type_in(type, {1, 3, 4});
        const int kb = BCF4_BOTTOM_SLAB(s, k);
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int c = plane(j, i, s.NCOL);
                const int n = (k - 1) * nrc + c;
                if (ibound(n) == 0) continue;
                if (k < s.NLAY && cv(n) != 0.0f) continue;
                if (k > 1 && cv(n - nrc) != 0.0f) continue;
                // Convertible layers are judged by their conductivity, which lies in the slab
                // given by BCF4_BOTTOM_SLAB and not in layer k; the others by the property still
                // waiting in COND_COL.
                const float property = convertible ? s.HYD_COND_ROW()((kb - 1) * nrc + c) : cc(n);
                if (property != 0.0f) continue;
                // COND_VERT is zero here, so a nonzero wetting copy means that the cut-off closed
                // the face, for instance because the cell below starts inactive. The test k < NLAY
                // must precede the read of the copy, which vertical_conductances fills only down
                // to layer NLAY - 1.
                if (convertible && p.IWDFLG != 0 && s.WETDRY()((kb - 1) * nrc + c) != 0.0f && k < s.NLAY &&
                    p.COND_VERT_WET(s)(n) != 0.0f) {
                    continue;
                }
                ibound(n) = 0;
                // The 4-byte constant is widened on purpose of type: the stored head is the float
                // nearest to 888.88, which differs from the double 888.88, so an exact comparison
                // has to use the same float.
                hnew(n) = static_cast<double>(888.88f);
                if (convertible && p.IWDFLG != 0) s.WETDRY()((kb - 1) * nrc + c) = 0.0f;
                fio::check_write(fio::write(s.LIST_UNIT,
                                            "(1X,'NODE (LAYER,ROW,COL)',3I8,"
                                            "' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')",
                                            k, i, j));
            }
        }
    }
}

// Copies one layer between two arrays that both use global node numbers, leaving the other layers
// alone because each layer may have its own averaging code.
void copy_layer(View<float> from, View<float> to, int k, int nrc) {
    for (int c = 1; c <= nrc; ++c) to((k - 1) * nrc + c) = from((k - 1) * nrc + c);
}

// Code 30 selects the unconfined mean only when a thickness array comes with it. Layers of type 0
// and 2 pass none, so code 30 falls back to the logarithmic mean of their property, as does every
// code other than 0 and 10.
void call_averaging_routine(int layavg, View<float> row_out, View<float> column, SharedData& s, int k,
                            const View<float>* thickness) {
    const Mean mean = layavg == 0    ? Mean::Harmonic
                      : layavg == 10 ? Mean::Arithmetic
                      : layavg == 30 && thickness ? Mean::Unconfined
                                                  : Mean::Logarithmic;
    horizontal_pass(mean, row_out, column, s.ANISOTROPY(), s.DELR(), s.DELC(), thickness, k, s.NCOL, s.NROW,
                    s.AXISYMMETRIC_FLAG, s.NODE_RADIUS());
}

// Step 5: base conductances of the Newton-Raphson terms at full thickness.
// The unconfined mean (code 30) takes the conductivity and a thickness array
// of its own: TOP - BOTTOM, or HNEW - BOTTOM in a type-1 layer.
void newton_base_conductances(SharedData& s, int k, std::vector<float>& thickness_scratch) {
    const int nrc = s.NCOL * s.NROW;
    const int type = s.LAYCON[k - 1];
    View<float> row_base = s.COND_ROW_BASE(), col_base = s.COND_COL_BASE();
    // These types get their conductances directly in COND_ROW and COND_COL from
    // horizontal_conductances, so their base copies are cleared.
    if (bcf4_type_in(type, {0, 2})) {
        for (int c = 1; c <= nrc; ++c) row_base((k - 1) * nrc + c) = col_base((k - 1) * nrc + c) = 0.0f;
        return;
    }
    if (!bcf4_type_in(type, {1, 3, 4})) return;
    const int kb = BCF4_BOTTOM_SLAB(s, k);
    const int kt = BCF4_TOP_SLAB(s, k);
    View<float> hk = s.HYD_COND_ROW(), bottom = s.BOTTOM(), top = s.TOP();
    DoubleView hnew = s.HNEW();
    const int layavg = s.LAYAVG[k - 1];
    // The array covers all layers because horizontal_pass addresses thickness by global node
    // number. It is allocated at the first layer that needs it and then reused; values left from
    // other layers do no harm, as a pass reads only its own layer.
    if (thickness_scratch.size() < static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT)) {
        thickness_scratch.assign(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT), 0.0f);
    }
    View<float> thickness(thickness_scratch.data(), thickness_scratch.size());
    for (int c = 1; c <= nrc; ++c) {
        const int n = (k - 1) * nrc + c;
        const float b = bottom((kb - 1) * nrc + c);
        // A type-1 layer takes its thickness from the current head, subtracted in double and then
        // narrowed; TOP is not read for it.
        const float full = type == 1 ? static_cast<float>(static_cast<double>(hnew(n)) - static_cast<double>(b))
                                     : top((kt - 1) * nrc + c) - b;
        const float k_row = hk((kb - 1) * nrc + c);
        thickness(n) = full;
        // Thickness must enter exactly once: code 30 leaves it to the averaging, the other codes
        // multiply it in here. Conductivity 2 and thickness 10 store 2 with code 30 and 20
        // otherwise.
        col_base(n) = layavg == 30 ? k_row : k_row * full;
    }
    call_averaging_routine(layavg, row_base, col_base, s, k, layavg == 30 ? &thickness : nullptr);
}

// Step 4 for one layer; returns true when the layer is pseudo-soil.
bool horizontal_conductances(SharedData& s, int k) {
    const int nrc = s.NCOL * s.NROW;
    // A reference, because the code is changed for the whole program below: after this step a
    // layer read in with 50 is known as 40, and the choice of mean survives only in the
    // conductances computed from it.
    int& layavg = s.LAYAVG[k - 1];
    if (layavg == 40 || layavg == 50) {
        View<std::int32_t> ibound = s.IBOUND();
        View<float> hk = s.HYD_COND_ROW();
        // The pseudo-soil routine averages the conductivity itself and not COND_COL, so the
        // earlier cut-off does not reach it. Zero conductivity is what closes the faces of
        // inactive cells here.
        for (int c = 1; c <= nrc; ++c) {
            if (ibound((k - 1) * nrc + c) == 0) hk((k - 1) * nrc + c) = 0.0f;
        }
        BCF4_COND_PSEUDO_SOIL_40(s.COND_ROW_BASE(), s.COND_COL_BASE(), s.ANISOTROPY(), s.DELR(), s.DELC(), k, s.NCOL,
                                 s.NROW, s.NLAY, s.TOP(), s.BOTTOM(), hk, s.AXISYMMETRIC_FLAG, s.NODE_RADIUS(),
                                 layavg == 40 ? 4 : 5);
        layavg = 40;
        // The working conductances start equal to the base ones. The caller then skips
        // newton_base_conductances, which would otherwise overwrite or clear this base.
        copy_layer(s.COND_ROW_BASE(), s.COND_ROW(), k, nrc);
        copy_layer(s.COND_COL_BASE(), s.COND_COL(), k, nrc);
        return true;
    }
    if (bcf4_type_in(s.LAYCON[k - 1], {0, 2})) call_averaging_routine(layavg, s.COND_ROW(), s.COND_COL(), s, k, nullptr);
    return false;
}

// Step 6: storage coefficients times cell area.
void storage_capacities(SharedData& s) {
    // Every layer has a primary coefficient in its own slab, but secondary slabs are assigned by
    // layer type and must be looked up. Forced layers would pass the type test as type 3, so they
    // are excluded explicitly and their secondary values stay unscaled here.
    for (int k = 1; k <= s.NLAY; ++k) {
        multiply_by_cell_area(s, s.STORAGE_PRIMARY(), k);
        if (bcf4_type_in(pass_type(s, k), {2, 3, 4}) && !bcf4_is_forced_layer(s, k)) {
            multiply_by_cell_area(s, s.STORAGE_SECONDARY(), BCF4_SECONDARY_SLAB(s, k));
        }
    }
}

}  // namespace

// On entry the column array holds the cell property of layer k, on return the conductances of the
// front faces; a caller that needs the property afterwards must keep a copy. The same holds for
// the three routines that follow.
void BCF4_COND_HARMONIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                        View<float> DELC, int k, int NCOL, int NROW, int /*NLAY*/, int AXISYMMETRIC_FLAG,
                        View<float> NODE_RADIUS) {
    horizontal_pass(Mean::Harmonic, row_out, column, ANISOTROPY, DELR, DELC, nullptr, k, NCOL, NROW,
                    AXISYMMETRIC_FLAG, NODE_RADIUS);
}

void BCF4_COND_ARITHMETIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                          View<float> DELC, int k, int NCOL, int NROW, int /*NLAY*/, int AXISYMMETRIC_FLAG,
                          View<float> NODE_RADIUS) {
    horizontal_pass(Mean::Arithmetic, row_out, column, ANISOTROPY, DELR, DELC, nullptr, k, NCOL, NROW,
                    AXISYMMETRIC_FLAG, NODE_RADIUS);
}

void BCF4_COND_LOGARITHMIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                           View<float> DELC, int k, int NCOL, int NROW, int /*NLAY*/, int AXISYMMETRIC_FLAG,
                           View<float> NODE_RADIUS) {
    horizontal_pass(Mean::Logarithmic, row_out, column, ANISOTROPY, DELR, DELC, nullptr, k, NCOL, NROW,
                    AXISYMMETRIC_FLAG, NODE_RADIUS);
}

// The thickness array is addressed by global node number like the column array, so it must reach
// at least to the end of layer k.
void BCF4_COND_UNCONFINED_MEAN(View<float> row_out, View<float> column, View<float> ANISOTROPY,
                               View<float> DELR, View<float> DELC, View<float> thickness, int k, int NCOL,
                               int NROW, int /*NLAY*/, int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS) {
    horizontal_pass(Mean::Unconfined, row_out, column, ANISOTROPY, DELR, DELC, &thickness, k, NCOL, NROW,
                    AXISYMMETRIC_FLAG, NODE_RADIUS);
}

void BCF4_COND_PSEUDO_SOIL_40(View<float> COND_ROW_BASE, View<float> COND_COL_BASE, View<float> ANISOTROPY,
                              View<float> DELR, View<float> DELC, int k, int NCOL, int NROW, int /*NLAY*/,
                              View<float> TOP, View<float> BOTTOM, View<float> HYD_COND_ROW,
                              int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS, int selector) {
    // Conductivity is first copied into COND_COL_BASE and then replaced there cell by cell in
    // ascending order, as in horizontal_pass, so HYD_COND_ROW itself stays unchanged. All input
    // arrays are addressed by layer k directly, without a slab lookup.
    const int nrc = NCOL * NROW;
    const int first = (k - 1) * nrc;
    for (int c = 1; c <= nrc; ++c) COND_COL_BASE(first + c) = HYD_COND_ROW(first + c);
    auto thickness = [&](int c) { return TOP(first + c) - BOTTOM(first + c); };   // 4-byte difference
    // Both means are weighted by cell length. With k1 = 1, k2 = 3, d1 = 10 and d2 = 30, selector 4
    // gives the harmonic value 40*3/(30 + 30) = 2, and any other selector the arithmetic value (10
    // + 90)/40 = 2.5.
    auto mean = [&](double k1, double k2, double d1, double d2) {
        const double q = d1 + d2;
        return selector == 4 ? q * k1 * k2 / (d2 * k1 + d1 * k2) : (d1 * k1 + d2 * k2) / q;
    };
    for (int i = 1; i <= NROW; ++i) {
        for (int j = 1; j <= NCOL; ++j) {
            const int c = plane(j, i, NCOL);
            const int n = first + c;
            const double k1 = COND_COL_BASE(n);
            if (k1 == 0.0) {
                COND_ROW_BASE(n) = 0.0f;
                continue;
            }
            if (j < NCOL) {
                const double k2 = COND_COL_BASE(n + 1);
                // The arithmetic mean would let a zero neighbour conduct, so the face is closed
                // before either mean is formed.
                if (k2 == 0.0) {
                    COND_ROW_BASE(n) = 0.0f;
                } else {
                    const double d1 = DELR(c), d2 = DELR(c + 1);
                    const double km = mean(k1, k2, d1, d2);
                    const double w = row_face_width(DELR, DELC, j, i, NCOL, AXISYMMETRIC_FLAG, NODE_RADIUS);
                    const double b = (static_cast<double>(thickness(c + 1)) + static_cast<double>(thickness(c))) * 0.5;
                    // Mean conductivity times mean thickness times width over the node distance
                    // (d1 + d2)/2: km = 2, b = 5, w = 20 and d1 + d2 = 40 give 10.
                    COND_ROW_BASE(n) = static_cast<float>(2.0 * km * b * w / (d1 + d2));
                }
            }
            if (i < NROW) {
                const double k2 = COND_COL_BASE(n + NCOL);
                if (k2 == 0.0) {
                    COND_COL_BASE(n) = 0.0f;
                } else {
                    const double d1 = DELC(c), d2 = DELC(c + NCOL);
                    const double km = static_cast<double>(ANISOTROPY(n)) * mean(k1, k2, d1, d2);
                    const double b =
                        (static_cast<double>(thickness(c + NCOL)) + static_cast<double>(thickness(c))) * 0.5;
                    COND_COL_BASE(n) = static_cast<float>(2.0 * km * b * static_cast<double>(DELR(c)) / (d1 + d2));
                }
            }
        }
    }
}

// The order matters: the elimination relies on the vertical conductances after the cut-off, and
// the averaging on the IBOUND that the elimination leaves. Input arrays are converted in place, so
// a second call without fresh input would multiply by the cell area twice.
void BCF4_CONDUCTANCES(SharedData& s, Bcf4Package& p) {
    vertical_conductances(s, p);
    cut_off_inactive_cells(s);
    eliminate_cells_without_conductance(s, p);
    std::vector<float> thickness_scratch;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (horizontal_conductances(s, k)) continue;
        if (s.NR_FLAG == 1) newton_base_conductances(s, k, thickness_scratch);
    }
    // Storage comes last and only in transient runs. In an axisymmetric run multiply_by_cell_area
    // then also puts the circumference at the node back into DELC, where the averaging had left
    // that of the ring face.
    if (s.ISS == 0) storage_capacities(s);
}

}  // namespace pelorin
