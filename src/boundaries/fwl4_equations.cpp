// Fractured wells: the bore conductances, bore storage and well rates in the
// cell equations.
#include <algorithm>
#include <cmath>

#include "aquifer/soil_functions.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/fwl4_detail.hpp"

namespace pelorin {

namespace fwl4 {

// With SATURATION_FLAG at 1 the stored cell saturation is returned and the segment plays no part;
// otherwise the saturation follows from the head and the segment's own top and bottom. The
// argument old switches either source to its old-time value.
double cell_saturation(SharedData& s, std::size_t n, const Segment& g, bool old) {
    if (s.SATURATION_FLAG == 1) return old ? s.SATURATION_OLD()(n) : s.SATURATION()(n);
    double S = 0.0;
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(old ? s.HOLD()(n) : s.HNEW()(n), S, g.top, g.bottom, 0);
    return S;
}

// Both values must come from the same kind of function, because add_storage takes their difference
// as the change in stored water. Only code 0 goes through cell_saturation, and so may use stored
// saturations.
void segment_saturations(SharedData& s, std::size_t n, const Segment& g, double& S, double& S_old) {
    if (s.SOIL_FUNCTION_CODE == 0) {
        S = cell_saturation(s, n, g, false);
        S_old = cell_saturation(s, n, g, true);
        return;
    }
    SATFUN_PSEUDO_SOIL_SATURATION(s.HNEW()(n), S, g.top, g.bottom);
    SATFUN_PSEUDO_SOIL_SATURATION(s.HOLD()(n), S_old, g.top, g.bottom);
}

double fading(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return std::pow(x, 2.0 * (1.0 - x));
}

// Returns the rate that the well can hold at the present state and names the cell that carries it:
// the last layer for codes up to 10, the first layer above that. Injection and zero rates are
// never reduced and leave slope at 0.
double faded_rate(SharedData& s, const Well& w, double& slope, int& rate_cell) {
    rate_cell = s.SOIL_FUNCTION_CODE <= 10 ? w.last : w.first;
    slope = 0.0;
    const double Q = w.rate;
    if (Q >= 0.0) return Q;
    if (s.SOIL_FUNCTION_CODE <= 10) {
        const double h = s.HNEW()(node(s, w.last, w));
        // Withdrawal fades over the lowest hundredth of the distance from the layer top to the
        // bore bottom. With a top at 10 and a bottom at 0 the length is 0.1, so a head of 0.05
        // gives x = 0.5 and half the rate.
        const float length = 0.01f * std::fabs(top(s, w.last, plane(s, w)) - w.bottom);
        const float delta = 0.001f * length;
        const double z = w.bottom;
        // A bore bottom at the top of its layer leaves no fading length: the
        // rate is on above the bottom and off at or below it.
        if (!(delta > 0.0f)) return h > z ? Q : 0.0;
        const double qs = Q * fading((h - z) / static_cast<double>(length));
        const double qd = Q * fading((h + static_cast<double>(delta) - z) / static_cast<double>(length));
        slope = (qd - qs) / static_cast<double>(delta);
        return qs;
    }
    const double S = s.SATURATION()(node(s, w.first, w));
    // Above a saturation of 0.001 the full rate holds and slope stays 0. Below it the rate fades
    // with S / 0.001, so S = 0.0005 leaves half of it.
    if (S > static_cast<double>(0.001f)) return Q;
    const float x = static_cast<float>(S) / 0.001f;
    const double qs = Q * fading(static_cast<double>(x));
    slope = (Q * fading(static_cast<double>(x + 0.0001f)) - qs) / static_cast<double>(0.0001f);
    return qs;
}

double bore_buoyancy(SharedData& s, const Well& w, int k, double C) {
    const int c = plane(s, w);
    const float tk = top(s, k, c), bk = bottom(s, k, c), tl = top(s, k + 1, c), bl = bottom(s, k + 1, c);
    const std::size_t nk = node(s, k, w), nl = node(s, k + 1, w);
    const double ek = static_cast<double>(tk - bk), el = static_cast<double>(tl - bl);
    // The tiny floor keeps the weights above zero when both cells are dry; without it the mean
    // concentration below would divide zero by zero.
    const double Sk = std::max(s.SATURATION().get(nk), static_cast<double>(1e-20f));
    const double Sl = std::max(s.SATURATION().get(nl), static_cast<double>(1e-20f));
    const double dz = static_cast<double>((tk + bk) / 2.0f) - static_cast<double>((tl + bl) / 2.0f);
    const View<float> table = s.DENSITY_SPECIES_REF();
    double sum = 0.0;
    for (int l = 1; l <= s.NDENS; ++l) {
        const float c0 = table(static_cast<std::size_t>(3 * (l - 1) + 1));
        const float rho = table(static_cast<std::size_t>(3 * (l - 1) + 2));
        // The mean is weighted by saturated thickness. A species with c0 = 35 and rho = 1025
        // against RFRESH = 1000 has beta = 0.025 / 35; with a mean of 35, C = 2 and dz = 10 it
        // adds 0.025 * 2 * 10 = 0.5.
        const auto mean = static_cast<float>(
            (s.conc(static_cast<int>(nk), l) * Sk * ek + s.conc(static_cast<int>(nl), l) * Sl * el) /
            (Sk * ek + Sl * el));
        const float beta = ((rho - s.RFRESH) / s.RFRESH) / c0;
        sum += static_cast<double>(beta) * C * static_cast<double>(mean) * dz;
    }
    return sum;
}

}  // namespace fwl4

namespace fwl4_equations {

using fwl4::Segment;
using fwl4::Well;

// Conductance of the bore between layer k and k + 1 of well i.
float bore_conductance(SharedData& s, const Well& w, int k, float base) {
    const Segment upper{fwl4::top(s, k, fwl4::plane(s, w)), fwl4::bottom(s, k, fwl4::plane(s, w))};
    const Segment lower = fwl4::segment(s, w, k + 1);
    const float d = std::fabs((upper.top + upper.bottom) / 2.0f - (lower.top + lower.bottom) / 2.0f);
    const int type = s.LAYCON[static_cast<std::size_t>(k - 1)];
    // For these layer types the bore conducts over its full section whatever the heads are. The
    // other types scale it by saturation, so their value changes from one iteration to the next.
    if (type == 0 || type == 2) {
        const float numerator = base * fwl4::PI_SINGLE * w.radius * w.radius;
        // Coinciding segment centres: the cap, or nothing without a bore.
        if (d == 0.0f) return numerator > 0.0f ? 1.0e7f : 0.0f;
        return std::min(1.0e7f, numerator / d);
    }
    const DoubleView h = s.HNEW();
    const double hu = h(fwl4::node(s, k, w)), hl = h(fwl4::node(s, k + 1, w));
    const int floor_switch = s.ISS != 0 ? 1 : 0;
    double su = 0.0, sl = 0.0, weight = 0.0;
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(hu, su, upper.top, upper.bottom, floor_switch);
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(hl, sl, lower.top, lower.bottom, floor_switch);
    UTIL_UPSTREAM_WEIGHT(1, hu, hl, weight);
    // A weight of 0 takes the saturation of the upper cell and 1 that of the lower, so the bore
    // conducts according to the cell picked by the upstream weighting.
    const double numerator = static_cast<double>(base) * ((1.0 - weight) * su + weight * sl) * fwl4::PI *
                             static_cast<double>(w.radius) * static_cast<double>(w.radius);
    if (d == 0.0f) return numerator > 0.0 ? 1.0e7f : 0.0f;
    return static_cast<float>(std::min(1.0e7, numerator / static_cast<double>(d)));
}

void add_bores(SharedData& s, FracturedWellPackage& p, int i, const Well& w) {
    const float base = s.FCONST * w.radius * w.radius;
    // Each layer first gets the bare base value; the loop below replaces it for all but the last
    // layer, which has no bore beneath it.
    for (int k = w.first; k <= w.last; ++k) p.bore_conductance(s, k, i) = base;
    const View<float> cv = s.COND_VERT();
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ib = s.IBOUND();
    for (int k = w.first; k < w.last; ++k) {
        const float C = bore_conductance(s, w, k, base);
        p.bore_conductance(s, k, i) = C;
        const std::size_t n = fwl4::node(s, k, w);
        // The copy is taken before the bore is added, and also for cells skipped by the next test.
        // Where two wells share a cell, the second copy already contains the first bore, so
        // putting copies back must run in reverse well order.
        p.saved_cond_vert(s, k, i) = cv(n);
        if (ib(n) <= 0) continue;
        cv(n) = static_cast<float>(static_cast<double>(cv(n)) + static_cast<double>(C));
        if (s.NDENS > 0) {
            const double t = fwl4::bore_buoyancy(s, w, k, static_cast<double>(C));
            const std::size_t m = fwl4::node(s, k + 1, w);
            // The same term enters the two cells with opposite signs, so buoyancy moves water
            // between them without creating any.
            rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) + t);
            rhs(m) = static_cast<float>(static_cast<double>(rhs(m)) - t);
        }
    }
}

