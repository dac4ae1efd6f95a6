/*
 * Adds to an already loaded global system the terms that turn a Picard step into a Newton step:
 * how each head-dependent flow changes with the heads of its two cells. The per-cell derivatives
 * must be filled first, because the sweep over neighbouring cells multiplies them in; the bore
 * pass works out its own slopes and shares only the row update. Both passes accumulate into the
 * same matrix and right-hand side, so running one twice on the same loaded rows would count its
 * terms twice.
 */
#include "newton/nr_gw_jacobian.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "boundaries/fwl4.hpp"
#include "newton/global_system.hpp"

namespace pelorin {

namespace {

// The additions of one face (n, m) of the grid. `activity_tests`: a fixed
// or inactive cell's own term is 0 (horizontal faces). `m_factor`: the face
// conductance carries the head-dependent factor of m (else m's term is 0).
struct FaceTerms {
    View<double> A;
    DoubleView rhs;
    View<const std::int32_t> ia, ja;
    View<std::int32_t> ib;
    DoubleView h, d;
    int upstream_flag;

    void add(int n, int m, float K, bool activity_tests, bool m_factor = true) const {
        double w = 0.0;
        UTIL_UPSTREAM_WEIGHT(upstream_flag, h(n), h(m), w);
        const double Q = static_cast<double>(K) * (h(m) - h(n));
        // With K = 2, h(n) = 10, h(m) = 12, w = 1 and d(m) = 0.5, Q is 4, E is 2, G is 0 and P is
        // 24: row n gains 2 at (n, m) and 24 on the right, row m loses 2 on its diagonal and 24 on
        // the right.
        const double E = m_factor && (!activity_tests || ib(m) >= 1) ? w * Q * d(m) : 0.0;
        const double G = (!activity_tests || ib(n) >= 1) ? (1.0 - w) * Q * d(n) : 0.0;
        const double P = h(n) * G + h(m) * E;
        // The two rows take the same flow terms with opposite signs, so what one cell gains the
        // other loses. A row whose IBOUND is below 1 is left untouched.
        if (ib(n) >= 1) add_to_row(n, m, E, G, P);
        if (ib(m) >= 1) add_to_row(m, n, -G, -E, -P);
    }
    // Row i: the entry (i, j) += off, the diagonal += diagonal, NR_RHS += r.
    void add_to_row(int i, int j, double off, double diagonal, double r) const {
        if (ia(i + 1) <= ia(i)) return;   // no row in the pattern
        int position = 0;
        UTIL_NR_FIND_ENTRY(i, j, ja, ia, position);
        if (position != 0) A(position) += off;
        // The diagonal is stored as the first entry of its row, so ia(i) is its position.
        A(ia(i)) += diagonal;
        rhs(i) += r;
    }
};

FaceTerms face_terms(SharedData& s) {
    // The aggregate is filled by position, so this list must follow the field order of FaceTerms.
    return {one_based(s.NR_A),       s.NR_RHS(), one_based(std::as_const(s.NR_IA)), one_based(std::as_const(s.NR_JA)),
            s.IBOUND(),              s.HNEW(),   s.NR_GW_CELL_DERIVATIVE(),          s.KR_UPSTREAM_FLAG};
}

// The fractured wells of the stress period (none while that package is
// off) and the bore constant.
std::vector<FracturedWellBore> fractured_well_bores(SharedData& s, float& FCONST) {
    FCONST = s.FCONST;
    std::vector<FracturedWellBore> wells;
    if (s.iunit(slots::FWL) < 1) return wells;
    const View<float> list = FWL4_LIST(s);
    const int length = FWL4_ROW_LENGTH(s);
    for (int i = 0; i < FWL4_WELL_COUNT(s); ++i) {
        // Columns count from 1: with a row length of 8, column 5 of the second well (i = 1) is
        // element 13.
        const auto at = [&](int column) { return list(static_cast<std::size_t>(i * length + column)); };
        wells.push_back({static_cast<int>(at(1)), static_cast<int>(at(2)), static_cast<int>(at(3)),
                         static_cast<int>(at(4)), at(5), at(6)});
    }
    return wells;
}

}  // namespace

// Slab numbers start at 1 and a lower value means the layer has none; top and bottom are then left
// unchanged. In a plane of 100 cells, slab 2 and c = 7 read element 107.
bool nr_cell_elevations(SharedData& s, int k, int c, float& top, float& bottom) {
    const int kt = BCF4_TOP_SLAB(s, k), kb = BCF4_BOTTOM_SLAB(s, k);
    if (kt < 1 || kb < 1) return false;
    const int nrc = s.NCOL * s.NROW;
    top = s.TOP()((kt - 1) * nrc + c);
    bottom = s.BOTTOM()((kb - 1) * nrc + c);
    return true;
}

void NR_GW_NEIGHBOUR_TERMS(SharedData& s) {
    const int nc = s.NCOL, nr = s.NROW, nrc = nc * nr;
    const View<std::int32_t> ib = s.IBOUND();
    const View<float> kr = s.COND_ROW_BASE(), kc = s.COND_COL_BASE();
    const bool vertical = s.SOIL_FUNCTION_CODE != 0 && s.NLAY > 1;
    const FaceTerms faces = face_terms(s);
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[k - 1];
        // This also skips the vertical faces below such a layer, whatever the type of the layer
        // beneath.
        if (type == 0 || type == 2) continue;
        const int first = (k - 1) * nrc;
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j < nc; ++j) {
                // Each face is visited once, from its lower-numbered cell. Stopping before the
                // last column keeps the end of one row from pairing with the start of the next:
                // with 3 columns, cell 3 never meets cell 4.
                const int n = first + (i - 1) * nc + j;
                if (ib(n) != 0 && ib(n + 1) != 0) faces.add(n, n + 1, kr(n), true);
            }
        for (int i = 1; i < nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int n = first + (i - 1) * nc + j;
                if (ib(n) != 0 && ib(n + nc) != 0) faces.add(n, n + nc, kc(n), true);
            }
        // Leaving at the last layer also keeps LAYCON[k], which is the layer below because the
        // array counts from 0, and n + nrc within the grid.
        if (!vertical || k == s.NLAY || type == 4) continue;
        // The flow package's vertical conductance carries the relative
        // permeability of a cell only in a layer of type 3: a cell below in
        // a layer of type 4 (or a forced layer) adds no term of its own.
        const bool lower_factor = s.LAYCON[k] == 3;
        const View<float> kv = s.COND_VERT_BASE();
        for (int c = 1; c <= nrc; ++c) {
            const int n = first + c;
            if (ib(n) != 0 && ib(n + nrc) != 0) faces.add(n, n + nrc, kv(n), false, lower_factor);
        }
    }
}

