// The conduit input file read in-process on the fixture files of
// tests/models/cfp_input: the items each record fills, the listing echo,
// the items each mode creates, the elevation forms, the record layout, the
// numbering errors that are reported while reading goes on, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "conduits/cfp1_fixture.hpp"

namespace pelorin::test {
namespace {

// The listing is compared after trimming, so the rule of 33 dashes stands without the blanks
// around it.
const std::string DASHES(33, '-');
// These three blocks repeat text of c.cfp character for character, double blanks included, because
// the tests pass them to edited() as the text to be replaced. A change to the spacing or the
// values of the fixture has to be made here as well.
const std::string ELEVATIONS = "1 8.0\n2 9.0\n3 10.0\n";
// A record holds the node number, its column, row and layer, then six neighbour nodes and six
// tubes, 0 where there is none. Node 2 sits in column 2 and reaches node 1 through tube 1 and node
// 3 through tube 2, so the neighbours and the tubes stand in the same order.
const std::string NODE_LINES =
    "1 1 1 1  2 0 0 0 0 0  1 0 0 0 0 0\n"
    "2 2 1 1  1 3 0 0 0 0  1 2 0 0 0 0\n"
    "3 3 1 1  2 0 0 0 0 0  2 0 0 0 0 0\n";
// After the tube number and one further value come the tortuosity, the roughness and the lower and
// upper critical Reynolds numbers. Tube 2 has a negative roughness on purpose: the reader has to
// keep the sign, which the flow laws take as marking a roughness relative to the diameter.
const std::string TUBE_LINES = "1 0.5 1.0 0.01 2000.0 4000.0\n2 0.4 1.5 -0.02 2100.0 4100.0\n";

// A listing line in free format: its words, numbers compared by value.
bool same_free_line(const std::string& line, const std::vector<std::string>& expected) {
    // The word counts must agree first, so that a missing or an extra item fails even when the
    // others match, and so that both lists can be indexed together below.
    const std::vector<std::string> got = words_of(line);
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        char* end_got = nullptr;
        char* end_expected = nullptr;
        const double a = std::strtod(got[i].c_str(), &end_got);
        const double b = std::strtod(expected[i].c_str(), &end_expected);
        // A word counts as a number when strtod uses it up to its end, so "20" does and "[L^2/T]="
        // does not. An empty word would also leave the end pointer on the terminator, hence the
        // extra test. When just one of the two words is a number, the comparison falls back to the
        // text and fails.
        const bool numbers = *end_got == '\0' && *end_expected == '\0' && !got[i].empty();
        // The tolerance is relative to the expected value, about 1e-4 for a density of
        // 999.69963437 and 1e-13 for a viscosity of 1.0038027e-6. This leaves room for the digits
        // and the exponent form of free-format output.
        if (numbers ? std::abs(a - b) > 1e-7 * std::abs(b) : got[i] != expected[i]) return false;
    }
    return true;
}

// TEST_F takes its suite name from the class, so the empty class gives these tests a suite of
// their own on the shared fixture. googletest builds a new fixture object for each TEST_F but not
// for each pass of a loop inside one: a test that runs through several cases has to reset the
// conduit data and the listing itself.
class ConduitInput : public ConduitReadTest {};

// One read of the unedited pipe file, checked item by item in the order of its records, so that
// the first failing line points to the record where reading went off.
TEST_F(ConduitInput, PipeFileFillsTheNetworkData) {
    read(cfp_fixture("c.cfp"));
    EXPECT_EQ(coc_unit, 0);
    EXPECT_EQ(crch_unit, 0);
    EXPECT_EQ(lenunit, 2);
    EXPECT_EQ(c.CFP_MODE, 1);
    EXPECT_EQ(c.MXNODE, 3);
    EXPECT_EQ(c.MXTUBE, 2);
    EXPECT_EQ(c.CFP_NLAY, 1);
    EXPECT_EQ(c.CFP_NR_ORDER, 3);

    const int nbr[3][16] = {{1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
                            {2, 2, 1, 1, 1, 3, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
                            {3, 3, 1, 1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}};
    // The model arrays count from 1 and the C++ table from 0, hence the shift by one in both
    // indices.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 16; ++j) EXPECT_EQ(c.NBR(i, j), nbr[i - 1][j - 1]) << i << "," << j;
    // The indices of CELL_NODE are column, row and layer. Node j lies in column j of the single
    // row, so each cell gives back its own column number.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(c.CELL_NODE(j, 1, 1), j);
    EXPECT_EQ(c.GEOHIGHT(1), 8.0);
    EXPECT_EQ(c.GEOHIGHT(2), 9.0);
    EXPECT_EQ(c.GEOHIGHT(3), 10.0);

    EXPECT_EQ(c.SA_EXCH_FLAG, 0);
    EXPECT_EQ(c.CFP_NR_CRITERION, 0.001);
    EXPECT_EQ(c.CFP_NR_MAX_ITER, 100);
    EXPECT_EQ(c.CFP_NR_RELAX, 1.0);
    EXPECT_EQ(c.CFP_NR_PRINT_FLAG, 0);

    const double tubes[2][6] = {{1, 0.5, 1.0, 0.01, 2000, 4000}, {2, 0.4, 1.5, -0.02, 2100, 4100}};
    // The roughness stays as read: -0.02 is stored for tube 2, not the product with a diameter.
    for (int t = 1; t <= 2; ++t)
        for (int j = 1; j <= 6; ++j) EXPECT_EQ(c.TUBE_DATA(t, j), tubes[t - 1][j - 1]) << t << "," << j;
    EXPECT_EQ(c.TORTUOSITY(2), 1.5);
    EXPECT_EQ(c.ROUGH_INPUT(2), -0.02);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(c.FIXED_HEAD(i), -1.0);
        EXPECT_EQ(c.EXCH_COEF(i), 10.0 * i);
    }

    // Seconds and metres: g as tabulated; nu of water at 20 degrees.
    EXPECT_EQ(c.GRAV, 9.80665);
    // The ASSERT ends the test when no viscosity was set; the next line dereferences the optional,
    // which is undefined when it is empty.
    ASSERT_TRUE(c.KIN_VISC.has_value());
    // The tolerance of 5e-14 is half a unit in the last digit of the hand value, 1.0038027e-6.
    EXPECT_NEAR(*c.KIN_VISC, 1.0038027e-6, 5e-14);
    EXPECT_EQ(c.WATER_TEMP, 20.0);

    // The state of the pipes starts at zero, with the extents of the counts.
    EXPECT_EQ(c.TUBE_NODES.size(), 6u);
    // The matrix is square in the order of the Newton system, 3 x 3 here, and that order follows
    // the number of nodes.
    EXPECT_EQ(c.CFP_NR_MATRIX.size(), 9u);
    EXPECT_EQ(c.QTUB.size(), 18u);
    EXPECT_EQ(c.CELL_NODE.size(), 3u);
    for (int t = 1; t <= 2; ++t) {
        EXPECT_EQ(c.TUBE_REGIME(t), 0);
        EXPECT_EQ(c.TUBE_FLOW(t, 1), 0.0);
        EXPECT_EQ(c.TUBE_RE(t), 0.0);
    }
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(c.HCON(i), 0.0);
        EXPECT_EQ(c.HCON_OLD(i), 0.0);
        EXPECT_EQ(c.HCON_CONVERGED(i), 0.0);
        EXPECT_EQ(c.QDIR(i), 0.0);
    }
    // A file of mode 1 has no layer block. Its arrays must stay uncreated, which is not the same
    // as created with no elements.
    EXPECT_FALSE(c.CL_LAYER.created());
    EXPECT_FALSE(c.CL_TURB_CODE.created());
    EXPECT_FALSE(c.output_control.has_value());
    // Reading pipes ends in exactly one call of the network step. The counter catches a call that
    // is left out as well as one made twice.
    EXPECT_EQ(network_calls(), 1);
}

TEST_F(ConduitInput, ListingEchoOfThePipeBlock) {
    read(cfp_fixture("c.cfp"));
    const std::vector<std::string> lst = trimmed_listing();
    // A line of the listing is checked in one of two ways: formatted output exactly, with its
    // inner blanks, and free-format output word by word, since its spacing and number of digits
    // are not laid down.
    struct Line {
        bool free;
        std::string exact;
        std::vector<std::string> words;
    };
    auto fixed = [](std::string t) { return Line{false, std::move(t), {}}; };
    auto free = [](std::vector<std::string> w) { return Line{true, {}, std::move(w)}; };
    const std::vector<Line> expected = {
        fixed(""),
        fixed("CFP -- CONDUIT FLOW PROCESS, VERSION 1,    11/07 INPUT READ FROM UNIT 21"),
        fixed(""),
        free({"CFP1AR", "READING", "FROM", "UNIT", "21"}),
        fixed(DASHES),
        fixed("CFP MODE 1 IS ACTIVE (PIPES)"),
        fixed(DASHES),
        fixed("    NUMBER OF NODES IS       3 NUMBER OF TUBES IS       2"),
        fixed("     NUMBER OF LAYERS IS    1"),
        fixed("GRAVITATIONAL CONSTANT (G) COMPUTED"),
        free({"WATER", "TEMPERATURE,", "IN", "DEGREES", "CELCIUS,", "IS", "20"}),
        free({"KINEMATIC", "VISCOSITY", "[L^2/T]=", "1.0038027e-6"}),
        fixed(""),
        fixed(" NBR-ARRAY:"),
        fixed("         1      1     1     1      2     0     0     0     0     0      1     0     0     0     0     0"),
        fixed("         2      2     1     1      1     3     0     0     0     0      1     2     0     0     0     0"),
        fixed("         3      3     1     1      2     0     0     0     0     0      2     0     0     0     0     0"),
        fixed("NBR ARRAY READ"),
        fixed(" NODE ELEVATIONS:"),
        free({"1", "8"}),
        free({"2", "9"}),
        free({"3", "10"}),
        fixed("FINISHED READING NEWTON RAPHSON ITERATION CONTROLS"),
        fixed("READING NODE AND TUBE DATA"),
        fixed("READING NODE FIXED HEADS AND IBOUNDS"),
        fixed("NODE          FIXED HEAD AND/OR IBOUND"),
        free({"1", "-1"}),
        free({"2", "-1"}),
        free({"3", "-1"}),
        fixed("READING EXCHANGE COEFFICIENTS"),
        fixed("NODE          EXCHANGE COEFFICIENT"),
        free({"1", "10"}),
        free({"2", "20"}),
        free({"3", "30"}),
    };
    // The sizes are compared with an ASSERT because the loop below indexes both lists by the size
    // of the listing; the whole listing is printed on failure to show which line is extra or
    // missing.
    ASSERT_EQ(lst.size(), expected.size()) << joined(lst);
    for (std::size_t i = 0; i < lst.size(); ++i) {
        const Line& e = expected[i];
        if (e.free) EXPECT_TRUE(same_free_line(lst[i], e.words)) << "line " << i << ": " << lst[i];
        else EXPECT_EQ(lst[i], e.exact) << "line " << i;
    }
}

TEST_F(ConduitInput, EachModeCreatesItsItemsAndWarnsOfUnusedCompanionFiles) {
    // The console is compared as a whole, so the order and the blanks count: the recharge warning
    // comes before the one on output control and ends with a line of 21 blanks, which the other
    // does not have.
    const std::string crch_warning =
        "CRCH PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE\nREMOVE OR COMMENT OUT CRCH IN NAME FILE\n" +
        std::string(21, ' ') + "\n";
    const std::string coc_warning =
        "COC PACKAGE NOT NEEDED WHEN CFP MODE 2 IS ACTIVE\nREMOVE OR COMMENT OUT COC IN NAME FILE\n";
    // Besides the input, a case gives which of the two groups of items must exist after the read,
    // the complete console text, and the two unit numbers the read hands back.
    struct Case {
        const char* name;
        std::string text;
        bool pipes, layers;
        std::string console;
        int coc, crch;
    };
    const std::string layers = cfp_fixture("l.cfp");
    const std::string both = cfp_fixture("b.cfp");
    // The edits change the mode record: mode, output-control unit, recharge unit, length unit.
    // Mode 1 creates the pipe items, mode 2 the layer items, and the other values tried (0, 3 and
    // 7) create both. In mode 2 a positive unit gives its warning; "2 31 -4 2" warns of unit 31
    // alone, yet -4 is still handed back unchanged.
    const Case cases[] = {
        {"mode 1", cfp_fixture("c.cfp"), true, false, "", 0, 0},
        {"mode 2, both units", layers, false, true, crch_warning + coc_warning, 31, 32},
        {"mode 2, recharge unit", edited(layers, {{"2 31 32 2", "2 0 32 2"}}), false, true, crch_warning, 0, 32},
        {"mode 2, output-control unit", edited(layers, {{"2 31 32 2", "2 31 -4 2"}}), false, true, coc_warning, 31,
         -4},
        {"mode 2, neither", edited(layers, {{"2 31 32 2", "2 0 0 2"}}), false, true, "", 0, 0},
        {"mode 3", both, true, true, "", 0, 0},
        {"mode 0", edited(both, {{"3 0 0 2", "0 0 0 2"}}), true, true, "", 0, 0},
        {"mode 7, recharge unit", edited(both, {{"3 0 0 2", "7 0 32 2"}}), true, true, "", 0, 32},
    };
    s_.iunit(slots::RCH) = 1;   // the recharge package, whose array the pipes' recharge file needs
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without a fresh ConduitData the arrays of the previous case would still be there, and
        // the checks that an item was not created would fail. The call counter and the listing are
        // restarted for the same reason.
        c = ConduitData{};
        network_calls() = 0;
        restart_listing();
        EXPECT_EQ(console_of_read(k.text), k.console);
        EXPECT_EQ(coc_unit, k.coc);
        EXPECT_EQ(crch_unit, k.crch);
        EXPECT_EQ(lenunit, 2);
        // Pipe items.
        EXPECT_EQ(c.NBR.created(), k.pipes);
        EXPECT_EQ(c.CELL_NODE.created(), k.pipes);
        EXPECT_EQ(c.CFP_NR_MATRIX.created(), k.pipes);
        EXPECT_EQ(c.QTUB.created(), k.pipes);
        EXPECT_EQ(c.KIN_VISC.has_value(), k.pipes);
        // The gravitational constant is set with the pipe block; a file with layers alone leaves
        // it at its initial 0.
        EXPECT_EQ(c.GRAV, k.pipes ? 9.80665 : 0.0);
        EXPECT_EQ(network_calls(), k.pipes ? 1 : 0);
        EXPECT_FALSE(c.output_control.has_value());
        // Layer items.
        EXPECT_EQ(c.CL_LAYER.created(), k.layers);
        EXPECT_EQ(c.CL_VOID_DIA.created(), k.layers);
        EXPECT_EQ(c.CL_COND_ROW_LAM.created(), k.layers);
        EXPECT_EQ(c.CL_TURB_CODE.created(), k.layers);
        if (k.layers) {
            EXPECT_EQ(c.NPFL, 1);
            EXPECT_EQ(c.CL_LAYER(1), 1);
            EXPECT_EQ(c.CL_VOID_DIA(1), 0.05);
            EXPECT_EQ(c.CL_LCRITREY(1), 10.0);
            EXPECT_EQ(c.CL_TCRITREY(1), 100.0);
            EXPECT_EQ(c.CL_TURB_ROW.size(), 3u);
            // The layer block has a water temperature of its own, 10 degrees here against 20 in
            // the pipe block of c.cfp, and stores it in a separate item.
            EXPECT_EQ(c.WATER_TEMP_CL, 10.0);
        }
        if (k.pipes) {
            EXPECT_EQ(c.GEOHIGHT(3), 10.0);
        }
    }
}

