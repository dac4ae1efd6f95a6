// The interception step of every attempt, the evapotranspiration rule of one
// column, and the column's terms in the global system (see ipt1.hpp).
#include <algorithm>
#include <cmath>
#include <utility>

#include "aquifer/soil_functions.hpp"
#include "landuse/ipt1.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "overland/olf1_depth_functions.hpp"

namespace pelorin {
namespace {

// The head step of the derivatives, a 4-byte constant (9.999999747378752e-06).
constexpr double HEAD_STEP = static_cast<double>(1.0e-5f);

double clamped(double saturation) { return std::clamp(saturation, 0.0, 1.0); }

// Moisture stress factor of a cell of saturation sat (4-byte comparisons,
// the base of the power in 4-byte and the power in 8-byte arithmetic): 0 up
// to the wilting point, rising to 1 at the field capacity, 1 up to the oxic
// limit, falling to 0 at the anoxic point.
double stress_factor(float sat, float wp, float fc, float ox, float an, float exponent) {
    if (wp >= sat) return 0.0;
    if (fc > sat) {
        const float base = (fc - sat) / (fc - wp);
        return 1.0 - std::pow(static_cast<double>(base), static_cast<double>(exponent));
    }
    if (ox > sat) return 1.0;
    if (an > sat) {
        const float base = (an - sat) / (an - ox);
        return std::pow(static_cast<double>(base), static_cast<double>(exponent));
    }
    return 0.0;
}

// Evaporation factor of a cell: 0 up to the evaporation limit, rising to 1
// at the energy limit.
float evaporation_factor(float sat, float el, float en) {
    if (el >= sat) return 0.0f;
    if (en > sat) return (sat - el) / (en - el);
    return 1.0f;
}

// What the shares become once `taken` of the demand has been taken above
// place k + 1 (IEVAPOS 1).
float share_left(double taken, float demand) {
    return static_cast<float>(std::max(0.0, 1.0 - taken / static_cast<double>(demand)));
}

// The flow package's soil slab of layer k: the count of the layers 1..k of
// type 1, 3 or 4, the layers whose saturation it updates.
bool updates_saturation(int laycon) { return laycon == 1 || laycon == 3 || laycon == 4; }
int soil_slab(const SharedData& s, int k) {
    int slab = 0;
    for (int j = 1; j <= k; ++j) slab += updates_saturation(s.LAYCON[static_cast<std::size_t>(j - 1)]) ? 1 : 0;
    return slab;
}

// The elevations the flow package's saturation update takes for a cell: the
// transport input's in flow-and-transport runs, else its own slabs.
bool cell_elevations(SharedData& s, int k, int c, int node, float& top, float& bottom) {
    if (s.RUN_MODE == 1) {
        if (s.TRANSPORT_ARRAYS_RESERVED == 0) return false;
        const auto n = static_cast<std::size_t>(node);
        top = s.TRANSPORT_TOP()(n);
        bottom = s.TRANSPORT_BOTTOM()(n);
        return true;
    }
    return nr_cell_elevations(s, k, c, top, bottom);
}

// Saturation of the cell of layer k (plane position c, node n) at head h,
// formed as the flow package forms SATURATION, clamped to 0 .. 1: the
// pseudo-soil curve (soil code 0 or layer type 4), else the water-phase soil
// function of the cell. A layer whose saturation the flow package does not
// update, and the air-phase soil functions (codes 11 and above), keep
// `current`.
double shifted_saturation(SharedData& s, const SoilFunctionArrays& soil, const AirPhaseConstants& air, int k, int c,
                          int n, double h, double current) {
    const int laycon = s.LAYCON[static_cast<std::size_t>(k - 1)];
    if (!updates_saturation(laycon)) return current;
    float top = 0.0f, bottom = 0.0f;
    if (!cell_elevations(s, k, c, n, top, bottom)) return current;
    double S = current;
    if (s.SOIL_FUNCTION_CODE <= 0 || laycon == 4) {
        SATFUN_PSEUDO_SOIL_SATURATION(h, S, top, bottom);
    } else if (s.SOIL_FUNCTION_CODE < 11) {
        S = soil_function_saturation(h, top, bottom, k, soil_slab(s, k), c, n, s.NLAY, s.NCOL * s.NROW, soil, air);
    }
    return clamped(S);
}

// The nodes of one column and the global system's rows, for the formulation.
struct ColumnSystem {
    View<double> A;
    DoubleView rhs, hnew;
    View<const std::int32_t> ia, ja;
    View<std::int32_t> ib;
    int nrc, nlay, places;   // places: NLAY, or NLAY + 1 with overland flow

