// The two variably saturated columns of ten 1-m layers (this folder's
// pseudo-soil curve and the van Genuchten functions of
// m6_van_genuchten_column) run by the program: every layer starts at 3.5
// over the bottom layer fixed at 3.5, so no face has a head difference and
// nothing flows. The heads stay 3.5, the saturations stay those of the start,
// so the storage and constant-head rates are 0 and the discrepancy is 0.00
// percent. With the pseudo-soil curve all of it holds exactly; the van
// Genuchten storage term passes through the 4-byte HDIAG and RHS, which
// leaves the iterate within about 1e-7 of 3.5.
#include <gtest/gtest.h>

#include <string>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace m6_variably_saturated_columns_test {

struct Column {
    const char* folder;
    const char* base;   // of the name, listing and head files
    double head_tolerance, rate_tolerance;
};
const Column columns[] = {{"tests/models/m6_pseudo_soil_column", "m6p", 0.0, 0.0},
                          {"tests/models/m6_van_genuchten_column", "m6v", 1e-6, 1e-7}};

TEST(M6VariablySaturatedColumns, HydrostaticColumnStaysPutInBothFramings) {
    for (const Column& c : columns) {
        for (const char* mode : {"3", "4"}) {
            SCOPED_TRACE(std::string(c.folder) + " mode " + mode);
            const std::string base = c.base;
            const bool framed = std::string(mode) == "4";
            ProgramModelRun m(c.folder);
            const RunResult r = m.run(base + ".nam", mode);
            ASSERT_EQ(r.exit_status, 0) << r.console;

            const auto heads = read_layer_arrays(m.path(base + ".hds"), framed);
            ASSERT_EQ(heads.size(), 10u);
            for (int k = 1; k <= 10; ++k) {
                const LayerArray& layer = heads[k - 1];
                EXPECT_EQ(layer.label, "            HEAD");
                EXPECT_EQ(layer.layer, k);
                EXPECT_EQ(layer.kstp, 1);
                EXPECT_EQ(layer.kper, 1);
                ASSERT_EQ(layer.values.size(), 1u);
                EXPECT_NEAR(layer.values[0], 3.5, c.head_tolerance) << "layer " << k;
            }

            const auto lst = m.lines(base + ".lst");
            const auto tables = budget_tables(lst);
            ASSERT_EQ(tables.size(), 1u) << joined(lst);
            EXPECT_TRUE(flow_entries_lead(tables[0]));
            for (const BudgetTableTerm& t : {tables[0].terms[0], tables[0].terms[1]}) {
                SCOPED_TRACE(t.label);
                EXPECT_NEAR(t.rate_in, 0.0, c.rate_tolerance);
                EXPECT_NEAR(t.rate_out, 0.0, c.rate_tolerance);
                EXPECT_NEAR(t.cumulative_in, 0.0, c.rate_tolerance);
                EXPECT_NEAR(t.cumulative_out, 0.0, c.rate_tolerance);
            }
            EXPECT_GE(find_block(lst, {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}),
                      0)
                << joined(lst);
        }
    }
}

}  // namespace m6_variably_saturated_columns_test
}  // namespace pelorin::test
