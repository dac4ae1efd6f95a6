// Read step of the basic transport package: the conversions of the cell
// properties, the species columns, the dual-domain and NAPL state, the
// chain-decay records, the arrays that share storage, and the refusals of
// values that later divide.
#include <gtest/gtest.h>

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
using test::layer_constant;
using test::plain_static_input;
using test::record3;
using test::Record1;
using test::Tra1Fixture;

// Each record passed in carries its own line end, so the copies become separate lines of the
// input; times 0 gives an empty string.
std::string repeat(const std::string& record, int times) {
    std::string t;
    for (int i = 0; i < times; ++i) t += record;
    return t;
}

TEST(Tra1ReadStatic, SorptionDecayAndInitialConcentrationsOfTwoSpecies) {
    // Two layers of two cells (NODES 4) and two overland nodes (N 6).
    // Bulk density 1.5 and 2.0 by layer; Kd of species 1 2.0 and 3.0 by
    // layer, of species 2 4.0; decay constants differ by layer.
    Tra1Fixture f;
    // The third argument is the layer count and the fourth the overland nodes, so a species column
    // holds 4 cells followed by 2 overland values, and species 2 starts at index 7.
    f.grid(2, 1, 2, 2);
    // The reader takes records by position. The elevations come as the bottoms of both layers (5,
    // 0), then the tops (10, 5). Dispersivity, porosity and bulk density follow by layer, then one
    // diffusion value per species. Each species block is Kd, two decay constants and the initial
    // concentration, again by layer.
    const std::string input =
        Record1{.LINR = 1, .NSPECI = 2}.text() + record3() +
        "CONSTANT 5.0\nCONSTANT 0.0\nCONSTANT 10.0\nCONSTANT 5.0\n" + repeat("CONSTANT 1.0\n", 2) +
        repeat("CONSTANT 0.3\n", 2) + "CONSTANT 1.5\nCONSTANT 2.0\n" + fields({"0.1", "0.2"}) +
        // species 1
        "CONSTANT 2.0\nCONSTANT 3.0\n" + layer_constant("0.5") + layer_constant("0.9") + layer_constant("0.25") +
        layer_constant("0.75") + "CONSTANT 1.0\nCONSTANT 2.0\n" +
        // species 2
        "CONSTANT 4.0\nCONSTANT 4.0\n" + layer_constant("0.125") + layer_constant("0.5") +
        layer_constant("0.0625") + layer_constant("0.5") + "CONSTANT 3.0\nCONSTANT 4.0\n";
    f.input(input);
    // A value other than 0, so that the check further down shows the read step resetting it.
    f.s.PREVIOUS_DELT = 5.0f;
    f.define_and_read();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    // Each factor is bulk density times Kd of the cell's layer: species 1 has 1.5 * 2.0 = 3.0 and
    // 2.0 * 3.0 = 6.0, species 2 has 1.5 * 4.0 = 6.0 and 2.0 * 4.0 = 8.0. The two overland values
    // of each species stay 0.
    const std::vector<float> sorption = {3.0f, 3.0f, 6.0f, 6.0f, 0.0f, 0.0f, 6.0f, 6.0f, 8.0f, 8.0f, 0.0f, 0.0f};
    const View<float> kappa = p.SORPTION_FACTOR(s);
    // The size has to match before the loop indexes by it; ASSERT ends the test here, where EXPECT
    // would go on into the loop.
    ASSERT_EQ(kappa.size(), sorption.size());
    for (std::size_t i = 1; i <= sorption.size(); ++i) EXPECT_FLOAT_EQ(kappa(i), sorption[i - 1]) << i;
    // One rate per species, from layer 1.
    EXPECT_FLOAT_EQ(p.DECAY_WATER(s)(1), 0.5f);
    EXPECT_FLOAT_EQ(p.DECAY_WATER(s)(2), 0.125f);
    EXPECT_FLOAT_EQ(p.DECAY_SOIL(s)(1), 0.25f);
    EXPECT_FLOAT_EQ(p.DECAY_SOIL(s)(2), 0.0625f);
    // Species 2's cells are in its own column of N values.
    const std::vector<double> conc = {1, 1, 2, 2, 0, 0, 3, 3, 4, 4, 0, 0};
    // The current and the old concentrations must both start from the values read, overland nodes
    // at 0 included.
    for (std::size_t i = 1; i <= conc.size(); ++i) {
        EXPECT_EQ(s.CONC().get(i), conc[i - 1]) << i;
        EXPECT_EQ(p.CONC_OLD(s).get(i), conc[i - 1]) << i;
    }
    // Node 3 of species 2 is element (2 - 1) * 6 + 3 = 9 of the flat array, the first cell of
    // layer 2.
    EXPECT_EQ(s.conc(3, 2), 4.0);
    // Cell 3 is the first cell of layer 2 and its top equals the bottom of layer 1. Reading tops
    // before bottoms would give 0 here.
    EXPECT_FLOAT_EQ(s.TRANSPORT_TOP()(3), 5.0f);
    EXPECT_FLOAT_EQ(s.TRANSPORT_BOTTOM()(1), 5.0f);
    EXPECT_EQ(s.PREVIOUS_DELT, 0.0f);
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {"", "                                 THE FOLLOWING PROPERTIES ARE READ FOR COMPONENT  2",
                               "                                 --------------------------------------------------"}),
              0);
    // The listing shows the rate of both layers, although the stored rate of species 2 is the
    // 0.125 of layer 1.
    EXPECT_GE(find_block(lst, {"", "", " DECAY IN ACTVE PHASE     =  0.1250000     FOR LAYER   1", "",
                               " DECAY IN ACTVE PHASE     =  0.5000000     FOR LAYER   2"}),
              0)
        << joined(lst);
}

