// Courant numbers of the transport step: per connection |Q| over the water
// volume it passes through, per unit time, in single precision.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::FaceFlows;
using tra1_terms::NodeGeometry;

namespace {

// A family maximum: a value replaces it only when strictly larger.
void keep_largest(double& maximum, float value) {
    if (value > maximum) maximum = value;
}

// Looks only forward, to n + 1, n + NCOL and the cell one layer on, so a connection is met once,
// from its lower-numbered cell. The water volume takes that cell's plan size, porosity and
// saturation.
void grid_numbers(SharedData& s, const TransportPackage& p, const NodeGeometry& g, const FaceFlows& q,
                  CourantNumbers& c) {
    View<float> por = p.POROSITY(s), radius = s.NODE_RADIUS();
    DoubleView saturation = s.SATURATION();
    const int nc = g.ncol, L = g.per_layer;
    for (int n = 1; n <= g.Ns; ++n) {
        if (!g.active(n)) continue;
        int k = 0, i = 0, j = 0;
        g.layer_row_column(n, k, i, j);
        if (s.AXISYMMETRIC_FLAG > 0) g.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
        // The floor of 1e-10 keeps the divisor above zero in a completely dry cell with pores; the
        // cap keeps the water volume within the pore volume.
        const float S = static_cast<float>(std::min(1.0, std::max(1.0e-10, saturation.get(n))));
        const float b = g.thickness(n), stored = por(n) * S;
        const float delr = g.delr(j, i), delc = g.delc(j, i);
        // The column test has to come first: with 10 columns, n = 10 is the end of a row and n + 1
        // = 11 already starts the next one. Worked case: flow 2, widths 10 and 10, thicknesses 4
        // and 6, stored 0.25 give 2 / (10 * 5 * 0.25 * 10) = 0.016.
        if (j < nc && g.active(n + 1))
            keep_largest(c.grid_x, std::abs(q.qx(n) / (delc * ((b + g.thickness(n + 1)) / 2.0f) * stored * delr)));
        if (i < g.nrow && g.active(n + nc))
            keep_largest(c.grid_y, std::abs(q.qy(n) / (delr * ((b + g.thickness(n + nc)) / 2.0f) * stored * delc)));
        // Vertical flow is set against the cell's own thickness, not the mean of two as for the
        // horizontal faces.
        if (g.nlay > 1 && k < g.nlay && g.active(n + L))
            keep_largest(c.grid_z, std::abs(q.qz(n) / (delr * delc * stored * b)));
    }
}

// The volumes here are open water, so neither porosity nor saturation enters; the flow depth takes
// the place of the thickness.
void overland_numbers(SharedData& s, const NodeGeometry& g, const FaceFlows& q, CourantNumbers& c) {
    View<float> radius = s.NODE_RADIUS();
    const int nc = g.ncol;
    auto floored = [&g](int a) { return std::max(1.0e-10f, static_cast<float>(g.depth(a))); };
    for (int a = 1; a <= g.No; ++a) {
        if (!g.active(g.Ns + a)) continue;
        // Row and column from the areal number: with 5 columns, a = 13 gives i = 12 / 5 + 1 = 3
        // and j = 13 - 10 = 3.
        const int i = (a - 1) / nc + 1, j = a - (i - 1) * nc;
        if (s.AXISYMMETRIC_FLAG > 0) g.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
        const float delr = g.delr(j, i), delc = g.delc(j, i);
        // The neighbours need not be active.
        const float dx = j == nc ? floored(a) : (floored(a) + floored(a + 1)) / 2.0f;
        const float dy = i == g.nrow ? floored(a) : (floored(a) + floored(a + nc)) / 2.0f;
        keep_largest(c.olf_x, std::abs(q.ox(a) / (delc * dx * delr)));
        keep_largest(c.olf_y, std::abs(q.oy(a) / (delr * dy * delc)));
        int cell = g.first_active_cell(a);
        // Without an active cell in the column the bottom-layer cell stands in, so that a
        // thickness is at hand: 3 layers of 100 cells and a = 7 give cell 207.
        if (cell == 0) cell = (g.nlay - 1) * g.per_layer + a;
        const float half = g.thickness(cell) / 2.0f + std::max(1.0e-10f, static_cast<float>(g.depth(a)) / 2.0f);
        keep_largest(c.olf_vertical, std::abs(q.oe(a) / (delr * delc * half)));
    }
}

void channel_numbers(const NodeGeometry& g, const FaceFlows& q, const ChannelNetwork& chf, CourantNumbers& c) {
    auto prop = [&](int X, int column) { return static_cast<float>(chf.segprop(g.segment(X), column)); };
    auto width = [&](int X) { return prop(X, ChannelNetwork::BOTTOM_WIDTH) + 1.0e-10f; };
    auto length = [&](int X) { return prop(X, ChannelNetwork::LENGTH); };
    auto depth = [&](int X) {
        return std::max(1.0e-10f, static_cast<float>(g.head(X) - chf.segprop(g.segment(X), ChannelNetwork::BED)));
    };
    for (int r = 1; r <= chf.NREACH; ++r)
        for (int X = chf.first_node(r); X < chf.last_node(r); ++X) {
            if (!g.active(X) || !g.active(X + 1)) continue;
            const float v = width(X) * ((depth(X) + depth(X + 1)) / 2.0f) * ((length(X) + length(X + 1)) / 2.0f);
            keep_largest(c.reach, std::abs(q.q1(g.segment(X)) / v));
        }
    for (int jn = 1; jn <= chf.MXJUN; ++jn) {
        const int nb = chf.branch_count(jn);
        for (int bp = 1; bp <= nb; ++bp)
            for (int bq = 1; bq <= nb; ++bq) {
                const int ep = chf.branch(jn, bp), eq = chf.branch(jn, bq);
                const int U = std::abs(ep), V = std::abs(eq);
                if (bp == bq || !g.is_channel(U) || !g.is_channel(V)) continue;
                // The signs are still needed here, which is why ep and eq are kept beside their
                // absolute values: entries -7 and -8 are skipped, 7 and -8 are not.
                if (ep < 0 && eq < 0 && std::abs(U - V) == 1) continue;
                if (g.ibound(U) <= 0) continue;
                const float v = width(U) * ((depth(V) + depth(U)) / 2.0f) * ((length(U) + length(V)) / 2.0f);
                keep_largest(c.junction, std::abs(chf.junction_flow(jn, bp, bq) / v));
            }
    }
    for (int seg = 1; seg <= g.Nc; ++seg) {
        const int X = g.channel_node(seg), cell = chf.GW_CONNECT(seg);
        if (!g.active(X) || !g.is_cell(cell)) continue;
        // An inactive cell drops only this number; the exchange with the overland node above it is
        // still evaluated below.
        if (g.active(cell))
            keep_largest(c.channel_cell, std::abs(q.q2(seg) / (length(X) * width(X) * g.thickness(cell) / 2.0f)));
        const int O = g.Ns + g.areal(cell);
        // No is tested first, since without overland nodes O is no overland node and its activity
        // means nothing.
        if (g.No == 0 || !g.active(O)) continue;
        // The water column above the bank, from the higher of the stage and
        // the overland head; floored so that a stage at the bank stays finite.
        const double above = std::max(g.head(X), g.head(O)) - chf.segprop(seg, ChannelNetwork::BANK);
        const float column = std::max(1.0e-10f, static_cast<float>(above));
        keep_largest(c.channel_olf, std::abs(q.q3(seg) / (length(X) * width(X) * column)));
    }
}

}  // namespace

CourantNumbers TRA1_COURANT_NUMBERS(SharedData& s, const TransportPackage& p, const ChannelNetwork& chf) {
    const NodeGeometry g(s);
    const FaceFlows q = tra1_terms::face_flows(s);
    CourantNumbers c;
    grid_numbers(s, p, g, q, c);
    if (g.No > 0) overland_numbers(s, g, q, c);
    if (g.Nc > 0) channel_numbers(g, q, chf, c);
    // The overall number is taken last, once the families are filled. A family whose domain is
    // absent takes part with its initial value.
    for (double family : {c.grid_x, c.grid_y, c.grid_z, c.olf_x, c.olf_y, c.olf_vertical, c.reach, c.junction,
                          c.channel_cell, c.channel_olf})
        c.overall = std::max(c.overall, family);
    return c;
}

}  // namespace pelorin
