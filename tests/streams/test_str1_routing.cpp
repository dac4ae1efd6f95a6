// The routing pass of the reach-list stream package on small networks
// worked by hand: inflows, leakages, flows out and segment outflows, with
// tributaries, diversions (a short one included), the cases of the
// streambed exchange and the stages from Manning's equation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "streams/str1/str1.hpp"

namespace pelorin {
namespace test_str1_routing_test {

struct Reach {
    int segment, number;
    float flow, stage, conductance, bottom, top;
    bool active;
    float head;
};

struct Expected {
    float inflow, leakage, out;   // out: column 9 as the pass leaves it
    bool head_dependent;
};

// A network held in plain vectors, seen through the package's tables.
struct Network {
    Network(const std::vector<Reach>& reaches, int nss, int tributary_max = 0)
        : reaches_(reaches),
          values(reaches.size() * STR_REACH_VALUES, 0.0f),
          cells(reaches.size() * STR_REACH_CELL_VALUES, 0),
          tributaries(static_cast<std::size_t>(nss * tributary_max), 0),
          outflow(static_cast<std::size_t>(nss), -99.0f),
          source(static_cast<std::size_t>(nss), 0),
          shortage(static_cast<std::size_t>(nss), 7) {
        t.nss = nss;
        t.tributary_max = tributary_max;
        t.reach_values = {values.data(), values.size()};
        t.reach_cells = {cells.data(), cells.size()};
        t.tributaries = {tributaries.data(), tributaries.size()};
        t.segment_outflow = {outflow.data(), outflow.size()};
        t.diversion_source = {source.data(), source.size()};
        t.diversion_shortage = {shortage.data(), shortage.size()};
        for (std::size_t i = 0; i < reaches.size(); ++i) {
            const Reach& r = reaches[i];
            const int l = static_cast<int>(i) + 1;
            t.cell(1, l) = 1;
            t.cell(2, l) = 1;
            t.cell(3, l) = l;   // reach l over column l
            t.cell(4, l) = r.segment;
            t.cell(5, l) = r.number;
            t.value(1, l) = r.flow;
            t.value(2, l) = r.stage;
            t.value(3, l) = r.conductance;
            t.value(4, l) = r.bottom;
            t.value(5, l) = r.top;
        }
    }

    std::vector<StrReachExchange> route(int stage_option = 0, float manning = 1.0f) {
        std::vector<StrReachExchange> seen;
        const StrCellLookup cell = [this](int, int, int column) {
            const Reach& r = reaches_[static_cast<std::size_t>(column - 1)];
            return StrCell{r.active, r.head};
        };
        STR_ROUTE(t, {static_cast<int>(reaches_.size()), stage_option, manning}, previous, cell,
                  [&](const StrReachExchange& e) { seen.push_back(e); });
        return seen;
    }

