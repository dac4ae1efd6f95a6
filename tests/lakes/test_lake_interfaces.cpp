// The lake grid (lake_model.hpp) read through the basic, flow and lake
// define and period steps: the interface list, the lake bottom and area,
// the stage/volume table, the initial volume and the interface
// conductances against values worked by hand.
#include <gtest/gtest.h>

#include "lakes/lake_model.hpp"

namespace pelorin {
namespace {

using test::LakeFile;
using test::LakeModel;

// One lake cell at row 2, column 2 of layer 1: four lateral entries in
// layer 1 around it and one vertical entry below it, in the order the cell
// stacks are visited (column by column, row by row); every leakance is the
// layer-1 value 0.1.
TEST(LakeInterfaces, ConfigurationTablesAndConductancesOfTheGrid) {
    LakeModel m;
    m.define(2006);
    m.period(1, 0);
    ASSERT_EQ(m.p.LAK3_INTERFACE_COUNT, 5);
    const std::vector<std::vector<int>> entries = {
        {1, 2, 1, 1, 2}, {1, 1, 2, 1, 3}, {2, 2, 2, 1, 6}, {1, 3, 2, 1, 4}, {1, 2, 3, 1, 1}};
    for (int e = 1; e <= 5; ++e) {
        EXPECT_EQ(m.entry(e), entries[static_cast<std::size_t>(e - 1)]) << e;
        EXPECT_FLOAT_EQ(m.value(m.p.LAK3_INTERFACE_LEAKANCE, e), 0.1f) << e;
    }
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_BOTTOM), 100.0f);
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_AREA), 10000.0f);
    // Table step (100 + 50 - 100) / 100 = 0.5 from the lake bottom 100; the
    // lake floor is the top of layer 2 (100), so the volume at stage s is
    // (s - 100) 10000 and the area 10000 at every point (point 1 by the
    // floor lying below its stage plus one step).
    for (int point : {1, 2, 151}) {
        const float stage = 100.0f + 0.5f * static_cast<float>(point - 1);
        EXPECT_FLOAT_EQ(m.value(m.p.LAK3_STAGE_TABLE, point), stage) << point;
        EXPECT_FLOAT_EQ(m.value(m.p.LAK3_AREA_TABLE, point), 10000.0f) << point;
    }
    // Transient period: bounds from the table, the upper one step above it.
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_SS_MIN), 100.0f);
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_SS_MAX), 175.5f);
    // Initial stage 105 over the floor 100 on 10000.
    EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_VOLUME), 50000.0f);
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_VOLUME_INITIAL), 50000.0f);
    // Lateral along rows: Ca = 2 K dy / dx = 20, Cb = L dy = 10, C = 1 / (1/20
    // + 1/10); along columns the same with anisotropy 1; vertical Cb = L dx
    // dy = 1000 = C.
    const float lateral = 1.0f / (1.0f / 20.0f + 1.0f / 10.0f);
    const float expected[] = {lateral, lateral, 1000.0f, lateral, lateral};
    for (int e = 1; e <= 5; ++e)
        EXPECT_NEAR(m.value(m.p.LAK3_INTERFACE_COND, e), expected[e - 1], 1e-6 * expected[e - 1]) << e;

    const auto lst = m.listing();
    const std::string rule(79, '_');
    EXPECT_TRUE(test::has_blocks_in_order(
        lst,
        {{"       LOCATIONS, LAKE #, INTERFACE TYPE FOR GRID CELLS ADJACENT TO LAKES:", "     " + std::string(71, '-'),
          "     LAYER #    ROW #    COLUMN #   LAKE #  INTERFACE TYPE  LAKEBED LEAKANCE",
          "         1         2         1         1         2             0.10000",
          "         1         1         2         1         3             0.10000",
          "         2         2         2         1         6             0.10000",
          "         1         3         2         1         4             0.10000",
          "         1         2         3         1         1             0.10000", "",
          "     NUMBER OF LAKE-AQUIFER CELL INTERFACES =     5"},
         {"", "", " STAGE/VOLUME RELATION FOR LAKE  1", "", "       STAGE       VOLUME         AREA", "",
          "   1.0000E+02   0.0000E+00   1.0000E+04", "   1.0050E+02   5.0000E+03   1.0000E+04"},
         {"   1.7500E+02   7.5000E+05   1.0000E+04", ""},
         {" NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS   0"},
         {" LAKE       PRECIP     EVAP     RUNOFF   WITHDRAW   BOTTOM     AREA", " " + std::string(70, '-'),
          "   1     0.000E+00 0.000E+00 0.000E+00  0.000E+00 1.000E+02 1.000E+04"},
         {"", "", "         C               INTERFACE CONDUCTANCES BETWEEN LAKE AND AQUIFER CELLS",
          "   L     O          (IF TYPE = 6, CONDUCTANCE (L^2/T) IS BETWEEN AQUIFER CELL AND OVERLYING LAKE CELL.)",
          "   A     L  L  T    (IF TYPE = 1 TO 4, CONDUCTANCES ARE PER UNIT SATURATED THICKNESS (L/T).)",
          "   Y  R  U  A  Y",
          "   E  O  M  K  P                        LAKEBED      C O N D U C T A N C E S",
          "   R  W  N  E  E     DELTA Y   DELTA X  LEAKANCE   LAKEBED   AQUIFER  COMBINED", " " + rule,
          "   1  2  1  1  2    1.00E+02  1.00E+02  1.00E-01  1.00E+01  2.00E+01  6.67E+00",
          "   1  1  2  1  3    1.00E+02  1.00E+02  1.00E-01  1.00E+01  2.00E+01  6.67E+00",
          "   2  2  2  1  6    1.00E+02  1.00E+02  1.00E-01  1.00E+03            1.00E+03",
          "   1  3  2  1  4    1.00E+02  1.00E+02  1.00E-01  1.00E+01  2.00E+01  6.67E+00",
          "   1  2  3  1  1    1.00E+02  1.00E+02  1.00E-01  1.00E+01  2.00E+01  6.67E+00", "", "",
          "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE FOLLOWS:", "",
          " IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:",
          " THEREFORE, LAKE/AQUIFER CONDUCTANCES ARE BASED SOLELY ON LAKEBED SPECIFICATION", ""}}))
        << test::joined(lst);
    // 151 table lines between the column heading and the line of blanks.
    const int first = test::find_block(lst, {"   1.0000E+02   0.0000E+00   1.0000E+04"});
    ASSERT_GE(first, 0);
    EXPECT_EQ(lst[static_cast<std::size_t>(first + 150)], "   1.7500E+02   7.5000E+05   1.0000E+04");
    EXPECT_EQ(lst[static_cast<std::size_t>(first + 151)], "");
    EXPECT_EQ(test::find_block(lst, {" NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:"}), -1);
}

