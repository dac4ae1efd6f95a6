// Define step of the flow package: listing, code split, reservation and the
// option and layer-code errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "basic/bas5.hpp"
#include "basic/slots.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;
using test::expect_stop;

// Layers of type 1 and 3 on 3 x 2 cells give slabs of 6 elements, so each expected offset can be
// worked out by hand. The whole listing is compared, so a line that is added, dropped or moved
// fails the test just as a changed number does.
TEST(Bcf4Define, ListingOfATransientWettingRun) {
    Bcf4Fixture f;
    f.grid(3, 2, 2);
    // Taken before define, because the reservation moves X_NEXT_FREE. Every offset below is
    // relative to it, and the listing prints the last element used, one below the next free one:
    // first_free + 102 - 1.
    const int first_free = f.s.ws.X_NEXT_FREE;
    f.cell_by_cell_unit(40);
    // The sixth field, the wetting interval, is given as 0 but comes out as 1 both in the listing
    // and in WETTING_INTERVAL. The layer codes follow on a second record, two characters per
    // layer.
    f.input(fields({"0", "40", "-999.", "1", "1.0", "0"}) + " 1 3\n");
    f.define();
    const std::vector<std::string> expected = {
        " ",
        " BCF4 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 4, 7/9/92 INPUT READ FROM UNIT 11",
        " TRANSIENT SIMULATION",
        " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40",
        " HEAD AT CELLS THAT CONVERT TO DRY=  -999.00    ",
        " WETTING CAPABILITY IS ACTIVE",
        " WETTING FACTOR=   1.00000     WETTING ITERATION INTERVAL=   1",
        " FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD AT WETTED CELLS=   0",
        " UPSTREAM DIFFERENCING USED FOR RELATIVE PERMEABILITY",
        " LEAKANCE VALUES WILL BE READ IN BCF FILE",
        " ANISOTROPY WITHIN EACH LAYER IS UNIFORM",
        " RECTANGULAR KESTRAN GRID IS USED",
        "      LAYER  AQUIFER TYPE    INTERBLOCK T",
        "      -------------------------------------",
        "         1         1         0-HARMONIC                ",
        "         2         3         0-HARMONIC                ",
        "      102 ELEMENTS IN X ARRAY ARE USED BY BCF",
        "      " + std::to_string(first_free + 101) + " ELEMENTS OF X ARRAY USED",
    };
    EXPECT_EQ(f.listing(), expected);
    EXPECT_EQ(f.p.elements_reserved, 102);
    EXPECT_EQ(f.p.WETTING_INTERVAL, 1);
    // Rows 1-8, 12 and 13 of the reservation, in order: 12 6 12 12 12 6 12 6 12 12.
    const int a = first_free;
    EXPECT_EQ(f.s.STORAGE_PRIMARY_AT, a);
    // Secondary storage takes one slab of 6, for the type-3 layer alone. The bottoms take 12
    // because both types have one, and the tops take 6 because type 1 has none.
    EXPECT_EQ(f.s.STORAGE_SECONDARY_AT, a + 12);
    EXPECT_EQ(f.s.ANISOTROPY_AT, a + 18);
    EXPECT_EQ(f.s.HYD_COND_ROW_AT, a + 30);
    EXPECT_EQ(f.s.WETDRY_AT, a + 42);
    EXPECT_EQ(f.p.COND_VERT_WET_AT, a + 54);
    EXPECT_EQ(f.s.BOTTOM_AT, a + 60);
    EXPECT_EQ(f.s.TOP_AT, a + 72);
    EXPECT_EQ(f.s.NODE_RADIUS_AT, a + 78);   // not reserved: the next free element
    EXPECT_EQ(f.s.COND_ROW_BASE_AT, a + 78);
    EXPECT_EQ(f.s.COND_COL_BASE_AT, a + 90);
    // With no storage of its own, the vertical base shares the scratch block BUFF, so whatever is
    // written to one overwrites the other.
    EXPECT_EQ(f.s.COND_VERT_BASE_AT, f.s.BUFF_AT);
    EXPECT_EQ(f.s.ws.X_NEXT_FREE, a + 102);
    EXPECT_EQ(f.s.SATURATION_FLAG, 0);
    EXPECT_EQ(f.s.LAYER_CONVERTIBLE_FLAG, (std::vector<int>{1, 1}));
}