    std::vector<Reach> reaches_;
    std::vector<float> values;
    std::vector<std::int32_t> cells, tributaries;
    std::vector<float> outflow;
    std::vector<std::int32_t> source, shortage;
    StrTables t;
    int previous = 0;
};

struct Case {
    std::string name;
    std::vector<Reach> reaches;
    int nss;
    std::vector<int> diversion_source;              // per segment
    std::vector<std::vector<int>> tributaries;      // per segment
    std::vector<Expected> expected;
    std::vector<float> segment_outflow;
    std::vector<int> shortage;
};

TEST(StrRouting, HandRoutedNetworks) {
    // Losing reaches of c = 1, stage 10, bed bottom 9 over heads of 5: each
    // loses the fixed c (10 - 9) = 1.
    const auto losing = [](int seg, int number, float flow) { return Reach{seg, number, flow, 10, 1, 9, 9.5f, true, 5}; };
    // Reaches with no streambed exchange (conductance 0).
    const auto tight = [](int seg, int number, float flow) { return Reach{seg, number, flow, 10, 0, 9, 9.5f, true, 5}; };
    const std::vector<Case> cases = {
        {"a diversion of 3 from a segment of inflow 10",
         {losing(1, 1, 10), losing(1, 2, 0), losing(2, 1, 3), losing(2, 2, 0)}, 2, {0, 1}, {},
         {{10, 1, 9, false}, {9, 1, 5, false}, {3, 1, 2, false}, {2, 1, 1, false}}, {5, 1}, {0, 0}},
        // The second demand exceeds what the first left: it gets 0 and its
        // demand stays in the source, so 5 + 3 + 0 = 8 leave the network.
        {"demands 3 and 7 from an outflow of 8",
         {losing(1, 1, 9), tight(2, 1, 3), tight(3, 1, 7)}, 3, {0, 1, 1}, {},
         {{9, 1, 5, false}, {3, 0, 3, false}, {0, 0, 0, false}}, {5, 3, 0}, {0, 0, 1}},
        {"a tributary junction sums the outflows of both tributaries",
         {tight(1, 1, 4), tight(2, 1, 6), tight(3, 1, -1), tight(3, 2, 0)}, 3, {0, 0, 0}, {{0, 0}, {0, 0}, {1, 2}},
         {{4, 0, 4, false}, {6, 0, 6, false}, {10, 0, 10, false}, {10, 0, 10, false}}, {4, 6, 10}, {0, 0, 0}},
        {"a negative specified flow without tributaries gives inflow 0",
         {losing(1, 1, -1)}, 1, {0}, {{0}}, {{0, 0, 0, false}}, {0}, {0}},
        {"a head above the bed bottom makes the leakage head-dependent",
         {{1, 1, 10, 10, 2, 9, 9.5f, true, 9.5f}}, 1, {0}, {}, {{10, 1, 9, true}}, {9}, {0}},
        {"leakage above the inflow is cut to it",
         {{1, 1, 0.5f, 10, 1, 9, 9.5f, true, 5}}, 1, {0}, {}, {{0.5f, 0.5f, 0, false}}, {0}, {0}},
        {"a dry reach over a head above its bed top gains c (top - h)",
         {{1, 1, 0, 10, 2, 9, 9.5f, true, 10}}, 1, {0}, {}, {{0, -1, 1, true}}, {1}, {0}},
        {"a reach over an inactive cell passes its inflow on",
         {losing(1, 1, 10), {1, 2, 0, 10, 1, 9, 9.5f, false, 5}, losing(1, 3, 0)}, 1, {0}, {},
         {{10, 1, 9, false}, {9, 0, 9, false}, {9, 1, 8, false}}, {8}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int tributary_max = c.tributaries.empty() ? 0 : static_cast<int>(c.tributaries[0].size());
        Network n(c.reaches, c.nss, tributary_max);
        for (int s = 1; s <= c.nss; ++s) {
            n.t.diversion_source(static_cast<std::size_t>(s)) = c.diversion_source[static_cast<std::size_t>(s - 1)];
            for (int j = 1; j <= tributary_max; ++j)
                n.t.tributary(s, j) = c.tributaries[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)];
        }
        const std::vector<StrReachExchange> seen = n.route();
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const int l = static_cast<int>(i) + 1;
            const Expected& e = c.expected[i];
            EXPECT_EQ(seen[i].inflow, e.inflow) << "reach " << l;
            EXPECT_EQ(seen[i].leakage, e.leakage) << "reach " << l;
            EXPECT_EQ(seen[i].head_dependent, e.head_dependent) << "reach " << l;
            EXPECT_EQ(n.t.value(10, l), e.inflow) << "reach " << l;
            EXPECT_EQ(n.t.value(11, l), e.leakage) << "reach " << l;
            EXPECT_EQ(n.t.value(9, l), e.out) << "reach " << l;
        }
        for (int s = 1; s <= c.nss; ++s) {
            EXPECT_EQ(n.t.segment_outflow(static_cast<std::size_t>(s)), c.segment_outflow[static_cast<std::size_t>(s - 1)])
                << "segment " << s;
            EXPECT_EQ(n.t.diversion_shortage(static_cast<std::size_t>(s)), c.shortage[static_cast<std::size_t>(s - 1)])
                << "segment " << s;
        }
    }
}

// Water is kept: what enters the network less what leaks equals what the
// segments that end it pass on (the last segment of the list included).
TEST(StrRouting, TheNetworkKeepsItsWaterThroughDiversions) {
    const auto losing = [](int seg, int number, float flow) { return Reach{seg, number, flow, 10, 1, 9, 9.5f, true, 5}; };
    Network n({losing(1, 1, 20), losing(1, 2, 0), losing(2, 1, 4), losing(3, 1, 30), losing(3, 2, 0)}, 3);
    n.t.diversion_source(2) = 1;
    n.t.diversion_source(3) = 1;   // demand 30 of 18 left: short
    const auto seen = n.route();
    float leaked = 0.0f;
    for (const auto& e : seen) leaked += e.leakage;
    // Segment 1 leaves 18, gives 4 to segment 2 and keeps 14; segment 3 is short.
    EXPECT_EQ(n.t.segment_outflow(1), 14.0f);
    EXPECT_EQ(n.t.segment_outflow(2), 3.0f);
    EXPECT_EQ(n.t.segment_outflow(3), 0.0f);
    EXPECT_EQ(leaked, 3.0f);
    EXPECT_EQ(20.0f - leaked, n.t.segment_outflow(1) + n.t.segment_outflow(2) + n.t.segment_outflow(3));
}

// Manning's wide-channel depth of the mean of the inflow and the previous
// pass's outflow: a reach of Q = 10, n = 0.03, w = 5, S = 0.001 over an
// inactive cell settles at (n Q / (w sqrt S))^0.6 above its bed top from
// the second pass on; a reach without flow keeps its bed top as its stage.
TEST(StrRouting, ManningStageSettlesFromTheSecondPass) {
    Network n({{1, 1, 10, 0, 100, 99, 100, false, 0}, {2, 1, 0, 0, 100, 49, 50, false, 0}}, 2);
    for (int l = 1; l <= 2; ++l) {
        n.t.value(6, l) = 5.0f;
        n.t.value(7, l) = 0.001f;
        n.t.value(8, l) = 0.03f;
    }
    const double settled = std::pow(0.03 * 10.0 / (5.0 * std::sqrt(0.001)), 0.6);
    const double first = std::pow(0.03 * 5.0 / (5.0 * std::sqrt(0.001)), 0.6);
    EXPECT_NEAR(settled, 1.46856, 1e-5);
    n.route(1, 1.0f);
    EXPECT_NEAR(n.t.value(2, 1) - 100.0, first, 1e-5 * first);
    for (int pass = 2; pass <= 3; ++pass) {
        n.route(1, 1.0f);
        EXPECT_NEAR(n.t.value(2, 1) - 100.0, settled, 1e-5 * settled) << "pass " << pass;
        EXPECT_EQ(n.t.value(9, 1), 10.0f);
        EXPECT_EQ(n.t.value(2, 2), 50.0f);
    }
}

}  // namespace test_str1_routing_test
}  // namespace pelorin