// Each check writes through one array after the read step and looks through the other. A copy made
// while reading would still hold the value read, so only common storage passes.
TEST(Tra1ReadStatic, ArraysThatShareStorageSeeEachOthersValues) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.input(Record1{}.text() + record3() + plain_static_input());
    f.define_and_read();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    // IDISP 0: the transverse dispersivities are the longitudinal one.
    p.DISP_LONG(s)(2) = 7.0f;
    EXPECT_EQ(p.DISP_TRANS(s)(2), 7.0f);
    EXPECT_EQ(p.DISP_VTRANS(s)(2), 7.0f);
    EXPECT_EQ(p.DISP_VLONG(s)(2), 7.0f);
    // Without partitioning the inactive-phase diffusion and K_gw are the diffusion.
    p.DIFFUSION(s)(1) = 0.125f;
    EXPECT_EQ(p.DIFFUSION_INACTIVE(s)(1), 0.125f);
    EXPECT_EQ(p.KGW(s)(1), 0.125f);
    // Steady: the old porosity is the porosity.
    p.POROSITY(s)(1) = 0.4f;
    EXPECT_EQ(p.POROSITY_OLD(s)(1), 0.4f);
    // IDISP 1 shares the vertical transverse with the transverse dispersivity.
    Tra1Fixture g;
    // A second fixture is needed because IDISP decides in the define and read steps which arrays
    // are separate.
    g.grid(2, 1, 1);
    // With IDISP 1 a transverse dispersivity record (0.5) follows the longitudinal one (1.0);
    // porosity 0.25 and the diffusion come after them.
    g.input(Record1{.IDISP = 1}.text() + record3() + "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.5\n" +
            "CONSTANT 0.25\n" + fields({"0.0"}) + layer_constant("0.0") + layer_constant("0.0") + "CONSTANT 0.0\n");
    g.define_and_read();
    // The vertical transverse value comes from the 0.5 record while the longitudinal one keeps its
    // own 1.0, so the two no longer share storage as they do with IDISP 0.
    EXPECT_EQ(g.p.DISP_VTRANS(g.s)(1), 0.5f);
    EXPECT_EQ(g.p.DISP_LONG(g.s)(1), 1.0f);
}

