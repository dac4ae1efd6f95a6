// Multi-node fracture wells in the global system: their pattern entries,
// their rows and couplings, the Newton terms, and the accessors through
// which other subsystems read the well table.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "aquifer/soil_functions.hpp"
#include "boundaries/wl5.hpp"
#include "boundaries/wl5_detail.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin {

using wl5::Well;

namespace {

constexpr double KR_STEP = static_cast<double>(1.0e-4f);

// The matrix, its pattern and the right-hand side as one formulation sees them.
struct System {
    View<double> A;
    View<const std::int32_t> ia, ja;
    DoubleView b;

    explicit System(SharedData& s)
        : A(one_based(s.NR_A)), ia(one_based(std::as_const(s.NR_IA))), ja(one_based(std::as_const(s.NR_JA))),
          b(s.NR_RHS()) {}
    double& diagonal(int i) { return A(static_cast<std::size_t>(ia(i))); }
    // The entry (i, j), or null when the pattern lacks it.
    double* at(int i, int j) {
        int p = 0;
        UTIL_NR_FIND_ENTRY(i, j, ja, ia, p);
        return p > 0 ? &A(static_cast<std::size_t>(p)) : nullptr;
    }
};

// Relative permeability over [bottom, top], raised to the floor when `floor` is set.
double kr(double h, float top, float bottom, int floor) {
    double v = 0.0;
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(h, v, top, bottom, floor);
    return v;
}
double saturation(double h, float top, float bottom) {
    double v = 0.0;
    SATFUN_PSEUDO_SOIL_SATURATION(h, v, top, bottom);
    return v;
}

// A conductance T between nodes i and j: +T off the diagonal of row i and
// of row j (the latter set, the well rows being built from zero), -T on both
// diagonals. Nothing when the pattern lacks the pair.
void couple(System& m, int i, int j, double t) {
    double* ij = m.at(i, j);
    double* ji = m.at(j, i);
    if (ij == nullptr || ji == nullptr) return;
    *ij += t;
    m.diagonal(i) -= t;
    *ji = t;
    m.diagonal(j) -= t;
}

void clear_well_rows(SharedData& s, System& m) {
    const int base = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    for (int g = base + 1; g <= base + s.WL5_NODE_TOTAL; ++g) {
        m.b(static_cast<std::size_t>(g)) = 0.0;
        for (int q = m.ia(g); q < m.ia(g + 1); ++q) m.A(static_cast<std::size_t>(q)) = 0.0;
    }
}

void bore_storage(SharedData& s, System& m, int w, const Well& x) {
    const DoubleView h = s.HNEW(), hold = s.HOLD();
    const double area = wl5::PI * static_cast<double>(x.radius * x.radius);
    for (int k = x.first; k <= x.last; ++k) {
        const auto n = static_cast<std::size_t>(wl5::node(s, w, k, x));
        float top = 0.0f, bottom = 0.0f;
        wl5::bore_interval(s, x, k, top, bottom);
        const double hn = h.get(n);
        const double S = saturation(hn, top, bottom);
        const double S_plus = saturation(hn + static_cast<double>(0.001f), top, bottom);
        const double S_old = saturation(hold.get(n), top, bottom);
        const double v = area * std::fabs(static_cast<double>(top) - static_cast<double>(bottom));
        const double ss = std::max(0.0, static_cast<double>(x.storage) * S);
        const double d = (S_plus - S) / static_cast<double>(0.001f);
        m.diagonal(static_cast<int>(n)) -= (ss + d) * v / s.DELT;
        m.b(n) -= (d * hn + ss * hold.get(n) - (S - S_old)) * v / s.DELT;
    }
}

// The cut-off factor of a pumping rate: q(h) with datum z and height d0.
double cut_off(float z, double h, float d0, float q) {
    double f = 0.0;
    UTIL_DEPTH_CONVEYANCE_FACTOR(z, h, f, d0, q);
    return f;
}

void rate(SharedData& s, System& m, int w, const Well& x) {
    const bool air_phase = s.SOIL_FUNCTION_CODE > 10;
    const int n = wl5::node(s, w, air_phase ? x.first : x.last, x);
    const double h = s.HNEW().get(static_cast<std::size_t>(n));
    const auto bn = static_cast<std::size_t>(n);
    if (x.rate >= 0.0f) {
        if (m.diagonal(n) < static_cast<double>(1.0e-15f)) {
            m.diagonal(n) -= static_cast<double>(1.0e-10f);
            m.b(bn) -= static_cast<double>(1.0e-10f) * h;
        }
        m.b(bn) -= static_cast<double>(x.rate);
        return;
    }
    double q0 = 0.0, slope = 0.0;
    if (!air_phase) {
        const float band = 0.01f * std::fabs(wl5::top_of(s, x.last, x.row, x.column) - x.bottom);
        const double delta = static_cast<double>(0.001f * band);
        q0 = cut_off(x.bottom, h, band, x.rate);
        slope = (cut_off(x.bottom, h + delta, band, x.rate) - q0) / delta;
    } else {
        const double sigma =
            s.SATURATION().get(static_cast<std::size_t>(wl5::cell(s, x.first, x.row, x.column))) /
            static_cast<double>(0.001f);
        q0 = cut_off(0.0f, sigma, 1.0f, x.rate);
        if (sigma <= 1.0)
            slope = (cut_off(0.0f, sigma + KR_STEP, 1.0f, x.rate) - q0) / KR_STEP;
    }
    m.diagonal(n) += slope;
    m.b(bn) += slope * h - q0;
}

// Nodes with a negative IBOUND (held by a prescribed head) keep their head:
// diagonal NR_BIG, right-hand side the head times NR_BIG, the conductances
// of the row as assembled, as the loader holds a fixed-head cell.
void hold_fixed_nodes(SharedData& s, System& m, int w, const Well& x) {
    const View<std::int32_t> ib = s.IBOUND();
    for (int k = x.first; k <= x.last; ++k) {
        const int n = wl5::node(s, w, k, x);
        if (ib(static_cast<std::size_t>(n)) >= 0) continue;
        m.diagonal(n) = NR_BIG;
        m.b(static_cast<std::size_t>(n)) = s.HNEW().get(static_cast<std::size_t>(n)) * NR_BIG;
    }
}

void formulate_well(SharedData& s, MultiNodeWellPackage& p, System& m, int w, const Well& x) {
    const int floor = s.ISS != 0 ? 1 : 0;
    // Upstream weighting of the two relative permeabilities: the second
    // end's when its head is at least the first's.
    auto conductance = [&](const wl5::Link& l, float c) {
        const double u = l.hj >= l.hi ? 1.0 : 0.0;
        return ((1.0 - u) * kr(l.hi, l.ti, l.bi, floor) + u * kr(l.hj, l.tj, l.bj, floor)) * static_cast<double>(c);
    };
    for (int k = x.first; k < x.last; ++k) {
        const wl5::Link l = wl5::bore_link(s, w, k, x);
        couple(m, l.i, l.j, conductance(l, p.cv(1, k, w, s.NLAY)));
    }
    for (int k = x.first; k <= x.last; ++k) {
        if (!wl5::cell_active(s, k, x)) continue;
        const wl5::Link l = wl5::cell_link(s, w, k, x);
        couple(m, l.i, l.j, conductance(l, p.cv(2, k, w, s.NLAY)));
    }
    if (s.ISS == 0 && s.SOIL_FUNCTION_CODE <= 10) bore_storage(s, m, w, x);
    rate(s, m, w, x);
    hold_fixed_nodes(s, m, w, x);
}

// Newton terms of one connection from node i (head hi, derivative di of its
// relative permeability) to node j, with conductance c.
void newton_pair(System& m, int i, int j, double hi, double hj, double di, double dj, double c) {
    if (hi == hj) return;
    const double P = hi >= hj ? 1.0 : 0.0;
    const double F = c * (hj - hi);
    double* ij = m.at(i, j);
    double* ji = m.at(j, i);
    if (ij == nullptr || ji == nullptr) return;
    *ij += (1.0 - P) * F * dj;
    m.diagonal(i) += P * F * di;
    m.b(static_cast<std::size_t>(i)) += (1.0 - P) * F * dj * hj + P * F * di * hi;
    *ji -= P * F * di;
    m.diagonal(j) -= (1.0 - P) * F * dj;
    m.b(static_cast<std::size_t>(j)) -= P * F * di * hi + (1.0 - P) * F * dj * hj;
}

double kr_derivative(double h, float top, float bottom) {
    return (kr(h + KR_STEP, top, bottom, 0) - kr(h, top, bottom, 0)) / KR_STEP;
}

}  // namespace

