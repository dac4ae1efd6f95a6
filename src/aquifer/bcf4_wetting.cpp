// Wetting and drying of the convertible layers: the start heads of dry
// cells at every attempt, and at every flow iteration the cells that go dry
// or wet again, their listing, and the layer's horizontal conductances from
// the saturated thickness. Variably saturated layers (averaging code 40)
// take the relative-permeability refresh of their conductances here instead.
#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_terms.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// IBOUND of a cell wetted in the current pass over a layer: active, but not
// a neighbour that wets another cell in the same pass.
constexpr std::int32_t JUST_WETTED = 30000;

// Conversions of one call, printed eight to a line under one heading.
class ConversionList {
public:
    ConversionList(const SharedData& s, int k) : s_(s), k_(k) {}
    void record(int row, int column, const char* code) {
        entries_.push_back({code, row, column});
        if (entries_.size() == 8) print();
    }
    // Prints the pending entries (the heading first, once per call).
    void print() {
        if (entries_.empty()) return;
        if (!heading_printed_) {
            fio::check_write(fio::write(s_.LIST_UNIT,
                                        "(1X,/,1X,'CELL CONVERSIONS FOR ITERATION=',I5,'  LAYER=',I2,"
                                        "'  TIME STEP=',I8,'  STRESS PERIOD=',I8,'      (ROW,COL)')",
                                        s_.KITER, k_, s_.KSTP, s_.KPER));
            heading_printed_ = true;
        }
        std::vector<fio::OutItem> items;
        for (const Entry& e : entries_) {
            items.push_back({fio::OutItem::Text, &e.code, 1});
            items.push_back({fio::OutItem::Int, &e.row, 1});
            items.push_back({fio::OutItem::Int, &e.column, 1});
        }
        fio::check_write(fio::write_items(s_.LIST_UNIT, "(1X,8(A4,'(',I3,',',I3,')   '))", items));
        entries_.clear();
    }

private:
    struct Entry {
        std::string code;
        std::int32_t row, column;
    };
    const SharedData& s_;
    int k_;
    std::vector<Entry> entries_;
    bool heading_printed_ = false;
};

[[noreturn]] void constant_head_cell_went_dry(const SharedData& s, int k, int i, int j) {
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,/,1X,'CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED')"));
    fio::check_write(fio::write(s.LIST_UNIT,
                                "(1X,'LAYER=',I5,'   ROW=',I5,'   COLUMN=',I5,'   ITERATION=',I8,"
                                "'   TIME STEP=',I8,'   STRESS PERIOD=',I8)",
                                k, i, j, s.KITER, s.KSTP, s.KPER));
    stop_run(EXIT_INPUT_ERROR, "constant-head cell went dry");
}

// The head of the first neighbour that wets a dry cell of threshold t, as a
// 4-byte value; false when none does. The cell below comes first; a
// negative WETDRY admits no other neighbour.
bool wetting_neighbour_head(SharedData& s, int j, int i, int k, float wd, float t, float& head) {
    View<std::int32_t> ibound = s.IBOUND();
    DoubleView hnew = s.HNEW();
    const int n = s.node(k, i, j);
    const int nrc = s.NCOL * s.NROW;
    auto wets = [&](int m, bool exclude_just_wetted) {
        const std::int32_t b = ibound(m);
        if (b <= 0 || (exclude_just_wetted && b == JUST_WETTED)) return false;
        const float h = static_cast<float>(static_cast<double>(hnew(m)));
        if (h < t) return false;
        head = h;
        return true;
    };
    if (k < s.NLAY && wets(n + nrc, false)) return true;
    if (wd < 0.0f) return false;
    if (j > 1 && wets(n - 1, true)) return true;
    if (j < s.NCOL && wets(n + 1, false)) return true;
    if (i > 1 && wets(n - s.NCOL, true)) return true;
    if (i < s.NROW && wets(n + s.NCOL, false)) return true;
    return false;
}

// Horizontal conductances of layer k from the transmissivities just put
// into COND_COL (the conductivities and BUFF thicknesses for code 30).
void layer_conductances(SharedData& s, int k) {
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), anis = s.ANISOTROPY(), delr = s.DELR(), delc = s.DELC();
    View<float> radius = s.NODE_RADIUS();
    const int axi = s.AXISYMMETRIC_FLAG;
    switch (s.LAYAVG[k - 1]) {
    case 0: BCF4_COND_HARMONIC(cr, cc, anis, delr, delc, k, s.NCOL, s.NROW, s.NLAY, axi, radius); break;
    case 10: BCF4_COND_ARITHMETIC(cr, cc, anis, delr, delc, k, s.NCOL, s.NROW, s.NLAY, axi, radius); break;
    case 20: BCF4_COND_LOGARITHMIC(cr, cc, anis, delr, delc, k, s.NCOL, s.NROW, s.NLAY, axi, radius); break;
    case 30:
        BCF4_COND_UNCONFINED_MEAN(cr, cc, anis, delr, delc, s.BUFF(), k, s.NCOL, s.NROW, s.NLAY, axi, radius);
        break;
    default: break;
    }
}