TEST_F(ConduitInput, ListingEchoOfTheLayerBlock) {
    read(cfp_fixture("l.cfp"));
    const std::vector<std::string> lst = trimmed_listing();
    // The first four lines are the heading, which the pipe listing test checks in full. The layer
    // block adds nine, hence 13, and the checks below start at index 4.
    ASSERT_EQ(lst.size(), 13u) << joined(lst);
    EXPECT_EQ(lst[4], DASHES);
    EXPECT_EQ(lst[5], "CFP MODE 2 IS ACTIVE (LAYERS)");
    EXPECT_EQ(lst[6], DASHES);
    EXPECT_EQ(lst[7], "THERE ARE   1 PREFERENTIAL FLOW LAYER(S)");
    EXPECT_EQ(lst[8], "PREFERENTIAL FLOW LAYER NUMBER(S):");
    EXPECT_TRUE(same_free_line(lst[9], {"1"})) << lst[9];
    EXPECT_TRUE(same_free_line(lst[10], {"DENSITY", "OF", "WATER", "IS", "[Kg/L^3]=", "999.69963437"})) << lst[10];
    EXPECT_TRUE(same_free_line(lst[11], {"READ", "MEAN", "VOID", "DIA", "AND", "LOWER", "&", "UPPER", "CRIT", "REYN",
                                         "NO.", "FOR", "CONDUIT", "LAYER", "1"}))
        << lst[11];
    EXPECT_TRUE(same_free_line(lst[12], {"0.05", "10", "100"})) << lst[12];
}

