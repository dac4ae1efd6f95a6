// Damping of new heads on a small node set: a grid of 2 columns, 1 row and
// 2 pseudo-soil layers (bottoms 100 and 0 under column 1, 100 and 0 under
// column 2), 2 overland nodes, 1 channel node and, where a case asks for
// it, one multi-node well of 2 nodes; the node tables are handed in as the
// overland and channel packages would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "newton/nr_damping.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace {

constexpr double D1 = 9.999999974752427e-07;   // 4-byte 1e-6, widened
constexpr double D2 = 9.99999993922529e-09;    // 4-byte 1e-8 added to a bottom of 0
constexpr double RILL = 0.30000001192092896;   // 4-byte 0.3, widened

struct Nodes {
    SharedData s;
    std::vector<double> olf_table, chf_table;
    MultiNodeWellNodes well{1, 2, 1, 1, -0.5f};
    DampingRules rules;
    double memory_change = 0.0, memory_factor = 0.0;

    Nodes() {
        fio::reset_for_tests();
        s.NCOL = 2;
        s.NROW = 1;
        s.NLAY = 2;
        s.SUBSURFACE_NODE_COUNT = 4;
        s.OLF_NODE_COUNT = 2;
        s.MXCHN = 1;
        s.TOTAL_NODE_COUNT = 4 + 2 + 1 + 2;
        for (int k = 0; k < 2; ++k) {
            s.LAYAVG[static_cast<std::size_t>(k)] = 40;
            s.LAYCON[static_cast<std::size_t>(k)] = 3;
        }
        s.NBOT = s.NTOP = 2;
        const int n = s.TOTAL_NODE_COUNT;
        s.HNEW_AT = s.ws.reserve_x_double(n);
        s.HPREV_AT = s.ws.reserve_x_double(n);
        s.IBOUND_AT = s.ws.reserve_x(n);
        s.BOTTOM_AT = s.ws.reserve_x(4);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
        for (int k = 1; k <= n; ++k) s.IBOUND()(k) = 1;
        s.BOTTOM()(1) = s.BOTTOM()(2) = 100.0f;
        s.BOTTOM()(3) = s.BOTTOM()(4) = 0.0f;
        // Overland nodes: bed 10 and 20 (column 1), rill heights 0.5 and 1 (column 5).
        olf_table.assign(12, 0.0);
        olf_table[0] = 10.0;
        olf_table[1] = 20.0;
        olf_table[8] = 0.5;
        olf_table[9] = 1.0;
        // The channel node: bed 30 (column 5), rill height 2 (column 10).
        chf_table.assign(11, 0.0);
        chf_table[4] = 30.0;
        chf_table[9] = 2.0;
        rules.first_row = 1;
        rules.last_row = n;
        s.KITER = 1;
    }
    DampingTables tables(bool with_well = false) {
        DampingTables t;
        t.OLF_STATIC_ARRAYS = DoubleView(olf_table.data(), olf_table.size());
        t.CHF_SEGMENT_ARRAYS = DoubleView(chf_table.data(), chf_table.size());
        t.channel_rows = 1;
        if (with_well) t.wells = std::span<const MultiNodeWellNodes>(&well, 1);
        return t;
    }
    // Previous and new values of every node (9 each), then one damping call.
    std::vector<double> damp(const std::vector<double>& previous, const std::vector<double>& values,
                             float largest_change = 1.0f, bool with_well = false) {
        for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k) {
            s.HPREV()(k) = previous[static_cast<std::size_t>(k - 1)];
            s.HNEW()(k) = values[static_cast<std::size_t>(k - 1)];
        }
        factor = UTIL_NR_DAMP_NEW_HEADS(s, s.HNEW(), s.HPREV(), 1, largest_change, {memory_change, memory_factor},
                                        rules, tables(with_well));
        std::vector<double> out;
        for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k) out.push_back(s.HNEW()(k));
        return out;
    }
    float factor = 0.0f;
};

// Grid heads that no bottom rule touches, and the well nodes' heads.
const std::vector<double> GRID = {150.0, 150.0, 50.0, 50.0};

std::vector<double> with_grid(const std::vector<double>& surface, const std::vector<double>& wells = {60.0, 60.0}) {
    std::vector<double> v = GRID;
    v.insert(v.end(), surface.begin(), surface.end());
    v.insert(v.end(), wells.begin(), wells.end());
    return v;
}