TEST(Tra1ReadStatic, TransientRunCopiesThePorosityAndReadsTheExtraSpaceSaturation) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    // Set before the define step, which has to give the old porosity an array of its own in a
    // transient run.
    f.s.ISS = 0;
    std::string input = Record1{}.text() + record3("1.0E-8", 1, 5, "0.5", 0, 0, 4) + plain_static_input();
    // The extra record goes in front of the first "0.0" field record, the diffusion. If the plain
    // input no longer held that text, find would return npos and insert would throw.
    input.insert(input.find(fields({"0.0"})), "CONSTANT 0.5\n");   // after the porosity
    f.input(input);
    f.define_and_read();
    // Different positions show separate storage; the next check shows that the read step filled it
    // with the porosity.
    EXPECT_NE(f.p.POROSITY_OLD_AT, f.p.POROSITY_AT);
    EXPECT_FLOAT_EQ(f.p.POROSITY_OLD(f.s)(2), 0.25f);
    // One value per cell of the layer, held as double; 0.5 is exact in binary, so the vectors can
    // be compared for equality.
    EXPECT_EQ(f.p.SDEL1, std::vector<double>(2, 0.5));
    EXPECT_TRUE(f.listed(" CONSTANT SAT FOR PHI-SY"));
}

TEST(Tra1ReadStatic, DualDomainRatesAreTimesTheCellVolume) {
    // DELR 2, DELC 3, thickness 4 (the transport elevations: the layer is
    // confined): a rate of 0.1 becomes 2.4.
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.s.IDUAL = 1;
    f.s.ISS = 0;
    f.input(Record1{}.text() + record3() + test::dual_domain_static_input());
    f.define();
    f.allocate();
    // The widths go in after allocate and before read, because the read step multiplies the rate
    // by them: 0.1 * 2 * 3 * 4 = 2.4. Set any later, they would not reach the rate.
    f.s.DELR()(1) = f.s.DELR()(2) = 2.0f;
    f.s.DELC()(1) = f.s.DELC()(2) = 3.0f;   // one width per cell of the layer
    f.read();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    EXPECT_FLOAT_EQ(p.DUAL_RATE(s)(1), 2.4f);
    EXPECT_FLOAT_EQ(p.DUAL_RATE(s)(2), 2.4f);
    EXPECT_FLOAT_EQ(p.POROSITY(s)(1), 0.2f);
    // The run is transient, so the old porosity must hold the mobile porosity as well.
    EXPECT_FLOAT_EQ(p.POROSITY_OLD(s)(1), 0.2f);
    EXPECT_FLOAT_EQ(p.POROSITY_IMMOBILE(s)(2), 0.1f);
    EXPECT_EQ(s.CONC().get(2), 0.5);
    // The input passes through a float before it is stored as double. 0.7 is not exact in binary,
    // so the expected value has to be widened from 0.7f; a plain 0.7 would differ.
    EXPECT_EQ(p.CONC_IMMOBILE_OLD(s).get(2), static_cast<double>(0.7f));
    EXPECT_EQ(p.CONC_IMMOBILE(s).get(2), static_cast<double>(0.7f));
    for (const char* label : {" MOBILE POROSITY", " IMMOBILE POROSITY", " INITIAL CONC. MOBILE D.",
                              " DUAL DOM RATE TRANS TERM", " INITIAL CONC. IMMOBILE D"}) {
        EXPECT_TRUE(f.listed(label)) << label;
    }
}

