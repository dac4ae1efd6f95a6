// Define step of the basic transport package: the layout of the column
// model by hand count, the defaults and forced values of the option
// records, the density records, and the stops on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "transport/tra1_fixture.hpp"

namespace pelorin {
namespace {

using test::expect_stop;
using test::fields;
using test::find_block;
using test::joined;
using test::record3;
using test::Record1;
using test::Tra1Fixture;

// A count as (1X,I8) writes it.
std::string i8(int n) {
    // Works for up to eight characters, a minus sign included; a longer number would wrap the
    // unsigned width and std::string would throw. 603 gives six blanks and then the digits.
    const std::string digits = std::to_string(n);
    return " " + std::string(8 - digits.size(), ' ') + digits;
}

TEST(Tra1Allocate, ColumnModelLayoutFollowsTheHandCount) {
    // N = NODES = 201, one species, MXITERC 1, steady, own elevations.
    Tra1Fixture f;
    f.grid(201, 1, 1);
    f.s.iunit(slots::HCN) = 24;
    f.input(Record1{}.text() + record3());
    // Taken before define() so that the expected starts hold wherever the free space begins.
    const int a = f.s.ws.X_NEXT_FREE;
    f.define();
    const TransportPackage& p = f.p;
    const SharedData& s = f.s;
    // The total runs from CONC to the end of TRANSPORT_BOTTOM, 1925 + 201. The HCN block comes
    // after it and has its own count, 3 x 201 = 603.
    EXPECT_EQ(p.elements_reserved, 2126);
    EXPECT_EQ(p.HCN_CONC_LENGTH, 603);
    struct Start {
        const char* name;
        int at, expected;
    };
    // Equal starts mean that an array is empty or shares the storage there. Concentrations take
    // two elements a node, 2 x 201 = 402; porosity and dispersivity take one. NAPL_WORK lies on
    // CONC_WORK, the old porosity on the porosity because the run is steady, and the three other
    // dispersivities on DISP_LONG. The iteration record takes 1 + 3 elements at MXITERC 1, from a
    // + 1612 to a + 1616.
    const std::vector<Start> starts = {
        {"CONC", s.CONC_AT, a},
        {"CONC_OLD", p.CONC_OLD_AT, a + 402},
        {"CONC_WORK", p.CONC_WORK_AT, a + 804},
        {"NAPL_WORK", p.NAPL_WORK_AT, a + 804},
        {"POROSITY", p.POROSITY_AT, a + 1206},
        {"POROSITY_OLD", p.POROSITY_OLD_AT, a + 1206},
        {"SORPTION_FACTOR", p.SORPTION_FACTOR_AT, a + 1407},
        {"DUAL_RATE", p.DUAL_RATE_AT, a},
        {"CONC_IMMOBILE", p.CONC_IMMOBILE_AT, a},
        {"SORPTION_FACTOR_IMMOBILE", p.SORPTION_FACTOR_IMMOBILE_AT, a},
        {"DISP_LONG", p.DISP_LONG_AT, a + 1408},
        {"DISP_TRANS", p.DISP_TRANS_AT, a + 1408},
        {"DISP_VTRANS", p.DISP_VTRANS_AT, a + 1408},
        {"DISP_VLONG", p.DISP_VLONG_AT, a + 1408},
        {"CONC_PREV_ITER", p.CONC_PREV_ITER_AT, a + 1609},
        {"FREUNDLICH_EXP", p.FREUNDLICH_EXP_AT, a + 1609},
        {"DECAY_WATER", p.DECAY_WATER_AT, a + 1609},
        {"DECAY_SOIL", p.DECAY_SOIL_AT, a + 1610},
        {"DECAY_INACTIVE", p.DECAY_INACTIVE_AT, a + 1610},
        {"DECAY_NAPL", p.DECAY_NAPL_AT, a + 1610},
        {"DIFFUSION", p.DIFFUSION_AT, a + 1611},
        {"ITER_MAX_CHANGE", p.ITER_MAX_CHANGE_AT, a + 1612},
        {"ITER_MAX_CHANGE_LOC", p.ITER_MAX_CHANGE_LOC_AT, a + 1613},
        {"ITER_MAX_CHANGE_OLF", p.ITER_MAX_CHANGE_OLF_AT, a + 1616},
        {"SPECIES_MASS_TERMS", p.SPECIES_MASS_TERMS_AT, a + 1616},
        {"SPECIES_MASS_DUAL_TERMS", p.SPECIES_MASS_DUAL_TERMS_AT, a + 1616 + 92},
        {"SPECIES_MASS_LAST_TERMS", p.SPECIES_MASS_LAST_TERMS_AT, a + 1616 + 92},
        {"TRANSPORT_TOP", s.TRANSPORT_TOP_AT, a + 1724},
        {"TRANSPORT_BOTTOM", s.TRANSPORT_BOTTOM_AT, a + 1925},
        {"KGW", p.KGW_AT, a + 1611},
        {"DIFFUSION_INACTIVE", p.DIFFUSION_INACTIVE_AT, a + 1611},
        {"KNW", p.KNW_AT, a + 1611},
        {"OUTER_MAX_CHANGE", p.OUTER_MAX_CHANGE_AT, a + 1612},
        {"PARENT_COUNT", p.PARENT_COUNT_AT, a + 2126},
        {"DENSITY_SPECIES_REF", s.DENSITY_SPECIES_REF_AT, a + 2126},
        {"HCN_CONC", p.HCN_CONC_AT, a + 2126},
        {"SPECIES_MASS_RECORD", p.SPECIES_MASS_RECORD_AT, a + 2729},
    };
    for (const Start& st : starts) EXPECT_EQ(st.at, st.expected) << st.name;
    // SPECIES_MASS_RECORD takes four elements after the HCN block, 2729 + 4. The last total in the
    // listing is a + 2728, so it leaves them out.
    EXPECT_EQ(s.ws.X_NEXT_FREE, a + 2733);
    EXPECT_EQ(p.CONC_STRIDE, 402);
    EXPECT_EQ(p.DECAY_WATER_LD, 1);
    EXPECT_EQ(p.DECAY_PHASE_LD, 1);
    EXPECT_EQ(p.CONC_PREV_ITER_LENGTH, 0);
    EXPECT_EQ(p.FREUNDLICH_EXP_LENGTH, 0);
    // The NAPL cell arrays share the flow package's BOTTOM without NAPL:
    // their views are empty, so that nothing (a restart record) writes there.
    EXPECT_EQ(p.NAPL_SAT_AT, s.BOTTOM_AT);
    EXPECT_EQ(p.NAPL_SAT(f.s).size(), 0u);
    EXPECT_EQ(p.NAPL_SAT_OLD(f.s).size(), 0u);
    std::vector<std::string> lst = f.listing();
    // The used total is the last index taken, one below the next free one: a + 2126 - 1.
    const int at = find_block(lst, {"", "     2126 ELEMENTS IN X ARRAY ARE USED FOR TRANSPORT",
                                    i8(a + 2125) + " ELEMENTS OF X ARRAY USED",
                                    "      603 ELEMENTS IN X ARRAY ARE RESERVED FOR HCN PACKAGE",
                                    i8(a + 2728) + " ELEMENTS OF X ARRAY USED"});
    EXPECT_GE(at, 0) << joined(lst);
    EXPECT_EQ(lst.front(), " TRA1 -- TRANSPORT PACKAGE, VERSION 1.0, 1/26/96 INPUT READ FROM UNIT 17");
}

// ---------------------------------------------------------------- defaults and forced values

struct OptionCase {
    const char* name;
    Record1 record1;
    std::string middle;      // records between record 1 and record 3 (density record)
    std::string record3;
    // 1 is a steady run, 0 a transient one.
    int iss;
    // Called after define() and allocate(), so it may look at starts, view sizes and the listing.
    std::function<void(Tra1Fixture&)> check;
};

// The cases share one grid of 2 x 1 x 2 cells and two overland nodes. A start that lies 6 further
// on therefore means one value for each node, and 4 means the cells only.
TEST(Tra1Allocate, DefaultsAndForcedValues) {
    const std::string reset = "     +++++ MXITERC RESET TO 1 DUE TO LINEAR RETARDATION";
    const std::string density_record = fields({"1.025", "0", "0", "0.0", "0", "0", "0", "1.0"});
    const std::vector<OptionCase> cases = {
        {"NSPECI 0 runs one species without chain decay", Record1{.NSPECI = 0, .ICHAIN = 2}, "", record3(), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.s.NSPECI, 1);
             EXPECT_EQ(f.p.ICHAIN, 0);
             EXPECT_TRUE(f.listed("     NUMBER OF COMPONENT SPECIES MODELED .....(NSPECI) =          1"));
             EXPECT_TRUE(f.listed("     INDEX OF CHAIN DECAY CONDITIONS..........(ICHAIN) =          0"));
         }},
        {"ILAMWS 5 is 0 and keeps the decay on soil", Record1{.ILAMWS = 5}, "", record3(), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.p.ILAMWS, 0);
             EXPECT_TRUE(f.listed("     DECAY ON SOIL SAME AS DECAY IN WATER.....(ILAMWS) =          0"));
             EXPECT_EQ(f.p.DECAY_SOIL_AT, f.p.DECAY_WATER_AT + 1);
             EXPECT_EQ(f.p.DECAY_SOIL(f.s).size(), 1u);
         }},
        {"ILAMWS 1 reserves no decay on soil", Record1{.ILAMWS = 1}, "", record3(), 1,
         [](Tra1Fixture& f) {
             // With nothing reserved, DECAY_SOIL starts where DIFFUSION does, and both leading
             // dimensions are 0 where the column model has a DECAY_PHASE_LD of 1.
             EXPECT_EQ(f.p.DECAY_SOIL_AT, f.p.DIFFUSION_AT);
             EXPECT_EQ(f.p.DECAY_SOIL_LD, 0);
             EXPECT_EQ(f.p.DECAY_PHASE_LD, 0);
         }},
        {"linear retardation resets MXITERC", Record1{.LINR = 1}, "", record3("1.0E-8", 10), 1,
         [reset](Tra1Fixture& f) {
             EXPECT_EQ(f.p.MXITERC, 1);
             EXPECT_TRUE(f.listed(reset));
             // The reset from 10 to 1 has to come before the layout: the iteration record is one
             // element long here, not ten.
             EXPECT_EQ(f.p.ITER_MAX_CHANGE_LOC_AT, f.p.ITER_MAX_CHANGE_AT + 1);
         }},
        {"cross dispersion keeps MXITERC and drops the cuts at THETRD 0.5", Record1{.LINR = 1}, "",
         record3("1.0E-8", 10, 5, "0.5", 0, 1), 1,
         [reset](Tra1Fixture& f) {
             EXPECT_EQ(f.p.MXITERC, 10);
             // NNOTCV is read as 5 and dropped to 0 by cross dispersion at THETRD 0.5; the next
             // case has THETRD 0.4 and keeps the 2 it reads.
             EXPECT_EQ(f.p.NNOTCV, 0);
             EXPECT_FALSE(f.listed(reset));
             EXPECT_EQ(f.p.CONC_PREV_ITER_LENGTH, 6);   // ICROSS 1 keeps the previous iterate of all 6 nodes
         }},
        {"cross dispersion keeps the cuts at THETRD 0.4", Record1{}, "", record3("1.0E-8", 1, 2, "0.4", 0, 1), 1,
         [](Tra1Fixture& f) { EXPECT_EQ(f.p.NNOTCV, 2); }},
        {"van Leer raises NNOTCV to 5", Record1{.IACLVL = 2}, "", record3("1.0E-8", 3, 2), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.p.NNOTCV, 5);
             EXPECT_EQ(f.p.MXITERC, 3);
             EXPECT_EQ(f.p.CONC_PREV_ITER_LENGTH, 6);
         }},
        {"CCLOSE 0 and the density closure 0 become 1e-18", Record1{.NDENS = 1}, density_record, record3("0.0"), 0,
         [](Tra1Fixture& f) {
             // Both closures are read as 0.0 and replaced. They are stored as floats, so the
             // expected values need the f suffix; a double 1e-18 would not compare equal.
             EXPECT_EQ(f.p.CCLOSE, 1e-18f);
             EXPECT_EQ(f.p.DENSITY_CONC_CLOSE, 1e-18f);
             EXPECT_EQ(f.s.IMOVEON, 0);   // transient
             EXPECT_NE(f.p.POROSITY_OLD_AT, f.p.POROSITY_AT);
             EXPECT_FLOAT_EQ(f.s.RFRESH, 1.025f);
             EXPECT_EQ(f.s.DENSITY_SPECIES_REF().size(), 3u);
             EXPECT_EQ(f.p.HEAD_INFLOW_FLAG(f.s).size(), 6u);
         }},
        {"a steady run shares the old porosity and moves on", Record1{.NDENS = 1}, density_record, record3(), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.s.IMOVEON, 1);
             EXPECT_EQ(f.p.POROSITY_OLD_AT, f.p.POROSITY_AT);
         }},
        {"SDEL1 starts unset in every cell", Record1{}, "", record3(), 1,
         [](Tra1Fixture& f) { EXPECT_EQ(f.p.SDEL1, std::vector<double>(4, -1.0e10)); }},
        {"IDISP 0 gives storage to DISP_LONG only", Record1{.IDISP = 0}, "", record3(), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.p.DISP_TRANS_AT, f.p.DISP_LONG_AT);
             EXPECT_EQ(f.p.DISP_VTRANS_AT, f.p.DISP_LONG_AT);
             EXPECT_EQ(f.p.DISP_VLONG_AT, f.p.DISP_LONG_AT);
             EXPECT_EQ(f.p.DECAY_WATER_AT, f.p.DISP_LONG_AT + 6);   // N = 4 cells + 2 overland nodes
         }},
        {"IDISP 1 shares the vertical transverse with the transverse", Record1{.IDISP = 1}, "", record3(), 1,
         [](Tra1Fixture& f) {
             EXPECT_EQ(f.p.DISP_TRANS_AT, f.p.DISP_LONG_AT + 6);
             EXPECT_EQ(f.p.DISP_VTRANS_AT, f.p.DISP_TRANS_AT);
         }},
        {"IDISP 3 gives DISP_VLONG the cells only", Record1{.IDISP = 3}, "", record3(), 1,
         [](Tra1Fixture& f) {
             // DISP_VTRANS has 6 values of its own, where IDISP 1 lets it share. From DISP_TRANS
             // to DECAY_WATER that makes 6 + 6 + 4 = 16 elements.
             EXPECT_EQ(f.p.DISP_VTRANS_AT, f.p.DISP_TRANS_AT + 6);
             EXPECT_EQ(f.p.DISP_VLONG_AT, f.p.DISP_VTRANS_AT + 6);
             EXPECT_EQ(f.p.DECAY_WATER_AT, f.p.DISP_VLONG_AT + 4);
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tra1Fixture f;
        f.grid(2, 1, 2, 2);
        f.input(c.record1.text() + c.middle + c.record3);
        // ISS goes in before define(), which decides by it whether the old porosity gets storage
        // of its own.
        f.s.ISS = c.iss;
        f.define();
        f.allocate();
        c.check(f);
    }
}

