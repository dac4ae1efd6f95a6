// The overland package's define and period input at routine level on a
// 2 x 2 grid of 10 x 10 nodes: the reservation by options, the option
// forms, the save units, the decoupled controls, the multiplying factors,
// and every stop on bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "overland/olf1_depth_functions.hpp"
#include "overland_fixture.hpp"

namespace pelorin::test {
namespace {

// Feeds short input texts to the define step and the period reads of the overland package, then
// checks the stored values, the space taken in X, the listing and the stops. A test joins
// options() with further fixed records; define takes the heading and the options, and
// OLF1_READ_PERIOD or OLF1_READ_PERIOD_ARRAYS goes on with the records behind them. The shared
// data s_, the package p and the listing belong to the fixture and last through a test, so a test
// that defines more than once renews the three before each define. KPER has to be set before a
// period read, because period 1 refuses flags that later periods accept.
const std::string HEADING = "OVERLAND ROUTINE TEST\n";

// Options with the given overrides of the 14 fields (defaults: one source,
// one boundary, no units, Manning, g 9.81, ISCHEME 0, IVPAROL 0).
std::string options(std::vector<std::pair<int, std::string>> overrides = {}) {
    // The fields are kept as text, not numbers, because the way a value is written matters: a real
    // with a point is read as it stands, one without a point is scaled by the fixed form.
    std::vector<std::string> f = {"1", "1", "0", "0", "0", "0", "9.81", "1.0E-6", "0", "0", "0", "0", "0", "0"};
    // Overrides use the field's number in the record, counted from 1: {9, "2"} sets f[8], the
    // ISCHEME field. The number must lie in 1 to 14, and if a field is given twice the later value
    // wins.
    for (const auto& [i, v] : overrides) f[static_cast<std::size_t>(i - 1)] = v;
    return HEADING + option_record(f);
}

// Each case changes one option, or the run mode, against the base, so a wrong sum points to the
// array that option controls. The base comes to 48 + 3 + 24 + 6 = 81 elements; ISCHEME 2 adds five
// arrays of 4 x 2 = 8, which gives 121.
TEST_F(OverlandTest, ElementsReservedByTheOptions) {
    struct Case {
        const char* name;
        int run_mode;
        std::vector<std::pair<int, std::string>> overrides;
        int elements;   // by hand, N = 4, one source, one boundary
        // Expected size of p.EKRSIL, which is counted apart from X. With KRSILOL 1 the count in X
        // falls by 8, from 24 to 16 in the third term, while EKRSIL gets 16 entries; otherwise it
        // stays empty.
        std::size_t ekrsil;
    };
    // Base: 6 planes x 4 x 2 = 48; source columns 1 + 1 and rates 1; the two
    // face factors and the relative conductances 3 x 8; boundaries 1 + 2 + 1
    // + 1 + 1. Transport runs: rates of NSPECI + 2 = 3 columns, boundary flows 2.
    const Case cases[] = {
        {"base", 0, {}, 48 + 3 + 24 + 6, 0},
        {"KRSILOL 1: no relative conductances in X, EKRSIL instead", 0, {{13, "1"}}, 48 + 3 + 16 + 6, 16},
        {"ITYPEo 3: discharges per width", 0, {{6, "3"}}, 48 + 3 + 8 + 24 + 6, 0},
        {"ISCHEME 2: five exchange arrays", 0, {{9, "2"}}, 48 + 3 + 24 + 6 + 40, 0},
        {"IOLEVP 1: evaporation", 0, {{5, "1"}}, 48 + 3 + 4 + 24 + 6, 0},
        {"transport run with IOLEVP 1", 1, {{5, "1"}}, 48 + 5 + 8 + 24 + 6 + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        // Values left from the case before would shift the counts, so both the shared data and the
        // package start from their defaults.
        s_ = SharedData{};
        p = OverlandPackage{};
        define(options(c.overrides), 2, 2, c.run_mode);
        EXPECT_EQ(p.elements_reserved, c.elements);
        // The package's own count is held against the real advance of the free position in X since
        // base_. A reservation that was made but not counted, or counted but not made, fails here
        // even if the other sum is right.
        EXPECT_EQ(s_.ws.X_NEXT_FREE - base_, c.elements);
        EXPECT_EQ(p.EKRSIL.size(), c.ekrsil);
        char line[80];
        // The count is printed 10 wide, so 81 appears behind eight blanks. Comparing with back()
        // also requires this to be the last line the define step lists.
        std::snprintf(line, sizeof line, " %10d ELEMENTS IN X ARRAY ARE USED FOR OVERLAND FLOW", c.elements);
        EXPECT_EQ(lines().back(), line);
    }
}

// Three defines in a row: fixed form with a negative save unit, free form without one, and a
// transport-only run that reads its unit. Each later part renews the state first, so no unit or
// flag of the part before can satisfy its checks.
TEST_F(OverlandTest, OptionFormsAndSaveUnits) {
    // Fixed form: the two reals without a point take four implied decimals.
    define(options({{7, "98100"}, {8, "10"}, {3, "-44"}, {9, "1"}, {10, "2"}, {11, "2"}, {12, "1"}, {14, "1"}}));
    // 98100 / 10^4 = 9.81, and 10 / 10^4 = 0.001 for the viscosity below. The default 1.0E-6
    // carries a point and would not be scaled.
    EXPECT_FLOAT_EQ(p.OLF_GRAVITY, 9.81f);
    EXPECT_FLOAT_EQ(p.OLF_VISCOSITY, 0.001f);
    EXPECT_EQ(s_.IOLFCPL, 1);
    EXPECT_EQ(s_.IVPAROL, 2);
    EXPECT_EQ(p.OLF_UPSTREAM_SWITCH, 1);
    // ICHCOL below 0: a formatted file on unit 44 and the notice.
    EXPECT_TRUE(fio::is_connected(44));
    // The sign of ICHCOL picks the form and the size gives the unit: -44 connects unit 44 as
    // formatted.
    EXPECT_EQ(fio::connected_form(44), fio::Form::Formatted);
    const auto l = lines();
    const std::vector<std::string> expected = {
        "0OLF1 -- OVERLAND FLOW PACKAGE, VERSION 2.2, 5/05/03 INPUT READ FROM UNIT 25", "", "OVERLAND ROUTINE TEST",
        " GRAVITATIONAL ACCELERATION USED FOR OLF ...........  =  0.9810000E+01",
        " KINEMATIC VISCOSITY USED FOR OLF ..................  =  0.1000000E-02",
        " GROUNDWATER INTERACTION SCHEME (ISCHEME) ..........  =              1",
        " MATERIAL PARAMETER VARYING INDEX (IVPAROL) ........  =              2",
        " IMPLICIT TREATMENT OF GRADIENT TERM (IMPGOL)  .......=              2",
        " TREATMENT OF OBSTRH IN Kr TERM (IOBKROL)  ...........=              1",
        " TREATMENT OF DEPTH FOR Kr TERM (KRSILOL)  ...........=              0",
        " TREATMENT OF OLF - GW LEAKANCE (IOLWADI)  ...........=              1",
        " OVERLAND FLOW DISCHARGE WILL BE SAVED ON UNIT 44",
        " OVERLND DISCHARGE WILL BE PRINTED TO OUTPUT FILE (ICHCOL < 0)",
        "      FOR OVERLAND FLOW:", " Manning's equation will be used"};
    // An ASSERT and not an EXPECT: with fewer lines than expected, the range built below would run
    // past the end of l, so the test must end here.
    ASSERT_GE(l.size(), expected.size());
    // Only the start of the listing is compared, since the define step goes on to list more, such
    // as the element count.
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(expected.size())), expected);

