#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "channel/chf1_matrix_pattern.hpp"
#include "channel_rows_fixture.hpp"

namespace pelorin::test {
namespace test_chf1_matrix_pattern_test {

using Rows = std::vector<std::pair<int, std::vector<int>>>;

// Every case builds the whole pattern twice over (count and fill): every
// counted place must be filled, and the rows hold exactly the listed columns.
TEST(ChannelPattern, SegmentRowsHoldCellOverlandReachJunctionAndLinkEntries) {
    struct Case {
        const char* name;
        ChannelNetwork net;
        int ibono;
        std::vector<int> inactive;   // nodes with IBOUND 0
        Rows rows;
    };
    Case cases[] = {
        // Cells 1..3, segments are nodes 4..6.
        {"one reach over a row of cells", ChannelNetwork(3, 1, 1, false, {1, 2, 3}, {{1, 3}}), 0, {},
         {{4, {4, 1, 5}}, {5, {5, 2, 4, 6}}, {6, {6, 3, 5}}, {1, {1, 2, 4}}, {3, {3, 2, 6}}}},
        // Cells 1..4 (two layers), overland 5, 6, segments 7, 8 over layer-2
        // cells: the overland node above is that of the column.
        {"overland node above a cell of layer 2", ChannelNetwork(2, 1, 2, true, {3, 4}, {{1, 2}}), 0, {},
         {{7, {7, 3, 5, 8}}, {8, {8, 4, 6, 7}}, {5, {5, 6, 1, 3, 7}}, {3, {3, 1, 4, 5, 7}}}},
        {"active nodes only: no entry with an inactive cell", ChannelNetwork(3, 1, 1, false, {1, 2, 3}, {{1, 3}}), 1,
         {2}, {{5, {5, 4, 6}}, {1, {1, 4}}, {3, {3, 6}}}},
        // Segments 7..12 over cells 1..6: reaches (7), (8..10), (11..12) and
        // one given backwards; junction (-7, -8, 12).
        {"junction of two negative consecutive entries and a third",
         ChannelNetwork(6, 1, 1, false, {1, 2, 3, 4, 5, 6}, {{1, 1}, {2, 4}, {5, 6}, {4, 3}}, {{-1, -2, 6}}), 0, {},
         {{7, {7, 1, 12}}, {8, {8, 2, 9, 12}}, {9, {9, 3, 8, 10}}, {10, {10, 4, 9}}, {11, {11, 5, 12}},
          {12, {12, 6, 11, 7, 8}}}},
        // Links: to the segment's own cell, twice between two reaches, between
        // grid neighbours, between a cell at the end of a row and the first
        // of the next (not neighbours), from a segment to the overland node
        // above its cell.
        {"links add one entry for a pair nothing else joins",
         ChannelNetwork(3, 2, 1, true, {1, 6}, {{1, 1}, {2, 2}}, {},
                        {{13, 1, 1}, {13, 14, 1}, {14, 13, 1}, {1, 2, 1}, {3, 4, 1}, {13, 7, 1}}),
         0, {},
         {{13, {13, 1, 7, 14}}, {14, {14, 6, 12, 13}}, {3, {3, 2, 6, 9, 4}}, {4, {4, 1, 5, 10, 3}}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int node : c.inactive) c.net.s.IBOUND()(static_cast<std::size_t>(node)) = 0;
        c.net.build(c.ibono);
        EXPECT_EQ(std::count(c.net.s.NR_JA.begin(), c.net.s.NR_JA.end(), 0), 0);
        for (const auto& [k, columns] : c.rows) EXPECT_EQ(c.net.row(k), columns) << "row " << k;
        for (int node : c.inactive)
            if (c.ibono != 0)
                for (int k = c.net.offset() + 1; k <= c.net.s.TOTAL_NODE_COUNT; ++k) {
                    const std::vector<int> r = c.net.row(k);
                    EXPECT_EQ(std::count(r.begin(), r.end(), node), 0) << "row " << k;
                }
    }
}

TEST(ChannelPattern, NodesLinkedTellsRealNeighboursFromNumbersThatDifferByARowOrLayer) {
    // 3 x 2 x 2 cells (1..12), overland 13..18, segments 19, 20 over cells 7, 8.
    ChannelNetwork net(3, 2, 2, true, {7, 8}, {{1, 2}}, {}, {{3, 4, 1}, {4, 3, 1}});
    struct Case {
        int p, q, link, linked;   // linked: 0 when already connected
    };
    const Case cases[] = {
        {1, 2, 1, 0},     // next column
        {3, 4, 1, 1},     // last of row 1, first of row 2: not neighbours
        {1, 4, 1, 0},     // next row
        {1, 7, 1, 0},     // next layer
        {12, 13, 1, 1},   // last cell and first overland node
        {13, 14, 1, 0},   // overland neighbours
        {15, 16, 1, 1},   // end of an overland row and start of the next
        {13, 7, 1, 0},    // overland node and a cell of its column
        {13, 8, 1, 1},
        {19, 7, 1, 0},    // segment and its cell
        {19, 13, 1, 0},   // segment and the overland node above its cell
        {19, 8, 1, 1},
        {19, 20, 1, 0},   // reach neighbours
        {19, 19, 1, 0},   // a node with itself
        {2, 9, 2, 1},
        {4, 3, 2, 0},     // the same two ends as link 1
        {4, 3, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHF1_NODES_LINKED(net.s, c.p, c.q, c.link), c.linked) << c.p << " " << c.q << " link " << c.link;
}

}  // namespace test_chf1_matrix_pattern_test
}  // namespace pelorin::test
