// The network processing of the pipe read, in-process: the consistency check
// on the table of networks shared with the whole-model runs, the node
// coordinates, conduit elevations, tube ends, lengths and roughness on a
// grid of non-uniform widths against hand values, and the elevation errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "conduits/cfp1_network.hpp"
#include "support/conduit_networks.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace {

// A one-layer grid with its widths, elevations and boundary codes in X, and
// a conduit network laid into the conduit data.
class ConduitNetwork : public UtilitiesTest {
protected:
    struct Grid {
        int ncol = 4, nrow = 1;
        std::vector<float> delr{10, 20, 30, 40};   // (column, row), column fastest
        std::vector<float> delc{10, 10, 10, 10};
        std::vector<int> ibound{1, 1, 1, 1};
        int layer_type = 3;
        float top = 20.0f, bottom = 0.0f;
    };

    void set_grid(const Grid& g) {
        s_.NLAY = 1;
        s_.NROW = g.nrow;
        s_.NCOL = g.ncol;
        const int cells = g.ncol * g.nrow;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = cells;
        s_.LAYCON[0] = g.layer_type;
        s_.NTOP = (g.layer_type == 2 || g.layer_type == 3) ? 1 : 0;
        s_.NBOT = (g.layer_type == 1 || g.layer_type == 3) ? 1 : 0;
        s_.ws = Workspaces{};
        s_.IBOUND_AT = s_.ws.reserve_x(cells);
        s_.DELR_AT = s_.ws.reserve_x(cells);
        s_.DELC_AT = s_.ws.reserve_x(cells);
        s_.TOP_AT = s_.ws.reserve_x(cells * s_.NTOP);
        s_.BOTTOM_AT = s_.ws.reserve_x(cells * s_.NBOT);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE), 0.0f);
        for (int i = 0; i < cells; ++i) {
            const auto n = static_cast<std::size_t>(i + 1);
            s_.IBOUND()(n) = g.ibound[static_cast<std::size_t>(i)];
            s_.DELR()(n) = g.delr[static_cast<std::size_t>(i)];
            s_.DELC()(n) = g.delc[static_cast<std::size_t>(i)];
        }
        for (float& v : s_.TOP()) v = g.top;
        for (float& v : s_.BOTTOM()) v = g.bottom;
    }

    // The node lines, all nodes at `elevation` with computed heads, tubes of
    // diameter 0.5, tortuosity 1 and roughness 0.01; the places of their
    // records are those of the file conduit_input_text() writes.
    void set_network(const std::vector<NodeLine>& nodes, int tubes, double elevation = 8.0) {
        c = ConduitData{};
        c.MXNODE = static_cast<int>(nodes.size());
        c.MXTUBE = tubes;
        create_pipe_arrays(s_, c);
        for (int i = 1; i <= c.MXNODE; ++i) {
            for (int j = 1; j <= 16; ++j) c.NBR(i, j) = nodes[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
            c.GEOHIGHT(i) = elevation;
            c.FIXED_HEAD(i) = -1.0;
            c.node_places.push_back(network_place(node_record_line(i)));
            c.elevation_places.push_back(network_place(elevation_record_line(c.MXNODE, i)));
        }
        for (int t = 1; t <= tubes; ++t) {
            set_tube(t, 0.5, 1.0, 0.01);
            c.tube_places.push_back(network_place(tube_record_line(c.MXNODE, t)));
        }
    }
    void set_tube(int t, double diameter, double tortuosity, double roughness) {
        const double row[6] = {double(t), diameter, tortuosity, roughness, 2000.0, 4000.0};
        for (int j = 1; j <= 6; ++j) c.TUBE_DATA(t, j) = row[j - 1];
        c.TORTUOSITY(t) = tortuosity;
        c.ROUGH_INPUT(t) = roughness;
    }

    // The listing from the line `first` on, to its end.
    std::vector<std::string> listing_from(const std::string& first) {
        const std::vector<std::string> all = listing();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (rtrim(all[i]) == first) return {all.begin() + static_cast<long>(i), all.end()};
        ADD_FAILURE() << "no line \"" << first << "\" in\n" << joined(all);
        return {};
    }

    ConduitData c;
};

::testing::AssertionResult lines_match(const std::vector<std::string>& actual,
                                       const std::vector<std::string>& expected) {
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) same = same_line(actual[i], expected[i]);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "written:\n" << joined(actual) << "\nexpected:\n" << joined(expected);
}