// A steady run gives both storage arrays zero length. A zero-length reservation does not move the
// next free element, so primary storage, secondary storage and the anisotropy start at the same
// offset, and only the size tells that there is no storage behind the first two.
TEST(Bcf4Define, SteadyRunReservesNoStorage) {
    Bcf4Fixture f;
    f.grid(2, 2, 1);
    f.input(fields({"1"}) + " 0\n");
    f.define();
    f.allocate();
    EXPECT_EQ(f.s.ISS, 1);
    EXPECT_EQ(f.s.FLOW_DEFINED_STEADY, 1);
    EXPECT_TRUE(f.listed(" STEADY-STATE SIMULATION"));
    const int at = f.s.STORAGE_PRIMARY_AT;
    EXPECT_EQ(f.s.STORAGE_SECONDARY_AT, at);
    EXPECT_EQ(f.s.ANISOTROPY_AT, at);   // the first array reserved
    EXPECT_EQ(f.s.STORAGE_PRIMARY().size(), 0u);
}

// A transport-only run reads no flow solution but still transports with the
// storage of a transient run: the secondary storage of the convertible layer
// keeps a slab of its own, the solver-only arrays share the scratch block,
// and the count printed is what was reserved.
TEST(Bcf4Define, TransportOnlyRunKeepsTheSecondaryStorage) {
    Bcf4Fixture f;
    f.grid(3, 2, 2);
    f.s.RUN_MODE = 2;
    const int a = f.s.ws.X_NEXT_FREE;
    f.cell_by_cell_unit(40);
    f.input(fields({"0", "40"}) + " 0 3\n");
    f.define();
    // Primary storage 12, secondary 6 (one slab), bottom 6, top 6 and the
    // two 8-byte saturation arrays of 12 cells: 78 elements.
    EXPECT_EQ(f.s.STORAGE_PRIMARY_AT, a);
    // Only layer 2, of type 3, has a slab here: 6 elements after the 12 of primary storage. The 30
    // single elements up to the saturation arrays plus 2 arrays x 12 cells x 2 elements per 8-byte
    // value give the 78 checked below.
    EXPECT_EQ(f.s.STORAGE_SECONDARY_AT, a + 12);
    // Sharing the scratch block would let other uses of BUFF overwrite the storage that transport
    // still needs.
    EXPECT_NE(f.s.STORAGE_SECONDARY_AT, f.s.BUFF_AT);
    EXPECT_EQ(f.s.BOTTOM_AT, a + 18);
    EXPECT_EQ(f.s.TOP_AT, a + 24);
    EXPECT_EQ(f.s.SATURATION_AT, a + 30);
    for (int at : {f.s.ANISOTROPY_AT, f.s.HYD_COND_ROW_AT, f.s.COND_ROW_BASE_AT, f.s.COND_COL_BASE_AT,
                   f.s.COND_VERT_BASE_AT})
        EXPECT_EQ(at, f.s.BUFF_AT);
    EXPECT_EQ(f.s.ws.X_NEXT_FREE, a + 78);
    EXPECT_EQ(f.p.elements_reserved, 78);
    EXPECT_TRUE(f.listed("      78 ELEMENTS IN X ARRAY ARE USED BY BCF"));
    EXPECT_TRUE(f.listed(" BCF CELL-BY-CELL FLOWS WILL BE READ FROM UNIT 40"));
}

// One string of two-character layer codes with the values expected after the split. The three
// vectors hold one entry per layer and must be nlay long, since the loop indexes them by layer
// without a check.
struct SplitCase {
    const char* codes;
    int nlay;
    std::vector<int> laycon, layavg, convertible;
    int nbot, ntop, nsoil;
    const char* listed;   // a line the split prints, or ""
};

