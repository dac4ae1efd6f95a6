// The closed-cell decay model with the salt chemistry on and the shipped
// chemistry step, which changes nothing: the listing echoes the package
// input and the period input, the chemistry's three outer iterations leave
// the concentrations exactly as the same model without it computes them,
// and every cell's evapotranspiration factor stays 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace slc_empty_step_test {

const char* FIXTURE = "tests/models/slc_empty_step";

TEST(SaltChemistryEmptyStep, ConcentrationsAsWithoutItAndTheInputEchoed) {
    ProgramModelRun with(FIXTURE);
    SharedData s;
    const RunResult r = with.run_in_process(s, "se.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(with.lines("se.lst"));
    EXPECT_EQ(s.SLC_ACTIVE, 1);
    EXPECT_EQ(s.hphi3, std::vector<float>(5, 1.0f));

    ProgramModelRun without(FIXTURE, {{"se.nam", "SLC 33 se.slc\n", ""}});
    ASSERT_EQ(without.run("se.nam").exit_status, 0);
    const std::vector<LayerRecord> a = with.layer_records("se.ucn"), b = without.layer_records("se.ucn");
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].values, b[k].values) << "step " << k + 1;

    const std::vector<std::string> lst = with.lines("se.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"SALTCHEM PACKAGE IS ACTIVE AND USING UNIT 33",
               "     # OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) =          3",
               "     # OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) =          4",
               "     # OF IMMOBILE SPECIES OF REACTION .....(NIMSPCSU) =          0",
               "          OUTER ITERATION CONCENTRATION TOLERANCE FOR SALTCHEM COMPONENTS:",
               "            0.1000E-02", "Printing flag (KodPr) =  T"},
              {" Bulk Density (g/cm^3)    =   1.300000     FOR LAYER   1"},
              {" DOC (umol/l)             =   5.000000     FOR LAYER   1"},
              {"READING SALTCHEM PACKAGE INPUT USING UNIT 33"},
              {" Param hphi50 (length)    =  0.5000000"},
              {" CO2(vol frac gas phase)  =  0.1000000E-01 FOR LAYER   1"}}))
        << joined(lst);
    // Three outer iterations: the species is solved three times a step.
    const std::vector<std::string> plain = without.lines("se.lst");
    const auto solves = [](const std::vector<std::string>& l) {
        return std::count(l.begin(), l.end(), "          CONJUGATE GRADIENT ITERATIONS SUMMARY:");
    };
    EXPECT_EQ(solves(lst) - solves(plain), 2 * 10);
}

}  // namespace slc_empty_step_test
}  // namespace pelorin::test