TEST_F(ConduitNetwork, CheckReportsEachFindingCountsAndStopsAfterTheSummary) {
    for (const NetworkCase& k : network_cases()) {
        SCOPED_TRACE(k.name);
        restart_listing();
        Grid g;
        g.ibound.assign(k.ibound.begin(), k.ibound.end());
        set_grid(g);
        set_network(k.nodes, k.tubes);
        for (int node : k.fixed_heads) c.FIXED_HEAD(node) = 5.0;
        auto check = [&] { CFP1_CHECK_NETWORK(s_, c); };
        const std::string console = k.stops ? expect_stop(check) : console_of(check);

        std::vector<std::string> lst = listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.front(), "TESTING THE CONDUIT NETWORK:");
        lst.erase(lst.begin());
        EXPECT_TRUE(lines_match(lst, k.listing));
        EXPECT_TRUE(lines_match(trimmed_lines_of(console), k.console));
    }
}

// Two rows of three columns whose widths differ from row to row and from
// column to column:
//   DELR row 1: 10 20 30, row 2: 12 24 36;  DELC row 1: 10 10 10, row 2: 6 8 4.
// Nodes 1-3 lie in row 1 at elevation 8, node 4 in column 3 of row 2 at 8,
// nodes 5 and 6 both in column 1 of row 2 at 2. Tubes (first end - second
// end, diameter): 1 (1-2, 0.2), 2 (1-3, 0.4, tortuosity 1.5), 3 (3-4, 0.6),
// 4 (1-5, 0.8), 5 (2-4, 1.0), 6 (3-5, 1.2), 7 (5-6, 1.4).
class ConduitGeometry : public ConduitNetwork {
protected:
    void SetUp() override {
        ConduitNetwork::SetUp();
        Grid g;
        g.ncol = 3;
        g.nrow = 2;
        g.delr = {10, 20, 30, 12, 24, 36};
        g.delc = {10, 10, 10, 6, 8, 4};
        g.ibound = {1, 1, 1, 1, 1, 1};
        g.bottom = -10.0f;
        set_grid(g);
        set_network({{1, 1, 1, 1, 2, 3, 5, 0, 0, 0, 1, 2, 4, 0, 0, 0},
                     {2, 2, 1, 1, 1, 4, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0},
                     {3, 3, 1, 1, 1, 4, 5, 0, 0, 0, 2, 3, 6, 0, 0, 0},
                     {4, 3, 2, 1, 3, 2, 0, 0, 0, 0, 3, 5, 0, 0, 0, 0},
                     {5, 1, 2, 1, 1, 3, 6, 0, 0, 0, 4, 6, 7, 0, 0, 0},
                     {6, 1, 2, 1, 5, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
                    7);
        c.GEOHIGHT(5) = c.GEOHIGHT(6) = 2.0;
        for (int t = 1; t <= 7; ++t) set_tube(t, 0.2 * t, t == 2 ? 1.5 : 1.0, 0.01);
    }
};

TEST_F(ConduitGeometry, CoordinatesEndsLengthsAndConduitElevations) {
    for (int t = 1; t <= 7; ++t) c.TUBE_FLOW(t, 1) = c.TUBE_FLOW(t, 2) = 3.0;
    const std::string console = console_of([&] { CFP1_PROCESS_NETWORK(s_, c); });
    EXPECT_EQ(console, "");

    // x: half the first width, then the means of neighbouring widths along
    // the node's row; y the same down the node's column.
    const double xyz[6][3] = {{5, 5, 8}, {20, 5, 8}, {45, 5, 8}, {54, 12, 8}, {6, 13, 2}, {6, 13, 2}};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(c.NODE_XYZ(n, 1), n);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c.NODE_XYZ(n, j + 2), xyz[n - 1][j]) << n << "," << j;
    }
    const int ends[7][2] = {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {2, 4}, {3, 5}, {5, 6}};
    for (int t = 1; t <= 7; ++t) {
        EXPECT_EQ(c.TUBE_NODES(t, 1), t);
        EXPECT_EQ(c.TUBE_NODES(t, 2), ends[t - 1][0]) << t;
        EXPECT_EQ(c.TUBE_NODES(t, 3), ends[t - 1][1]) << t;
        EXPECT_EQ(c.TUBE_FLOW(t, 1), 0.0);
        EXPECT_EQ(c.TUBE_FLOW(t, 2), 0.0);
    }
    // Tube 2 crosses column 2 whole: (10 + 30)/2 + 20 = 40, times 1.5. Tube
    // 5 joins columns 2 and 3 of rows 1 and 2: dx = (20 + 36)/2, dy = (10 +
    // 4)/2, not the difference of the node coordinates (34, 7). Tube 6
    // crosses column 2 with the mean of its two rows' widths.
    const double lengths[7] = {15, 60, 7, 10, std::sqrt(28.0 * 28 + 7 * 7), std::sqrt(43.0 * 43 + 8 * 8 + 6 * 6), 0};
    for (int t = 1; t <= 7; ++t) EXPECT_NEAR(c.TUBE_DATA(t, 3), lengths[t - 1], 1e-12) << t;
    EXPECT_EQ(c.TORTUOSITY(2), 1.5);

