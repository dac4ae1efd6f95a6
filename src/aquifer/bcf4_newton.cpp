// The flow package's part of the Newton terms of the grid: the derivative
// of the head-dependent factor of its conductances (saturated fraction or
// relative permeability) of every cell, by the cell's head, evaluated as the
// package's formulation evaluates that factor.
#include <cmath>

#include "aquifer/bcf4_saturation.hpp"
#include "aquifer/bcf4_terms.hpp"
#include "aquifer/soil_functions.hpp"
#include "newton/nr_gw_jacobian.hpp"

namespace pelorin {

namespace {

bool takes_derivatives(int laycon) { return bcf4_type_in(laycon, {1, 3, 4}); }

// Derivative of the saturated fraction (h - B)/(T - B) of a convertible cell.
double saturated_fraction_derivative(double h, float top, float bottom) {
    if (h <= static_cast<double>(bottom)) return static_cast<double>(1.0e-10f);
    return static_cast<double>(1.0f / (top - bottom));
}

}  // namespace

void NR_GW_CELL_DERIVATIVES(SharedData& s, Bcf4Package& p) {
    const int nrc = s.NCOL * s.NROW;
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView h = s.HNEW(), S = s.SATURATION(), d = s.NR_GW_CELL_DERIVATIVE();
    const bool variably_saturated = s.VS_LAYER_COUNT >= 1;
    const double delta = s.NR_PERTURBATION;
    const bcf4_terms::RelativePermeability kr(s, p);
    const bcf4_terms::LayerSlabs slabs(s);
    const SoilFunctionArrays soil = p.soil_arrays(s);
    const AirPhaseConstants air = p.air_phase(s);
    for (int k = 1; k <= s.NLAY; ++k) {
        const int type = s.LAYCON[k - 1];
        if (!takes_derivatives(type)) continue;
        const int soil_slab = slabs.secondary[static_cast<std::size_t>(k)];
        const bool soil_functions = s.SOIL_FUNCTION_CODE != 0 && type != 4;
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            if (ib(n) == 0) {
                d(n) = 0.0;
                continue;
            }
            float top = 1.0e10f, bottom = 0.0f;
            if (type == 1 && !variably_saturated) {
                bottom = s.BOTTOM()((slabs.bottom[static_cast<std::size_t>(k)] - 1) * nrc + c);
            } else {
                nr_cell_elevations(s, k, c, top, bottom);
            }
            if (!variably_saturated) {
                d(n) = saturated_fraction_derivative(h(n), top, bottom);
                continue;
            }
            const double kr0 = kr.of(S(n), soil_slab, c, type);
            double S1 = 0.0;
            if (soil_functions) {
                S1 = soil_function_saturation(h(n) + delta, top, bottom, k, soil_slab, c, n, s.NLAY, nrc, soil, air);
            } else {
                SATFUN_PSEUDO_SOIL_SATURATION(h(n) + delta, S1, top, bottom);
            }
            d(n) = (kr.of(S1, soil_slab, c, type) - kr0) / delta;
        }
    }
}

}  // namespace pelorin