    // Free form, ICHCOL 0: no unit opened; a flow-only run keeps no solute unit.
    restart_listing();
    s_ = SharedData{};
    p = OverlandPackage{};
    // Set after the reset, which would clear it, and before define, which needs it to read the
    // blank-separated record below.
    s_.FREE_FORMAT_FLAG = 1;
    // The values follow the order of the fixed record: 3 sources, 2 boundaries, ICHCOL 0, solute
    // unit 77, IOLEVP 1, ITYPEo 2, the two reals, ISCHEME 3, IVPAROL 1, two zeros, KRSILOL 1 and a
    // last 0. The 77 is given on purpose, so that the checks below can show it dropped to 0 and
    // left unconnected.
    define(HEADING + "3 2 0 77 1 2 9.81 1.0E-6 3 1 0 0 1 0\n");
    EXPECT_EQ(p.OLF_MAX_SOURCES, 3);
    EXPECT_EQ(p.OLF_MAX_SPECIAL_BOUNDARIES, 2);
    EXPECT_EQ(p.ITYPEo, 2);
    EXPECT_EQ(s_.IOLFCPL, 3);
    EXPECT_EQ(s_.KRSILOL, 1);
    EXPECT_EQ(p.OLF_SOLUTE_CBC_UNIT, 0);
    EXPECT_FALSE(fio::is_connected(77));
    EXPECT_TRUE(listed(" Darcy-Weisbach's equation will be used"));

