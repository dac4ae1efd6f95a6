#pragma once
// The channel rows of the global system at routine level: a grid of NCOL x
// NROW x NLAY cells, overland nodes when asked, and the channel network laid
// out in X by hand (segment properties, reach ends, junction lists, the cell
// beneath each segment), the pattern built by the global builder.
#include <algorithm>
#include <array>
#include <vector>

#include "basic/slots.hpp"
#include "channel/chf1.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_depth_functions.hpp"

namespace pelorin::test {

// A structure table of n1 x n2 x n3 values, first index fastest (the rest 0).
template <class T>
ChannelTable<T> channel_table(int n1, int n2, int n3, std::vector<T> values) {
    ChannelTable<T> t;
    t.n1 = n1;
    t.n2 = n2;
    t.n3 = n3;
    values.resize(static_cast<std::size_t>(n1 * n2 * n3));
    t.values = values;
    return t;
}

struct ChannelNetwork {
    SharedData s;
    ChannelPackage p;

    // `cells`: the cell beneath each segment; `reaches`: first and last
    // segment of each (segment numbers); `junctions`: the signed segment
    // numbers of each junction's branches.
    ChannelNetwork(int ncol, int nrow, int nlay, bool overland, std::vector<int> cells,
                   std::vector<std::array<int, 2>> reaches, std::vector<std::vector<int>> junctions = {},
                   std::vector<std::array<int, 3>> links = {}) {
        s.NCOL = ncol;
        s.NROW = nrow;
        s.NLAY = nlay;
        const int plane = ncol * nrow, segments = static_cast<int>(cells.size());
        s.SUBSURFACE_NODE_COUNT = plane * nlay;
        s.OLF_NODE_COUNT = overland ? plane : 0;
        s.MXCHN = segments;
        s.MXCHN_DIM = std::max(1, segments);
        s.NREACH = static_cast<int>(reaches.size());
        s.MXJUN = static_cast<int>(junctions.size());
        s.MXJUN_DIM = std::max(1, s.MXJUN);
        s.MXBRN = 1;
        for (const auto& j : junctions) s.MXBRN = std::max<int>(s.MXBRN, static_cast<int>(j.size()));
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + segments;
        s.NBOT = s.NTOP = nlay;
        Workspaces& ws = s.ws;
        const int n = s.TOTAL_NODE_COUNT;
        s.HNEW_AT = ws.reserve_x_double(n);
        s.HOLD_AT = ws.reserve_x_double(n);
        s.NR_RHS_AT = ws.reserve_x_double(n);
        s.IBOUND_AT = ws.reserve_x(n);
        s.IBOUND_OLF_AT = s.IBOUND_AT + s.SUBSURFACE_NODE_COUNT;
        s.IBOUND_CHF_AT = s.IBOUND_OLF_AT + s.OLF_NODE_COUNT;
        s.DELR_AT = ws.reserve_x(plane);
        s.DELC_AT = ws.reserve_x(plane);
        s.BUFF_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        s.BOTTOM_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        s.TOP_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        if (overland) s.OLF_STATIC_BLOCK_AT = ws.reserve_x_double(6 * plane);
        s.CHF_SEGPROP_AT = ws.reserve_x_double(11 * s.MXCHN_DIM);
        s.CHF_REACH_ENDS_AT = ws.reserve_x(2 * std::max(1, s.NREACH));
        s.CHF_JUNCTION_LIST_AT = ws.reserve_x((s.MXBRN + 1) * s.MXJUN_DIM);
        s.CHF_GW_CONNECT_AT = ws.reserve_x(s.MXCHN_DIM);
        s.CHF_OUT_BUFFER_AT = ws.reserve_x(s.MXCHN_DIM);
        s.CHF_ARRAYS_RESERVED = 1;
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& b : s.IBOUND()) b = 1;
        for (auto& d : s.DELR()) d = 1.0f;
        for (auto& d : s.DELC()) d = 1.0f;
        const int off = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
        for (int k = 1; k <= segments; ++k) s.GW_CONNECT()(at(k)) = cells[at(k - 1)];
        for (int r = 1; r <= s.NREACH; ++r) {
            s.REACH_ENDS()(at(2 * r - 1)) = off + reaches[at(r - 1)][0];
            s.REACH_ENDS()(at(2 * r)) = off + reaches[at(r - 1)][1];
        }
        for (int j = 1; j <= s.MXJUN; ++j) {
            const std::vector<int>& b = junctions[at(j - 1)];
            const std::size_t first = at((j - 1) * (s.MXBRN + 1) + 1);
            s.JUNCTION_LIST()(first) = static_cast<int>(b.size());
            for (std::size_t i = 0; i < b.size(); ++i)
                s.JUNCTION_LIST()(first + i + 1) = b[i] < 0 ? -(off - b[i]) : off + b[i];
        }
        s.NLINKS = static_cast<int>(links.size());
        s.ILINKS.assign(3 * links.size(), 0);
        for (int l = 1; l <= s.NLINKS; ++l)
            for (int c = 1; c <= 3; ++c) s.ilinks(l, c) = links[at(l - 1)][at(c - 1)];
        s.iunit(slots::CHF) = 1;
        if (overland) s.iunit(slots::OLF) = 1;
        if (overland)
            for (int k = 1; k <= plane; ++k) s.OLF_STATIC_PLANE(OLF_PLANE_RILL).set(at(k), 1.0e-6);
    }

    static std::size_t at(int k) { return static_cast<std::size_t>(k); }
    int offset() const { return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT; }
    int node(int segment) const { return offset() + segment; }
    void build(int ibono = 0) {
        s.IBONO = ibono;
        UTIL_NR_BUILD_STRUCTURE(s);
    }
    // The columns of row k, diagonal first.
    std::vector<int> row(int k) const {
        return {s.NR_JA.begin() + (s.NR_IA[at(k - 1)] - 1), s.NR_JA.begin() + (s.NR_IA[at(k)] - 1)};
    }
    // Entry (i, j) of the assembled matrix; 0 where the pattern has none.
    double a(int i, int j) const {
        for (int q = s.NR_IA[at(i - 1)]; q < s.NR_IA[at(i)]; ++q)
            if (s.NR_JA[at(q - 1)] == j) return s.NR_A[at(q - 1)];
        return 0.0;
    }
    double rhs(int i) { return s.NR_RHS().get(at(i)); }
    void set_segment(int k, int column, double v) { s.SEGPROP_COLUMN(column).set(at(k), v); }
    void head(int g, double h) { s.HNEW().set(at(g), h); }
};

}  // namespace pelorin::test
