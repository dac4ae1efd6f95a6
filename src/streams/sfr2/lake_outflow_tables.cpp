// Lake-outflow tables of the segments that lakes feed, and their lookup.
#include <cmath>

#include "streams/sfr2/lake_outlet.hpp"
#include "streams/sfr2/lake_outflow_lookup.hpp"
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {
namespace {

// Tabulates, for the segments a lake feeds, the outflow and its derivative with the stage over a
// ladder of lake stages, and reads a value back from such a table. The builder goes through the
// reaches, picks the segments concerned and fills their rows in the shared workspace; the lookup
// takes a stage table and either value table as views. Both address a segment's row by the same
// base offset, so a change of layout must be made in both.
constexpr int POINTS = LAKE_OUTFLOW_TABLE_POINTS;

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
                // Forward difference over 1.0E-7 of depth, as these relations have no closed
                // derivative here.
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
        // Only the first reach of a segment with a negative upstream number, the mark of a lake,
        // builds a row.
        if (i.reach_index(ws, 5, l) != 1 || a.upstream(segment) >= 0) continue;
        const OutletRelation r = outlet_relation(a, segment, i.reach_value(ws, 2, l), p.MANNING_CONSTANT);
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
            // The line is anchored at the upper entry: values 2 and 3 at stages 10.00 and 10.05
            // give c = 20, and stage 10.02 gives 200.4 + 3 - 201 = 2.4.
            return c * h + value(k + 1) - c * st(k + 1);
        }
    }
    return value(POINTS);
}

}  // namespace pelorin