// The stored averaging is not always the tens digit as typed: 30 and 32 store 20, 31 stores 30,
// and 61 stores 0 with type 1. In these cases a layer counts in NBOT and is convertible when its
// type is 1, 3 or 4 or its averaging is 40, counts in NTOP for types 2, 3 and 4 or averaging 40,
// and counts in NSOIL for types 1, 3 and 4. So 404040 gives 3, 3 and 0, while 0 2 4 gives 1, 2 and
// 1.
TEST(Bcf4Define, LayerCodesSplitIntoTypeAndAveraging) {
    const std::vector<SplitCase> cases = {
        {"30", 1, {0}, {20}, {0}, 0, 0, 0, "         1         0        20-LOGARITHMIC"},
        {"32", 1, {2}, {20}, {0}, 0, 1, 0, ""},
        {"31", 1, {1}, {30}, {1}, 1, 0, 1, "         1         1        30-*UNCONFINED*"},
        {"61", 1, {1}, {0}, {1}, 1, 0, 1, " CONVERTED TO HARMONIC MEAN"},
        {"404040", 3, {0, 0, 0}, {40, 40, 40}, {1, 1, 1}, 3, 3, 0,
         " VARIABLY SATURATED FLOW OPTION IS USED FOR ALL LAYERS"},
        {"414343", 3, {1, 3, 3}, {40, 40, 40}, {1, 1, 1}, 3, 3, 3, ""},
        {" 0 2 4", 3, {0, 2, 4}, {0, 0, 0}, {0, 0, 1}, 1, 2, 1, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.codes);
        // A new fixture for each case keeps the counts and reservations of one split out of the
        // next.
        Bcf4Fixture f;
        f.grid(2, 1, c.nlay);
        f.input(fields({"1"}) + c.codes + "\n");
        f.define();
        // Layers are numbered from 1 as in the package, while the vectors start at 0, hence k - 1.
        for (int k = 1; k <= c.nlay; ++k) {
            EXPECT_EQ(f.s.LAYCON[k - 1], c.laycon[k - 1]);
            EXPECT_EQ(f.s.LAYAVG[k - 1], c.layavg[k - 1]);
            EXPECT_EQ(f.s.LAYER_CONVERTIBLE_FLAG[k - 1], c.convertible[k - 1]);
        }
        EXPECT_EQ(f.s.NBOT, c.nbot);
        EXPECT_EQ(f.s.NTOP, c.ntop);
        EXPECT_EQ(f.s.NSOIL, c.nsoil);
        if (*c.listed) {
            EXPECT_TRUE(f.listed(c.listed));
        }
    }
}

// Arrays that only some layers need are packed, so a layer number must be turned into a slab
// number before indexing. Slabs count from 1, and -1 marks a layer without one.
TEST(Bcf4Define, SlabsCountOnlyTheLayersThatCarryThem) {
    Bcf4Fixture f;
    f.grid(2, 1, 4);
    f.input(fields({"0"}) + " 1 0 2 3\n");
    f.define();
    f.allocate();
    // Layer types 1, 0, 2, 3: bottoms in layers 1 and 4, tops in 3 and 4.
    const int bottom[] = {1, -1, -1, 2}, top[] = {-1, -1, 1, 2};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(BCF4_BOTTOM_SLAB(f.s, k), bottom[k - 1]) << k;
        EXPECT_EQ(BCF4_TOP_SLAB(f.s, k), top[k - 1]) << k;
        EXPECT_EQ(BCF4_SECONDARY_SLAB(f.s, k), top[k - 1]) << k;
    }
    // Two slabs of 2 cells each, not four layers of 2.
    EXPECT_EQ(f.s.BOTTOM().size(), 4u);
    EXPECT_EQ(f.s.TOP().size(), 4u);

    // A pseudo-soil run with a forced layer: the forced layer has top and
    // bottom slabs but no secondary-storage slab of its own.
    Bcf4Fixture g;
    g.grid(1, 1, 3);
    g.input(fields({"0"}) + "434043\n");
    g.define();
    g.allocate();
    EXPECT_EQ(BCF4_TOP_SLAB(g.s, 2), 2);
    EXPECT_EQ(BCF4_BOTTOM_SLAB(g.s, 3), 3);
    // Layer 2 has code 40, type 0, so it is skipped in the secondary storage and layer 3 moves up
    // to slab 2, although its bottom is slab 3. The slab numbers of one array therefore cannot be
    // used for another.
    EXPECT_EQ(BCF4_SECONDARY_SLAB(g.s, 2), -1);
    EXPECT_EQ(BCF4_SECONDARY_SLAB(g.s, 3), 2);
    EXPECT_EQ(g.s.STORAGE_SECONDARY().size(), 2u);
}