TEST(Tra1Allocate, ModelsOfAirPhaseAndUnconfinedAdsorption) {
    // Air as the active phase: IUNCAD is echoed as read, then cleared; K_gw
    // has storage of its own without partitioning.
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.s.SOIL_FUNCTION_CODE = 11;
    // Index 0 is the grid's only layer, so this one entry makes every layer pseudo-soil.
    f.s.LAYAVG[0] = 40;
    f.input(Record1{.IUNCAD = 1}.text() + record3());
    f.define();
    EXPECT_TRUE(f.listed("     INDEX OF UNCONFINED ADSORPTION...........(IUNCAD) =          1"));
    // The listing shows the 1 that was read while the stored value is 0, so the echo does not tell
    // which value the run uses.
    EXPECT_EQ(f.p.IUNCAD, 0);
    EXPECT_NE(f.p.KGW_AT, f.p.DIFFUSION_AT);
    EXPECT_EQ(f.p.DIFFUSION_INACTIVE_AT, f.p.DIFFUSION_AT);
    // Every layer pseudo-soil: the flow package's elevations serve.
    EXPECT_EQ(f.p.OWN_ELEVATIONS, 0);
    // The starts are shared, so a write through the transport elevations would change the flow
    // package's. The column model instead counts 2 x 201 elements of its own.
    EXPECT_EQ(f.s.TRANSPORT_TOP_AT, f.s.TOP_AT);
    EXPECT_EQ(f.s.TRANSPORT_BOTTOM_AT, f.s.BOTTOM_AT);
}