// Density and viscosity of the conduit layers in the model's units, from
// the hand values at 10 degrees: rho = 999.69963437, mu = 1.3071758e-3,
// nu = mu / rho = 1.3075685e-6 m^2/s.
TEST_F(ConduitInput, LayerWaterInModelUnits) {
    const double rho = 999.69963437;
    const double nu = 1.3075685257e-6;
    struct Case {
        int itmuni, lenunit;
        double density, viscosity;
    };
    // Density scales with the inverse cube of the length factor and viscosity with its square.
    // Length unit 1 rests on the factor 3.2804: its square is 10.76102416 and the inverse of its
    // cube 0.02832824. Length unit 3 uses 100, giving 1e-6 and 10000. Time unit 4 multiplies the
    // viscosity by 86400 and leaves the density alone. With either unit at 0 both values stay as
    // computed, so {4, 0} does not get the 86400 either.
    const Case cases[] = {
        {1, 2, rho, nu},
        {1, 1, rho * 0.028328239815443405, nu * 10.761024160000002},
        {1, 3, rho * 1e-6, nu * 10000.0},
        {4, 2, rho, nu * 86400.0},
        {4, 0, rho, nu},   // undefined length unit: no conversion and no stop
        {0, 2, rho, nu},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.itmuni) + " " + std::to_string(k.lenunit));
        c = ConduitData{};
        s_.ITMUNI = k.itmuni;
        restart_listing();
        // The edit also sets both companion units to 0, which keeps the mode 2 warnings out of a
        // test that is about units alone.
        read(edited(cfp_fixture("l.cfp"), {{"2 31 32 2", "2 0 0 " + std::to_string(k.lenunit)}}));
        EXPECT_NEAR(c.DENSITY_CL, k.density, 5e-9 * k.density);
        EXPECT_NEAR(c.KIN_VISC_CL, k.viscosity, 5e-9 * k.viscosity);
        EXPECT_EQ(c.GRAV, 0.0);
    }
}