void add_storage(SharedData& s, const Well& w) {
    if (s.ISS != 0 || s.SOIL_FUNCTION_CODE > 10) return;
    const View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const double area = static_cast<double>(fwl4::PI_SINGLE * w.radius * w.radius);
    constexpr double STEP = static_cast<double>(0.001f);
    for (int j = w.first; j <= w.last; ++j) {
        const std::size_t n = fwl4::node(s, j, w);
        if (ib(n) <= 0) continue;
        const Segment g = fwl4::segment(s, w, j);
        const double e = static_cast<double>(std::fabs(g.top - g.bottom));
        double S = 0.0, S_old = 0.0;
        fwl4::segment_saturations(s, n, g, S, S_old);
        double slope = 0.0;
        if (s.LAYCON[static_cast<std::size_t>(j - 1)] != 0) {
            double above = 0.0;
            SATFUN_PSEUDO_SOIL_SATURATION(hnew(n) + STEP, above, g.top, g.bottom);
            // Forward difference of saturation over a head step of 0.001: a rise from 0.5 to
            // 0.5001 gives a slope of 0.1. Layers of type 0 keep a zero slope.
            slope = (above - S) / STEP;
        }
        const double S1 = std::max(0.0, static_cast<double>(w.storage) * S);
        const double factor = area * e / s.DELT;
        // Newton form of the storage flow. Once the solved head equals hnew the slope terms of
        // diagonal and right side cancel, which leaves (S1 (h - hold) + S - S_old) * factor.
        hdiag(n) = static_cast<float>(static_cast<double>(hdiag(n)) - (S1 + slope) * factor);
        rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) -
                                    (slope * hnew(n) + S1 * hold(n) - (S - S_old)) * factor);
    }
}