TEST(DampNewHeads, SurfaceStagesAtTheLandSurface) {
    struct Case {
        const char* name;
        std::function<void(Nodes&)> set;
        std::vector<double> previous, values, expected;   // overland 1, 2, channel
    };
    const Case cases[] = {
        {"rising across bed + rill stops just above it", [](Nodes& t) { t.rules.overland_stage_limits = t.rules.channel_stage_limits = true; },
         {10.2, 20.5, 31.0}, {11.0, 23.0, 35.0}, {10.5 + D1, 21.0 + D1, 32.0 + D1}},
        {"falling across it stops at 0.3 of the rill height below",
         [](Nodes& t) { t.rules.overland_stage_limits = t.rules.channel_stage_limits = true; },
         {10.8, 22.0, 33.0}, {10.0, 20.0, 30.5}, {10.5 - RILL * 0.5, 21.0 - RILL * 1.0, 32.0 - RILL * 2.0}},
        {"a change that stays on one side is kept", [](Nodes& t) { t.rules.overland_stage_limits = t.rules.channel_stage_limits = true; },
         {10.6, 20.1, 32.5}, {10.9, 20.9, 40.0}, {10.9, 20.9, 40.0}},
        {"steady period: no crossing rules", [](Nodes&) {}, {10.2, 22.0, 31.0}, {11.0, 20.0, 35.0}, {11.0, 20.0, 35.0}},
        {"only the channel limits on", [](Nodes& t) { t.rules.channel_stage_limits = true; }, {10.2, 22.0, 31.0},
         {11.0, 20.0, 35.0}, {11.0, 20.0, 32.0 + D1}},
        {"floors at the bed with ISCHEME and ISCHEMEC 1, also in a steady period",
         [](Nodes& t) { t.rules.ISCHEME = t.rules.ISCHEMEC = 1; }, {10.0, 20.0, 30.0}, {9.0, 20.5, 29.0},
         {10.0 - D1, 20.5, 30.0 - D1}},
        {"floors with schemes 2 and 3 too, not with 0", [](Nodes& t) { t.rules.ISCHEME = 3; }, {10.0, 20.0, 30.0},
         {9.0, 19.0, 29.0}, {10.0 - D1, 20.0 - D1, 29.0}},
        {"inactive nodes are left alone", [](Nodes& t) {
             t.rules.overland_stage_limits = t.rules.channel_stage_limits = true;
             t.rules.ISCHEME = 1;
             t.s.IBOUND()(5) = 0;
             t.s.IBOUND()(7) = 0;
         }, {10.2, 20.5, 31.0}, {9.0, 23.0, 35.0}, {9.0, 21.0 + D1, 35.0}},
        {"a solve of the grid rows alone leaves the surface nodes", [](Nodes& t) {
             t.rules.overland_stage_limits = t.rules.channel_stage_limits = true;
             t.rules.ISCHEME = t.rules.ISCHEMEC = 1;
             t.rules.last_row = 4;
         }, {10.2, 20.5, 31.0}, {9.0, 23.0, 29.0}, {9.0, 23.0, 29.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nodes t;
        c.set(t);
        const std::vector<double> h = t.damp(with_grid(c.previous), with_grid(c.values));
        EXPECT_EQ(h, with_grid(c.expected));
        EXPECT_EQ(t.factor, 1.0f);
    }
}

TEST(DampNewHeads, BottomRules) {
    struct Case {
        const char* name;
        int idmpbot, soil_code;
        std::vector<double> grid, expected_grid;
        std::vector<double> wells, expected_wells;
    };
    // Column 1 of layer 1 lies below its own bottom (100) but above the
    // lowest bottom (0); column 2 of layer 1 and both cells of layer 2 lie
    // below 0. The well's bottom is -0.5.
    const std::vector<double> grid = {50.0, -2.0, -1.0, -1.0};
    const Case cases[] = {
        {"IDMPBOT 1: the lowest bottom of the column and the well bottom", 1, 0, grid, {50.0, D2, D2, D2},
         {-1.0, -0.25}, {-0.5, -0.25}},
        {"IDMPBOT 2: each cell its own bottom, a well node that of its cell; 100 + 1e-8 is 100 in 4 bytes", 2, 0,
         grid, {100.0, 100.0, D2, D2}, {-1.0, -0.25}, {100.0, D2}},
        {"other IDMPBOT: nothing", 3, 0, grid, grid, {-1.0, -0.25}, {-1.0, -0.25}},
        {"soil functions on: nothing", 2, 1, grid, grid, {-1.0, -0.25}, {-1.0, -0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nodes t;
        t.rules.IDMPBOT = c.idmpbot;
        t.s.SOIL_FUNCTION_CODE = c.soil_code;
        t.s.IBOUND()(4) = 0;   // raised whatever its activity
        auto all = [](const std::vector<double>& g, const std::vector<double>& w) {
            std::vector<double> v = g;
            v.insert(v.end(), {15.0, 25.0, 35.0});
            v.insert(v.end(), w.begin(), w.end());
            return v;
        };
        const std::vector<double> h = t.damp(all(c.grid, c.wells), all(c.grid, c.wells), 1.0f, true);
        EXPECT_EQ(h, all(c.expected_grid, c.expected_wells));
    }
}

TEST(DampNewHeads, RelaxationFactorFromSuccessiveLargestChanges) {
    struct Case {
        double ratio, factor;
    };
    const Case cases[] = {{1.0, 1.0}, {0.5, 1.0}, {-0.5, 2.5 / 3.5}, {-2.0, 0.25}, {-1.0, 0.5}, {3.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        Nodes t;
        t.s.OLF_NODE_COUNT = t.s.MXCHN = 0;
        const std::vector<double> previous(9, 1.0), values(9, 3.0);
        t.damp(previous, values, 0.8f);
        EXPECT_EQ(t.factor, 1.0f);
        EXPECT_EQ(t.memory_change, static_cast<double>(0.8f));
        EXPECT_EQ(t.memory_factor, 1.0);
        // The second iteration: change 0.8 * ratio against 0.8 * factor 1.
        t.s.KITER = 2;
        const float change = static_cast<float>(0.8f * c.ratio);
        const std::vector<double> h = t.damp(previous, values, change);
        const double E = static_cast<double>(change) / static_cast<double>(0.8f);
        const double expected_factor = E < -1.0 ? 0.5 / -E : (3.0 + E) / (3.0 + std::fabs(E));
        EXPECT_NEAR(expected_factor, c.factor, 1e-7);
        EXPECT_EQ(t.factor, static_cast<float>(expected_factor));
        EXPECT_EQ(t.memory_factor, expected_factor);
        EXPECT_EQ(t.memory_change, static_cast<double>(change));
        for (int k = 1; k <= 9; ++k) {
            const double relaxed = expected_factor < 1.0 ? (1.0 - expected_factor) * 1.0 + expected_factor * 3.0 : 3.0;
            EXPECT_EQ(h[static_cast<std::size_t>(k - 1)], relaxed) << "node " << k;
        }
    }
}

TEST(DampNewHeads, RelaxationCoversTheSolvedActiveRowsOfOneColumn) {
    Nodes t;
    t.s.OLF_NODE_COUNT = t.s.MXCHN = 0;
    t.s.IBOUND()(3) = 0;
    t.rules.first_row = 2;
    t.rules.last_row = 8;
    // Two columns of values; the second is corrected.
    std::vector<double> storage(18, 0.0), previous(9, 1.0);
    for (int k = 0; k < 9; ++k) {
        storage[static_cast<std::size_t>(k)] = 7.0;
        storage[static_cast<std::size_t>(9 + k)] = 3.0;
    }
    DoubleView values(storage.data(), storage.size()), prev(previous.data(), previous.size());
    double change = 1.0, factor = 1.0;
    t.s.KITER = 2;
    const float E = UTIL_NR_DAMP_NEW_HEADS(t.s, values, prev, 2, -2.0f, {change, factor}, t.rules, t.tables());
    EXPECT_EQ(E, 0.25f);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(storage[static_cast<std::size_t>(k - 1)], 7.0) << "column 1, node " << k;
        const bool relaxed = k >= 2 && k <= 8 && k != 3;
        EXPECT_EQ(storage[static_cast<std::size_t>(9 + k - 1)], relaxed ? 0.75 * 1.0 + 0.25 * 3.0 : 3.0) << "node " << k;
    }
}

TEST(DampNewHeads, HeadCallOfTheDriver) {
    Nodes t;
    t.s.OLF_NODE_COUNT = t.s.MXCHN = 0;
    t.s.TOTAL_NODE_COUNT = 4;
    t.s.IDMPBOT = 2;
    t.s.NR_FIRST_ROW() = 1;
    t.s.NR_LAST_ROW() = 4;
    t.s.LAST_MAX_HEAD_CHANGE() = 0.5f;
    for (int k = 1; k <= 4; ++k) {
        t.s.HPREV()(k) = 110.0;
        t.s.HNEW()(k) = 120.0;
    }
    t.s.HNEW()(1) = 50.0;   // below its bottom of 100
    UTIL_NR_DAMP_NEW_HEADS(t.s, true);
    EXPECT_EQ(t.s.HNEW()(1), 100.0);
    EXPECT_EQ(t.s.RELAX_PREV_CHANGE, 0.5);
    EXPECT_EQ(t.s.RELAX_PREV_FACTOR, 1.0);
    t.s.KITER = 2;
    t.s.LAST_MAX_HEAD_CHANGE() = -1.0f;   // ratio -2: factor 0.25
    UTIL_NR_DAMP_NEW_HEADS(t.s, false);
    EXPECT_EQ(t.s.HNEW()(2), 0.75 * 110.0 + 0.25 * 120.0);

    // The heads' call hands the rules the overland static block in X (8-byte
    // values at a 4-byte boundary): a stage below bed - 1e-6 is floored there
    // with ISCHEME 1; the channel half reads SEGPROP in X alike.
    Nodes surface;
    surface.s.MXCHN = 0;
    surface.s.ws.X_NEXT_FREE += 1;   // the block starts at an odd element
    surface.s.OLF_STATIC_BLOCK_AT = surface.s.ws.reserve_x_double(12);
    surface.s.ws.X.resize(static_cast<std::size_t>(surface.s.ws.X_NEXT_FREE + 10), 0.0f);
    for (int i = 1; i <= 12; ++i) surface.s.OLF_STATIC_BLOCK()(static_cast<std::size_t>(i)) = surface.olf_table[static_cast<std::size_t>(i - 1)];
    surface.s.IOLFCPL = 1;
    surface.s.NR_FIRST_ROW() = 1;
    surface.s.NR_LAST_ROW() = surface.s.TOTAL_NODE_COUNT;
    surface.s.LAST_MAX_HEAD_CHANGE() = 0.1f;
    for (int k = 1; k <= surface.s.TOTAL_NODE_COUNT; ++k) surface.s.HPREV()(k) = surface.s.HNEW()(k) = 150.0;
    surface.s.HNEW()(5) = 9.0;    // overland node 1, bed 10
    surface.s.HNEW()(6) = 25.0;   // overland node 2, above its bed 20
    UTIL_NR_DAMP_NEW_HEADS(surface.s, false);
    EXPECT_EQ(surface.s.HNEW()(5), 10.0 - D1);
    EXPECT_EQ(surface.s.HNEW()(6), 25.0);
    // The channel node (7): bed 30 (column 5), rill height 2 (column 10) in
    // SEGPROP, which starts at an odd element too; with ISCHEMEC 1 its stage
    // 25 is floored at bed - 1e-6.
    surface.s.MXCHN = surface.s.MXCHN_DIM = 1;
    surface.s.CHF_ARRAYS_RESERVED = 1;
    surface.s.CHF_SEGPROP_AT = surface.s.ws.reserve_x_double(11);
    surface.s.ws.X.resize(static_cast<std::size_t>(surface.s.ws.X_NEXT_FREE + 10), 0.0f);
    surface.s.SEGPROP_COLUMN(5).set(1, 30.0);
    surface.s.SEGPROP_COLUMN(10).set(1, 2.0);
    surface.s.ICHFCPL = 1;
    surface.s.HNEW()(7) = surface.s.HPREV()(7) = 25.0;
    UTIL_NR_DAMP_NEW_HEADS(surface.s, false);
    EXPECT_EQ(surface.s.HNEW()(7), 30.0 - D1);
}

}  // namespace
}  // namespace pelorin::test
