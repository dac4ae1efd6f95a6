// Transport properties of the overland and channel nodes, read from their
// flow files after the define step laid out the node arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "transport/tra1_fixture.hpp"

namespace pelorin {
namespace {

using test::find_block;
using test::joined;
using test::record3;
using test::Record1;
using test::Tra1Fixture;

TEST(Tra1Surface, OverlandNodesWithOneDispersivityAndLocationDependentDecay) {
    // Two cells and two overland nodes (N 4). With IDISP 0 the transverse
    // dispersivities are the longitudinal one, so the value read last for
    // the node (the dispersion towards the cell, 3.0) is what all three hold.
    Tra1Fixture f;
    f.grid(2, 1, 1, 2);
    f.s.iunit(slots::OLF) = 25;
    f.input(Record1{.LINR = 1, .IDCYTP = 0}.text() + record3());
    f.file(25, "model.olf",
           "CONSTANT 1.0\nCONSTANT 3.0\nCONSTANT 0.7\nCONSTANT 0.1\nCONSTANT 0.2\nCONSTANT 5.0\n");
    f.define();
    f.allocate();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    p.CONC_OLD(s)(1) = 9.0;   // a subsurface cell's initial concentration
    TROL_READ_STATIC(s, p);
    for (int n : {3, 4}) {
        EXPECT_EQ(p.DISP_LONG(s)(n), 3.0f);
        EXPECT_EQ(p.DISP_TRANS(s)(n), 3.0f);
        EXPECT_EQ(p.DISP_VTRANS(s)(n), 3.0f);
        EXPECT_FLOAT_EQ(p.SORPTION_FACTOR(s)(n), 0.7f);   // Kd itself, no bulk density
        EXPECT_FLOAT_EQ(p.DECAY_WATER(s)(n), 0.1f);
        EXPECT_FLOAT_EQ(p.DECAY_SOIL(s)(n), 0.2f);
        EXPECT_EQ(s.CONC().get(n), 5.0);
        EXPECT_EQ(p.CONC_OLD(s).get(n), 5.0);
    }
    EXPECT_EQ(p.SORPTION_FACTOR(s)(1), 0.0f);
    EXPECT_EQ(s.CONC().get(1), 9.0);   // every node, the cells included
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {" TROL -- OLF TRANSPORT PACKAGE, VERSION 1.0, 1/26/96 INPUT READ FROM UNIT 25",
                               "          READING TRANSPORT PROPERTIES FOR OLF NODES",
                               "          ------------------------------------------"}),
              0)
        << joined(lst);
    EXPECT_GE(find_block(lst, {"", "                                                     THE FOLLOWING PROPERTIES ARE READ "
                                   "FOR COMPONENT  1"}),
              0);
    EXPECT_FALSE(f.listed("OLF TRANS.  DISPERSIVITY"));
    for (const char* label : {" OLF  LONG. DISPERSIVITY", "    OLF DISP. TO GW NODE", " OLF DISTRN. COEFF. KD.",
                              "DECAY IN WATER FOR OLF", "DECAY ON SOIL FOR OLF", "        OLF INITIAL CONC"}) {
        EXPECT_TRUE(f.listed(label)) << label;
    }
}

TEST(Tra1Surface, ChannelNodesOfTwoSpeciesWithFreundlichSorption) {
    // Two cells, no overland nodes, three channel nodes (N 5). IDISP 1: the
    // dispersion towards the cell replaces the one towards the overland node.
    Tra1Fixture f;
    f.grid(2, 1, 1, 0, 3);
    f.s.iunit(slots::CHF) = 26;
    f.input(Record1{.LINR = 2, .NSPECI = 2, .IDISP = 1}.text() + record3());
    const std::string species = "CONSTANT 0.5\nCONSTANT 0.8\nCONSTANT 2.0\n";
    f.file(26, "model.chf", "CONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 3.0\n" + species + species);
    f.define();
    f.allocate();
    SharedData& s = f.s;
    TransportPackage& p = f.p;
    TRCH_READ_STATIC(s, p);
    for (int n : {3, 4, 5}) {
        EXPECT_EQ(p.DISP_LONG(s)(n), 1.0f);
        EXPECT_EQ(p.DISP_TRANS(s)(n), 3.0f);
        EXPECT_FLOAT_EQ(p.SORPTION_FACTOR(s)(5 + n), 0.5f);     // species 2
        EXPECT_FLOAT_EQ(p.FREUNDLICH_EXP(s)(5 + n), 0.8f);
        EXPECT_EQ(s.conc(n, 2), 2.0);
    }
    EXPECT_EQ(s.conc(2, 2), 0.0);
    const std::vector<std::string> lst = f.listing();
    EXPECT_GE(find_block(lst, {" TRCH -- CHF TRANSPORT PACKAGE, VERSION 1.0, 1/26/96 INPUT READ FROM UNIT 26",
                               "          READING TRANSPORT PROPERTIES FOR CHF NODES          "
                               "------------------------------------------"}),
              0)
        << joined(lst);
    for (const char* label : {"  LONG. DISP. ALONG CHNL", "   CHF DISP. TO OLF NODE", "    CHF DISP. TO GW NODE",
                              " CHF DISTRN. COEFF. KD.", "NONLIN. RETARD. EXPONENT", "        CHF INITIAL CONC"}) {
        EXPECT_TRUE(f.listed(label)) << label;
    }
    EXPECT_FALSE(f.listed("DECAY IN WATER FOR CHF"));   // IDCYTP 1: the species' one rate serves
}

}  // namespace
}  // namespace pelorin