TEST(Tra1Allocate, NaplRunReadsItsRecordsAndEndsWithTheElementCounts) {
    // IEQPART 2 with air active: the NAPL record, no constants record, then
    // the weighting record of IACLVL -1 and record 3.
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.s.SOIL_FUNCTION_CODE = 11;
    f.s.ISS = 0;
    // The third value is MXOUTIT: the 0 here is echoed as 1, while the 3 of the next test stays 3.
    const std::string napl = fields({"1.0E-4", "0", "0", "1", "0.0", "1", "0.0", "0.0", "0.0"});
    f.input(Record1{.IACLVL = -1, .IEQPART = 2}.text() + napl + fields({"0.5", "0.6", "0.7"}) +
            record3("1.0E-8", 1, 2, "0.5", 0, 1));
    f.define();
    // Copied before allocate(), so the checks on the last lines below see the listing as define()
    // left it.
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {"        COMPRESSIBILITY OF NAPL PHASE..........(COMPNAPL) = 0.100000E-03",
                               "        MAXIMUM NUMBER OF FLASH ITERATIONS.....(NITFLASH) =          1",
                               "        NUMBER OF OUTER TRANSPORT ITERATIONS....(MXOUTIT) =          1"}),
              0)
        << joined(lst);
    EXPECT_EQ(f.p.SNCLOSE, 1e-4f);
    EXPECT_EQ(f.p.FLASH_RELFAC, 1e-30);   // IDENSAV 1
    EXPECT_EQ(f.p.FLASHVCH, 0.2);
    EXPECT_EQ(f.p.FLASHTOL, 1e-10);
    EXPECT_FLOAT_EQ(f.p.ALFY, 0.6f);
    EXPECT_TRUE(f.listed("     UPSTREAM WEIGHTING FACTORS:  ALFX =   0.5000         ALFY =   0.6000         ALFZ =   0.7000"));
    // Record 3 reads NNOTCV 2 and THETRD 0.5. Without NAPL the same THETRD drops the value to 0 in
    // the option cases; here it ends at 5.
    EXPECT_EQ(f.p.NNOTCV, 5);   // cross dispersion with NAPL keeps the cuts
    EXPECT_EQ(f.p.NAPL_WORK_AT, f.p.CONC_WORK_AT);   // fewer than 3 iterations
    f.allocate();
    EXPECT_EQ(f.p.NAPL_SAT(f.s).size(), 2u);
    // The listing ends with a blank, the transport count and the used total; no HCN count follows
    // as it does in the column model.
    EXPECT_EQ(lst[lst.size() - 3], "");
    EXPECT_NE(lst[lst.size() - 2].find(" ELEMENTS IN X ARRAY ARE USED FOR TRANSPORT"), std::string::npos);
}