void NR_FWL_WELLBORE_TERMS(SharedData& s, std::span<const FracturedWellBore> wells, float FCONST) {
    constexpr double PI = static_cast<double>(3.14159265f);          // 3.1415927410125732
    constexpr float STEP = 1.0e-4f;                                  // 9.999999747378752e-05
    const int nc = s.NCOL, nrc = nc * s.NROW;
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView h = s.HNEW();
    const FaceTerms rows = face_terms(s);
    // Derivative of the pseudo-soil saturation, clamped to [0, 1], at head x.
    auto saturation_slope = [&](double x, float top, float bottom) {
        // A forward difference over STEP; where both heads are clamped to the same limit the slope
        // is 0 and that cell adds nothing.
        double above = 0.0, at = 0.0;
        SATFUN_PSEUDO_SOIL_SAT_CLAMPED(x + static_cast<double>(STEP), above, top, bottom, 0);
        SATFUN_PSEUDO_SOIL_SAT_CLAMPED(x, at, top, bottom, 0);
        return (above - at) / static_cast<double>(STEP);
    };
    for (const FracturedWellBore& w : wells) {
        const int c = (w.row - 1) * nc + w.column;
        // A bore over layers 2 to 4 gives the pairs 2-3 and 3-4; one within a single layer gives
        // none.
        for (int j = w.first_layer; j < w.last_layer; ++j) {
            const int n = (j - 1) * nrc + c, m = n + nrc;
            const int type = s.LAYCON[j - 1];
            if (ib(n) == 0 || ib(m) == 0 || type == 0 || type == 2) continue;
            float top_n = 0.0f, bottom_n = 0.0f, top_m = 0.0f, bottom_m = 0.0f;
            if (!nr_cell_elevations(s, j, c, top_n, bottom_n) || !nr_cell_elevations(s, j + 1, c, top_m, bottom_m))
                continue;
            // This has to precede V and slope_m, which both depend on the lower cell's bottom.
            if (j + 1 == w.last_layer) bottom_m = w.bottom;
            const float U = (top_n + bottom_n) / 2.0f;
            const float V = (top_m + bottom_m) / 2.0f;
            const float r2 = w.radius * w.radius;
            // With FCONST = 1000, radius 1 and mid-cells 10 apart, C is about 314.16. The cap also
            // covers equal mid-elevations, where the division by zero would otherwise make C
            // infinite.
            const double C = std::min(1.0e7, static_cast<double>(FCONST * r2) * PI * static_cast<double>(r2) /
                                                 static_cast<double>(std::fabs(U - V)));
            const double slope_n = saturation_slope(h(n), top_n, bottom_n);
            const double slope_m = saturation_slope(h(m), top_m, bottom_m);
            // Equal heads count the lower cell as upstream, which has no effect because Q is then
            // 0.
            const double upper = h(n) > h(m) ? 1.0 : 0.0;   // the upper cell is upstream
            const double Q = C * (h(m) - h(n));
            const double E = Q * (1.0 - upper) * slope_m, G = Q * upper * slope_n;
            const double P = E * h(m) + G * h(n);
            rows.add_to_row(n, m, E, G, P);
            rows.add_to_row(m, n, -G, -E, -P);
        }
    }
}

void UTIL_NR_GW_JACOBIAN(SharedData& s, Bcf4Package& p) {
    NR_GW_CELL_DERIVATIVES(s, p);
    NR_GW_NEIGHBOUR_TERMS(s);
    float FCONST = 0.0f;
    // The vector must outlive the next call, which only sees it through a span; an empty one makes
    // that pass do nothing.
    const std::vector<FracturedWellBore> wells = fractured_well_bores(s, FCONST);
    NR_FWL_WELLBORE_TERMS(s, wells, FCONST);
}

}  // namespace pelorin
