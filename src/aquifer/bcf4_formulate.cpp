// Formulation of the flow package: its part of every cell equation, formed
// again at every flow iteration from the current heads and saturations.
// Terms are computed in 8-byte arithmetic and stored in the 4-byte HDIAG,
// RHS and conductance arrays.
#include <cmath>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_terms.hpp"
#include "aquifer/soil_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

using bcf4_terms::LayerSlabs;

bool density_scaling(const SharedData& s) { return s.NDENS >= 1 && s.KEFFECT > 0; }

// Step 1: the density rule, then wetting and drying (or the relative-
// permeability refresh) of every convertible or variably saturated layer.
void layer_pass(SharedData& s, Bcf4Package& p, const LayerSlabs& slabs) {
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[k - 1];
        const bool code40 = s.LAYAVG[k - 1] == 40;
        if (!code40 && type != 3 && s.KEFFECT > 0) {
            fio::check_write(fio::write_list(s.LIST_UNIT, "USE LAYCON = 43 OR 53 FOR ALL LAYERS WHEN KEFFECT>0"));
            stop_run(EXIT_INPUT_ERROR, "density effect on conductances needs layer codes 43 or 53");
        }
        const bool handed_on = code40 ? bcf4_type_in(type, {3, 4}) : bcf4_type_in(type, {1, 3, 4});
        if (handed_on) {
            BCF4_WET_DRY_LAYER(s, p, k, slabs.bottom[k], slabs.top[k], code40 ? slabs.secondary[k] : 0);
        } else if (code40 && density_scaling(s)) {
            // The density factor of step 3 scales the stored conductances;
            // start every iteration from the base values so that it is
            // applied once, not once per iteration.
            View<float> cr = s.COND_ROW(), cc = s.COND_COL(), rb = s.COND_ROW_BASE(), cb = s.COND_COL_BASE();
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                cr(n) = rb(n);
                cc(n) = cb(n);
            }
        }
    }
}

// Step 2: vertical conductances from their saturated values, times the
// weighted relative permeability when soil functions are on.
void vertical_refresh(SharedData& s, Bcf4Package& p, const LayerSlabs& slabs) {
    const bool soil = s.NLAY > 1 && s.SOIL_FUNCTION_CODE != 0;
    if (!soil && !density_scaling(s)) return;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cv = s.COND_VERT(), base = s.COND_VERT_BASE();
    const bcf4_terms::RelativePermeability kr(s, p);
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k < s.NLAY; ++k) {
        const bool type4 = s.LAYCON[k - 1] == 4;
        if (type4 && !density_scaling(s)) continue;   // keeps its conductances to the layer below
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            float cond = base(n);
            if (ibound(n) == 0 || ibound(n + nrc) == 0) {
                cv(n) = 0.0f;
                cond = 0.0f;
            }
            if (std::fabs(cond) < 1e-20f) continue;
            if (soil && !type4) {
                const bcf4_terms::FaceCell a{n, c, slabs.secondary[k], 3, s.LAYCON[k - 1] == 3};
                const bcf4_terms::FaceCell b{n + nrc, c, slabs.secondary[k + 1], 3, s.LAYCON[k] == 3};
                cv(n) = kr.weighted_face(cond, a, b);
            } else {
                // Density coupling alone, or a type-4 layer under density
                // scaling: the saturated value, scaled once in step 3.
                cv(n) = cond;
            }
        }
    }
}

// Step 3: density and viscosity factors of the conductances and the
// buoyancy terms of every face between two cells that are not inactive.
void density_terms(SharedData& s) {
    bcf4_terms::check_density_data(s);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> rhs = s.RHS();
    View<float> conductance[3] = {s.COND_ROW(), s.COND_COL(), s.COND_VERT()};
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int na = s.node(k, i, j);
                if (ibound(na) == 0) continue;
                const bcf4_terms::DensityCell a = bcf4_terms::density_cell(s, na);
                const bool exists[3] = {j < s.NCOL, i < s.NROW, k < s.NLAY};
                const int step[3] = {1, s.NCOL, nrc};
                for (int face = 0; face < 3; ++face) {
                    if (!exists[face] || ibound(na + step[face]) == 0) continue;
                    const bcf4_terms::DensityCell b = bcf4_terms::density_cell(s, na + step[face]);
                    float& c = conductance[face](na);
                    if (s.KEFFECT > 0) c = static_cast<float>(c * bcf4_terms::density_factor(s, a, b));
                    for (int sp = 1; sp <= s.NDENS; ++sp) {
                        const double t = bcf4_terms::buoyancy_term(s, a, b, c, sp);
                        rhs(na) = static_cast<float>(rhs(na) + t);
                        rhs(b.node) = static_cast<float>(rhs(b.node) - t);
                    }
                }
            }
        }
    }
}