TEST(Tra1Allocate, WaterActiveNaplRunReadsTheConstantsRecord) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    // SOIL_FUNCTION_CODE stays as the fixture sets it, with water active, and a constants record
    // then follows the NAPL record. Of its six values the first lands in RHOWP and the last in
    // GRAV.
    const std::string napl = fields({"0.0", "0", "3", "1", "0.0", "0", "0.0", "0.0", "0.0"});
    const std::string constants = fields({"1000.0", "1.2", "4.4E-10", "1.0", "101325.0", "9.81"});
    f.input(Record1{.IEQPART = 2}.text() + napl + constants + record3());
    f.define();
    EXPECT_FLOAT_EQ(f.s.RHOWP, 1000.0f);
    EXPECT_FLOAT_EQ(f.s.GRAV, 9.81f);
    EXPECT_EQ(f.p.MXOUTIT, 3);
    EXPECT_EQ(f.p.FLASH_RELFAC, 0.2);   // IDENSAV 0
    EXPECT_TRUE(f.listed("        GRAVITATIONAL ACCELERATION:         9.81000"));
    f.allocate();
    EXPECT_EQ(f.p.OUTER_MAX_CHANGE(f.s).size(), 3u);
}

TEST(Tra1Allocate, DensityRecordsOfAGridWithoutSurfaceNodes) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    // MXITER has to be set before the density storage is reserved, as it gives the size: 7 + 3 x 7
    // = 28 elements.
    f.s.MXITER = 7;
    f.input(Record1{.NDENS = 1}.text() + fields({"1.0", "0", "1", "1.0E-6", "0", "1", "2", "1.5"}) + record3());
    f.define();
    EXPECT_EQ(f.s.ISWAB, 1);
    EXPECT_EQ(f.s.KEFFECT, 2);
    EXPECT_TRUE(f.listed("     REFERENCE FRESHWATER VISCOSITY ...........(EMUO) =  1.50000"));
    // Measured after define(), so the difference is what TRA1_DENSITY_ALLOCATE alone takes.
    const int before = f.s.ws.X_NEXT_FREE;
    TRA1_DENSITY_ALLOCATE(f.s, f.p);
    EXPECT_EQ(f.s.ws.X_NEXT_FREE - before, 28);
    EXPECT_EQ(f.p.DENS_MAX_CHANGE_AT, before);
    EXPECT_EQ(f.p.DENS_MAX_CHANGE_LOC_AT, before + 7);
    // Without overland or channel nodes their arrays take no part of the 28 elements. The start is
    // then a plain 1, not the next free element, and does not mark a place of their own.
    EXPECT_EQ(f.p.DENS_MAX_CHANGE_OLF_AT, 1);
    EXPECT_EQ(f.p.DENS_MAX_CHANGE_CHF_LOC_AT, 1);
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {"", "       28 ELEMENTS IN X ARRAY ARE USED FOR DENSITY FLOW",
                               i8(before + 27) + " ELEMENTS OF X ARRAY USED"}),
              0)
        << joined(lst);
}