    // A transport-only run reads the flows of an earlier run from ICHCOL.
    restart_listing();
    s_ = SharedData{};
    p = OverlandPackage{};
    s_.BASE_NAME = "model";
    s_.BASE_NAME_LENGTH = 5;
    s_.START_MODE = 1;
    // The file has to be there before define, because in this run the flows are input and not
    // output. Its stem is the BASE_NAME set above, whose length 5 is given separately.
    write_text(dir_ / "model.OL1", "");
    define(options({{3, "45"}}), 2, 2, 2);
    EXPECT_TRUE(listed(" CELL BUDGETS WILL BE READ FROM UNIT 45"));
    EXPECT_TRUE(fio::is_connected(45));
}

TEST_F(OverlandTest, BadDefineInputStops) {
    struct Case {
        const char* name;
        std::string text;
        // The two texts are checked differently. The console must match completely, so an empty
        // list demands that nothing was written there; the listing is compared only over its last
        // lines, so an empty list checks nothing.
        std::vector<std::string> console, listing_tail;
        bool fail_ekrsil = false;
    };
    // Three fields of 10 columns each: the first two read as 1, and the X stands in column 30.
    // That is why the message speaks of 2 values read and of value 3 in columns 21-30.
    const std::string bad = "         1         1         X";
    const Case cases[] = {
        {"unknown roughness law", options({{6, "4"}}), {},
         {"      FOR OVERLAND FLOW:", " File model.olf, line 2: Roughness type is undefined ITYPEo should be 0, 1, 2, or 3"}},
        {"negative roughness law", options({{6, "-1"}}), {},
         {"      FOR OVERLAND FLOW:", " File model.olf, line 2: Roughness type is undefined ITYPEo should be 0, 1, 2, or 3"}},
        {"bad fixed option record", HEADING + bad + "\n",
         {" Error: in reading the data from the following line", " " + bad, " input file reading error",
          " File model.olf, line 2:",
          " The read needs 14 values, each in its own columns: 2 were read, and value 3, columns 21-30, does not "
          "read; the line holds 3 words"},
         {}},
        {"end of file before the options", HEADING,
         {" Error: End of the file", " input file end reached", " File model.olf ended after line 1, while reading a line"},
         {}},
        {"negative maximum of sources", options({{1, "-2"}}), {},
         {" File model.olf, line 2: OLF1: OLF_MAX_SOURCES(      -2) IS LESS THAN 0"}},
        {"scheme outside 0 to 3", options({{9, "4"}}), {}, {" File model.olf, line 2: ISCHEME IS 4; IT MUST BE 0, 1, 2 OR 3"}},
        {"Darcy-Weisbach without gravity", options({{6, "2"}, {7, "0.0"}}), {},
         {" File model.olf, line 2: GRAVITATIONAL ACCELERATION IS 0.0; IT MUST BE ABOVE 0"}},
        {"EKRSIL allocation fails", options({{13, "1"}}), {}, {" allocating EKRSIL failed"}, true},
        {"computed Darcy-Weisbach factor without a viscosity", options({{6, "3"}, {8, "-1.0E-6"}}), {},
         {" File model.olf, line 2: OLF1 KINEMATIC VISCOSITY -0.100000E-05 IS NOT ABOVE 0: ITYPEo 3 COMPUTES THE FRICTION FACTOR FROM IT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = OverlandPackage{};
        // Set after p is renewed, which would drop it. It refuses the one name EKRSIL and lets
        // other allocations through; the case also sets KRSILOL 1, as EKRSIL stays empty without
        // it.
        if (c.fail_ekrsil) p.allocation_fails = [](std::string_view name) { return name == "EKRSIL"; };
        const std::string console = expect_stop([&] { define(c.text); });
        EXPECT_EQ(trimmed_lines_of(console), c.console);
        const auto l = lines();
        ASSERT_GE(l.size(), c.listing_tail.size());
        // The tail is taken from the end by its own length, so earlier lines that vary with the
        // case do not matter. For an empty tail both sides are empty and the check holds.
        EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<long>(c.listing_tail.size()), l.end()),
                  c.listing_tail);
    }
}

TEST_F(OverlandTest, DecoupledControlsCorrectedEchoedAndReused) {
    s_.KPER = 1;
    // These four general time step values stand ready as fallbacks: the sub-time step takes its
    // least and greatest size, its growth and its divisor from them where the record gives no
    // usable value.
    s_.TMIN = 0.01;
    s_.TMAX = 2.0f;
    s_.ATO_TSMULT = 1.5f;
    s_.TSDIV = 4.0f;
    // Scheme 2 makes the period input ask for the decoupled controls. Behind the options come the
    // control words of period 1, the record of six controls, and the control words of period 2,
    // which the second read below uses.
    define(options({{9, "2"}}) + fixed_fields({"0", "0", "0", "0"}) +
           fixed_fields({"0", "0", "0.0", "0.0", "0.5", "0.001"}) + fixed_fields({"0", "0", "0", "0"}));
    s_.KPER = 1;
    OLF1_READ_PERIOD(s_, p);
    // The control words gave 0, but period 1 has no earlier controls to reuse. The flag is
    // therefore raised to 1, with the warning checked below, and the record of controls is read.
    EXPECT_EQ(p.ITMPSCHEME, 1);
    // A 0 in the record is replaced: the decoupled iterations become 1, the surface water
    // iterations MXITER and both tolerances 1e-5.
    EXPECT_EQ(s_.MXITERDC, 1);
    EXPECT_EQ(s_.MXITERSW, 40);   // MXITER
    EXPECT_FLOAT_EQ(s_.DC_ABS_TOL, 1e-5f);
    EXPECT_FLOAT_EQ(s_.DC_REL_TOL, 1e-5f);
    // The one usable value in the record, so it is kept as given.
    EXPECT_FLOAT_EQ(s_.DELTSUB, 0.5f);
    EXPECT_FLOAT_EQ(s_.DELTSUB_MIN, 0.01f);
    // The record asks for 0.001, which is below TMIN = 0.01, so TMAX = 2.0 takes its place.
    EXPECT_FLOAT_EQ(s_.DELTSUB_MAX, 2.0f);   // below TMIN: TMAX
    EXPECT_FLOAT_EQ(s_.DELTSUB_GROWTH, 1.5f);
    EXPECT_FLOAT_EQ(s_.DELTSUB_DIVISOR, 4.0f);
    EXPECT_EQ(s_.NSUBDC, 10000);
    const std::vector<std::string> echo = {" ***WARNING ITMPSCHEME SET TO 1 ***",
                                           "",
                                           "          MAXIMUM NUMBER OF DECOUPLED ITERATIONS     =     1",
                                           "          MAXIMUM NUMBER OF SURFACE WATER ITERATIONS =    40",
                                           "          ABSOLUTE TOLERANCE OF DECOUPLED ITERATIONS =    0.100000E-04",
                                           "          RELATIVE TOLERANCE OF DECOUPLED ITERATIONS =    0.100000E-04",
                                           "                         INITIAL SUB-TIME STEP SIZE  =    0.500000",
                                           "                         MAXIMUM SUB-TIME STEP SIZE  =     2.00000"};
    auto l = lines();
    EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<long>(echo.size()), l.end()), echo);
    // A later period with ITMPSCHEME 0 keeps them.
    s_.DELTSUB = 0.25f;
    s_.KPER = 2;
    OLF1_READ_PERIOD(s_, p);
    EXPECT_EQ(lines().back(), "0REUSE SUB-TIMING PARAMETERS FROM LAST STRESS PERIOD");
    // DELTSUB was changed to 0.25 by hand before this read. Had the routine worked the controls
    // out again it would be back at 0.5, so 0.25 proves that they were left alone.
    EXPECT_FLOAT_EQ(s_.DELTSUB, 0.25f);
}