// Variably saturated storage of one cell (averaging code 40, type 3 or 4):
// the saturation change over the step, its linearisation at the current
// head by the moisture capacity, and the elastic storage.
void variably_saturated_storage(SharedData& s, const SoilFunctionArrays& soil,
                                const AirPhaseConstants& air, int k, int slab, int i, int j, double r) {
    const int nrc = s.NCOL * s.NROW;
    const int c = (i - 1) * s.NCOL + j;
    const int n = (k - 1) * nrc + c;
    const float top = s.TOP()((k - 1) * nrc + c), bottom = s.BOTTOM()((k - 1) * nrc + c);
    const double h = s.HNEW()(n), S = s.SATURATION()(n), So = s.SATURATION_OLD()(n);
    const double dh = static_cast<double>(0.001f);
    double S1 = 0.0;
    const int code = s.SOIL_FUNCTION_CODE;
    if (code == 0 || s.LAYCON[k - 1] == 4) {
        SATFUN_PSEUDO_SOIL_SATURATION(h + dh, S1, top, bottom);
    } else {
        const float z = k == 1 ? top : (top + bottom) * 0.5f;
        float hw = 0.0f;
        if (code > 10) hw = air.INITW == 0 ? air.WATER_TABLE_ELEVATION(c) : air.AMBIENT_WATER_HEAD(n);
        if (is_tabular_soil_code(code)) {
            copy_cell_soil_table(soil, s.NLAY, nrc, slab, c);
            SATFUN_VG_SATURATION(h + dh, S1, 0.0f, 0.0f, 0.0f, z, hw, code, air.RHOAP, air.RHOWP, air.ATMGP, air.GRAV,
                                 soil.SOIL_TABLE_WORK_HEAD.data(), soil.SOIL_TABLE_WORK_SAT.data(),
                                 soil.SOIL_TABLE_SIZE);
        } else {
            const int at = (slab - 1) * nrc + c;
            SATFUN_VG_SATURATION(h + dh, S1, soil.SOIL_ALPHA(at), soil.SOIL_BETA(at), soil.SOIL_RESIDUAL_SAT(at), z, hw,
                                 code, air.RHOAP, air.RHOWP, air.ATMGP, air.GRAV, nullptr, nullptr, 0);
        }
    }
    const double moisture_capacity = (S1 - S) / dh;
    View<float> delc = s.DELC();
    if (s.AXISYMMETRIC_FLAG > 0) delc(c) = s.NODE_RADIUS()(j) * BCF4_TWO_PI;
    const float area = delc(c) * s.DELR()(c);
    // A cell of zero thickness is taken 1e-6 thick, as by the saturation
    // kernels: the elastic term divides by the volume.
    const float volume = std::fmax(std::fabs(top - bottom), 1e-6f) * area;
    const double Ss = std::fmax(0.0, s.STORAGE_PRIMARY()(n) * S / volume);
    const double P = static_cast<double>(s.STORAGE_SECONDARY()((slab - 1) * nrc + c)) / area;
    const double Pc = P * moisture_capacity;
    View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    hdiag(n) = static_cast<float>(hdiag(n) - (Ss + Pc) * r * volume);
    rhs(n) = static_cast<float>(rhs(n) - (Pc * h + Ss * s.HOLD()(n) - P * (S - So)) * r * volume);
}

// Step 4: storage terms of a transient period.
void storage_terms(SharedData& s, Bcf4Package& p, const LayerSlabs& slabs) {
    const double r = 1.0 / s.DELT;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> hdiag = s.HDIAG(), rhs = s.RHS(), primary = s.STORAGE_PRIMARY();
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const SoilFunctionArrays soil = p.soil_arrays(s);
    const AirPhaseConstants air = p.air_phase(s);
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[k - 1];
        const bool code40 = s.LAYAVG[k - 1] == 40;
        const bool variably_saturated = code40 && bcf4_type_in(type, {3, 4});
        const bool confined = !variably_saturated && (code40 || type == 0 || type == 1);
        const int slab = slabs.secondary[k];   // soil slab, or the top slab of a convertible layer
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int c = (i - 1) * s.NCOL + j;
                const int n = (k - 1) * nrc + c;
                if (ibound(n) <= 0) continue;
                if (variably_saturated) {
                    variably_saturated_storage(s, soil, air, k, slab, i, j, r);
                } else if (confined) {
                    const double sc = primary(n) * r;
                    hdiag(n) = static_cast<float>(hdiag(n) - sc);
                    rhs(n) = static_cast<float>(rhs(n) - sc * hold(n));
                } else {
                    const double t = s.TOP()((slab - 1) * nrc + c);
                    const double s1 = primary(n) * r;
                    const double s2 = s.STORAGE_SECONDARY()((slab - 1) * nrc + c) * r;
                    const double s_old = hold(n) > t ? s1 : s2;
                    const double s_new = hnew(n) > t ? s1 : s2;
                    hdiag(n) = static_cast<float>(hdiag(n) - s_new);
                    rhs(n) = static_cast<float>(rhs(n) - (s_old * (hold(n) - t) + s_new * t));
                }
            }
        }
    }
}

// Step 5: a convertible layer whose head lies below its top takes and gives
// vertical leakage as if its head stood at the top.
void leakage_correction(SharedData& s, const LayerSlabs& slabs) {
    View<std::int32_t> ibound = s.IBOUND();
    View<float> rhs = s.RHS(), cv = s.COND_VERT(), top = s.TOP();
    DoubleView hnew = s.HNEW();
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (bcf4_type_in(s.LAYCON[k - 1], {2, 3, 4}) && k > 1) {
            const int kt = slabs.top[k];
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                const double t = top((kt - 1) * nrc + c);
                if (ibound(n) > 0 && hnew(n) < t) rhs(n) = static_cast<float>(rhs(n) + cv(n - nrc) * (t - hnew(n)));
            }
        }
        if (k < s.NLAY && bcf4_type_in(s.LAYCON[k], {2, 3, 4})) {
            const int kt = slabs.top[k + 1];
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                const double t = top((kt - 1) * nrc + c);
                const double h = hnew(n + nrc);
                if (ibound(n) > 0 && t > h) rhs(n) = static_cast<float>(rhs(n) - cv(n) * (t - h));
            }
        }
    }
}

}  // namespace

void BCF4_FORMULATE(SharedData& s, Bcf4Package& p) {
    const LayerSlabs slabs(s);
    layer_pass(s, p, slabs);
    vertical_refresh(s, p, slabs);
    if (s.NDENS >= 1) density_terms(s);
    if (s.ISS == 0) storage_terms(s, p, slabs);
    if (s.LAYAVG[0] != 40) leakage_correction(s, slabs);
}

}  // namespace pelorin
