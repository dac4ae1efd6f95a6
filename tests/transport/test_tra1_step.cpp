// Rules of the transport step: time weight, dispersion sub-steps, row
// guards, output flags, labels and the iteration report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin::test {
namespace test_tra1_step_test {

TEST(TransportTimeWeight, ComputedSetAndDefaultWeights) {
    struct Case {
        float thetrd;
        int iaclvl;
        double courant;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 2, 4.0, 0.875f},      // 1 - 0.5/4
        {0.0f, 2, 0.5, 0.5f},        // the formula gives 0: floor 0.5
        {0.0f, -2, 4.0, 0.875f},     // the explicit limiter too
        {0.0f, 1, 4.0, 0.5f},        // upstream/midstream: always 0.5
        {0.5e-6f, 2, 4.0, 0.875f},   // below 1e-6 counts as unset
        {0.7f, 2, 4.0, 0.7f},        // a set weight wins
        {0.0f, 2, 1.0e-11, 0.5f},    // no flow
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(tra1_time_weight(c.thetrd, c.iaclvl, c.courant), c.expected)
            << c.thetrd << " " << c.iaclvl << " " << c.courant;
}

TEST(TransportTimeWeight, DispersionSubSteps) {
    EXPECT_EQ(tra1_dispersion_substeps(10.0, 3.0), 4);   // int(10/3 + 1): 4 sub-steps of 2.5
    EXPECT_EQ(tra1_dispersion_substeps(9.0, 3.0), 4);    // exactly 3 limits still adds one
    EXPECT_EQ(tra1_dispersion_substeps(2.9, 3.0), 1);
}

TEST(TransportOutputFlags, OutputControlAndAtoRules) {
    struct Case {
        int ato_unit, output_step, iatoend, kstp;
        std::array<int, 3> requested;   // print, budget, flow term
        std::array<int, 3> expected;    // print, flow term, budget
    };
    const Case cases[] = {
        {0, 0, 0, 5, {1, 2, 3}, {1, 3, 2}},       // no ATO: copies
        {22, 1, 0, 3, {1, -3, 1}, {1, 1, 1}},     // output step, KSTP a multiple of 3
        {22, 1, 0, 4, {1, -3, 1}, {1, 1, -3}},    // output step otherwise: the request itself
        {22, 0, 0, 6, {1, -3, 1}, {0, 0, 1}},     // not an output step: only the multiple
        {22, 0, 0, 7, {1, -3, 1}, {0, 0, 0}},
        {22, 1, 1, 4, {1, 0, 0}, {1, 0, 1}},      // end of the period: budget
    };
    for (const Case& c : cases) {
        SharedData s;
        s.IUNIT[21] = c.ato_unit;
        s.ATO_OUTPUT_STEP = {c.output_step, c.output_step};
        s.IATOEND = c.iatoend;
        s.KSTP = c.kstp;
        s.TRANSPORT_OUTPUT_FLAGS = c.requested;
        EXPECT_EQ(tra1_step_output_flags(s), c.expected) << "KSTP " << c.kstp;
        TRA1_OUTPUT_FLAGS(s);
        const std::array<int, 3> density{c.expected[0], c.expected[2], c.expected[1]};
        EXPECT_EQ(s.TRANSPORT_STEP_FLAGS, density);
    }
}

TEST(TransportOutputLabels, SpeciesFieldOfEveryLabel) {
    EXPECT_EQ(tra1_layer_label("CONC  M SPEC", 1), "CONC  M SPECI 1 ");
    EXPECT_EQ(tra1_layer_label("CONC  M SPEC", 12), "CONC  M SPECI 12");
    EXPECT_EQ(tra1_layer_label("CONC  M SPEC", 35), "CONC  M SPECI 35");
    EXPECT_EQ(tra1_layer_label("CONC  M SPEC", 36), "CONC  M SPECI ? ");
    EXPECT_EQ(tra1_layer_label("CONC  M SPEC", 40), "CONC  M SPECI ? ");
    EXPECT_EQ(tra1_layer_label("CONC IM SPEC", 12), "CONC IM SPECI 12");
    EXPECT_EQ(tra1_layer_label("IMMOBILESPEC", 1), "IMMOBILESPECI 1 ");
    for (const char* stem : {"OLF CONC SPEC", "CHF CONC SPEC", "WL5 CONC SPEC"}) {
        EXPECT_EQ(tra1_domain_label(stem, 1), std::string(stem) + " 1 ");
        EXPECT_EQ(tra1_domain_label(stem, 12), std::string(stem) + " 12");
        EXPECT_EQ(tra1_domain_label(stem, 40), std::string(stem) + " ? ");
        EXPECT_EQ(tra1_domain_label(stem, 40).size(), 16u);
    }
}

}  // namespace test_tra1_step_test
}  // namespace pelorin::test