TEST(Tra1ReadStatic, NaplSaturationsAndTheNaplGasPartition) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    const std::string napl = fields({"0.0", "1", "1", "0", "1.0E-3", "0", "0.5", "0.5", "1.0E-9"});
    const std::string constants = fields({"1000.0", "1.2", "0.0", "1.0", "1.0", "9.81"});
    // The saturations are given cell by cell, -0.5 and 1.5, to put one value below 0 and one above
    // 1.
    f.input(Record1{.IEQPART = 2}.text() + napl + constants + record3() +
            "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.25\n" + fields({"0.0"}) + fields({"0.0"}) +
            fields({"0.0"}) + fields({"0.5"}) + fields({"3.0"}) + fields({"0.8"}) +
            "INTERNAL 1.0 (FREE) -1\n-0.5 1.5\n" + repeat(layer_constant("0.0"), 4) + "CONSTANT 0.0\n");
    f.define();
    f.allocate();
    f.read();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    // The negative saturation is raised to 0, while 1.5 is kept: the read step limits the value
    // from below and not at 1.
    EXPECT_EQ(p.NAPL_SAT_OLD(s).get(1), 0.0);
    EXPECT_EQ(p.NAPL_SAT_OLD(s).get(2), 1.5);
    EXPECT_EQ(p.NAPL_SAT(s).get(2), 1.5);
    // The partition value read, 3.0, is divided by K_gw 0.5, giving 6.0; this is one of the
    // divisions for which K_gw must be above 0.
    EXPECT_FLOAT_EQ(p.KNG(s)(1), 6.0f);
    EXPECT_FLOAT_EQ(p.NAPL_DENSITY(s)(1), 0.8f);
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {"               EQUIL. DIST. COEFF. BETWEEN GAS AND WATER:",
                               "               ------------------------------------------",
                               " SPECIES    K_gw         SPECIES    K_gw         SPECIES    K_gw         SPECIES    K_gw"
                               "         SPECIES    K_gw",
                               " --------   ----         --------   ----         --------   ----         --------   ----"
                               "         --------   ----",
                               "       1   0.500000"}),
              0)
        << joined(lst);
    EXPECT_TRUE(f.listed(" DECAY IN NAPL PHASE      =   0.000000     FOR LAYER   1"));
    EXPECT_TRUE(f.listed("               DIFFUSION COEFFICIENTS OF THE SPECIES IN THE INACTIVE PHASE ARE:"));
    EXPECT_TRUE(f.listed("               " + std::string(60, '-')));
}

TEST(Tra1ReadStatic, ChainParentsAreReadInFixedFormAlsoWithFree) {
    // Species 1 has no parent, 2 has parent 1 (fraction 0.5), 3 has parents
    // 1 and 2; the fractions "250" and "750" read as 0.250 and 0.750 only
    // in the fixed form F10.3.
    Tra1Fixture f;
    f.grid(2, 1, 1);
    // Switches the general input to free form, so the first records can be written as plain lists.
    // The parent records must still be read in fixed columns.
    f.s.FREE_FORMAT_FLAG = 1;
    std::string input = "0 1 0 1 3 2 0 0 0 0\n0 1.0E-8 1 5 0.5 0 0 0 0\n";
    input += "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.25\n0 0 0\n";
    const std::string decay_and_conc = layer_constant("0.0") + layer_constant("0.0") + "CONSTANT 0.0\n";
    // A parent count of 0 is followed directly by the next species; the index and fraction records
    // exist only for species with parents.
    input += decay_and_conc + fields({"0"});
    // "500" has no decimal point, so F10.3 takes its last three digits as decimals and reads
    // 0.500; free form would read 500.
    input += decay_and_conc + fields({"1"}) + fields({"1"}) + fields({"500"});
    input += decay_and_conc + fields({"2"}) + fields({"1", "2"}) + fields({"250", "750"});
    f.input(input);
    f.define_and_read();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    EXPECT_EQ(p.PARENT_COUNT(s)(1), 0);
    EXPECT_EQ(p.PARENT_COUNT(s)(2), 1);
    EXPECT_EQ(p.PARENT_COUNT(s)(3), 2);
    // Parent j of species k at (j-1)*NSPECI + k.
    EXPECT_EQ(p.PARENT_INDEX(s)(2), 1);
    EXPECT_EQ(p.PARENT_INDEX(s)(3), 1);
    // Parent 2 of species 3 with NSPECI 3: (2 - 1) * 3 + 3 = 6. Its fraction is at the same index.
    EXPECT_EQ(p.PARENT_INDEX(s)(6), 2);
    EXPECT_FLOAT_EQ(p.PARENT_FRACTION(s)(2), 0.5f);
    EXPECT_FLOAT_EQ(p.PARENT_FRACTION(s)(3), 0.25f);
    EXPECT_FLOAT_EQ(p.PARENT_FRACTION(s)(6), 0.75f);
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {"          NUMBER OF PARENTS OF SPECIES         3 EQUALS          2",
                               "          COMPONENT INDEX FOR PARENTS ARE:",
                               "                   1         2",
                               "          FRACTION OF THESE PARENT DECAYING TO CURRENT SPECIES EQUALS:",
                               "                 0.250000       0.750000"}),
              0)
        << joined(lst);
    // Species 1 has no parents, and the listing leaves out the whole block for it.
    EXPECT_FALSE(f.listed("NUMBER OF PARENTS OF SPECIES         1"));
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* name;
    std::function<void(Tra1Fixture&)> set_up;   // before the define step
    std::string input;
    // Runs between allocate and read, for values that live in the arrays and have no place to go
    // before the storage exists.
    std::function<void(Tra1Fixture&)> before_read;
    int line;              // of the transport file the refusal names; 0: no place
    std::string message;   // after the place
};

