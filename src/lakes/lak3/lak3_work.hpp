#pragma once
// What the stage solution and the end-of-step balance of the lakes share:
// one view of the grid and of the lake arrays (1-based lake numbers and
// interface entries), the lakebed elevation of an interface, the lowest
// table area of a lake, the table lookups, and the stage-volume relation
// that a lake's beds give it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3.hpp"

namespace pelorin::lak3 {

constexpr float DRY_DEPTH = 1e-7f;   // a lake is dry below this depth over its bottom

// Kind of an interface type: 0 vertical (type 6), 1 along the row, 2 along the column.
inline int interface_kind(int type) {
    const int kind = (type + 1) / 2;
    return kind == 3 ? 0 : kind;
}

// Whether a lake stage moved in a flow iteration by more than the head
// closure (never finer than two steps of its 4-byte value, so that the
// test can pass): the heads of the iteration were solved with `before`,
// and the aquifer has not yet seen the stage its balance gives.
inline bool stage_moved(float before, float after, float hclose) {
    const float spacing = std::nextafter(std::fabs(before), std::numeric_limits<float>::infinity()) - std::fabs(before);
    return std::fabs(after - before) > std::max(hclose, 2.0f * spacing);
}

// The part of a time step in which a stage moving linearly from s0 to s
// stands above elevation b.
inline double wet_fraction(double s0, double s, double b) {
    const double lo = std::min(s0, s), hi = std::max(s0, s);
    if (lo >= b) return 1.0;
    if (hi <= b) return 0.0;
    return (hi - b) / (hi - lo);
}

struct LakeWork {
    SharedData& s;
    Lak3Package& p;
    StreamLakeInterface& i = s.stream_lake;
    Workspaces& ws = s.ws;
    int n = s.stream_lake.NLAKES;

    float& at(RealSlice& a, int l) { return slice_view(ws, a)(static_cast<std::size_t>(l)); }
    std::int32_t& at(IntSlice& a, int l) { return slice_view(ws, a)(static_cast<std::size_t>(l)); }
    float& table(RealSlice& a, int point, int lake) {
        return at(a, (lake - 1) * LAK3_TABLE_POINTS + point);
    }

    int layer(int e) { return p.entry(ws, 1, e); }
    int row(int e) { return p.entry(ws, 2, e); }
    int column(int e) { return p.entry(ws, 3, e); }
    int lake(int e) { return p.entry(ws, 4, e); }
    int kind(int e) { return interface_kind(p.entry(ws, 5, e)); }
    int node(int e) { return s.node(layer(e), row(e), column(e)); }

    float bottom(int c, int j, int k) {
        return s.BOTTOM()(static_cast<std::size_t>(bcf4_slab_cell(s, BCF4_BOTTOM_SLAB(s, k), j, c)));
    }
    float top(int c, int j, int k) {
        return s.TOP()(static_cast<std::size_t>(bcf4_slab_cell(s, BCF4_TOP_SLAB(s, k), j, c)));
    }
    float cell_area(int c, int j) {
        const auto plan = static_cast<std::size_t>((j - 1) * s.NCOL + c);
        return s.DELR()(plan) * s.DELC()(plan);
    }
    std::int32_t& ibound(int c, int j, int k) {
        return s.IBOUND()(static_cast<std::size_t>(s.node(k, j, c)));
    }

    // Layer of the cell that takes the seepage of vertical interface e
    // whose own cell (c, j, k) is inactive: the first active one below, or
    // the bottom layer's, with the listing line naming the interface, when
    // there is none.
    int seepage_layer_below(int e, int c, int j, int k) {
        int m = k;
        while (m <= s.NLAY && ibound(c, j, m) <= 0) ++m;
        if (m <= s.NLAY) return m;
        write_listing(s, "(1X,'ERROR - NO AQUIFER UNDER LAKE CELL ',4I5)", e, c, j, k);
        return s.NLAY;
    }
    // The tenth time in one flow iteration that the steady stage of lake l
    // left its bounds (`layout` the form's line naming the lake): the lake
    // has no steady stage within them, and the step has failed.
    [[noreturn]] void stop_stage_outside_bounds(int l, std::string_view layout) {
        write_listing(s, layout, l);
        write_listing(s,
                      "(1X,10X,'****LAKE',I4,' HAS NO STEADY-STATE STAGE WITHIN ITS BOUNDS: FAILED TO CONVERGE IN TIME "
                      "STEP ',I8,' OF STRESS PERIOD',I8,'****')",
                      l, s.KSTP, s.KPER);
        stop_run(EXIT_NOT_CONVERGED, "lake stage repeatedly outside its bounds");
    }