// ---------------------------------------------------------------- pattern and rows

void WL5_MATRIX_CONNECTIONS(SharedData& s, int pass) {
    View<std::int32_t> ia = one_based(s.NR_IA), ja = one_based(s.NR_JA);
    const View<std::int32_t> ib = s.IBOUND();
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        for (int k = x.first; k <= x.last; ++k) {
            const int c = wl5::cell(s, k, x.row, x.column), n = wl5::node(s, w, k, x);
            if (s.IBONO != 0 && ib(static_cast<std::size_t>(c)) == 0) continue;
            UTIL_NR_ADD_CONNECTION(n, c, ia, ja, pass);
            UTIL_NR_ADD_CONNECTION(c, n, ia, ja, pass);
        }
        for (int k = x.first; k < x.last; ++k) {
            const int n1 = wl5::node(s, w, k, x), n2 = wl5::node(s, w, k + 1, x);
            UTIL_NR_ADD_CONNECTION(n1, n2, ia, ja, pass);
            UTIL_NR_ADD_CONNECTION(n2, n1, ia, ja, pass);
        }
        for (int k = x.first; k <= x.last; ++k) {
            const int n = wl5::node(s, w, k, x);
            UTIL_NR_ADD_CONNECTION(n, n, ia, ja, pass);
        }
    }
}