// Each case puts one fault into otherwise acceptable input and expects a stop with its own
// message. The faults cover the signs and sizes of the counts, the numbering of sources and
// boundaries, and their place in the grid.
TEST_F(OverlandTest, BadPeriodInputStops) {
    struct Case {
        const char* name;
        int kper;
        std::vector<std::pair<int, std::string>> overrides;
        std::string records;
        std::vector<std::string> console, listing_tail;
        // When true, the records belong to the period arrays: they go into a file of their own and
        // OLF1_READ_PERIOD_ARRAYS reads them in place of OLF1_READ_PERIOD.
        bool arrays = false;
    };
    const std::string f0 = fixed_fields({"0", "0", "0", "0"});
    // Each refusal names the record that holds the fault: the control words
    // on line 3, a source or boundary on the lines after them, the flags of
    // the period arrays on line 1 of their file.
    const std::string at3 = " File model.olf, line 3: ", at4 = " File model.olf, line 4: ";
    const Case cases[] = {
        {"reused sources in period 1", 1, {}, fixed_fields({"-1", "0", "0", "0"}), {},
         {at3 + "CAN'T USE A -VE ITEMP IN THE FIRST STRESS PERIOD OVERLAND FLOW PACKAGE ....STOPPING ...."}},
        {"reused boundaries in period 1", 1, {}, fixed_fields({"0", "0", "-1", "0"}), {},
         {" ZERO OLF POINT SOURCES/SINKS FOR STRESS PERIOD           1",
          at3 + "CAN'T USE A -VE ITMPZDGO IN THE FIRST STRESS PERIOD OVERLAND FLOW PACKAGE ....STOPPING ..............."}},
        {"evaporation without IOLEVP", 2, {}, fixed_fields({"0", "1", "0", "0"}), {},
         {at3 + "OLF ERROR: IOLEVP LE 0, CAN NOT INPUT OLF EVAP"}},
        {"zero slope of a zero-gradient boundary", 1, {},
         fixed_fields({"0", "0", "1", "0"}) + fixed_fields({"3", "1", "1", "1", "0.0", "0"}), {},
         {at4 + "ERROR ****** SLOPE AT BC         3 IS      0.00000 WE DO NOT ACCEPT -VE OR ZERO BED SLOPE ... STOPPING"}},
        {"more sources than the maximum", 1, {}, fixed_fields({"2", "0", "0", "0"}), {},
         {at3 + "OLF1 ITEMP(       2) IS GREATER THAN OLF_MAX_SOURCES(       1)"}},
        {"source number outside 1..ITEMP", 1, {{1, "2"}},
         fixed_fields({"2", "0", "0", "0"}) + fixed_fields({"3", "1", "1", "1.0"}), {},
         {at4 + "OLF1 POINT SOURCE       1: SOURCE NUMBER(       3) IS OUTSIDE 1 TO ITEMP(       2)"}},
        {"source number given twice", 1, {{1, "2"}},
         fixed_fields({"2", "0", "0", "0"}) + fixed_fields({"1", "1", "1", "1.0"}) +
             fixed_fields({"1", "2", "1", "1.0"}),
         {}, {" File model.olf, line 5: OLF1 POINT SOURCE       2: SOURCE NUMBER(       1) IS GIVEN TWICE"}},
        {"source outside the grid", 1, {}, fixed_fields({"1", "0", "0", "0"}) + fixed_fields({"1", "3", "1", "1.0"}),
         {}, {at4 + "OLF1 POINT SOURCE       1: I-LOCAT. (COLUMN)(       3) IS OUTSIDE 1 TO NCOL(       2)"}},
        {"more boundaries than the maximum", 1, {}, fixed_fields({"0", "0", "2", "0"}), {},
         {at3 + "OLF1 ITMPZDGO(       2) IS GREATER THAN OLF_MAX_SPECIAL_BOUNDARIES(       1)"}},
        {"boundaries above the maximum after the sources", 1, {},
         fixed_fields({"1", "0", "2", "0"}) + fixed_fields({"1", "1", "1", "1.0"}), {},
         {at3 + "OLF1 ITMPZDGO(       2) IS GREATER THAN OLF_MAX_SPECIAL_BOUNDARIES(       1)"}},
        {"boundary direction 3", 1, {},
         fixed_fields({"0", "0", "1", "0"}) + fixed_fields({"1", "1", "2", "0", "0.1", "3"}), {},
         {at4 + "OLF1 SPECIAL BOUNDARY       1: DIRECTION(       3) IS OUTSIDE 0 TO 2"}},
        {"boundary row outside the grid", 1, {},
         fixed_fields({"0", "0", "1", "0"}) + fixed_fields({"1", "1", "0", "0", "0.1", "0"}), {},
         {at4 + "OLF1 SPECIAL BOUNDARY       1: BC ROW(       0) IS OUTSIDE 1 TO NROW(       2)"}},
        {"new activity in period 1", 1, {{10, "1"}}, fixed_fields({"0", "0", "0", "1"}), {},
         {" File arrays.olf, line 1: NEED TO GIVE -VE ITMPBNDOL IN THE FIRST STRESS PERIOD OLF PACKAGE ....STOPPING "
          "..............."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = OverlandPackage{};
        define(options(c.overrides) + (c.arrays ? "" : c.records));
        s_.KPER = c.kper;
        const std::string console = expect_stop([&] {
            if (c.arrays) {
                // Puts the records on OLF_UNIT under the new name just before the read, inside
                // expect_stop, so that the read takes them and not what is left of model.olf.
                input_on(OLF_UNIT, "arrays.olf", c.records);
                OLF1_READ_PERIOD_ARRAYS(s_, p, interception);
            } else {
                OLF1_READ_PERIOD(s_, p);
            }
        });
        EXPECT_EQ(trimmed_lines_of(console), c.console);
        const auto l = lines();
        ASSERT_GE(l.size(), c.listing_tail.size());
        EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<long>(c.listing_tail.size()), l.end()),
                  c.listing_tail);
    }
}