    // A vertical entry that names the bottom lake cell itself: the lake
    // reaches through the bottom layer there.
    bool through_bottom(int e) {
        const int k = layer(e);
        return k == s.NLAY && at(p.LKARR, s.node(k, row(e), column(e))) > 0;
    }
    // Lakebed elevation B of an interface: for a vertical one the bottom of
    // the lake cell above (the bottom of the bottom layer where the lake
    // reaches through it); for a lateral one the top of the aquifer cell,
    // which is the bottom of the cell above it in every layer but the first.
    float lakebed(int e) {
        const int k = layer(e), j = row(e), c = column(e);
        if (kind(e) != 0) return top(c, j, k);
        if (k == 1 || through_bottom(e)) return bottom(c, j, k);
        return bottom(c, j, k - 1);
    }

    // Whether vertical interface e lies under the lowest table area A1 of
    // its lake (its floor within the table's first interval above the lake
    // bottom): the water a dry lake holds stands there, and only there does
    // it drain through the bed.
    bool under_lowest_area(int e) {
        const int l = lake(e);
        if (table_empty(l)) return true;
        if (through_bottom(e)) return false;
        return top(column(e), row(e), layer(e)) < table(p.LAK3_STAGE_TABLE, 2, l);
    }

    // ---------------------------------------------------------------- the lake's beds
    // The beds of a lake are the lakebeds of its vertical interfaces with
    // their plan areas. They give the lake its one relation between stage,
    // wet area and volume: at stage x the volume is the sum of a (x - B)
    // over the beds B below x, and the wet area the sum of their a.
    struct Bed {
        double elevation = 0.0, area = 0.0;
    };
    std::vector<std::vector<Bed>> beds_{};   // per lake (1-based), in rising order; built on first use

    const std::vector<Bed>& beds(int l) {
        if (beds_.empty()) {
            beds_.resize(static_cast<std::size_t>(n) + 1);
            for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e)
                if (kind(e) == 0) beds_[static_cast<std::size_t>(lake(e))].push_back({lakebed(e), cell_area(column(e), row(e))});
            for (auto& b : beds_)
                std::stable_sort(b.begin(), b.end(), [](const Bed& x, const Bed& y) { return x.elevation < y.elevation; });
        }
        return beds_[static_cast<std::size_t>(l)];
    }
    // The beds of lake l lie at more than one level, so that its wet area
    // changes with its stage above the bottom. A lake whose beds lie at one
    // level has one wet area above it, and the stage equations of a step
    // are linear in its stage.
    bool tiered(int l) {
        const std::vector<Bed>& b = beds(l);
        return !b.empty() && b.front().elevation != b.back().elevation;
    }
    double volume_at(int l, double x) {
        double v = 0.0;
        for (const Bed& b : beds(l))
            if (x > b.elevation) v += (x - b.elevation) * b.area;
        return v;
    }
    // The wet area of lake l at stage x: the beds below it.
    double area_below(int l, double x) {
        double a = 0.0;
        for (const Bed& b : beds(l))
            if (x > b.elevation) a += b.area;
        return a;
    }
    // The stage at which lake l holds volume v (its lowest bed for v <= 0).
    float stage_of_volume(int l, double v) {
        const std::vector<Bed>& b = beds(l);
        if (b.empty()) return at(p.LAK3_BOTTOM, l);
        double level = b.front().elevation, area = 0.0, held = 0.0;
        if (v <= 0.0) return static_cast<float>(level);
        for (const Bed& bed : b) {
            const double fill = area * (bed.elevation - level);
            if (area > 0.0 && held + fill >= v) break;
            held += fill;
            level = bed.elevation;
            area += bed.area;
        }
        return static_cast<float>(area > 0.0 ? level + (v - held) / area : level);
    }