TEST(Bcf4Define, FreeFormOptionLineWithEightWordsLeavesTheRestZero) {
    Bcf4Fixture f;
    f.grid(2, 1, 1);
    f.s.FREE_FORMAT_FLAG = 1;
    // The 7s make the test meaningful: the zeros checked below must have been stored by define and
    // cannot be left from the initial state.
    f.p.KR_CENTRAL_OPTION = f.p.VERTICAL_K_FLAG = f.p.ANISOTROPY_BY_CELL_FLAG = 7;
    f.p.CURVILINEAR_GRID_FLAG = f.p.SOIL_FUNCTION_OPTION = 7;
    f.s.BUDGET_HEADER_OPTION = 7;
    f.input("0 40 -5.5 0 1.0 2 1 0\n0\n");
    f.cell_by_cell_unit(40);
    f.define();
    EXPECT_EQ(f.p.IBCFCB, 40);
    EXPECT_EQ(f.p.DRY_CELL_HEAD, -5.5f);
    EXPECT_EQ(f.p.WETTED_HEAD_EQUATION, 1);
    EXPECT_EQ(f.p.SOIL_FUNCTION_OPTION, 0);
    EXPECT_EQ(f.p.KR_CENTRAL_OPTION, 0);
    EXPECT_EQ(f.p.VERTICAL_K_FLAG, 0);
    EXPECT_EQ(f.p.ANISOTROPY_BY_CELL_FLAG, 0);
    EXPECT_EQ(f.p.CURVILINEAR_GRID_FLAG, 0);
    EXPECT_EQ(f.s.BUDGET_HEADER_OPTION, 0);
    EXPECT_EQ(f.s.KR_UPSTREAM_FLAG, 1);
}

// A number without a decimal point is scaled by three implied decimals, as in a Fortran F format.
// The first field, 1000, is read as 1000 / 10^3 = 1.0, while the second, 1000. with its point,
// stays 1000.0.
TEST(Bcf4Define, AirPhaseRecordReadsImpliedDecimals) {
    Bcf4Fixture f;
    f.grid(2, 1, 1);
    f.input(fields({"0", "0", "0", "0", "0", "0", "0", "0", "3", "2"}) + "40\n" +
            fields({"1000", "1000.", "1.E-3", "1.8E-5", "0", "0", "1.E5", "9.81", "1"}));
    f.define();
    EXPECT_EQ(f.s.SOIL_FUNCTION_CODE, 11);
    EXPECT_EQ(f.s.KR_UPSTREAM_FLAG, 0);
    EXPECT_EQ(f.s.RHOWP, 1.0f);
    EXPECT_EQ(f.s.RHOAP, 1000.0f);
    EXPECT_EQ(f.s.VISG, 1.8e-5f);
    EXPECT_EQ(f.s.INITW, 1);
    EXPECT_TRUE(f.listed("          STANDARD MASS DENSITY OF WATER (RHOWP):    1.00000    "));
    EXPECT_TRUE(f.listed("          INDEX FOR WATER PHASE HEAD INPUT (INITW):            1"));
    EXPECT_TRUE(f.listed(" SIMULATION IS FOR AIR PHASE FLOW WITH PASSIVE WATER PHASE ASSUMPTION"));
    EXPECT_TRUE(f.listed(" CENTRAL DIFFERENCING USED FOR RELATIVE PERMEABILITY"));
    EXPECT_TRUE(f.listed("-ACTIVE AIR PHASE SIMULN."));
    EXPECT_EQ(f.s.SATURATION_FLAG, 1);
}

// Code 3 is not a pseudo-soil code, so the soil function code ends at 0 although the listing still
// reports real soil functions. The soil parameters then take no room in X: their offset points at
// the scratch block.
TEST(Bcf4Define, SoilOptionWithoutPseudoSoilFirstLayerTurnsSoilFunctionsOff) {
    Bcf4Fixture f;
    f.grid(2, 1, 1);
    f.input(fields({"1", "0", "0", "0", "0", "0", "0", "0", "1"}) + " 3\n");
    const int start = f.s.ws.X_NEXT_FREE;
    f.define();
    EXPECT_TRUE(f.listed(" REAL SOIL FUNCTIONS ARE BEING SIMULATED"));
    EXPECT_EQ(f.s.SOIL_FUNCTION_CODE, 0);
    EXPECT_EQ(f.p.SOIL_ALPHA_AT, f.s.BUFF_AT);
    // Steady: anisotropy 2, conductivity 2, bottom 2, top 2, row and column bases 2 each.
    EXPECT_EQ(f.s.ws.X_NEXT_FREE - start, 12);
}