TEST(Tra1ReadStatic, ValuesThatDivideLaterAreRefused) {
    // All that follows the elevations in a file of one species: dispersivity, porosity, diffusion,
    // two decay constants and the initial concentration.
    const std::string tail = "CONSTANT 1.0\nCONSTANT 0.25\n" + fields({"0.0"}) + layer_constant("0.0") +
                             layer_constant("0.0") + "CONSTANT 0.0\n";
    const std::string chain_head = Record1{.NSPECI = 3, .ICHAIN = 2}.text() + record3() +
                                   "CONSTANT 0.0\nCONSTANT 1.0\n" + tail.substr(0, tail.find(fields({"0.0"}))) +
                                   fields({"0.0", "0.0", "0.0"});
    const std::string species = layer_constant("0.0") + layer_constant("0.0") + "CONSTANT 0.0\n";
    auto nothing = [](Tra1Fixture&) {};
    const std::vector<Refusal> cases = {
        {"zero thickness of an active cell", nothing,
         Record1{}.text() + record3() + "CONSTANT 0.0\nINTERNAL 1.0 (FREE) -1\n1.0 0.0\n" + tail, nothing, 4,
         "BTN: THICKNESS TRANSPORT_TOP - TRANSPORT_BOTTOM =   0.00000     OF ACTIVE CELL (LAYER    1, ROW    1, "
         "COLUMN    2) IS NOT ABOVE 0 -- STOPPING"},
        {"negative thickness of an active cell", nothing,
         Record1{}.text() + record3() + "CONSTANT 2.0\nCONSTANT 1.0\n" + tail, nothing, 4,
         "BTN: THICKNESS TRANSPORT_TOP - TRANSPORT_BOTTOM =  -1.00000     OF ACTIVE CELL (LAYER    1, ROW    1, "
         "COLUMN    1) IS NOT ABOVE 0 -- STOPPING"},
        {"mobile fraction 0 with dual domains",
         [](Tra1Fixture& f) {
             f.s.IDUAL = 1;
             f.s.iunit(slots::BCF) = 11;
             // Only the position is reserved here; the two fractions are filled in after allocate.
             f.flow.MOBILE_FRACTION_AT = f.s.ws.reserve_x(2);
             f.flow.mobile_fraction_places = {"File m.bcf, line 9"};   // as the flow package kept it
         },
         Record1{}.text() + record3() + "CONSTANT 0.0\nCONSTANT 1.0\n" + tail,
         [](Tra1Fixture& f) {
             f.flow.MOBILE_FRACTION(f.s)(1) = 0.5f;
             // Cell 1 has a valid fraction, so the refusal must name column 2 and not simply the
             // first cell.
             f.flow.MOBILE_FRACTION(f.s)(2) = 0.0f;
         },
         0,
         " File m.bcf, line 9: BTN: MOBILE FRACTION =   0.00000     OF ACTIVE CELL (LAYER    1, ROW    1, COLUMN    2)"
         " IS NOT ABOVE 0 WITH DUAL DOMAINS -- STOPPING"},
        // Without elevations of its own the transport takes the flow
        // package's, whose top array the refusal names.
        {"zero thickness of a cell of the flow package",
         [](Tra1Fixture& f) {
             f.s.LAYAVG[0] = 40;
             // Neither array is given values, so top and bottom are equal and the thickness of the
             // first cell is 0. The input can end after the third record type, since the stop
             // comes before more is read.
             f.s.TOP_AT = f.s.ws.reserve_x(2);
             f.s.BOTTOM_AT = f.s.ws.reserve_x(2);
             f.flow.top_places = {"File m.bcf, line 6"};
         },
         Record1{}.text() + record3(), nothing, 0,
         " File m.bcf, line 6: BTN: THICKNESS TRANSPORT_TOP - TRANSPORT_BOTTOM =   0.00000     OF ACTIVE CELL (LAYER"
         "    1, ROW    1, COLUMN    1) IS NOT ABOVE 0 -- STOPPING"},
        {"K_gw 0 with air as the active phase",
         [](Tra1Fixture& f) {
             f.s.SOIL_FUNCTION_CODE = 11;
             f.s.LAYAVG[0] = 40;
             f.s.TOP_AT = f.s.ws.reserve_x(2);
             f.s.BOTTOM_AT = f.s.ws.reserve_x(2);
         },
         Record1{}.text() + record3() + "CONSTANT 1.0\nCONSTANT 0.25\n" + fields({"0.0"}) + fields({"0.0"}),
         [](Tra1Fixture& f) {
             // Without a top above the bottom the thickness refusal would come first and K_gw
             // would not be reached.
             f.s.TRANSPORT_TOP()(1) = f.s.TRANSPORT_TOP()(2) = 1.0f;   // the flow package's TOP
         },
         6, "BTN: K_gw OF SPECIES   1 =   0.00000     IS NOT ABOVE 0 -- STOPPING"},
        {"more parents than species", nothing, chain_head + species + fields({"4"}), nothing, 11,
         "BTN: NUMBER OF PARENTS OF SPECIES   1 =         4 IS OUTSIDE 0 TO NSPECI =   3 -- STOPPING"},
        {"a negative parent count", nothing, chain_head + species + fields({"-1"}), nothing, 11,
         "BTN: NUMBER OF PARENTS OF SPECIES   1 =        -1 IS OUTSIDE 0 TO NSPECI =   3 -- STOPPING"},
        {"parent species 0", nothing,
         chain_head + species + fields({"0"}) + species + fields({"2"}) + fields({"1", "0"}) + fields({"0.5", "0.5"}),
         nothing, 16, "BTN: PARENT   2 OF SPECIES   2 IS SPECIES         0, OUTSIDE 1 TO NSPECI =   3 -- STOPPING"},
        {"parent species above NSPECI", nothing,
         chain_head + species + fields({"1"}) + fields({"4"}) + fields({"1.0"}), nothing, 12,
         "BTN: PARENT   1 OF SPECIES   1 IS SPECIES         4, OUTSIDE 1 TO NSPECI =   3 -- STOPPING"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that neither the arrays nor the listing of a refused run
        // carry over.
        Tra1Fixture f;
        f.grid(2, 1, 1);
        c.set_up(f);
        f.input(c.input);
        f.define();
        f.allocate();
        c.before_read(f);
        // Only the read step is expected to stop; define and allocate run outside, so a stop in
        // them does not count as the refusal.
        expect_stop([&] { f.read(); });
        const std::vector<std::string> lst = f.listing();
        // A refusal that names the flow file gives its place in the message.
        const std::string place =
            c.line > 0 ? " File " + f.path("model.btn").string() + ", line " + std::to_string(c.line) + ": " : "";
        // The whole last line is compared, so the refusal must also be the last thing written to
        // the listing.
        EXPECT_EQ(lst.back(), place + c.message) << joined(lst);
    }
}

TEST(Tra1ReadStatic, ZeroThicknessOfAnInactiveCellIsAccepted) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.input(Record1{}.text() + record3() + "CONSTANT 0.0\nINTERNAL 1.0 (FREE) -1\n1.0 0.0\n" +
            "CONSTANT 1.0\nCONSTANT 0.25\n" + fields({"0.0"}) + layer_constant("0.0") + layer_constant("0.0") +
            "CONSTANT 0.0\n");
    f.define();
    f.allocate();
    // Set after allocate and before read, as the thickness check looks at IBOUND. The same
    // elevations with an active cell 2 are the first case refused above.
    f.s.IBOUND()(2) = 0;
    f.read();
    // The zero top is kept as read and not replaced by some minimum thickness.
    EXPECT_FLOAT_EQ(f.s.TRANSPORT_TOP()(2), 0.0f);
}

}  // namespace
}  // namespace pelorin
