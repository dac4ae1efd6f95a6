#pragma once
// The channel package at routine level: a grid of NCOL x NROW x NLAY cells,
// with or without overland nodes, and the channel nodes after them, laid
// out as the basic model lays them out (HNEW, HOLD and IBOUND over all
// nodes, the overland static planes, DELR and DELC), with the channel file
// on its unit. The file text is written whole; the define step reads its
// head, the static and period steps the rest.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "channel/chf1.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int CHF_UNIT = 26;

struct ChannelGrid {
    int ncol = 3, nrow = 1, nlay = 1;
    bool overland = false;
    int segments = 3;     // channel nodes laid out before the define step
    int run_mode = 0;
    int nspeci = 1;
};

class ChannelTest : public UtilitiesTest {
protected:
    // The grid, the channel define step from `text`, then X.
    void define(const std::string& text, const ChannelGrid& g = {}) {
        grid_ = g;
        s_.NCOL = g.ncol;
        s_.NROW = g.nrow;
        s_.NLAY = g.nlay;
        s_.RUN_MODE = g.run_mode;
        s_.NSPECI = g.nspeci;
        s_.MXITER = 40;
        s_.SUBSURFACE_NODE_COUNT = g.ncol * g.nrow * g.nlay;
        s_.OLF_NODE_COUNT = g.overland ? g.ncol * g.nrow : 0;
        s_.MXCHN = g.segments;
        s_.MXCHN_DIM = std::max(g.segments, 1);
        s_.TOTAL_NODE_COUNT = s_.SUBSURFACE_NODE_COUNT + s_.OLF_NODE_COUNT + g.segments;
        Workspaces& ws = s_.ws;
        s_.HNEW_AT = ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.HOLD_AT = ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_AT = ws.reserve_x(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_OLF_AT = s_.IBOUND_AT + s_.SUBSURFACE_NODE_COUNT;
        s_.IBOUND_CHF_AT = s_.IBOUND_OLF_AT + s_.OLF_NODE_COUNT;
        s_.DELR_AT = ws.reserve_x(g.ncol * g.nrow);
        s_.DELC_AT = ws.reserve_x(g.ncol * g.nrow);
        if (g.overland) s_.OLF_STATIC_BLOCK_AT = ws.reserve_x_double(6 * s_.OLF_NODE_COUNT);
        base_ = ws.X_NEXT_FREE;
        input_on(CHF_UNIT, "model.chf", text);
        s_.iunit(slots::CHF) = CHF_UNIT;
        CHF1_DEFINE(s_, p);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& b : s_.IBOUND()) b = 1;
        if (g.overland)
            for (std::size_t k = 1; k <= static_cast<std::size_t>(s_.OLF_NODE_COUNT); ++k)
                s_.OLF_STATIC_PLANE(OLF_PLANE_RILL).set(k, static_cast<double>(1e-6f));
    }
    void read_static() { CHF1_READ_STATIC(s_, p); }
    void read_period(int kper) {
        s_.KPER = kper;
        CHF1_READ_PERIOD(s_, p, kper);
    }

    // SEGPROP(k, c), a stage, a channel IBOUND value.
    double seg(int k, int c) { return s_.SEGPROP_COLUMN(c).get(static_cast<std::size_t>(k)); }
    int offset() const { return s_.SUBSURFACE_NODE_COUNT + s_.OLF_NODE_COUNT; }
    double stage(int k) { return s_.HNEW().get(static_cast<std::size_t>(offset() + k)); }
    double old_stage(int k) { return s_.HOLD().get(static_cast<std::size_t>(offset() + k)); }

    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& l : listing()) out.push_back(rtrim(l));
        return out;
    }
    bool listed(const std::string& text) {
        const auto l = lines();
        return std::find(l.begin(), l.end(), text) != l.end();
    }
    // The last n listing lines.
    std::vector<std::string> tail(std::size_t n) {
        const auto l = lines();
        return std::vector<std::string>(l.end() - static_cast<long>(std::min(n, l.size())), l.end());
    }

    ChannelPackage p;
    ChannelGrid grid_;
    int base_ = 1;   // X_NEXT_FREE before the channel define step
};

// ---------------------------------------------------------------- file pieces

// Record 1: segments, reaches, junctions, branches, point sources, special
// boundaries, sections, points, ISTRUCTR, links, water bodies, ICHRCH.
inline std::vector<std::string> dimensions(int segments = 3, int reaches = 1) {
    return {std::to_string(segments), std::to_string(reaches), "0", "0", "1", "1", "0", "0", "0", "0", "0", "0"};
}
// Record 2: ICHCB, ICHCBT, IRFTYPC, GRAVCH, VISCCH, ISCHEMEC, CWEIRCH,
// IMPGCH, IOBKRCH, KRSILCH, IPRSMN.
inline std::vector<std::string> options() { return {"0", "0", "0", "9.81", "0.0", "0", "1.0", "0", "0", "0", "0"}; }

// The head of a fixed-form file: title, record 1, record 2 and, when given,
// record 3.
inline std::string head(const std::vector<std::string>& record1 = dimensions(),
                        const std::vector<std::string>& record2 = options(),
                        const std::vector<std::string>& record3 = {}) {
    std::string t = "CHANNEL ROUTINE TEST\n" + fixed_fields(record1) + fixed_fields(record2);
    if (!record3.empty()) t += fixed_fields(record3);
    return t;
}

// An array given in the file: its control record and one line of values.
inline std::string array(const std::vector<std::string>& values, bool integer = false) {
    std::string t = integer ? "INTERNAL 1 (FREE) -1\n" : "INTERNAL 1.0 (FREE) -1\n";
    for (const std::string& v : values) t += v + " ";
    return t + "\n";
}
inline std::string constant(const std::string& value) { return "CONSTANT " + value + "\n"; }

// Segment-wise properties of n segments, each array a constant unless
// given: type, slope 1, slope 2, width, bed, roughness, leakance, bank,
// rill, obstruction (in that order).
inline std::string segment_arrays(const std::vector<std::string>& arrays) {
    std::string t;
    for (const std::string& a : arrays) t += a;
    return t;
}

}  // namespace pelorin::test