    // The node elevation plus and minus half the mean diameter of its tubes.
    const double z[6] = {8, 8, 8, 8, 2, 2};
    const double diameters[6] = {0.2 + 0.4 + 0.8, 0.2 + 1.0, 0.4 + 0.6 + 1.2, 0.6 + 1.0, 0.8 + 1.2 + 1.4, 1.4};
    const int counts[6] = {3, 2, 3, 2, 3, 1};
    for (int n = 1; n <= 6; ++n) {
        const double half = diameters[n - 1] / counts[n - 1] / 2;
        EXPECT_NEAR(c.NODE_TOP(n), z[n - 1] + half, 1e-12) << n;
        EXPECT_NEAR(c.NODE_BOT(n), z[n - 1] - half, 1e-12) << n;
    }

    EXPECT_TRUE(lines_match(
        listing(),
        {"PROCESSING AND CHECKING CONDUIT-NETWORK",
         "TESTING THE CONDUIT NETWORK:", NO_ERRORS, NO_WARNINGS, "BEGINNING CFPM1 SUBROUTINE DETERM_TUB",
         "BEGINNING CFPM1 SUBROUTINE GEOCALC THAT CALCULATES XYZ COORDINATES OF NODES", "TOP-ARRAY / BOT-ARRAY:",
         "20.0000000 -10.0000000", " NODE   COLUMN    ROW    LAY      X         Y            Z",
         "      1      1      1      1     5.00000     5.00000     8.00000",
         "      2      2      1      1     20.0000     5.00000     8.00000",
         "      3      3      1      1     45.0000     5.00000     8.00000",
         "      4      3      2      1     54.0000     12.0000     8.00000",
         "      5      1      2      1     6.00000     13.0000     2.00000",
         "      6      1      2      1     6.00000     13.0000     2.00000", "", "BEGINNING CFPM1 LENGTH_CAL SUBROUTINE",
         "WARNING!! TUBE 7 HAS LENGTH ZERO !!", "BEGINNING CFPM1 ROUGH_CAL SUBROUTINE"}));
}