void WL5_FORMULATE(SharedData& s, MultiNodeWellPackage& p, float DRY_CELL_HEAD) {
    System m(s);
    clear_well_rows(s, m);
    const View<std::int32_t> ib = s.IBOUND();
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        if (ib(static_cast<std::size_t>(wl5::node(s, w, x.first, x))) == 0) {
            for (int k = x.first; k <= x.last; ++k) {
                const int n = wl5::node(s, w, k, x);
                m.diagonal(n) = 1.0;
                m.b(static_cast<std::size_t>(n)) = -static_cast<double>(DRY_CELL_HEAD);
            }
            continue;
        }
        formulate_well(s, p, m, w, x);
    }
}

void WL5_FORMULATE_WELLBORE_JACOBIAN(SharedData& s, MultiNodeWellPackage& p) {
    System m(s);
    const View<std::int32_t> ib = s.IBOUND();
    auto add = [&](const wl5::Link& l, float c) {
        newton_pair(m, l.i, l.j, l.hi, l.hj, kr_derivative(l.hi, l.ti, l.bi), kr_derivative(l.hj, l.tj, l.bj),
                    static_cast<double>(c));
    };
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        if (ib(static_cast<std::size_t>(wl5::node(s, w, x.first, x))) == 0) continue;
        for (int k = x.first; k < x.last; ++k) add(wl5::bore_link(s, w, k, x), p.cv(1, k, w, s.NLAY));
        for (int k = x.first; k <= x.last; ++k)
            if (wl5::cell_active(s, k, x)) add(wl5::cell_link(s, w, k, x), p.cv(2, k, w, s.NLAY));
    }
}

// ---------------------------------------------------------------- accessors

void WL5_WELL_LAYER_RANGE(const SharedData& s, int w, int& first_layer, int& last_layer) {
    const Well x = wl5::well(s, w);
    first_layer = x.first;
    last_layer = x.last;
}

std::vector<Wl5WellPlace> WL5_WELL_PLACES(const SharedData& s) {
    std::vector<Wl5WellPlace> places;
    if (s.MXFWEL5 <= 0 || s.FWEL5.empty()) return places;
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        places.push_back({x.first, x.last, x.row, x.column, x.bottom});
    }
    return places;
}

MultiNodeWells WL5_TRANSPORT_WELLS(const SharedData& s) {
    MultiNodeWells t;
    t.MXFWEL5 = s.MXFWEL5;
    t.VALUES_PER_WELL = s.WL5_VALUES_PER_WELL;
    t.FWEL5 = {s.FWEL5.data(), s.FWEL5.size()};
    t.LENDFWL5 = {s.LENDFWL5.data(), s.LENDFWL5.size()};
    t.QFBCF5 = {s.QFBCF5.data(), s.QFBCF5.size()};
    t.NLAY = s.NLAY;
    return t;
}

}  // namespace pelorin