// ---------------------------------------------------------------- stops

// Option codes outside their listed values are refused after the echo of
// their record, naming the file and the line.
TEST(Tra1Allocate, OptionCodesOutsideTheirValuesAreRefusedAfterTheEcho) {
    struct Case {
        const char* what;
        std::string input;
        std::string last_echo;   // the listing line before the refusal
        std::string refusal;   // after the file's name
    };
    // The last echo lines of record 1 and record 3. Finding one right before the refusal shows
    // that the record was printed to its end and that nothing came between.
    const std::string record1_end = "     INDEX OF UNCONFINED ADSORPTION...........(IUNCAD) =          0";
    const std::string record3_end = "              = 4 SATURATION IN EXTRA SPACE READ AS INPUT";
    const Case cases[] = {
        {"IDISP 4", Record1{.IDISP = 4}.text() + record3(), record1_end,
         ", line 1: IDISP IS 4; IT MUST BE 0, 1, 2 OR 3"},
        {"IDISP -1", Record1{.IDISP = -1}.text() + record3(), record1_end,
         ", line 1: IDISP IS -1; IT MUST BE 0, 1, 2 OR 3"},
        {"LINR 3", Record1{.LINR = 3}.text() + record3(), record1_end,
         ", line 1: LINR IS 3; IT MUST BE 0, 1 OR 2"},
        {"IDCYTP 2", Record1{.IDCYTP = 2}.text() + record3(), record1_end,
         ", line 1: IDCYTP IS 2; IT MUST BE 0 OR 1"},
        {"IEQPART 3", Record1{.IEQPART = 3}.text() + record3(), record1_end,
         ", line 1: IEQPART IS 3; IT MUST BE 0, 1 OR 2"},
        {"negative THETRD", Record1{}.text() + record3("1.0E-8", 1, 5, "-0.5"), record3_end,
         ", line 2: THETRD IS -0.5; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tra1Fixture f;
        f.grid(2, 1, 1);
        f.input(c.input);
        expect_stop([&] { f.define(); });
        const std::vector<std::string> lst = f.listing();
        // Ends the case if the listing is too short: size() - 2 is unsigned and would wrap.
        ASSERT_GE(lst.size(), 2u);
        EXPECT_EQ(lst[lst.size() - 2], c.last_echo);
        EXPECT_EQ(lst.back(), " File " + f.path("model.btn").string() + c.refusal);
    }
}

TEST(Tra1Allocate, UnreadableRecordsStopWithTheConsoleLineAndTheRecordNamed) {
    struct Case {
        const char* name;
        std::string text;
        const char* console;
        const char* listing;
        std::vector<std::string> place;  // the place of the failed read, after " File <name>"
    };
    // Each value has ten columns, so the x is value 2 in columns 11-20. NDENS 1 makes the reader
    // expect a density record after record 1, so a file of one line ends too early there.
    const std::vector<Case> cases = {
        {"truncated after record 1", Record1{}.text(), " Error: End of the file",
         " ERROR READING RECORD 3 OF THE BTN FILE",
         {" ended after line 1, while reading a record of format (2G10.4,2I10,G10.4,4I10)"}},
        {"a letter in record 1", fields({"0", "x"}) + record3(), " Error: In reading the input file",
         " ERROR READING RECORD 1 OF THE BTN FILE",
         {", line 1:", "          0         x",
          " The read needs 10 values, each in its own columns: 1 was read, and value 2, columns 11-20, does not read; "
          "the line holds 2 words"}},
        {"density record missing", Record1{.NDENS = 1}.text(), " Error: End of the file",
         " ERROR READING THE DENSITY RECORD OF THE BTN FILE",
         {" ended after line 1, while reading a record of format (F10.3,2I10,F10.3,3I10,F10.3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tra1Fixture f;
        f.grid(2, 1, 1);
        f.input(c.text);
        const std::string console = expect_stop([&] { f.define(); });
        EXPECT_NE(console.find(c.console), std::string::npos) << console;
        // The package's line, then the console's message and the place of the read.
        std::vector<std::string> last{c.listing, c.console, " File " + f.path("model.btn").string() + c.place[0]};
        // place[0] is already joined to the file name above, so the rest starts at the second
        // element. A truncated file gives 3 expected lines in all, the letter 5.
        last.insert(last.end(), c.place.begin() + 1, c.place.end());
        const std::vector<std::string> lst = f.listing();
        // The range below counts back from the end; with a shorter listing it would start before
        // the first line.
        ASSERT_GE(lst.size(), last.size());
        EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<std::ptrdiff_t>(last.size()), lst.end()), last);
    }
}

TEST(Tra1Allocate, FailedAllocationOfTheExtraSpaceSaturationStops) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.input(Record1{}.text() + record3());
    // The hook has to be in place before define(). It refuses this one name and lets other
    // allocations through, which ties the stop to SDEL1.
    f.p.allocation_fails = [](std::string_view name) { return name == "SDEL1"; };
    expect_stop([&] { f.define(); });
    EXPECT_EQ(f.listing().back(), " allocating SDEL1 failed");
}