TEST(Bcf4Define, WettingWarningIsPrintedOnceForPseudoSoilLayers) {
    Bcf4Fixture f;
    f.grid(2, 1, 2);
    f.input(fields({"0", "0", "0", "1", "1.0", "1"}) + "5050\n");
    f.define();
    f.allocate();
    int warnings = 0;
    // Two layers of code 50 could each raise the warning, so the lines are counted. The comparison
    // is with the full line, so a change in its wording gives a count of 0.
    for (const std::string& line : f.listing()) {
        if (line == " WARNING - IWDFLG MADE INACTIVE FOR LAYAVG=50, WETDRY ARRAY DATA NOT REQUIRED") ++warnings;
    }
    EXPECT_EQ(warnings, 1);
    // Switching the flag off has to come before the reservation, or the wetting conductances would
    // still get their slab.
    EXPECT_EQ(f.p.IWDFLG, 0);
    EXPECT_EQ(f.p.COND_VERT_WET(f.s).size(), 0u);
}

// One input that must stop define, with the grid it is read against. The tweak is a plain function
// pointer, so only lambdas without captures fit, and it can change nothing but the shared data
// passed to it.
struct ErrorCase {
    const char* name;
    std::string input;
    int ncol, nrow, nlay;
    void (*tweak)(SharedData&);
    const char* message;   // a line of the listing holds it (the file's path comes before it)
};

void no_tweak(SharedData&) {}

