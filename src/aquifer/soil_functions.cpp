#include "aquifer/soil_functions.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>

#include "utilities/helpers.hpp"

namespace pelorin {
namespace {

// Pseudo-soil curve: single-precision thresholds used in 8-byte arithmetic,
// 8-byte polynomial coefficients.
constexpr float THICKNESS_FLOOR = 1.0e-6f;
constexpr double OUTSIDE_SLOPE = 1.0e-5f;
constexpr double LOWER_JOINT = 0.00202f;            // 0.0020200000144541264
constexpr double UPPER_JOINT = 1.0 - LOWER_JOINT;   // 0.9979799999855459
constexpr double CUBIC = 2.450740026533819;
constexpr double QUADRATIC = 248.0158617586409;
constexpr double LINE_SLOPE = 1.002024088673604;

// Air saturation of a cell at full water saturation.
constexpr double AIR_SATURATION_WET = 1.0e-6f;

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Retained water saturation of van Genuchten at a positive suction psi.
double van_genuchten_water(double psi, float alpha, float n, float Sr) {
    const float m = 1.0f - 1.0f / n;
    const float one_minus_sr = 1.0f - Sr;
    return Sr + one_minus_sr / std::pow(1.0 + std::pow(alpha * psi, static_cast<double>(n)),
                                        static_cast<double>(m));
}

// Suction of the air phase at air head h over the passive water head hw.
double air_phase_suction(double h, float z, float hw, float RHOAP, float RHOWP, float ATMGP, float GRAV) {
    const double water_weight = static_cast<double>(GRAV) * RHOWP;
    const float air_pressure_at_z = RHOAP * GRAV * z + ATMGP;
    const double ratio = ((water_weight * h + ATMGP) * RHOAP) / (static_cast<double>(air_pressure_at_z) * RHOWP);
    return z * (1.0 - ratio) + h - hw;
}

// Van Genuchten-Mualem relative permeability of effective saturation se in
// (0, 1], with sqrt_se its square root.
double mualem(double se, double sqrt_se, float m) {
    const double inner = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), static_cast<double>(m));
    return sqrt_se * (inner * inner);
}

// Relative permeability read from a cell's table at saturation S: the rows
// are taken in the order of rising saturation (the column may fall with the
// suction, as water saturation does, or rise, as air saturation does), S is
// clamped to the column's range and interpolated linearly. Where several rows
// share a saturation, a value in that run takes the Kr of its last row in
// rising order, so a flat stretch of the curve never divides by zero.
double table_kr_at_saturation(double S, const float* sat, const float* kr, int n) {
    assert(sat != nullptr && kr != nullptr && n >= 1);
    if (n == 1) return kr[0];
    const bool rising = sat[0] <= sat[n - 1];
    auto row = [&](int rank) { return rising ? rank : n - 1 - rank; };
    const double c = std::max(static_cast<double>(sat[row(0)]), std::min(S, static_cast<double>(sat[row(n - 1)])));
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (sat[row(mid)] > c) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    const float ds = sat[row(hi)] - sat[row(lo)];
    if (ds == 0.0f) return kr[row(hi)];
    const float dk = kr[row(hi)] - kr[row(lo)];
    return (c - sat[row(lo)]) / ds * dk + kr[row(lo)];
}

}  // namespace

void UTIL_UPSTREAM_WEIGHT(int flag, double h1, double h2, double& w) {
    if (flag == 1) {
        w = (h2 >= h1) ? 1.0 : 0.0;
    } else {
        w = 0.5;
    }
}

void SATFUN_PSEUDO_SOIL_SATURATION(double h, double& S, float top, float bottom) {
    const float thickness = std::max(std::fabs(top - bottom), THICKNESS_FLOOR);
    const double b = (h - bottom) / thickness;
    if (b < 0.0) {
        S = OUTSIDE_SLOPE * b;
    } else if (b < LOWER_JOINT) {
        S = ((CUBIC * b + QUADRATIC) * b + OUTSIDE_SLOPE) * b;
    } else if (b <= UPPER_JOINT) {
        S = (b - 0.5) * LINE_SLOPE + 0.5;
    } else if (b < 1.0) {
        const double c = 1.0 - b;
        S = 1.0 - c * ((QUADRATIC + CUBIC * c) * c + OUTSIDE_SLOPE);
    } else {
        S = 1.0 + OUTSIDE_SLOPE * (b - 1.0);
    }
}

void SATFUN_PSEUDO_SOIL_SAT_CLAMPED(double h, double& S, float top, float bottom, int floor_switch) {
    SATFUN_PSEUDO_SOIL_SATURATION(h, S, top, bottom);
    S = clamp01(S);
    if (floor_switch != 0 && S < KR_FLOOR) S = KR_FLOOR;
}

void SATFUN_VG_SATURATION(double h, double& S, float alpha, float n, float Sr, float z, float hw,
                          int code, float RHOAP, float RHOWP, float ATMGP, float GRAV,
                          const float* table_head, const float* table_sat, int table_size) {
    if (is_tabular_soil_code(code)) {
        assert(table_head != nullptr && table_sat != nullptr && table_size >= 1);
        UTIL_TABLE_INTERPOLATE(z - h, S, std::span<const float>(table_head, table_size),
                               std::span<const float>(table_sat, table_size), table_size);
    } else if (code <= 10) {
        const double psi = z - h;
        S = (psi <= 0.0) ? 1.0 : van_genuchten_water(psi, alpha, n, Sr);
    } else {
        const double psi = air_phase_suction(h, z, hw, RHOAP, RHOWP, ATMGP, GRAV);
        S = (psi <= 0.0) ? AIR_SATURATION_WET : 1.0 - van_genuchten_water(psi, alpha, n, Sr);
    }
}

void SATFUN_RELATIVE_PERMEABILITY(double S, double& Kr, int code, float n, float Sr, float N,
                                  int floor_switch, float S_star, float D_star, int layer_type,
                                  const float* table_sat, const float* table_kr, int table_size) {
    if (code == 0 || layer_type == 4) {
        Kr = clamp01(S);
    } else if (code == 1 || code == 2 || code == 4) {
        const float m = 1.0f - 1.0f / n;
        const float one_minus_sr = 1.0f - Sr;
        const double se = clamp01((S - Sr) / one_minus_sr);
        if (se <= 0.0) {
            Kr = 0.0;
        } else if (code == 2) {
            Kr = std::pow(se, static_cast<double>(N));
        } else if (code == 1 || se <= S_star) {
            Kr = mualem(se, std::sqrt(se), m);
        } else {
            const double k_star = mualem(S_star, std::sqrt(S_star), m);
            Kr = k_star + k_star * (std::exp(D_star * (se - S_star)) - 1.0);
        }
    } else if (code == 11 || code == 12) {
        const float m = 1.0f - 1.0f / n;
        const float one_minus_sr = 1.0f - Sr;
        const double sa = clamp01(S / one_minus_sr);
        const double sw = (1.0 - S - Sr) / one_minus_sr;
        if (sa <= 0.0) {
            Kr = 0.0;
        } else if (code == 11) {
            Kr = std::sqrt(sa) * std::pow(1.0 - std::pow(sw, 1.0 / m), 2.0 * m);
        } else {
            Kr = sa * sa * (1.0 - std::pow(sw, static_cast<double>(N)));
        }
    } else if (is_tabular_soil_code(code)) {
        Kr = table_kr_at_saturation(S, table_sat, table_kr, table_size);
    }
    if (floor_switch != 0 && Kr < KR_FLOOR) Kr = KR_FLOOR;
}

}  // namespace pelorin
