/*
 * Adds the channel's connections to the global matrix pattern and decides whether a direct link
 * would repeat a connection. Both entry points build a fresh Network, which reads the shared
 * tables through views and keeps nothing between calls. The connected_ functions answer for one
 * pair what the pattern loops, and the grid and overland patterns, produce by enumeration. A rule
 * changed on one side must change on the other, or links will be dropped or reported twice.
 */
#include "channel/chf1_matrix_pattern.hpp"

#include <cstdlib>

#include "channel/chf1_input.hpp"
#include "newton/global_system.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

namespace {

// The nodes and tables the rules read.
struct Network {
    explicit Network(SharedData& s)
        : s(s), ibound(s.IBOUND()), cells(s.GW_CONNECT()), ends(s.REACH_ENDS()), junctions(s.JUNCTION_LIST()),
          ng(s.SUBSURFACE_NODE_COUNT), offset(chf1::channel_offset(s)),
          stride(s.MXBRN + 1), only_active(s.IBONO != 0) {}

    // Global numbers run cells, overland nodes, segments: with 100 cells, 20 overland nodes and 10
    // segments, the segments are 121 to 130.
    bool channel(int n) const { return n > offset && n <= offset + s.MXCHN; }
    bool overland(int n) const { return s.OLF_NODE_COUNT > 0 && n > ng && n <= offset; }
    // Activity of a node of a link: its IBOUND for a cell or an overland
    // node, 1 for any other node.
    bool active(int n) const { return n > offset || ibound(static_cast<std::size_t>(n)) != 0; }
    // Each junction takes stride integers, the branch count first. With MXBRN 3, entry 1 of
    // junction 2 is at (2 - 1) * 4 + 1 + 1 = 6.
    int entry(int junction, int e) const { return junctions(static_cast<std::size_t>((junction - 1) * stride + e + 1)); }
    int branches(int junction) const { return entry(junction, 0); }

    SharedData& s;
    View<std::int32_t> ibound, cells, ends, junctions;
    int ng, offset, stride;
    bool only_active;
};

// Junction entries i and m stand for one connection unless both are
// negative and their segments consecutive.
bool junction_pair(int ei, int em) { return !(ei < 0 && em < 0 && std::abs(ei - em) == 1); }

// Grid neighbours: next column of a row, next row of a layer, next layer.
bool grid_neighbours(const SharedData& s, int p, int q) {
    int lp = 0, rp = 0, cp = 0, lq = 0, rq = 0, cq = 0;
    UTIL_NODE_TO_LRC(lp, rp, cp, p, s.NCOL * s.NROW, s.NCOL);
    UTIL_NODE_TO_LRC(lq, rq, cq, q, s.NCOL * s.NROW, s.NCOL);
    // A sum of 1 means one step in one direction, so the last cell of a row and the first of the
    // next are not neighbours despite consecutive numbers.
    return std::abs(lp - lq) + std::abs(rp - rq) + std::abs(cp - cq) == 1;
}

// Overland neighbours: next column or next row.
bool overland_neighbours(const SharedData& s, int a, int b) {
    // Takes overland numbers counted from 1, not global ones. With NCOL 5, nodes 5 and 6 are at
    // (0,4) and (1,0), a distance of 5.
    const int ra = (a - 1) / s.NCOL, ca = (a - 1) % s.NCOL, rb = (b - 1) / s.NCOL, cb = (b - 1) % s.NCOL;
    return std::abs(ra - rb) + std::abs(ca - cb) == 1;
}

bool connected_off_channel(const Network& w, int p, int q) {
    const bool po = w.overland(p), qo = w.overland(q);
    if (!po && !qo) return grid_neighbours(w.s, p, q);
    if (po && qo) return overland_neighbours(w.s, p - w.ng, q - w.ng);
    // The overland rows hold a pair with every cell of their column.
    const int a = (po ? p : q) - w.ng, cell = po ? q : p;
    return chf1::overland_node_above(w.s, cell) == a;
}

bool connected_to_channel(const Network& w, int n, int x) {
    // The node n must be the segment, since it indexes the cell table; x is the other end.
    const int cell = w.cells(static_cast<std::size_t>(n - w.offset));
    if (x == cell) return true;
    return w.s.OLF_NODE_COUNT > 0 && x == w.ng + chf1::overland_node_above(w.s, cell);
}

bool connected_in_network(const Network& w, int p, int q) {
    // Consecutive numbers alone do not join two segments: with reaches 1 to 4 and 5 to 8, segments
    // 4 and 5 need a junction or a link.
    if (std::abs(p - q) == 1) {
        for (int r = 1; r <= w.s.NREACH; ++r) {
            const int first = w.ends(static_cast<std::size_t>(2 * r - 1)), last = w.ends(static_cast<std::size_t>(2 * r));
            if (p >= first && p <= last && q >= first && q <= last) return true;
        }
    }
    for (int j = 1; j <= w.s.MXJUN; ++j) {
        const int n = w.branches(j);
        for (int i = 1; i <= n; ++i)
            for (int m = i + 1; m <= n; ++m) {
                const int ei = w.entry(j, i), em = w.entry(j, m);
                // Magnitudes identify the segments, in either order; the signs matter only to
                // junction_pair, which rejects -4 with -5 but accepts 4 with -5.
                const bool same = (std::abs(ei) == p && std::abs(em) == q) || (std::abs(ei) == q && std::abs(em) == p);
                if (same && junction_pair(ei, em)) return true;
            }
    }
    return false;
}

}  // namespace