TEST_F(ConduitGeometry, ConduitElevationsCountATubeInTwoSlotsTwice) {
    // Node 1 lists tube 1 in slots 1 and 2 and tube 2 in slot 3.
    set_network({{1, 1, 1, 1, 2, 2, 3, 0, 0, 0, 1, 1, 2, 0, 0, 0},
                 {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
                 {3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
                2);
    set_tube(1, 0.3, 1.0, 0.0);
    set_tube(2, 0.9, 1.0, 0.0);
    GEOCALC(s_, c);
    EXPECT_NEAR(c.NODE_TOP(1), 8.0 + (0.3 + 0.3 + 0.9) / 3 / 2, 1e-12);
    EXPECT_NEAR(c.NODE_BOT(1), 8.0 - (0.3 + 0.3 + 0.9) / 3 / 2, 1e-12);
    EXPECT_NEAR(c.NODE_TOP(3), 8.45, 1e-12);
}

TEST_F(ConduitGeometry, RoughnessBelowZeroIsRelativeToTheDiameter) {
    struct Case {
        double diameter, input, absolute;
    };
    const Case cases[] = {{2.0, -0.01, 0.02}, {2.0, 0.0, 0.0}, {2.0, 0.3, 0.3}, {0.5, -0.2, 0.1}};
    set_network({}, 4);
    for (int t = 1; t <= 4; ++t) set_tube(t, cases[t - 1].diameter, 1.0, cases[t - 1].input);
    ROUGH_CAL(s_, c);
    for (int t = 1; t <= 4; ++t) {
        EXPECT_NEAR(c.TUBE_DATA(t, 4), cases[t - 1].absolute, 1e-15) << t;
        EXPECT_EQ(c.ROUGH_INPUT(t), cases[t - 1].input);
    }
}

TEST_F(ConduitGeometry, TubeFoundInNoLineIsReportedAndTheRunGoesOn) {
    // Tube 3 of three is listed nowhere; tube 1 is listed by node 2 first
    // in its slot 2, whose neighbour is node 1.
    set_network({{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 {2, 2, 1, 1, 3, 1, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0},
                 {3, 3, 1, 1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
                3);
    const std::string console = console_of([&] { DETERM_TUB(s_, c); });
    EXPECT_EQ(console, "    Mistake by tube determination!\n");
    const int nodes[3][3] = {{1, 2, 1}, {2, 2, 3}, {0, 0, 0}};
    for (int t = 1; t <= 3; ++t)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(c.TUBE_NODES(t, j), nodes[t - 1][j - 1]) << t << "," << j;
}

TEST_F(ConduitGeometry, NodesOutsideTheirCells) {
    struct Case {
        std::string name;
        double z1, z2, z3;
        std::vector<std::string> table;     // GEOCALC table lines written
        std::vector<std::string> closing;   // the listing lines after them
        std::vector<std::string> console;
        bool stops;
    };
    const std::string l1 = "      1      1      1      1     5.00000     5.00000    ";
    const std::string l2 = "      2      2      1      1     20.0000     5.00000    ";
    const std::string l3 = "      3      3      1      1     45.0000     5.00000    ";
    // Each finding names the elevation record of its node (nodes 1 to 3 on
    // lines 15 to 17 of the file).
    const std::string below = "!!ERROR. GEOMETRIC HIGHT OF CONDUIT NODE";
    const std::string above =
        " File n.cfp, line 16: error, geohight of node 2 is greater than the elevation of the top of the surrounding "
        "model cell 2 1 1";
    const Case cases[] = {
        {"three nodes below their cells' bottoms", -10.5, -11.0, -12.25,
         {l1 + "-10.5000", l2 + "-11.0000", l3 + "-12.2500"},
         {" ERRORS IN CONDUIT INPUT FILE. PROGRAM STOPS"},
         {" File n.cfp, line 15: " + below + "    1 OF -10.5000     BELOW BOTTOM OF KESTRAN LAYER AT -10.0000",
          " File n.cfp, line 16: " + below + "    2 OF -11.0000     BELOW BOTTOM OF KESTRAN LAYER AT -10.0000",
          " File n.cfp, line 17: " + below + "    3 OF -12.2500     BELOW BOTTOM OF KESTRAN LAYER AT -10.0000"},
         true},
        {"above the top, then below the bottom", 8.0, 20.5, -11.0, {l1 + " 8.00000", l2 + " 20.5000"}, {above},
         {above}, true},
        {"at the bottom and at the top", -10.0, 20.0, 0.0, {l1 + "-10.0000", l2 + " 20.0000", l3 + " 0.00000"}, {}, {},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restart_listing();
        set_network(three_node_network(), 2);
        c.GEOHIGHT(1) = k.z1;
        c.GEOHIGHT(2) = k.z2;
        c.GEOHIGHT(3) = k.z3;
        c.NODE_TOP(1) = c.NODE_BOT(1) = -99.0;
        auto geocalc = [&] { GEOCALC(s_, c); };
        const std::string console = k.stops ? expect_stop(geocalc) : console_of(geocalc);
        EXPECT_TRUE(lines_match(trimmed_lines_of(console), k.console));
        const std::vector<std::string> lst = listing_from(" NODE   COLUMN    ROW    LAY      X         Y            Z");
        ASSERT_GE(lst.size(), k.table.size() + 1);
        for (std::size_t i = 0; i < k.table.size(); ++i) EXPECT_EQ(rtrim(lst[i + 1]), k.table[i]);
        const std::vector<std::string> closing(lst.begin() + 1 + static_cast<long>(k.table.size()), lst.end());
        EXPECT_TRUE(lines_match(closing, k.closing));
        // The conduit elevations follow only a table without errors (node 1:
        // two tubes of diameter 0.5).
        EXPECT_NEAR(c.NODE_TOP(1), k.stops ? -99.0 : -9.75, 1e-12);
    }
}

TEST_F(ConduitNetwork, LayerTypesWithoutTopOrBottomTestOnlyTheElevationsKept) {
    struct Case {
        int layer_type;
        std::string elevations;   // the TOP-ARRAY / BOT-ARRAY line, blanks collapsed
        double z;                  // passes the tests kept
        double failing;            // fails the one test kept; 0 none
    };
    const Case cases[] = {
        {0, "NONE NONE", -50.0, 0.0},
        {1, "NONE 0.00000000", 50.0, -1.0},
        {2, "20.0000000 NONE", -50.0, 21.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.layer_type);
        Grid g;
        g.layer_type = k.layer_type;
        set_grid(g);
        set_network(three_node_network(), 2, k.z);
        restart_listing();
        EXPECT_EQ(console_of([&] { GEOCALC(s_, c); }), "");
        const std::vector<std::string> lst = listing_from("TOP-ARRAY / BOT-ARRAY:");
        ASSERT_GE(lst.size(), 2u);
        EXPECT_EQ(collapsed(lst[1]), k.elevations);
        if (k.failing == 0.0) continue;
        c.GEOHIGHT(2) = k.failing;
        expect_stop([&] { GEOCALC(s_, c); });
    }
}

}  // namespace
}  // namespace pelorin::test