// Averaging code 40: the horizontal conductances between active cells are
// their base values times the weighted relative permeability.
void refresh_variably_saturated_layer(SharedData& s, Bcf4Package& p, int k, int soil_slab) {
    const bcf4_terms::RelativePermeability kr(s, p);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), row_base = s.COND_ROW_BASE(), col_base = s.COND_COL_BASE();
    const int type = s.LAYCON[k - 1];
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int n = s.node(k, i, j);
            if (ibound(n) == 0) continue;
            const int c = (i - 1) * s.NCOL + j;
            const bcf4_terms::FaceCell a{n, c, soil_slab, type, true};
            if (j < s.NCOL && ibound(n + 1) != 0) {
                cr(n) = kr.weighted_face(row_base(n), a, {n + 1, c + 1, soil_slab, type, true});
            }
            if (i < s.NROW && ibound(n + s.NCOL) != 0) {
                cc(n) = kr.weighted_face(col_base(n), a, {n + s.NCOL, c + s.NCOL, soil_slab, type, true});
            }
        }
    }
}

}  // namespace

void BCF4_RESET_DRY_HEADS(SharedData& s, Bcf4Package& p) {
    if (p.IWDFLG == 0 || s.ISS != 0) return;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> bottom = s.BOTTOM(), wetdry = s.WETDRY();
    DoubleView hold = s.HOLD();
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (!bcf4_type_in(s.LAYCON[k - 1], {1, 3, 4})) continue;
        const int kb = BCF4_BOTTOM_SLAB(s, k);
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            const int at = (kb - 1) * nrc + c;
            if (ibound(n) == 0 && wetdry(at) != 0.0f) hold(n) = static_cast<double>(bottom(at));
        }
    }
}

void BCF4_WET_DRY_LAYER(SharedData& s, Bcf4Package& p, int k, int bottom_slab, int top_slab, int soil_slab) {
    if (s.LAYAVG[k - 1] == 40) {
        refresh_variably_saturated_layer(s, p, k, soil_slab);
        return;
    }
    View<std::int32_t> ibound = s.IBOUND();
    DoubleView hnew = s.HNEW();
    View<float> cc = s.COND_COL(), cv = s.COND_VERT(), hk = s.HYD_COND_ROW(), bottom = s.BOTTOM();
    View<float> top = s.TOP(), wetdry = s.WETDRY(), buff = s.BUFF();
    View<float> cv_wet = p.COND_VERT_WET(s);
    const int nrc = s.NCOL * s.NROW;
    const int type = s.LAYCON[k - 1];
    const bool unconfined_mean = s.LAYAVG[k - 1] == 30;
    // Dry cells are examined only in iterations that are multiples of the interval.
    const int wetting_flag = p.IWDFLG != 0 ? s.KITER % p.WETTING_INTERVAL : 1;
    ConversionList conversions(s, k);

    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = (i - 1) * s.NCOL + j;
            const int n = (k - 1) * nrc + c;
            const int kb = (bottom_slab - 1) * nrc + c;
            if (ibound(n) == 0) {
                const float wd = p.IWDFLG != 0 ? wetdry(kb) : 0.0f;
                float neighbour_head = 0.0f;
                if (wetting_flag != 0 || wd == 0.0f ||
                    !wetting_neighbour_head(s, j, i, k, wd, bottom(kb) + std::fabs(wd), neighbour_head)) {
                    cc(n) = 0.0f;
                    if (unconfined_mean) buff(n) = 0.0f;
                    continue;
                }
                const float b = bottom(kb);
                const float wetted = p.WETTED_HEAD_EQUATION == 0 ? b + p.WETTING_FACTOR * (neighbour_head - b)
                                                                 : b + p.WETTING_FACTOR * std::fabs(wd);
                hnew(n) = static_cast<double>(wetted);
                if (k < s.NLAY && ibound(n + nrc) != 0) cv(n) = cv_wet(n);
                if (k > 1 && ibound(n - nrc) != 0) cv(n - nrc) = cv_wet(n - nrc);
                ibound(n) = JUST_WETTED;
                conversions.record(i, j, " WET");
            }
            // Saturated thickness of a wet cell.
            const float h = static_cast<float>(static_cast<double>(hnew(n)));
            const float limit = type == 1 ? h : std::fmin(top((top_slab - 1) * nrc + c), h);
            const float b = limit - bottom(kb);
            if (b <= 0.0f) {
                conversions.record(i, j, " DRY");
                hnew(n) = static_cast<double>(p.DRY_CELL_HEAD);
                cc(n) = 0.0f;
                if (ibound(n) < 0) constant_head_cell_went_dry(s, k, i, j);
                ibound(n) = 0;
                if (k < s.NLAY) cv(n) = 0.0f;
                if (k > 1) cv(n - nrc) = 0.0f;
            } else if (unconfined_mean) {
                cc(n) = hk(kb);
                buff(n) = b;
            } else {
                cc(n) = b * hk(kb);
            }
        }
    }
    conversions.print();
    if (p.IWDFLG != 0) {
        for (int c = 1; c <= nrc; ++c) {
            if (ibound((k - 1) * nrc + c) == JUST_WETTED) ibound((k - 1) * nrc + c) = 1;
        }
    }
    layer_conductances(s, k);
}

}  // namespace pelorin