TEST(Bcf4Define, InputErrorsStopTheRun) {
    const std::string steady = fields({"1"});
    // A one-layer air-phase run (soil option 3) with the given water density and air viscosity.
    auto air_phase = [](const char* rhowp, const char* visg) {
        return fields({"0", "0", "0", "0", "0", "0", "0", "0", "3", "2"}) + "40\n" +
               fields({rhowp, "1000.", "1.E-3", visg, "0", "0", "1.E5", "9.81", "1"});
    };
    // The line number in a message tells which record was refused: 1 for the options, 2 for the
    // layer codes. The 1000-layer case supplies no codes, so the layer limit must be checked
    // before they are read. Code 61 becomes type 1 with averaging 0, which is why 6161 is refused
    // for its second layer. With both surface packages on, the channel flow message is expected.
    const std::vector<ErrorCase> cases = {
        {"transport-only without a cell-by-cell unit", steady + " 0\n", 2, 1, 1,
         [](SharedData& s) { s.RUN_MODE = 2; }, "model.bcf, line 1: BCF C-B-C FLOWS FILE (IBCFCB) MUST BE SUPPLIED.  STOPPING!"},
        // The refusal of a surface package names the package that is on.
        {"axisymmetric with overland flow", fields({"1", "0", "0", "0", "0", "0", "0", "1"}) + " 0\n", 2, 1, 1,
         [](SharedData& s) { s.iunit(slots::OLF) = 30; }, "model.bcf, line 1: AXI-SYMMETRIC NOT ALLOWED WITH OVERLAND FLOW"},
        {"axisymmetric with channel flow", fields({"1", "0", "0", "0", "0", "0", "0", "1"}) + " 0\n", 2, 1, 1,
         [](SharedData& s) { s.iunit(slots::CHF) = 30; }, "model.bcf, line 1: AXI-SYMMETRIC NOT ALLOWED WITH CHANNEL FLOW"},
        {"axisymmetric with overland and channel flow", fields({"1", "0", "0", "0", "0", "0", "0", "1"}) + " 0\n", 2,
         1, 1, [](SharedData& s) { s.iunit(slots::OLF) = 30; s.iunit(slots::CHF) = 33; },
         "model.bcf, line 1: AXI-SYMMETRIC NOT ALLOWED WITH CHANNEL FLOW"},
        {"axisymmetric with two rows", fields({"1", "0", "0", "0", "0", "0", "0", "1"}) + " 0 0\n", 2, 2, 1,
         no_tweak, "model.bcf, line 1: YOU HAVE SPECIFIED MORE THAN 1 MODEL ROWS NROW MUST BE 1 FOR AXI-SYMMETRIC SIMULATION"},
        {"1000 layers", steady, 1, 1, 1000, no_tweak, " YOU HAVE SPECIFIED MORE THAN 1000 MODEL LAYERS"},
        {"code 42", steady + "42\n", 2, 1, 1, no_tweak, "model.bcf, line 2: ERROR -- LAYCON 42 OR 52 IS NOT SUPPORTED STOPPING"},
        {"units digit 5", steady + "25\n", 2, 1, 1, no_tweak,
         "model.bcf, line 2: ERROR -- LAYER   1: INPUT LAYCON    25 HAS AN AQUIFER TYPE (UNITS DIGIT) OTHER THAN 0 TO 4"},
        {"units digit 9", steady + " 9\n", 2, 1, 1, no_tweak, "HAS AN AQUIFER TYPE (UNITS DIGIT) OTHER THAN 0 TO 4"},
        {"fractured wells", steady + " 3\n", 2, 1, 1, [](SharedData& s) { s.iunit(slots::FWL) = 31; },
         "model.bcf, line 2: ERROR -- INPUT LAYCON MUST BE 40,43,44,50,53 OR 54            IF FRACTURED WELL PACKAGE IS  "
         "USED-- STOPPING"},
        {"IAPART 0", steady + "31\n", 2, 1, 1, [](SharedData& s) { s.IAPART = 0; },
         "model.bcf, line 2: ERROR -- IAPART MUST BE NONZERO IF LAYAVG>=30, STOPPING"},
        {"type 1 below the top", steady + " 3 1\n", 2, 1, 2, no_tweak,
         "model.bcf, line 2: AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
        {"61 in a second layer", steady + "6161\n", 2, 1, 2, no_tweak,
         "model.bcf, line 2: AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
        {"pseudo-soil in some layers", steady + "43 3\n", 2, 1, 2, no_tweak,
         "model.bcf, line 2: INPUT LAYCON OF EITHER 40,43,44,50,53 OR 54.  STOPPING !!"},
        {"41 in a one-layer grid", steady + "41\n", 2, 1, 1, no_tweak,
         "model.bcf, line 2: ERROR -- INPUT LAYCON 41 OR 51 NEEDS A SECOND LAYER (NLAY IS 1) STOPPING"},
        {"vertical K with a confined layer", fields({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) +
                                                 " 3 0\n",
         2, 1, 2, no_tweak,
         "model.bcf, line 2: ERROR -- VERTICAL CONDUCTIVITY INPUT NEEDS A TOP AND A BOTTOM IN EVERY LAYER (LAYCON 3 OR 4):"
         " LAYER   2 HAS LAYCON 0.  STOPPING"},
        {"negative soil option", fields({"1", "0", "0", "0", "0", "0", "0", "0", "-1"}) + " 3\n", 2, 1, 1, no_tweak,
         "NEGATIVE SOIL FUNCTION OPTION"},
        {"BCF with GFD", steady + " 3\n", 2, 1, 1, [](SharedData& s) { s.iunit(slots::GFD) = 32; },
         "THE BCF AND GFD FLOW PACKAGES CANNOT BOTH BE USED"},
        {"air viscosity 0", air_phase("1000.", "0"), 2, 1, 1, no_tweak,
         " BCF4 AIR-PHASE RECORD: STANDARD VISCOSITY OF AIR (VISG) =  0.0000     MUST BE GREATER THAN 0.  STOPPING"},
        {"water density 0", air_phase("0", "1.8E-5"), 2, 1, 1, no_tweak,
         " BCF4 AIR-PHASE RECORD: STANDARD MASS DENSITY OF WATER (RHOWP) =  0.0000     MUST BE GREATER THAN 0.  "
         "STOPPING"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bcf4Fixture f;
        f.grid(c.ncol, c.nrow, c.nlay);
        // The tweak comes after the grid is set and before define, which reads the changed run
        // mode, package units or IAPART.
        c.tweak(f.s);
        f.input(c.input);
        expect_stop([&] { f.define(); });
        // The listing is read after the stop, so the message has to be written there before the
        // run ends.
        EXPECT_TRUE(f.listed(c.message));
    }
}

// Fixes the order of the messages: layer 1, code 43, first switches wetting off with a warning,
// and only then does the mix with code 3 stop the run.
TEST(Bcf4Define, ErrorsOfAPseudoSoilLayerFollowTheWettingWarning) {
    Bcf4Fixture f;
    f.grid(2, 1, 2);
    f.input(fields({"0", "0", "0", "1"}) + "43 3\n");
    expect_stop([&] { f.define(); });
    const std::vector<std::string> lines = f.listing();
    auto find = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    };
    const int warning = find(" WARNING - IWDFLG MADE INACTIVE FOR LAYAVG=40");
    const int message = find(" VARIABLY SATURATED FLOW OPTION IS USED FOR   1 LAYERS");
    // This has to be an assertion that ends the test. A missing warning gives -1, and any message
    // found would then pass the order check below.
    ASSERT_GE(warning, 0);
    EXPECT_GT(message, warning);
    // The bounds-checked at turns a message that is the last line into an exception instead of a
    // read past the end.
    EXPECT_EQ(lines.at(static_cast<std::size_t>(message) + 1),
              " *** WARNING: IF VARIABLY SATURATED FLOW OPTION IS USED, ALL MODEL LAYERS MUST BE SIMULATED USING ");
}

// The largest layer count accepted; 1000 is refused among the input errors above.
TEST(Bcf4Define, NineHundredNinetyNineLayersPass) {
    Bcf4Fixture f;
    f.grid(1, 1, 999);
    std::string codes;
    // A record holds 40 codes of two characters, so the line breaks after every 40th layer. The
    // 999 codes fill 24 records and leave 39 codes for the last, which the newline added below
    // closes.
    for (int k = 1; k <= 999; ++k) codes += (k % 40 == 0) ? " 0\n" : " 0";
    f.input(fields({"1"}) + codes + "\n");
    f.define();
    EXPECT_EQ(f.s.LAYCON[998], 0);
    EXPECT_EQ(f.s.LAYER_CONVERTIBLE_FLAG[998], 0);
}

// These failures are reported on standard output, not in the listing. The empty input fails at the
// option record; in the other, layer 1 reads its code 0 and layer 2 finds an x where an integer
// belongs.
TEST(Bcf4Define, ReadFailuresReportOnTheConsole) {
    struct Case {
        const char* input;
        const char* console;
    } cases[] = {
        {"", " Error: End of the file"},
        {"         1\n 0 x\n", " Error: In reading the input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        Bcf4Fixture f;
        f.grid(1, 1, 2);
        f.input(c.input);
        // Capture starts just before define and is ended in each pass by fetching the text, since
        // GoogleTest allows only one active capture of standard output.
        testing::internal::CaptureStdout();
        expect_stop([&] { f.define(); });
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.console), std::string::npos);
    }
}

TEST(Bcf4Define, FreeFormIntegerWrittenAsARealStopsInTheParser) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.s.FREE_FORMAT_FLAG = 1;
    f.input("1.5 0\n0\n");
    expect_stop([&] { f.define(); });
    // The listing must show the offending word itself, so that the user can find it in the input.
    EXPECT_TRUE(f.listed("1.5"));
}

// A steady definition reserves no storage, so a later transient period would have no storage
// arrays to work with. The check compares the period's ISS with how the flow was defined: 1
// passes, 0 stops and names the period in KPER.
TEST(Bcf4Define, TransientPeriodAfterSteadyDefinitionStops) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.input(fields({"1"}) + " 0\n");
    f.define();
    f.s.ISS = 1;
    refuse_transient_period_without_storage(f.s);   // a steady period is fine
    f.s.ISS = 0;
    f.s.KPER = 2;
    expect_stop([&] { refuse_transient_period_without_storage(f.s); });
    EXPECT_TRUE(f.listed(" TRANSIENT STRESS PERIOD     2 IS NOT ALLOWED"));
}

}  // namespace
}  // namespace pelorin