TEST_F(OverlandTest, MultiplyingFactorsScaleThePlanesAndRecomputeTheFaces) {
    // IVPAROL 2 selects the multiplying factors. The record holds them in the order frictions,
    // rill storage height, storage exclusion: 2.0, 3.0 and 0.5.
    define(options({{10, "2"}}) + fixed_fields({"2.0", "3.0", "0.5"}));
    auto plane = [&](int pl) { return s_.OLF_STATIC_PLANE(pl); };
    // The planes are filled after define, which reserves their space in X, and before the read
    // that scales them. The two roughnesses differ so that a mix-up of x and y would show.
    for (std::size_t k = 1; k <= 4; ++k) {
        plane(OLF_PLANE_ROUGHNESS_X)(k) = 0.05;
        plane(OLF_PLANE_ROUGHNESS_Y)(k) = 0.025;
        plane(OLF_PLANE_RILL)(k) = 0.002;
        plane(OLF_PLANE_OBSTRUCTION)(k) = 0.004;
    }
    s_.KPER = 2;
    OLF1_READ_PERIOD_ARRAYS(s_, p, interception);
    // One friction factor serves both directions: 0.05 x 2 = 0.1 and 0.025 x 2 = 0.05. The rill
    // height becomes 0.002 x 3 = 0.006 and the obstruction height 0.004 x 0.5 = 0.002.
    EXPECT_DOUBLE_EQ(plane(OLF_PLANE_ROUGHNESS_X).get(1), 0.1);
    EXPECT_DOUBLE_EQ(plane(OLF_PLANE_ROUGHNESS_Y).get(4), 0.05);
    EXPECT_DOUBLE_EQ(plane(OLF_PLANE_RILL).get(2), 0.006);
    EXPECT_DOUBLE_EQ(plane(OLF_PLANE_OBSTRUCTION).get(3), 0.002);
    // Equal 10 x 10 nodes: the factor is the coefficient 1/n itself.
    EXPECT_NEAR(p.OLF_FRICTION_X(s_).get(1), 10.0, 1e-5);
    // 1 / 0.05 = 20 from the scaled y roughness; the unscaled 0.025 would give 40, so this shows
    // that the faces are computed after the scaling. Node 2 is in row 1 and has a y face towards
    // node 4.
    EXPECT_NEAR(p.OLF_FRICTION_Y(s_).get(2), 20.0, 1e-5);
    // Node 2 is in the last column and has no neighbour in x, so its factor is exactly 0 and needs
    // no tolerance.
    EXPECT_EQ(p.OLF_FRICTION_X(s_).get(2), 0.0);   // last column
    const auto l = lines();
    const std::vector<std::string> echo = {
        "", "                 MULTIPLYING FACTOR FOR FRICTIONS  (TMPM)  =     2.0000",
        "          MULTIPLYING FACTOR FOR RILL STORAGE HT.  (TMPR)  =     3.0000",
        "          MULTIPLYING FACTOR FOR STORAGE EXCLUSION (TMPO)  =    0.50000"};
    // find_block gives a negative result when the lines do not stand together in this order; on
    // failure the whole listing is shown.
    EXPECT_GE(find_block(l, echo), 0) << joined(l);
}