TEST(Tra1Allocate, OpenOnAUnitAlreadyUsedStopsAsTheOpenerDoes) {
    // The BTN unit is not connected yet but was handed out before.
    Tra1Fixture f;
    f.grid(2, 1, 1);
    // The unit counts as used through this list alone; no input() call has given it a file.
    f.s.UNITLIST = {Tra1Fixture::BTN_UNIT};
    expect_stop([&] { f.define(); });
    EXPECT_TRUE(f.listed("IS ALREADY USED.  STOPPING!")) << joined(f.listing());
}

TEST(Tra1Allocate, MassFluxFileIsOpenedOnItsUnit) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.s.START_MODE = 3;
    f.s.BASE_NAME = f.path("run").string();
    // The length is kept apart from the string and has to be set to match it.
    f.s.BASE_NAME_LENGTH = static_cast<int>(f.s.BASE_NAME.size());
    // The 50 is the unit for the cell-by-cell mass fluxes: the listing line names it, and define()
    // has to leave it connected.
    f.input(Record1{}.text() + record3("1.0E-8", 1, 5, "0.5", 50));
    f.define();
    EXPECT_TRUE(f.listed("                            CELL-BY-CELL MASS FLUXES WILL BE RECORDED ON UNIT 50"));
    EXPECT_TRUE(fio::is_connected(50));
}

}  // namespace
}  // namespace pelorin
