// Lake-outflow tables of the segments that lakes feed, and their lookup.
#include <cmath>

#include "streams/sfr2/depth_flow.hpp"
#include "streams/sfr2/lake_outflow_lookup.hpp"
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {
namespace {

constexpr int POINTS = LAKE_OUTFLOW_TABLE_POINTS;

// One lake-fed segment's relation, as the tables evaluate it at a depth
// above the outlet.
struct OutletRelation {
    int icalc = 0;
    float slope = 0.0f, roughness = 0.0f, bank_roughness = 0.0f, width = 0.0f, manning = 0.0f;
    float cdpth = 0.0f, fdpth = 0.0f;
    const float* section = nullptr;
    const float* table = nullptr;
    int points = 0;

    double flow(double depth) const {
        if (icalc == 1) {
            const float a = manning / roughness * width;
            return static_cast<double>(a) * std::pow(depth, 5.0 / 3.0) * std::sqrt(static_cast<double>(slope));
        }
        if (icalc == 2) return SFR2_XSEC_FLOW(depth, section, manning, roughness, bank_roughness, slope).flow;
        return SFR2_TABLE_FLOW_FROM_DEPTH(depth, table, points).value;
    }
};

void build_segment_tables(StreamLakeInterface& i, Workspaces& ws, int segment, double z0, const OutletRelation& r) {
    View<double> stage = slice_view(ws, i.LAKE_OUTFLOW_STAGE);
    View<double> rate = slice_view(ws, i.LAKE_OUTFLOW_RATE);
    View<double> derivative = slice_view(ws, i.LAKE_OUTFLOW_DERIVATIVE);
    const std::size_t base = static_cast<std::size_t>(segment - 1) * POINTS;
    stage(base + 1) = z0;
    rate(base + 1) = 0.0;
    derivative(base + 1) = 0.0;
    for (std::size_t k = base + 2; k <= base + POINTS; ++k) {
        stage(k) = stage(k - 1) + 0.05;
        const double d = stage(k) - z0;
        const double dp = d + 1.0e-7;
        switch (r.icalc) {
            case 1:
                rate(k) = r.flow(d);
                derivative(k) = 5.0 / 3.0 * r.flow(dp) / dp;
                break;
            case 2:
            case 4:
                rate(k) = r.flow(d);
                derivative(k) = (rate(k) - r.flow(dp)) / (d - dp);
                break;
            case 3: {
                const double c = r.cdpth, e = 1.0 / static_cast<double>(r.fdpth);
                rate(k) = std::pow(d / c, e);
                derivative(k) = 1.0 / (static_cast<double>(r.fdpth) * c) * std::pow(dp / c, e - 1.0);
                break;
            }
            default:
                break;   // a specified depth has no outflow relation: stages only
        }
    }
}

}  // namespace

void SFR2_LAKE_OUTFLOW_TABLE_BUILD(SharedData& s, Sfr2Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    Workspaces& ws = s.ws;
    SegmentArrays a = sfr2_segment_arrays(s, p);
    for (int l = 1; l <= i.NSTRM; ++l) {
        const int segment = i.reach_index(ws, 4, l);
        if (i.reach_index(ws, 5, l) != 1 || a.upstream(segment) >= 0) continue;
        OutletRelation r;
        r.icalc = a.code(1, segment);
        r.slope = i.reach_value(ws, 2, l);
        r.roughness = a.value(16, segment);
        r.bank_roughness = a.value(17, segment);
        r.width = a.value(9, segment);
        r.manning = p.MANNING_CONSTANT;
        r.cdpth = a.value(9, segment);
        r.fdpth = a.value(10, segment);
        r.section = &a.section(1, segment);
        r.table = &a.rating(1, segment);
        r.points = a.code(2, segment);
        build_segment_tables(i, ws, segment, static_cast<double>(a.value(8, segment)), r);
    }
}

double lake_outflow_lookup(View<double> stage, View<double> table, int segment, double lake_stage) {
    const std::size_t base = static_cast<std::size_t>(segment - 1) * POINTS;
    auto st = [&](int k) -> double { return stage(base + static_cast<std::size_t>(k)); };
    auto value = [&](int k) -> double { return table(base + static_cast<std::size_t>(k)); };
    const double h = lake_stage;
    if (h > st(POINTS)) return value(POINTS);
    for (int k = 1; k < POINTS; ++k) {
        if (std::fabs(static_cast<float>(h - st(k))) <= 1.0e-4f) return value(k);
        if (h < st(1)) return 0.0;
        if (st(k) < h && h < st(k + 1)) {
            const double c = (value(k + 1) - value(k)) / (st(k + 1) - st(k));
            return c * h + value(k + 1) - c * st(k + 1);
        }
    }
    return value(POINTS);
}

}  // namespace pelorin