// The same lake in a grid of one layer: the vertical entry names the lake
// cell itself (leakance 0, conductance 0), the lake bottom is that cell's
// bottom, no stage table is written, and the lake-cell marks leave IBOUND
// as it was (there is no layer above).
TEST(LakeInterfaces, GridOfOneLayer) {
    LakeFile f;
    f.lake_ids = "INTERNAL 1 (FREE) -1\n0 0 0\n0 1 0\n0 0 0";
    f.leakances = "CONSTANT 0.1";
    LakeModel m(f.text(), [](const std::filesystem::path& dir) {
        test::replace_in_file(dir / "lake.bas", "         2         3         3", "         1         3         3");
        test::replace_in_file(dir / "lake.bas", "CONSTANT 1\n", "");
        test::replace_in_file(dir / "lake.bas", "CONSTANT      105.0\n", "");
        test::write_text(dir / "lake.bcf", "         1         0\n 3\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                                           "CONSTANT 10.0\nCONSTANT 100.0\nCONSTANT 110.0\n");
    });
    // The 1999 form: its capacity C = 9 holds the 5 interfaces (C / 2 = 4
    // of the 2006 form does not).
    m.define(1999);
    m.period(1, 0);
    ASSERT_EQ(m.p.LAK3_INTERFACE_COUNT, 5);
    EXPECT_EQ(m.entry(3), (std::vector<int>{1, 2, 2, 1, 6}));
    EXPECT_FLOAT_EQ(m.value(m.p.LAK3_INTERFACE_LEAKANCE, 3), 0.0f);
    EXPECT_FLOAT_EQ(m.value(m.p.LAK3_INTERFACE_COND, 3), 0.0f);
    EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_BOTTOM), 100.0f);
    EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_VOLUME), 50000.0f);
    const auto lst = m.listing();
    EXPECT_EQ(test::find_block(lst, {" STAGE/VOLUME RELATION FOR LAKE  1"}), -1);
    EXPECT_GE(test::find_block(lst, {"   1  2  2  1  6    1.00E+02  1.00E+02  0.00E+00  0.00E+00            0.00E+00"}), 0)
        << test::joined(lst);
    EXPECT_EQ(test::find_block(lst, {" IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:"}), -1);
    m.value(m.s.stream_lake.LAK3_STAGE_OLD, 1) = 105.0f;
    const std::vector<std::int32_t> before(m.s.IBOUND().begin(), m.s.IBOUND().end());
    LAK3_FLAG_LAKE_CELLS(m.s, m.p, 0);
    EXPECT_EQ(std::vector<std::int32_t>(m.s.IBOUND().begin(), m.s.IBOUND().end()), before);
    LAK3_FLAG_LAKE_CELLS(m.s, m.p, 1);
    EXPECT_EQ(std::vector<std::int32_t>(m.s.IBOUND().begin(), m.s.IBOUND().end()), before);
}