// A roughness the law divides by must be above 0 wherever the node is in
// use (fixed nodes included); an inactive node's roughness is never read.
TEST_F(OverlandTest, RoughnessNotAboveZeroAtANodeInUseStops) {
    define(options());
    const View<std::int32_t> ib = p.IBOUNDOL(s_);
    for (std::size_t k = 1; k <= 4; ++k) {
        // Nodes 1 to 3 start active and node 4 is fixed; node 2 is then made inactive and given an
        // x roughness of 0.
        ib(k) = k == 4 ? -1 : 1;
        s_.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_X)(k) = 0.05;
        s_.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_Y)(k) = 0.05;
    }
    ib(2) = 0;
    s_.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_X)(2) = 0.0;
    // Must return without a stop although node 2 holds a 0, because that node is inactive. The
    // value checked next, 1 / 0.05 = 20 at node 1, shows that the others were still computed.
    OLF1_FRICTION_COEFFS(s_, p);
    EXPECT_NEAR(p.OLF_FRICTION_Y(s_).get(1), 20.0, 1e-5);
    struct Case {
        const char* name;
        int plane;
        std::size_t node;
        double value;
        std::string message;
    };
    const Case cases[] = {
        {"y roughness below 0 at an active node", OLF_PLANE_ROUGHNESS_Y, 3, -0.01,
         " OLF1 ROUGHNESS Y-DIRECTION OF OVERLAND NODE       3 (ROW     2, COLUMN     1) IS -0.100000E-01: IT MUST "
         "BE ABOVE 0 FOR THE ROUGHNESS LAW 0"},
        {"x roughness 0 at a fixed node", OLF_PLANE_ROUGHNESS_X, 4, 0.0,
         " OLF1 ROUGHNESS X-DIRECTION OF OVERLAND NODE       4 (ROW     2, COLUMN     2) IS   0.00000    : IT MUST "
         "BE ABOVE 0 FOR THE ROUGHNESS LAW 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held as a value, because the same place in the plane is overwritten on the next line.
        const double kept = s_.OLF_STATIC_PLANE(c.plane).get(c.node);
        s_.OLF_STATIC_PLANE(c.plane)(c.node) = c.value;
        expect_stop([&] { OLF1_FRICTION_COEFFS(s_, p); });
        EXPECT_EQ(lines().back(), c.message);
        // The cases share one define, so each must leave the planes as it found them. Otherwise
        // the -0.01 at node 3 would still be there when the second case expects the message for
        // node 4.
        s_.OLF_STATIC_PLANE(c.plane)(c.node) = kept;
    }
}