void add_rate(SharedData& s, const Well& w) {
    double slope = 0.0;
    int L = 0;
    const double qs = fwl4::faded_rate(s, w, slope, L);
    const std::size_t n = fwl4::node(s, L, w);
    // A fixed or inactive rate cell carries no equation for the rate.
    if (s.IBOUND()(n) <= 0) return;
    const View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    const double h = s.HNEW()(n);
    if (w.rate >= 0.0f) {
        rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) - static_cast<double>(w.rate));
        const Segment g = fwl4::segment(s, w, L);
        if (s.ISS == 0 && fwl4::cell_saturation(s, n, g, false) < static_cast<double>(1e-15f)) {
            constexpr double TINY = static_cast<double>(1e-10f);
            // A nearly dry cell gets a tiny diagonal entry, matched on the right side by the same
            // entry times h, so it adds no flow at the present head.
            hdiag(n) = static_cast<float>(static_cast<double>(hdiag(n)) - TINY);
            rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) - TINY * h);
        }
        return;
    }
    // The rate is linearised about the present head: at that head the two slope terms cancel and
    // exactly qs remains.
    hdiag(n) = static_cast<float>(static_cast<double>(hdiag(n)) + slope);
    rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) + h * slope - qs);
}

}  // namespace fwl4_equations

void FWL4_FORMULATE(SharedData& s, FracturedWellPackage& p) {
    FWL4_SPREAD_TO_GRID(s, p);
    for (int i = 1; i <= s.FWL_WELL_COUNT; ++i) {
        const fwl4::Well w = fwl4::well(s, i);
        fwl4_equations::add_bores(s, p, i, w);
        fwl4_equations::add_storage(s, w);
        fwl4_equations::add_rate(s, w);
    }
    // The flag tells that COND_VERT carries bores. add_bores adds to COND_VERT, so earlier bores
    // must be out of it before the loop runs again.
    p.bores_in_place = s.FWL_WELL_COUNT > 0;
}

}  // namespace pelorin
