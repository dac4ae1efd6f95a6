// The solute column (one layer, one row, 201 cells of 1 m, heads 20 and 0
// at the ends, Darcy flux 0.1, porosity 0.25, dispersivity 1, one species)
// run by the program. Until the transport step is built, the run reads the
// whole transport input (the basic file, the prescribed concentration at
// the inlet and the inflow concentrations of the two fixed heads), solves
// the flow of the first step and stops at the transport step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace transport_column_test {

const char* FIXTURE = "tests/models/transport_column";

TEST(TransportColumn, TransportInputIsEchoedAndTheRunStopsAtTheTransportStep) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const std::string banner = " TRA1 -- TRANSPORT PACKAGE, VERSION 1.0, 1/26/96 INPUT READ FROM UNIT 17";
    // Record 1 with its explanatory lines, record 3 with CNOFLO in 1PG11.5,
    // CCLOSE (the 4-byte 1.0E-8) in 1PG13.7 and THETRD in G10.3.
    const std::vector<std::string> record_1 = {
        banner,
        "     RETARDATION INDEX .........................(LINR) =          0",
        "                         = 0 FOR NO RETARDATION",
        "                         = 1 FOR LINEAR RETARDATION",
        "                         = 2 FOR NONLINEAR RETARDATION",
        "     DECAY TYPE INDEX ........................(IDCYTP) =          1",
        "                      = 1 FOR SPECIES  DEPENDENT DECAY",
        "                      = 0 FOR SOIL LOCATION DEP. DECAY",
        "     DECAY ON SOIL SAME AS DECAY IN WATER.....(ILAMWS) =          0",
        "     ACCURACY/EFFORT LEVEL INDEX .............(IACLVL) =          1",
        "           = 1 FOR MIXED UPSTREAM/MIDSTREAM WEIGHTING",
        "           = 2 FOR VAN LEER TVD FLUX LIMITER",
        "     NUMBER OF COMPONENT SPECIES MODELED .....(NSPECI) =          1",
        "     INDEX OF CHAIN DECAY CONDITIONS..........(ICHAIN) =          0",
        "     INDEX OF DISPERSION EQUATION .............(IDISP) =          0",
        "     INDEX OF EQUILIBRIUM PARTITIONING.......(IEQPART) =          0",
        "                   = 1 FOR AIR-WATER PARTITIONING",
        "                   = 2 FOR NAPL-WATER-AIR PARTITIONING",
        "     NUMBER OF COMPONENTS WITH DENSITY EFFECTS (NDENS) =          0",
        "     INDEX OF UNCONFINED ADSORPTION...........(IUNCAD) =          0",
        "        CONC AT CELLS THAT ARE INACTIVE OR DRY...(CNOFLO) =  0.0000",
        "      CLOSURE TOLERANCE FOR NONLIN. RETARDATION..(CCLOSE) = 9.9999999E-09",
        "        MAXIMUM ITERATIONS FOR NONLINEAR RETARD.(MXITERC) =          1",
        "        MAXIMUM TIME-STEP CUTS BEFORE FAILURE....(NNOTCV) =          5",
        "        INDEX FOR READING CRANK-NICOLSON FACTOR .(THETRD) =  0.500",
    };
    // 2126 elements by the hand count of the layout (three node arrays of
    // 402, porosity and dispersivity of 201, the one-value sorption, decay
    // and diffusion arrays, the change record of 1 + 3, 54 mass
    // accumulators of 2, the elevations 2 x 201); 3 x 201 for the HCN package.
    const int at = find_block(lst, record_1);
    ASSERT_GE(at, 0) << joined(lst);
    const int counts = find_block(lst, {"", "     2126 ELEMENTS IN X ARRAY ARE USED FOR TRANSPORT"}, at);
    ASSERT_GE(counts, 0) << joined(lst);
    EXPECT_NE(lst[static_cast<std::size_t>(counts + 2)].find(" ELEMENTS OF X ARRAY USED"), std::string::npos);
    EXPECT_EQ(lst[static_cast<std::size_t>(counts + 3)], "      603 ELEMENTS IN X ARRAY ARE RESERVED FOR HCN PACKAGE");
    // The read pass reads the whole file: the banner again, the arrays, the
    // diffusion table and the per-layer decay constants of the species;
    // then the prescribed-head set-up and the period lists.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {// The prescribed-concentration define step (after the solver):
              // list 2, codes 1 and the short row store 4 for one entry.
              {"0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23",
               " MAXIMUM OF    1 PRESCRIBED CONC CELLS", "          7 ELEMENTS IN X ARRAY ARE USED FOR PCN BOUNDARIES"},
              {banner},
              {"               DIFFUSION COEFFICIENTS OF THE SPECIES ARE:",
               "               ------------------------------------------",
               " SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  "
               "SPECIES   DIFF. COEFF.",
               " --------  ------------  --------  ------------  --------  ------------  --------  ------------  "
               "--------  ------------",
               "       1    0.00000"},
              {"                                 THE FOLLOWING PROPERTIES ARE READ FOR COMPONENT  1",
               "                                 --------------------------------------------------", "", "",
               " DECAY IN ACTVE PHASE     =   0.000000     FOR LAYER   1", "", "",
               " DECAY ON SOIL            =   0.000000     FOR LAYER   1"},
              // The prescribed-head set-up of the read pass: (1 + 2) x 201.
              {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
               " MAXIMUM OF  201 PRESCRIBED HEAD CELLS",
               "        603 ELEMENTS IN X ARRAY ARE ACTUALLY USED BY HCN PACKAGE, OUT OF        603 ELEMENTS RESERVED"},
              // Period 1: the inflow concentrations of both fixed heads, then
              // the prescribed concentration 1.0 of species 1 at the inlet.
              {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
               "0                 2 PRESCRIBED HEAD CELLS WITH POSSIBLE INFLOW", "          FOR GROUNDWATER FLOW NODES:",
               std::string(47, ' ') + "LAYER    ROW    COL  HCN CELL #    COMPONENT CONCENTRATIONS:-",
               std::string(48, ' ') + std::string(64, '-'),
               std::string(48, ' ') + "  1       1      1       1      1.0000",
               std::string(48, ' ') + "  1       1    201       2      0.0000",
               "0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23", "0                 1 PRESCRIBED CONC CELLS",
               std::string(48, ' ') + "LAYER    ROW    COL  PCN ID. #    CONC.         SPECIES #   ICNSHD",
               std::string(48, ' ') + std::string(64, '-'),
               std::string(46, ' ') + "    1       1       1       1       1.0000           1       0"},
              {" TRA1_SOLVE IS NOT AVAILABLE IN THIS BUILD"}}))
        << joined(lst);
}

}  // namespace transport_column_test
}  // namespace pelorin::test