    int node(int idx, int k) const { return (k - 1) * nrc + idx; }
    // A node that takes terms: not inactive, and with a row in the pattern.
    bool takes_terms(int n) const { return ib(n) != 0 && ia(n + 1) > ia(n); }
};

}  // namespace

OverlandSurface ipt1_overland_surface(SharedData& s) {
    // Both planes are empty views while overland flow is off.
    return {s.OLF_STATIC_PLANE(OLF_PLANE_BED), s.OLF_STATIC_PLANE(OLF_PLANE_RILL)};
}

void IPT1_INTERCEPTION_STEP(SharedData& s, InterceptionPackage& p, View<float> pet_in_use, RechargePackage& recharge,
                            double step_length) {
    const std::size_t n = static_cast<std::size_t>(s.NCOL * s.NROW);
    const View<float> below = p.IPT_PET_BELOW_CANOPY(s);
    if (p.INDINS == 1) {
        const View<float> parameter = p.IPT_CANOPY_PARAMETER(s), lai = p.IPT_LAI(s);
        const View<float> old_storage = p.IPT_STORAGE_OLD(s), storage = p.IPT_STORAGE(s);
        const View<float> precipitation = p.IPT_PRECIPITATION(s);
        const View<float> throughfall = recharge.RECH(s);
        for (std::size_t c = 1; c <= n; ++c) {
            if (p.IBNDIPT[c - 1] == 0) continue;
            const double capacity = parameter(c) * lai(c);
            const double available = static_cast<double>(old_storage(c)) + static_cast<double>(precipitation(c)) * step_length;
            const double held = std::min(capacity, available);
            const double evaporation = std::min(held, step_length * static_cast<double>(pet_in_use(c)));
            storage(c) = static_cast<float>(std::max(0.0, held - evaporation));
            throughfall(c) = static_cast<float>(std::max(0.0, available - capacity) / step_length);
            below(c) = static_cast<float>(static_cast<double>(pet_in_use(c)) - evaporation / step_length);
            recharge.mark_written(c, n);
        }
    } else if (p.INDETR > 0) {
        for (std::size_t c = 1; c <= n; ++c)
            if (p.IBNDIPT[c - 1] != 0) below(c) = pet_in_use(c);
    }
}

void IPT1_ET_DISTRIBUTION(SharedData& s, const InterceptionPackage& p, int idx, const OverlandSurface& surface) {
    const int nlay = s.NLAY, nrc = s.NCOL * s.NROW;
    const bool overland = s.OLF_NODE_COUNT > 0;
    const int places = overland ? nlay + 1 : nlay;
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView H = p.IPT_WORK_HEAD(s), S = p.IPT_WORK_SATURATION(s);
    const DoubleView T = p.IPT_WORK_TRANSPIRATION(s), E = p.IPT_WORK_EVAPORATION(s);
    const View<float> F = p.IPT_WORK_SHARE(s);
    const View<float> root = p.IPT_ROOT_DISTRIBUTION(s), distribution = p.IPT_SOIL_EVAP_DISTRIBUTION(s);
    const View<float> wp = p.IPT_WILTING_POINT(s), fc = p.IPT_FIELD_CAPACITY(s);
    const View<float> ox = p.IPT_OXIC_LIMIT(s), an = p.IPT_ANOXIC_POINT(s);
    const View<float> en = p.IPT_ENERGY_LIMIT(s), el = p.IPT_EVAPORATION_LIMIT(s);
    const auto c = static_cast<std::size_t>(idx);
    const float R = p.IPT_PET_BELOW_CANOPY(s)(c);
    const float f = p.IPT_TRANSPIRATION_FRACTION(s)(c);
    const float c3 = p.IPT_C3(s)(c);
    auto node = [&](int k) { return static_cast<std::size_t>((k - 1) * nrc + idx); };

    // 1. Transpiration from the root zone.
    const float exponent = p.ITC3EP != 0 ? c3 : c3 / std::max(1.0e-10f, R);
    const bool salt = s.SLC_ACTIVE == 1;
    for (int k = 1; k <= nlay; ++k) {
        const std::size_t n = node(k);
        if (ib(n) == 0) {
            T(k) = 0.0;
            continue;
        }
        const float sat = static_cast<float>(S.get(k));
        const double K = stress_factor(sat, wp(n), fc(n), ox(n), an(n), exponent);
        double t = static_cast<double>(f) * K * static_cast<double>(root(n)) * static_cast<double>(R);
        if (salt) t *= static_cast<double>(s.hphi3.at(n - 1));
        T(k) = t;
    }
    T(nlay + 1) = 0.0;

    // 2, 3. The evaporation demand and the shares of it open to each place.
    const float demand = R * (1.0f - f);
    const bool top_down = p.IEVAPOS == 1;
    for (int k = 1; k <= places; ++k) F(k) = top_down ? 0.0f : 1.0f;
    if (top_down) F(overland ? nlay + 1 : 1) = 1.0f;
    double taken = 0.0;

    // 4. The overland node, by the depth of water above its bed.
    E(nlay + 1) = 0.0;
    if (overland && ib(node(nlay + 1)) != 0) {
        const float bed = static_cast<float>(surface.bed.get(c));
        const float band = static_cast<float>(std::max(0.01, surface.rill.get(c)));
        double depth_factor = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(bed, H.get(nlay + 1), depth_factor, band, 1.0f);
        const double e = static_cast<double>(distribution(node(nlay + 1))) * depth_factor *
                         static_cast<double>(demand) * static_cast<double>(F(nlay + 1));
        E(nlay + 1) = e;
        if (top_down) {
            taken += e;
            if (demand > taken) F(1) = share_left(taken, demand);
        }
    }

    // 5. The cells, from the top down.
    for (int k = 1; k <= nlay; ++k) {
        const std::size_t n = node(k);
        if (ib(n) == 0) {
            E(k) = 0.0;
            continue;
        }
        const float sat = static_cast<float>(S.get(k));
        const float g = evaporation_factor(sat, el(n), en(n));
        const double e = static_cast<double>(g) * static_cast<double>(distribution(n)) * static_cast<double>(demand) *
                         static_cast<double>(F(k));
        E(k) = e;
        // A place whose own share is closed (never set: below an inactive
        // place, or the demand used up above) opens none below it.
        if (top_down) {
            taken += e;
            if (F(k) > 0.0f && demand > taken && k + 1 <= places) F(k + 1) = share_left(taken, demand);
        }
    }
}

void ipt1_column_state(SharedData& s, const InterceptionPackage& p, int idx) {
    const int nrc = s.NCOL * s.NROW;
    const DoubleView H = p.IPT_WORK_HEAD(s), S = p.IPT_WORK_SATURATION(s);
    const DoubleView hnew = s.HNEW(), saturation = s.SATURATION();
    for (int k = 1; k <= s.NLAY; ++k) {
        const auto n = static_cast<std::size_t>((k - 1) * nrc + idx);
        H(k) = hnew.get(n);
        S(k) = clamped(saturation.get(n));
    }
    if (s.OLF_NODE_COUNT > 0) H(s.NLAY + 1) = hnew.get(static_cast<std::size_t>(s.NLAY * nrc + idx));
}

void IPT1_FORMULATE(SharedData& s, InterceptionPackage& p, const SoilFunctionArrays& soil,
                    const AirPhaseConstants& air) {
    const OverlandSurface surface = ipt1_overland_surface(s);
    const int nlay = s.NLAY, nrc = s.NCOL * s.NROW;
    const ColumnSystem g{one_based(s.NR_A),
                         s.NR_RHS(),
                         s.HNEW(),
                         one_based(std::as_const(s.NR_IA)),
                         one_based(std::as_const(s.NR_JA)),
                         s.IBOUND(),
                         nrc,
                         nlay,
                         s.OLF_NODE_COUNT > 0 ? nlay + 1 : nlay};
    const DoubleView H = p.IPT_WORK_HEAD(s), S = p.IPT_WORK_SATURATION(s), B = p.IPT_WORK_BASE_ET(s);
    const DoubleView T = p.IPT_WORK_TRANSPIRATION(s), E = p.IPT_WORK_EVAPORATION(s);
    // The ET of place k in the state the work vectors hold.
    auto rate = [&](int k) { return T.get(static_cast<std::size_t>(k)) + E.get(static_cast<std::size_t>(k)); };
    // Place k shifted by the head step (a cell's saturation with it).
    auto shift = [&](int idx, int k) {
        const int n = g.node(idx, k);
        H(k) = g.hnew.get(n) + HEAD_STEP;
        if (k <= nlay) S(k) = shifted_saturation(s, soil, air, k, idx, n, H.get(k), S.get(k));
    };

    for (int idx = 1; idx <= nrc; ++idx) {
        // Base state and its sinks.
        ipt1_column_state(s, p, idx);
        IPT1_ET_DISTRIBUTION(s, p, idx, surface);
        for (int k = 1; k <= g.places; ++k) {
            B(k) = rate(k);
            const int n = g.node(idx, k);
            if (g.takes_terms(n)) g.rhs(n) += B.get(k);
        }
        if (p.IEVAPOS == 0) {
            // Each place depends on its own state only: one shifted state
            // gives every place its own derivative.
            for (int k = 1; k <= g.places; ++k)
                if (g.ib(g.node(idx, k)) != 0) shift(idx, k);
            IPT1_ET_DISTRIBUTION(s, p, idx, surface);
            for (int k = 1; k <= g.places; ++k) {
                const int n = g.node(idx, k);
                if (!g.takes_terms(n)) continue;
                const double d = (rate(k) - B.get(k)) / HEAD_STEP;
                g.A(g.ia(n)) -= d;
                g.rhs(n) -= g.hnew.get(n) * d;
            }
            continue;
        }
        // The shares couple the places: shift one at a time.
        for (int j = 1; j <= g.places; ++j) {
            const int nj = g.node(idx, j);
            if (g.ib(nj) == 0) continue;
            const double base_head = H.get(j);
            const double base_saturation = j <= nlay ? S.get(j) : 0.0;
            shift(idx, j);
            IPT1_ET_DISTRIBUTION(s, p, idx, surface);
            H(j) = base_head;
            if (j <= nlay) S(j) = base_saturation;
            for (int i = 1; i <= g.places; ++i) {
                const int ni = g.node(idx, i);
                if (!g.takes_terms(ni)) continue;
                int position = 0;
                UTIL_NR_FIND_ENTRY(ni, nj, g.ja, g.ia, position);
                if (position == 0) continue;
                const double d = (rate(i) - B.get(i)) / HEAD_STEP;
                g.A(position) -= d;
                g.rhs(ni) -= g.hnew.get(nj) * d;
            }
        }
    }
}

}  // namespace pelorin
