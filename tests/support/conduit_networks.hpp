#pragma once
// Conduit networks for the tests of the network check, run in-process
// (tests/conduits) and as whole models (tests/models/cfp_network_check).
// Every case lies in one layer of one row of four cells (DELR 10, 20, 30,
// 40; DELC 10; TOP 20, BOTTOM 0), with every node at elevation 8 and every
// tube of diameter 0.5. The expected lines were worked out by hand from the
// node tables.
#include <array>
#include <string>
#include <vector>

namespace pelorin::test {

// One node line: number, column, row, layer, six neighbours, six tubes.
using NodeLine = std::array<int, 16>;

struct NetworkCase {
    std::string name;
    int tubes = 0;                          // MXTUBE
    std::vector<NodeLine> nodes;
    std::array<int, 4> ibound{1, 1, 1, 1};  // boundary code of the four cells
    std::vector<int> fixed_heads;           // nodes whose head is fixed (at 5)
    // The listing lines of the check after "TESTING THE CONDUIT NETWORK:",
    // to its end. A line matches as it stands (trailing blanks aside) or, for
    // the lines in list form, with its blanks collapsed (see same_line).
    std::vector<std::string> listing;
    std::vector<std::string> console;       // the check's console lines, as they stand
    bool stops = false;
    // Also run by the program on the model of tests/models/cfp_network_check
    // (false: the input read refuses the case before the check, or the model
    // has a test of its own).
    bool whole_model = true;
};

// A line as written, or with every run of blanks made one and the ends
// trimmed: fixed layouts are compared as they stand, lines in list form
// (whose number widths are the writer's) by their words.
inline std::string collapsed(const std::string& line) {
    std::string out;
    for (char ch : line) {
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += ch;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
inline bool same_line(const std::string& actual, const std::string& expected) {
    std::string trimmed = actual;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    return trimmed == expected || collapsed(actual) == expected;
}

// A consistent chain of nodes 1-2-3 in columns 1 to 3: tube 1 joins 1 and 2,
// tube 2 joins 1 and 3.
inline std::vector<NodeLine> three_node_network() {
    return {
        {1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
        {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
    };
}

// Where conduit_input_text() puts the records of a network of `nodes`
// nodes in the file n.cfp, as the refusals name them: the node table
// record of node i, the elevation record of node i and the tube data
// record of tube t.
inline std::string network_place(int line) { return "File n.cfp, line " + std::to_string(line); }
inline int node_record_line(int i) { return 8 + i; }
inline int elevation_record_line(int nodes, int i) { return 11 + nodes + i; }
inline int tube_record_line(int nodes, int t) { return 23 + 2 * nodes + t; }

const std::string NO_ERRORS = "   NO ERRORS DETECTED           `:)";
const std::string NO_WARNINGS = "   NO WARNINGS             `:)";
const std::string CHECK_INPUT = "   CHECK CONDUIT-GEOMETRY INPUT";

inline std::vector<NetworkCase> network_cases() {
    // Nodes 3 to 6 joined in a ring by tubes 1 to 4, and all four joined to
    // each other by tubes 1 to 6: consistent, so that the faults of nodes 1
    // and 2 stand alone.
    const std::vector<NodeLine> ring = {
        {3, 3, 1, 1, 4, 6, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0},
        {4, 4, 1, 1, 3, 5, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
        {5, 1, 1, 1, 4, 6, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0},
        {6, 2, 1, 1, 5, 3, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0},
    };
    const std::vector<NodeLine> complete = {
        {3, 3, 1, 1, 4, 5, 6, 0, 0, 0, 1, 2, 3, 0, 0, 0},
        {4, 4, 1, 1, 3, 5, 6, 0, 0, 0, 1, 4, 5, 0, 0, 0},
        {5, 1, 1, 1, 3, 4, 6, 0, 0, 0, 2, 4, 6, 0, 0, 0},
        {6, 2, 1, 1, 3, 4, 5, 0, 0, 0, 3, 5, 6, 0, 0, 0},
    };
    auto with = [](std::vector<NodeLine> first, const std::vector<NodeLine>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    std::vector<NodeLine> out_of_order = three_node_network();
    out_of_order[0][0] = 2;
    out_of_order[1][0] = 1;
    std::vector<NodeLine> out_of_range = three_node_network();
    out_of_range[0][6] = -2;   // node 1, slot 3: neighbour
    out_of_range[1][13] = -1;  // node 2, slot 4: tube
    out_of_range[2][0] = 7;
    std::vector<NodeLine> off_grid = three_node_network();
    off_grid[0][3] = 2;
    off_grid[1][2] = 0;
    off_grid[2][1] = 5;
    std::vector<NodeLine> neighbour_above = three_node_network();
    neighbour_above[0][15] = -1;   // would be an error, but the stop comes first
    neighbour_above[2][5] = 4;     // node 3, slot 2
    std::vector<NodeLine> tube_above = three_node_network();
    tube_above[1][12] = 3;         // node 2, slot 3, no neighbour
    std::vector<NodeLine> twice_and_unlisted = three_node_network();
    twice_and_unlisted[2][0] = 2;  // node 3 numbered 2; tube 3 of three in no slot
    std::vector<NodeLine> two_first = {
        {2, 1, 1, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    };

    return {
        {"consistent network", 2, three_node_network(), {1, 1, 1, 1}, {}, {NO_ERRORS, NO_WARNINGS}, {}, false, false},
        {"tube listed by one side only; a warning too", 1,
         {{1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {1, 0, 1, 1},
         {},
         {"File n.cfp, line 9: TUBE NR: 1 APPEARS 1 TIMES", "File n.cfp, line 10: NODE 2: NO TUBE IN ANY SLOT",
          "    NODE    1 (NEIBR. NODE NR.    1) IN LINE    2 HAS NO CONNECTING TUBE",
          "File n.cfp, line 9: TUBE 1 AT NODE 1 MISSING SECOND NEIGHBOUR NODE", "NODE 2 IN INACTIVE KESTRAN CELL",
          "File n.cfp, line 9: MISTAKE AT TUBE: 1", "File n.cfp, line 9: MISTAKE AT TUBE: 1",
          "File n.cfp, line 9: MISTAKE AT TUBE: 1", "8 ERROR(S) DETECTED :(", CHECK_INPUT},
         {" File n.cfp, line 9: NODE    1 CONNECTED TO NODE    2 BY TUBE    1 BUT NODE    2 CONNECTED TO NODE    1 BY "
          "TUBE    0",
          " File n.cfp, line 10: NODE    2 CONNECTED TO NODE    1 BY TUBE    0 BUT NODE    1 CONNECTED TO NODE    2 BY "
          "TUBE    1"},
         true},
        {"two tubes joining the same two nodes", 6,
         with({{1, 1, 1, 1, 2, 2, 0, 0, 0, 0, 5, 6, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 5, 6, 0, 0, 0, 0}},
              ring),
         {1, 1, 1, 1},
         {},
         {"File n.cfp, line 9: MISTAKE AT TUBE: 5", "File n.cfp, line 9: MISTAKE AT TUBE: 5",
          "File n.cfp, line 9: MISTAKE AT TUBE: 5", "7 ERROR(S) DETECTED :(", CHECK_INPUT},
         {" File n.cfp, line 9: NODE    1 CONNECTED TO NODE    2 BY TUBE    5 BUT NODE    2 CONNECTED TO NODE    1 BY "
          "TUBE    6",
          " File n.cfp, line 9: NODE    1 CONNECTED TO NODE    2 BY TUBE    6 BUT NODE    2 CONNECTED TO NODE    1 BY "
          "TUBE    5",
          " File n.cfp, line 10: NODE    2 CONNECTED TO NODE    1 BY TUBE    5 BUT NODE    1 CONNECTED TO NODE    2 BY "
          "TUBE    6",
          " File n.cfp, line 10: NODE    2 CONNECTED TO NODE    1 BY TUBE    6 BUT NODE    1 CONNECTED TO NODE    2 BY "
          "TUBE    5"},
         true},
        {"two neighbours naming different tubes", 8,
         with({{1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
              complete),
         {1, 1, 1, 1},
         {},
         {"File n.cfp, line 10: TUBE NR: 7 APPEARS 1 TIMES", "File n.cfp, line 9: TUBE NR: 8 APPEARS 1 TIMES",
          "File n.cfp, line 9: TUBE 8 AT NODE 1 MISSING SECOND NEIGHBOUR NODE",
          "File n.cfp, line 10: TUBE 7 AT NODE 2 MISSING SECOND NEIGHBOUR NODE",
          "File n.cfp, line 10: MISTAKE AT TUBE: 7", "File n.cfp, line 10: MISTAKE AT TUBE: 7",
          "File n.cfp, line 10: MISTAKE AT TUBE: 7", "File n.cfp, line 9: MISTAKE AT TUBE: 8",
          "File n.cfp, line 9: MISTAKE AT TUBE: 8", "File n.cfp, line 9: MISTAKE AT TUBE: 8",
          "12 ERROR(S) DETECTED :(", CHECK_INPUT},
         {" File n.cfp, line 9: NODE    1 CONNECTED TO NODE    2 BY TUBE    8 BUT NODE    2 CONNECTED TO NODE    1 BY "
          "TUBE    7",
          " File n.cfp, line 10: NODE    2 CONNECTED TO NODE    1 BY TUBE    7 BUT NODE    1 CONNECTED TO NODE    2 BY "
          "TUBE    8"},
         true},
        {"neighbour above MXNODE", 2, neighbour_above, {1, 1, 1, 1}, {},
         {"File n.cfp, line 11: NODE WITH NODENUMEBR HIGHER THAN MXNODE NEIGHBOUR OF NODE 3"}, {}, true},
        {"tube above MXTUBE", 2, tube_above, {1, 1, 1, 1}, {},
         {"File n.cfp, line 10: TUBE WITH TUBENUMBER HIGHER THAN MXTUBE AT NODE 2"}, {}, true},
        {"warnings and notices", 4,
         {{1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
          {2, 2, 1, 1, 1, 3, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
          {3, 3, 1, 1, 2, 4, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0},
          {4, 4, 1, 1, 3, 5, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0},
          {5, 1, 1, 1, 4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0}},
         {0, 1, 2, -1},
         {2, 3, 4, 5},
         {"    NODE    3 (NEIBR. NODE NR.    2) IN LINE    1 HAS NO CONNECTING TUBE", "NODE 3 MISSING NEIGHBOUR NODE 1",
          "NODE 1 IN INACTIVE KESTRAN CELL",
          "    CONSTANT HEAD NODE    2 OF CONDUIT NETWORK IS NOT CONSTANT-HEAD KESTRAN CELL",
          "NODE 5 IN INACTIVE KESTRAN CELL", "    CONSTANT HEAD NODE    5 OF CONDUIT NETWORK IN INACTIVE KESTRAN CELL",
          NO_ERRORS, "4 WARNING(S) DETECTED `:| CHECK CONDUIT-GEOMETRY INPUT"},
         {}},
        {"node lines out of order", 2, out_of_order, {1, 1, 1, 1}, {},
         {"File n.cfp, line 9: NODE 1, COLUMN 1: NODE NR. 2 IS NOT THE NODE'S PLACE IN THE TABLE",
          "File n.cfp, line 10: NODE 2, COLUMN 1: NODE NR. 1 IS NOT THE NODE'S PLACE IN THE TABLE",
          "2 ERROR(S) DETECTED :(", CHECK_INPUT},
         {}, true},
        {"node number and negative entries out of range", 2, out_of_range, {1, 1, 1, 1}, {},
         {"File n.cfp, line 9: NODE 1, COLUMN 7: NEGATIVE NEIGHBOUR NR. -2",
          "File n.cfp, line 10: NODE 2, COLUMN 14: NEGATIVE TUBE NR. -1",
          "File n.cfp, line 11: NODE 3, COLUMN 1: NODE NR. 7 OUTSIDE 1 TO MXNODE", "File n.cfp, line 11: NO NODE NR. 3",
          "4 ERROR(S) DETECTED :(", CHECK_INPUT},
         {}, true},
        // A number given twice is named where it stands in another node's
        // place, one missing at the record of its node; a tube no node
        // lists at its own tube record.
        {"a node number given twice and a tube listed nowhere", 3, twice_and_unlisted, {1, 1, 1, 1}, {},
         {"File n.cfp, line 11: MORE THAN ONE NODE NR. 2", "File n.cfp, line 11: NO NODE NR. 3",
          "File n.cfp, line 11: NODE 3, COLUMN 1: NODE NR. 2 IS NOT THE NODE'S PLACE IN THE TABLE",
          "File n.cfp, line 32: TUBE NR: 3 APPEARS 0 TIMES", "4 ERROR(S) DETECTED :(", CHECK_INPUT},
         {}, true},
        {"node number 2 given first in the place of node 1", 1, two_first, {1, 1, 1, 1}, {},
         {"File n.cfp, line 9: NO NODE NR. 1", "File n.cfp, line 9: MORE THAN ONE NODE NR. 2",
          "File n.cfp, line 9: NODE 1, COLUMN 1: NODE NR. 2 IS NOT THE NODE'S PLACE IN THE TABLE",
          "3 ERROR(S) DETECTED :(", CHECK_INPUT},
         {}, true},
        {"node cells outside the grid", 2, off_grid, {0, 0, 0, 0}, {},
         {"File n.cfp, line 9: LAYER 2 OF NODE 1 IS OUTSIDE 1 TO NLAY (1)",
          "File n.cfp, line 10: ROW 0 OF NODE 2 IS OUTSIDE 1 TO NROW (1)",
          "File n.cfp, line 11: COLUMN 5 OF NODE 3 IS OUTSIDE 1 TO NCOL (4)", "3 ERROR(S) DETECTED :(", CHECK_INPUT},
         {}, true, false},
        {"a node without tubes", 0, {{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {1, 1, 1, 1}, {},
         {"File n.cfp, line 9: NODE 1: NO TUBE IN ANY SLOT", "1 ERROR(S) DETECTED :(", CHECK_INPUT}, {}, true, false},
        {"a node without tubes beside a joined pair", 1,
         {{1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
          {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
          {3, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {1, 1, 1, 1},
         {},
         {"File n.cfp, line 11: NODE 3: NO TUBE IN ANY SLOT", "1 ERROR(S) DETECTED :(", CHECK_INPUT},
         {},
         true},
    };
}

// The conduit input file of a case: pipe mode, metres, no companion files.
inline std::string conduit_input_text(const NetworkCase& k) {
    const int n = static_cast<int>(k.nodes.size());
    std::string text = "# conduit network: " + k.name + "\n1 0 0 2\n# pipe block\n# MXNODE MXTUBE NLAY\n" +
                       std::to_string(n) + " " + std::to_string(k.tubes) +
                       " 1\nWATER TEMPERATURE, DEGREES CELSIUS\n20.0\n"
                       "NODE, COLUMN, ROW, LAYER, SIX NEIGHBOURS, SIX TUBES\n";
    for (const NodeLine& line : k.nodes) {
        for (int v : line) text += std::to_string(v) + " ";
        text += "\n";
    }
    text += "NODE ELEVATIONS\nK = 1: NODE BY NODE\nK V, THEN NODE ELEVATION\n";
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + " 8.0\n";
    text += "SURFACE-AREA DEPENDENT EXCHANGE (0 OFF)\n0\nNEWTON-RAPHSON CRITERION\n0.001\n"
            "NEWTON-RAPHSON ITERATIONS\n100\nNEWTON-RAPHSON RELAXATION\n1.0\nPRINT ITERATIONS (1)\n0\n"
            "TUBE DATA\nTUBE DIAMETER TORTUOSITY ROUGHNESS LCRITREY TCRITREY\n";
    for (int t = 1; t <= k.tubes; ++t) text += std::to_string(t) + " 0.5 1.0 0.01 2000.0 4000.0\n";
    text += "FIXED HEADS (-1: COMPUTED)\n";
    for (int i = 1; i <= n; ++i) {
        bool fixed = false;
        for (int f : k.fixed_heads) fixed = fixed || f == i;
        text += std::to_string(i) + (fixed ? " 5.0\n" : " -1.0\n");
    }
    text += "EXCHANGE COEFFICIENTS\n";
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + " 10.0\n";
    return text;
}

}  // namespace pelorin::test