// The first number of the first elevation record chooses the form. A 1 starts the list node by
// node; the node count, 3 here, makes the record the last one, and its second number is the height
// above mid-cell for all nodes. With top 20 and bottom 0, "3 1.5" gives 0 + 1.5 + 10 = 11.5.
TEST_F(ConduitInput, ElevationForms) {
    const std::string file = cfp_fixture("c.cfp");
    struct Case {
        const char* name;
        std::string elevations;   // in place of the node-by-node records
        float top, bottom;
        double expected[3];
    };
    const Case cases[] = {
        {"node by node", ELEVATIONS, 20.0f, 0.0f, {8.0, 9.0, 10.0}},
        {"mid-cell", "3 0.0\n", 20.0f, 0.0f, {10.0, 10.0, 10.0}},
        {"above mid-cell", "3 1.5\n", 20.0f, 0.0f, {11.5, 11.5, 11.5}},
        // (20.1f - 0.1f) rounds to 20 in 4-byte reals: the half thickness is
        // 10, the sum 0.1f + 1.5 + 10 in 8-byte reals.
        {"half thickness in 4-byte reals", "3 1.5\n", 20.1f, 0.1f,
         {11.600000001490116, 11.600000001490116, 11.600000001490116}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c = ConduitData{};
        // The grid is changed before the read because the mid-cell forms take the top and bottom
        // of each node's cell while the record is being read.
        for (float& t : s_.TOP()) t = k.top;
        for (float& b : s_.BOTTOM()) b = k.bottom;
        restart_listing();
        read(edited(file, {{ELEVATIONS, k.elevations}}));
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(c.GEOHIGHT(i), k.expected[i - 1]) << i;
        // The records after the elevations are read as usual.
        EXPECT_EQ(c.CFP_NR_MAX_ITER, 100);
        EXPECT_EQ(c.EXCH_COEF(3), 30.0);
    }
}

// With a single node the leading 1 is both "node 1" and the node count. It has to be taken as the
// elevation of node 1, so 7.5 is stored as it stands and not added to mid-cell.
TEST_F(ConduitInput, OneNodeReadsNoFurtherElevationRecord) {
    read(edited(cfp_fixture("c.cfp"), {{"3 2 1\n", "1 0 1\n"},
                                       {NODE_LINES, "1 2 1 1  0 0 0 0 0 0  0 0 0 0 0 0\n"},
                                       {ELEVATIONS, "1 7.5\n"},
                                       {TUBE_LINES, ""},
                                       {"1 -1.0\n2 -1.0\n3 -1.0\n", "1 4.0\n"},
                                       {"1 10.0\n2 20.0\n3 30.0\n", "1 10.0\n"}}));
    EXPECT_EQ(c.GEOHIGHT(1), 7.5);
    // The convergence criterion is in the first record after the elevations; a reader that looked
    // for another elevation would have used it up.
    EXPECT_EQ(c.CFP_NR_CRITERION, 0.001);
    EXPECT_EQ(c.FIXED_HEAD(1), 4.0);
    // The edited node record puts node 1 in column 2, so this also shows that the cell comes from
    // the record and not from the node number.
    EXPECT_EQ(c.CELL_NODE(2, 1, 1), 1);
    EXPECT_EQ(c.TUBE_DATA.size(), 0u);
}

TEST_F(ConduitInput, SharedCellAndNoTubes) {
    {
        SCOPED_TRACE("two nodes in one cell: the higher number");
        // Node 3 moves into the cell of node 2. A cell holds one node number, and the cell in
        // column 3 is left without a node and reads 0.
        read(edited(cfp_fixture("c.cfp"), {{"3 3 1 1", "3 2 1 1"}}));
        EXPECT_EQ(c.CELL_NODE(1, 1, 1), 1);
        EXPECT_EQ(c.CELL_NODE(2, 1, 1), 3);
        EXPECT_EQ(c.CELL_NODE(3, 1, 1), 0);
    }
    {
        SCOPED_TRACE("no tubes");
        c = ConduitData{};
        restart_listing();
        read(edited(cfp_fixture("c.cfp"), {{"3 2 1\n", "3 0 1\n"}, {TUBE_LINES, ""}}));
        EXPECT_EQ(c.MXTUBE, 0);
        // Zero tubes still create the tube arrays, with no elements, so that later code can ask
        // for their size. The order of the system stays at 3, since the unknowns belong to the
        // nodes.
        EXPECT_TRUE(c.TUBE_DATA.created());
        EXPECT_EQ(c.TUBE_DATA.size(), 0u);
        EXPECT_EQ(c.TUBE_NODES.size(), 0u);
        EXPECT_EQ(c.TUBE_REGIME.size(), 0u);
        EXPECT_EQ(c.CFP_NR_ORDER, 3);
        EXPECT_EQ(c.CFP_NR_MATRIX.size(), 9u);
        EXPECT_EQ(c.FIXED_HEAD(3), -1.0);
    }
}

// Records in free format may span lines, take commas and ignore the rest of
// their last line; a label of the free kind is the next line holding an
// item, a label of the text kind is one line even when blank.
TEST_F(ConduitInput, RecordLayout) {
    // The edits in turn put blank lines before a free label, words after the counts, a node record
    // on two lines with a remark, a blank text label, and a tube record with commas that breaks
    // after one.
    read(edited(cfp_fixture("c.cfp"),
                {{"# pipe block\n", "\n   \n# pipe block\n"},
                 {"3 2 1\n", "3 2 1 nodes, tubes and layers\n"},
                 {"2 2 1 1  1 3 0 0 0 0  1 2 0 0 0 0\n", "2 2 1 1  1 3 0 0\n 0 0  1 2 0 0 0 0 remark\n"},
                 {"NODE ELEVATIONS\n", "\n"},
                 {"2 0.4 1.5 -0.02 2100.0 4100.0\n", "2,0.4,1.5,-0.02,\n2100.0 4100.0\n"}}));
    EXPECT_EQ(c.MXNODE, 3);
    EXPECT_EQ(c.NBR(2, 6), 3);
    // Item 12 is the fourth value of the continuation line: eight values stand on the first line
    // and eight on the second, before the remark.
    EXPECT_EQ(c.NBR(2, 12), 2);
    // The next node record must begin on a new line; otherwise the remark would be read as its
    // first value.
    EXPECT_EQ(c.NBR(3, 1), 3);
    EXPECT_EQ(c.GEOHIGHT(2), 9.0);
    // If the comma at the end of the line counted as an empty value, the items would move by one
    // place and 2100 would land here.
    EXPECT_EQ(c.TUBE_DATA(2, 6), 4100.0);
    EXPECT_EQ(c.FIXED_HEAD(1), -1.0);
}

TEST_F(ConduitInput, NumberingErrorsAreReportedAndReadingGoesOn) {
    struct Case {
        const char* name;
        std::string from, to;
        std::string console;
        std::string listing_line;   // "" when none
    };
    // The tube number is read as a real and cut before it is compared: 2.7 becomes 2 and passes,
    // 1.9 becomes 1 and is reported. Wrong numbers of tubes, fixed heads and exchange terms are
    // reported on the console, a wrong elevation number on the listing, where its case expects an
    // empty console.
    const Case cases[] = {
        {"tube number cut toward zero", "2 0.4 1.5", "2.7 0.4 1.5", "", ""},
        {"tube number wrong", "2 0.4 1.5", "3 0.4 1.5", "      ERROR IN CONDUIT INPUT FILE: TUBE DATA\n", ""},
        {"tube number below", "2 0.4 1.5", "1.9 0.4 1.5", "      ERROR IN CONDUIT INPUT FILE: TUBE DATA\n", ""},
        {"fixed head number", "2 -1.0", "5 -1.0", "      ERROR IN CONDUIT INPUT FILE: STARTING HEADS\n", ""},
        {"exchange number", "2 20.0", "7 20.0", "      ERROR IN CONDUIT INPUT FILE: EXCHANGE TERMS\n", ""},
        {"elevation order", "2 9.0", "3 9.0", "",
         "ERROR READING NODE ELEVATIONS, LIST NODES AND ELEVATIONS IN SEQUENTIAL ORDER FROM 1 TO MXNODE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c = ConduitData{};
        network_calls() = 0;
        restart_listing();
        EXPECT_EQ(console_of_read(edited(cfp_fixture("c.cfp"), {{k.from, k.to}})), k.console);
        const std::vector<std::string> lst = trimmed_listing();
        if (!k.listing_line.empty()) {
            EXPECT_GE(find_block(lst, {k.listing_line}), 0) << joined(lst);
        }
        // Stored by position, and the later records read as usual.
        EXPECT_EQ(c.GEOHIGHT(2), 9.0);
        EXPECT_EQ(c.TUBE_DATA(2, 2), 0.4);
        EXPECT_EQ(c.FIXED_HEAD(2), -1.0);
        EXPECT_EQ(c.EXCH_COEF(2), 20.0);
        EXPECT_EQ(c.EXCH_COEF(3), 30.0);
        EXPECT_EQ(network_calls(), 1);
    }
}

TEST_F(ConduitInput, BadInputStopsTheRun) {
    const std::string pipes = cfp_fixture("c.cfp");
    const std::string layers = cfp_fixture("l.cfp");
    const std::string no_nodes = edited(pipes, {{"3 2 1\n", "0 0 1\n"},
                                                {NODE_LINES, ""},
                                                {ELEVATIONS, "1 5.0\n"},
                                                {TUBE_LINES, ""},
                                                {"1 -1.0\n2 -1.0\n3 -1.0\n", ""},
                                                {"1 10.0\n2 20.0\n3 30.0\n", ""}});
    struct Case {
        std::string name;
        std::string text;
        std::string console;    // the whole console output
        std::string listing;    // the last listing line, "" to skip
        int itmuni = 1;
        int layer_type = 0;   // a forced layer (averaging code 40): a top and a bottom
        int averaging = 40;
    };
    // A refusal names the file and the line of its record.
    const auto at = [](int line) { return " File model.cfp, line " + std::to_string(line) + ": "; };
    const std::string FREE = "values in free format";
    const auto ended = [](int line, const std::string& what) {
        return " File model.cfp ended after line " + std::to_string(line) + ", while reading " + what;
    };
    const auto on_console = [](const std::string& line) { return line + "\n"; };
    const auto layers_differ = [&](int line) {
        return at(line) + "THE NUMBER OF LAYERS IN KESTRAN AND CFP FILE IS NOT THE SAME PROGRAM STOPS";
    };
    const std::string BAD_TEMPERATURE = "Bad temperature input!";
    const std::string UNDEFINED_UNITS = "ERROR IN DIS FILE, ITMUNI AND LENUNIT CANNOT BE UNDEFINED WHEN CFP IS ACTIVE";
    const auto failure = [](const std::string& record, const std::string& place) {
        return " CFP INPUT ERROR: " + record + "\n" + place + "\n";
    };
    // Between the two groups described below stand the refusals of values out of range. They
    // expect an empty console, since their text goes to the listing alone.
    const Case cases[] = {
        // The stops of the counts, the units and the temperatures keep
        // their own texts, after the place of the record, on the console
        // and as the last line of the listing; the mode record gives
        // LENUNIT and asks for the pipes that need both units.
        {"layer count", edited(pipes, {{"3 2 1\n", "3 2 2\n"}}), on_console(layers_differ(5)), layers_differ(5)},
        {"layer count on a record over two lines", edited(pipes, {{"3 2 1\n", "3 2\n 2\n"}}),
         on_console(layers_differ(6)), layers_differ(6)},
        {"pipe temperature below 0", edited(pipes, {{"20.0\n", "-0.1\n"}}), on_console(at(7) + BAD_TEMPERATURE),
         at(7) + BAD_TEMPERATURE},
        {"pipe temperature above 100", edited(pipes, {{"20.0\n", "100.1\n"}}), on_console(at(7) + BAD_TEMPERATURE),
         at(7) + BAD_TEMPERATURE},
        {"layer temperature below 0", edited(layers, {{"10.0\n", "-0.1\n"}}), on_console(at(9) + BAD_TEMPERATURE),
         at(9) + BAD_TEMPERATURE},
        {"layer temperature above 100", edited(layers, {{"10.0\n", "100.1\n"}}),
         on_console(at(9) + BAD_TEMPERATURE), at(9) + BAD_TEMPERATURE},
        {"time unit undefined", pipes, on_console(at(2) + UNDEFINED_UNITS), at(2) + UNDEFINED_UNITS, 0},
        {"length unit undefined", edited(pipes, {{"1 0 0 2", "1 0 0 0"}}), on_console(at(2) + UNDEFINED_UNITS),
         at(2) + UNDEFINED_UNITS},
        {"time unit unknown", pipes, "", at(2) + "ITMUNI 6 OF THE BASIC MODEL IS OUTSIDE 1 TO 5", 6},
        {"time unit negative", pipes, "", at(2) + "ITMUNI -1 OF THE BASIC MODEL IS OUTSIDE 1 TO 5", -1},
        {"length unit unknown", edited(pipes, {{"1 0 0 2", "1 0 0 4"}}), "",
         at(2) + "LENUNIT IS 4; IT MUST BE 1, 2 OR 3"},
        {"length unit negative", edited(pipes, {{"1 0 0 2", "1 0 0 -1"}}), "",
         at(2) + "LENUNIT IS -1; IT MUST BE 1, 2 OR 3"},
        {"a conduit recharge file without the recharge package", edited(pipes, {{"1 0 0 2", "1 0 33 2"}}), "",
         at(2) + "THE CONDUIT RECHARGE FILE (CFR) ON UNIT 33 NEEDS THE RECHARGE PACKAGE (RCH), WHICH IS NOT ON"},
        {"negative node count", edited(pipes, {{"3 2 1\n", "-1 2 1\n"}}), "",
         at(5) + "MXNODE IS -1; IT MUST NOT BE NEGATIVE"},
        {"negative tube count", edited(pipes, {{"3 2 1\n", "3 -2 1\n"}}), "",
         at(5) + "MXTUBE IS -2; IT MUST NOT BE NEGATIVE"},
        {"node column", edited(pipes, {{"3 3 1 1", "3 4 1 1"}}), "",
         at(11) + "COLUMN 4 OF NODE 3 IS OUTSIDE 1 TO NCOL (3)"},
        {"node row", edited(pipes, {{"2 2 1 1", "2 2 0 1"}}), "",
         at(10) + "ROW 0 OF NODE 2 IS OUTSIDE 1 TO NROW (1)"},
        {"node layer", edited(pipes, {{"1 1 1 1", "1 1 1 2"}}), "",
         at(9) + "LAYER 2 OF NODE 1 IS OUTSIDE 1 TO NLAY (1)"},
        {"elevation form", edited(pipes, {{ELEVATIONS, "2 8.0\n"}}), "",
         at(15) + "K = 2 IS NEITHER 1 NOR MXNODE (3)"},
        {"elevation of node 1 without nodes", no_nodes, "",
         at(12) + "K = 1 GIVES THE ELEVATION OF NODE 1, BUT MXNODE IS 0"},
        {"mid-cell in a layer without top and bottom", edited(pipes, {{ELEVATIONS, "3 0.0\n"}}), "",
         at(15) + "NODE 1 LIES IN LAYER 1, WHOSE TYPE KEEPS NO TOP AND BOTTOM: GIVE THE ELEVATIONS NODE BY NODE",
         1, 0, 0},
        {"mid-cell in a layer without top", edited(pipes, {{ELEVATIONS, "3 0.0\n"}}), "",
         at(15) + "NODE 1 LIES IN LAYER 1, WHOSE TYPE KEEPS NO TOP AND BOTTOM: GIVE THE ELEVATIONS NODE BY NODE",
         1, 1, 0},
        {"negative layer count", edited(layers, {{"# NPFL\n1\n", "# NPFL\n-1\n"}}), "",
         at(5) + "NPFL IS -1; IT MUST NOT BE NEGATIVE"},
        {"conduit layer 0", edited(layers, {{"numbers\n1\n", "numbers\n0\n"}}), "",
         at(7) + "LAYER 0 OF CONDUIT LAYER 1 IS OUTSIDE 1 TO NLAY (1)"},
        {"conduit layer below the grid", edited(layers, {{"numbers\n1\n", "numbers\n2\n"}}), "",
         at(7) + "LAYER 2 OF CONDUIT LAYER 1 IS OUTSIDE 1 TO NLAY (1)"},
        // A read that fails: the record on the console, then the file and
        // the line, with the line as read, on the console and as the last
        // lines of the listing.
        {"end of file in the mode record", "# title only\n",
         failure("END OF FILE IN THE RECORD CFP_MODE, COC_UNIT, CRCH_UNIT, LENUNIT", ended(1, FREE)), ended(1, FREE)},
        {"end of file in the node table", pipes.substr(0, pipes.find("3 3 1 1")),
         failure("END OF FILE IN THE NODE TABLE, THE RECORD OF NODE 3", ended(10, FREE)), ended(10, FREE)},
        {"end of file in a text label", pipes.substr(0, pipes.find("TUBE DATA")),
         failure("END OF FILE IN THE FIRST LABEL OF THE TUBE DATA", ended(27, "a line")), ended(27, "a line")},
        {"unreadable tube value", edited(pipes, {{"2 0.4 1.5", "2 x 1.5"}}),
         failure("A VALUE THAT CANNOT BE READ IN THE TUBE DATA, THE RECORD OF TUBE 2",
                 " File model.cfp, line 31:\n 2 x 1.5 -0.02 2100.0 4100.0"),
         " 2 x 1.5 -0.02 2100.0 4100.0"},
        {"unreadable node value", edited(pipes, {{"2 2 1 1", "2 2.5 1 1"}}),
         failure("A VALUE THAT CANNOT BE READ IN THE NODE TABLE, THE RECORD OF NODE 2",
                 " File model.cfp, line 10:\n 2 2.5 1 1  1 3 0 0 0 0  1 2 0 0 0 0"),
         " 2 2.5 1 1  1 3 0 0 0 0  1 2 0 0 0 0"},
        {"unreadable layer value", edited(layers, {{"0.05 10.0", "0.05 ten"}}),
         failure("A VALUE THAT CANNOT BE READ IN THE VOID DIAMETER AND CRITICAL REYNOLDS NUMBERS OF CONDUIT LAYER 1",
                 " File model.cfp, line 12:\n 0.05 ten 100.0"),
         " 0.05 ten 100.0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c = ConduitData{};
        // The time unit and the layer type belong to the model and not to the conduit data, so
        // they are set again in every pass; the defaults of Case bring back 1, 0 and 40 after a
        // case that changed them.
        s_.ITMUNI = k.itmuni;
        set_layer_type(k.layer_type, k.averaging);
        restart_listing();
        EXPECT_EQ(expect_stop([&] { read(k.text); }), k.console);
        const std::vector<std::string> lst = trimmed_listing();
        // The ASSERT protects back(), which is undefined on an empty vector.
        ASSERT_FALSE(lst.empty());
        if (!k.listing.empty()) {
            EXPECT_EQ(lst.back(), k.listing);
        }
        // The units are checked before GRAV is set; a node outside the
        // grid never reaches CELL_NODE.
        if (k.name.find("unit") != std::string::npos) {
            // The case name selects this check and the next one. Renaming a case, or using "unit"
            // in a new name or "node " at its start, changes what is tested.
            EXPECT_EQ(c.GRAV, 0.0);
        }
        if (k.name.find("node ") == 0) {
            // In the column case nodes 1 and 2 are valid, yet no cell may hold their numbers
            // either: a refused node table leaves no entries behind.
            for (std::int32_t n : c.CELL_NODE.values()) EXPECT_EQ(n, 0);
        }
        // The counter is not reset in this loop, so a single network call after bad input would
        // fail this case and the ones that follow.
        EXPECT_EQ(network_calls(), 0);
    }
}

}  // namespace
}  // namespace pelorin::test