int CHF1_NODES_LINKED(SharedData& s, int p, int q, int link) {
    const Network w(s);
    bool connected = p == q;
    if (!connected) {
        const bool pc = w.channel(p), qc = w.channel(q);
        // The offset test keeps numbers beyond the last segment away from the grid rules.
        if (!pc && !qc)
            connected = p <= w.offset && q <= w.offset && connected_off_channel(w, p, q);
        else if (pc != qc)
            connected = connected_to_channel(w, pc ? p : q, pc ? q : p);
        else
            connected = connected_in_network(w, p, q);
    }
    // Only links before this one count, so the first of several equal links is kept; direction is
    // ignored.
    for (int l = 1; l < link && !connected; ++l) {
        const int a = s.ilinks(l, 1), b = s.ilinks(l, 2);
        connected = (a == p && b == q) || (a == q && b == p);
    }
    return connected ? 0 : 1;
}

void CHF1_MATRIX_PATTERN(SharedData& s, int pass) {
    const View<std::int32_t> ia = one_based(s.NR_IA), ja = one_based(s.NR_JA);
    const Network w(s);
    auto pair = [&](int a, int b) {
        UTIL_NR_ADD_CONNECTION(a, b, ia, ja, pass);
        UTIL_NR_ADD_CONNECTION(b, a, ia, ja, pass);
    };
    for (int k = 1; k <= s.MXCHN; ++k) {
        const int n = w.offset + k, c = w.cells(static_cast<std::size_t>(k));
        if (!w.only_active || w.active(c)) pair(n, c);
        if (s.OLF_NODE_COUNT <= 0) continue;
        const int o = w.ng + chf1::overland_node_above(s, c);
        if (!w.only_active || w.active(o)) pair(n, o);
    }
    for (int r = 1; r <= s.NREACH; ++r) {
        const int first = w.ends(static_cast<std::size_t>(2 * r - 1)), last = w.ends(static_cast<std::size_t>(2 * r));
        // A reach of one segment adds no pair here.
        for (int j = first; j < last; ++j) pair(j, j + 1);
    }
    for (int j = 1; j <= s.MXJUN; ++j) {
        const int n = w.branches(j);
        if (n < 2) continue;
        for (int i = 1; i <= n; ++i)
            for (int m = i + 1; m <= n; ++m) {
                const int ei = w.entry(j, i), em = w.entry(j, m);
                if (junction_pair(ei, em)) pair(std::abs(ei), std::abs(em));
            }
    }
    for (int k = 1; k <= s.MXCHN; ++k) UTIL_NR_ADD_CONNECTION(w.offset + k, w.offset + k, ia, ja, pass);
    for (int l = 1; l <= s.NLINKS; ++l) {
        const int p = s.ilinks(l, 1), q = s.ilinks(l, 2);
        // This test ignores IBOUND, so a link does not restore a connection that the rules above
        // left out for an inactive node.
        if (CHF1_NODES_LINKED(s, p, q, l) == 0) continue;
        if (w.only_active && (!w.active(p) || !w.active(q))) continue;
        pair(p, q);
    }
}

}  // namespace pelorin