// A whole run that names the lake file: the define step of
// either form writes its lines and reserves its arrays, and the run goes on
// to its end: the lake dries, and the layer-2 cell under it, whose head
// takes the exchange implicitly, stays active, so the lake keeps an aquifer
// under it.
TEST(LakeInterfaces, WholeRunPassesTheDefineStepOfBothForms) {
    for (const char* unit : {"-41", "41"}) {
        test::TempDir dir("lake-run");
        test::copy_fixture("tests/models/lake_interfaces", dir.path());
        test::write_text(dir / "run.nam", test::read_text(dir / "lake.nam") + "LK3 " + unit + " lake.lk3\n");
        const test::RunResult r = test::run_program(dir.path(), {"3", "run.nam"});
        const bool newer = std::string(unit) == "-41";
        EXPECT_EQ(r.exit_status, 0) << unit << "\n" << r.console;
        const auto lst = test::trimmed_lines(dir / "lake.lst");
        EXPECT_EQ(test::find_block(lst, {" ERROR - NO AQUIFER UNDER LAKE CELL     3    2    2    2"}), -1);
        std::vector<std::string> counts = {newer ? "        414 ELEMENTS IN RX ARRAY ARE USED BY LAK"
                                                 : "         97 ELEMENTS IN RX ARRAY ARE USED BY LAK"};
        if (newer) counts.push_back("        600 ELEMENTS IN RZ ARRAY ARE USED BY LAK");
        counts.push_back(newer ? "         93 ELEMENTS IN IR ARRAY ARE USED BY LAK"
                               : "        138 ELEMENTS IN IR ARRAY ARE USED BY LAK");
        EXPECT_TRUE(test::has_blocks_in_order(
            lst, {{newer ? " LAK3 -- LAKE PACKAGE, VERSION 3, 5/20/2006 INPUT READ FROM UNIT 41"
                         : " LAK3 -- LAKE PACKAGE, VERSION 3, 6/28/99 INPUT READ FROM UNIT 41"},
                  counts}))
            << test::joined(lst);
    }
}

}  // namespace
}  // namespace pelorin