TEST_F(OverlandTest, FailedCopyOfTheActivityStops) {
    define(options({{10, "1"}}) + fixed_fields({"0", "0", "0", "1"}));
    // Set after define, so only the period read meets it. The name is that of the copy of the old
    // activity, made when new activity is to be read.
    p.allocation_fails = [](std::string_view name) { return name == "IBNDOL_OLD"; };
    // Period 2 is needed: in period 1 the flag 1 is itself refused, and the stop would come with
    // that message instead.
    s_.KPER = 2;
    expect_stop([&] { OLF1_READ_PERIOD_ARRAYS(s_, p, interception); });
    EXPECT_EQ(lines().back(), " allocating IBNDOL_OLD failed");
}

TEST_F(OverlandTest, BoundaryTypeTexts) {
    // The maximum is raised to 3 so that the three boundaries are accepted. Their fields are
    // number, column, row, type, slope and direction, and the types are 1, 5 and 0. The slope 0.0
    // is refused for the zero-gradient type 1, but passes for types 5 and 0.
    define(options({{2, "3"}}) + fixed_fields({"0", "0", "3", "0"}) +
           fixed_fields({"1", "1", "1", "1", "0.5", "1"}) + fixed_fields({"2", "2", "1", "5", "0.0", "2"}) +
           fixed_fields({"3", "1", "2", "0", "0.0", "0"}));
    s_.KPER = 1;
    OLF1_READ_PERIOD(s_, p);
    const auto l = lines();
    // Another code than 0 and 1 repeats the text of the boundary before it.
    EXPECT_GE(find_block(l, {"                  1          1          1     Zero Depth Grad    0.500              1",
                             "                  2          2          1     Zero Depth Grad     0.00              2",
                             "                  3          1          2     Critical Depth      0.00              0"}),
              0)
        << joined(l);
    EXPECT_EQ(p.OLF_SBC_COUNT, 3);
    // Only the printed text is carried over from the boundary before; the stored type remains the
    // 5 that was read.
    EXPECT_EQ(p.OLF_SBC_TYPE(s_)(2), 5);
    EXPECT_FLOAT_EQ(p.OLF_SBC_SLOPE(s_)(1), 0.5f);
}

}  // namespace
}  // namespace pelorin::test