    // The water lake l has in the step should it run dry, as a rate: the
    // precipitation on its lowest area A1, its stream inflow, the runoff r
    // and an augmentation (a withdrawal below 0). A lake that held water
    // at the start of a transient step has that water as well, so that a
    // lake emptying within the step gives it to its evaporation and its
    // bed; a steady period keeps no storage.
    float inflow_available(int l, float r) {
        float v = at(p.LAK3_PRECIP, l) * lowest_area(l) + at(p.LAK3_STREAM_INFLOW, l) + r;
        if (at(p.LAK3_WITHDRAW, l) <= 0.0f) v -= at(p.LAK3_WITHDRAW, l);
        if (s.ISS == 0 && !(at(i.LAK3_STAGE_OLD, l) - at(p.LAK3_BOTTOM, l) < DRY_DEPTH) && s.DELT > 0.0)
            v += static_cast<float>(at(i.LAK3_VOLUME, l) / s.DELT);
        return v;
    }

    // The limits of lake l on its available inflow v: the actual
    // evaporation and withdrawal are the input rates, except for a dry
    // lake, which gives its withdrawal first (when positive) and then its
    // evaporation over its lowest area A1 only as far as v goes. Returns
    // what remains of v. A lake without any area keeps its stage (no
    // dry-lake routing).
    float limit_inflow(int l, float v, bool dry) {
        const float w = at(p.LAK3_WITHDRAW, l), e = at(p.LAK3_EVAP, l), a1 = lowest_area(l);
        at(p.LAK3_EVAP_ACTUAL, l) = e;
        at(p.LAK3_WITHDRAW_ACTUAL, l) = w;
        if (!dry || a1 <= 0.0f) return v;
        if (w > 0.0f && w >= v) {
            at(p.LAK3_WITHDRAW_ACTUAL, l) = v;
            at(p.LAK3_EVAP_ACTUAL, l) = 0.0f;
            return 0.0f;
        }
        float r = w > 0.0f ? v - w : v;
        if (e * a1 >= r) {
            at(p.LAK3_EVAP_ACTUAL, l) = r / a1;
            return 0.0f;
        }
        r -= e * a1;
        return r;
    }

    // The lake's area table holds no area (a grid of one layer, or a lake
    // whose every stack reaches the bottom layer).
    bool table_empty(int l) {
        for (int point = 1; point <= LAK3_TABLE_POINTS; ++point)
            if (table(p.LAK3_AREA_TABLE, point, l) != 0.0f) return false;
        return true;
    }
    // A1: the area at the lowest table stage, or the lake's plan area where
    // the table holds none.
    float lowest_area(int l) {
        return table_empty(l) ? at(p.LAK3_AREA, l) : table(p.LAK3_AREA_TABLE, 1, l);
    }
    // Area of the lake at stage x (LAK3_STAGE_TABLE_LOOKUP): the point's
    // value within 1e-4 of a table stage, the last value at or above the
    // last stage, the first value below the first, else linear between the
    // two points around x.
    float area_at(float x, int l) {
        if (table_empty(l)) return at(p.LAK3_AREA, l);
        return lookup<float>([&](int k) { return table(p.LAK3_STAGE_TABLE, k, l); },
                             [&](int k) { return table(p.LAK3_AREA_TABLE, k, l); }, LAK3_TABLE_POINTS, x,
                             false);
    }

    // The lookup rule over `points` stages (ascending) and values; `zero_below`
    // returns 0 for a stage below the first point (the outflow tables).
    template <class T, class Stage, class Value>
    static T lookup(Stage stage, Value value, int points, float x, bool zero_below) {
        if (static_cast<double>(x) >= static_cast<double>(stage(points))) return static_cast<T>(value(points));
        for (int k = 1; k < points; ++k) {
            const auto sk = static_cast<float>(stage(k));
            if (std::fabs(x - sk) <= 1e-4f) return static_cast<T>(value(k));
            if (k == 1 && static_cast<double>(x) < static_cast<double>(stage(1)))
                return zero_below ? T{0} : static_cast<T>(value(1));
            const double lo = static_cast<double>(stage(k)), hi = static_cast<double>(stage(k + 1));
            if (lo < x && x < hi) {
                const double f = (static_cast<double>(x) - lo) / (hi - lo);
                return static_cast<T>(static_cast<double>(value(k)) +
                                      f * (static_cast<double>(value(k + 1)) - static_cast<double>(value(k))));
            }
        }
        return static_cast<T>(value(points));
    }
};

}  // namespace pelorin::lak3
