// Two species in a column of 21 cells of 1 m between heads 2 and 0 (Darcy
// flux 0.1, porosity 0.25, dispersivity 1), both held at C = 1 at the inlet
// by prescribed concentrations; species 2 also diffuses (0.5), so the
// transport matrices of the two differ. Their reference density is that of
// fresh water, so the flow does not depend on them. Period 1: ten transient
// steps of 1 day; period 2: three steady steps, the flow solved in the
// first only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace density_pair_test {

const char* FIXTURE = "tests/models/density_pair";

// Species 1 the only density species, species 2 transported after each step.
const std::vector<FileEdit> ONE_DENSITY_SPECIES = {
    {"p.btn", "         0         0         0         2         0\n", "         0         0         0         1         0\n"},
    {"p.btn", "       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n", "       1.0    1000.0       0.0\n"},
};

// The budget table of a species at the end of a step, from its title to
// its discrepancy line; empty when the listing has none.
std::vector<std::string> budget_table(const std::vector<std::string>& lst, int species, const std::string& step) {
    char title[128];
    std::snprintf(title, sizeof title, "TRANSPORT MASS BUDGET FOR SPECIES%4d %s", species, step.c_str());
    for (std::size_t k = 0; k < lst.size(); ++k) {
        if (lst[k].find(title) == std::string::npos) continue;
        std::size_t end = k;
        while (end + 1 < lst.size() && lst[end].find("(IN-OUT)*100/((IN+OUT)/2)") == std::string::npos) ++end;
        return {lst.begin() + static_cast<std::ptrdiff_t>(k), lst.begin() + static_cast<std::ptrdiff_t>(end + 1)};
    }
    return {};
}

// Both species ordinary ones: NDENS 0, no density record, no references.
const std::vector<FileEdit> NO_DENSITY_SPECIES = {
    {"p.btn", "         0         0         0         2         0\n", "         0         0         0         0         0\n"},
    {"p.btn", "  1000.000         0         0     0.000         0         0         0     0.000\n", ""},
    {"p.btn", "       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n", ""},
};

// Every density species is budgeted after the flow iterations, when the
// transport matrix holds the last species solved: its prescribed-
// concentration rate comes from its own rows all the same, and its budget
// closes. In the steady period a density species moves from step to step
// as an ordinary species does, inside the flow iterations of the period's
// solved step and with the other species in the later steps, which solve
// no flow: both species of both runs give the concentrations and the inlet
// rates of the run whose species are all ordinary ones.
TEST(DensityPair, DensitySpeciesBudgetWithTheirOwnRowsAndOutputEveryStep) {
    ProgramModelRun ordinary(FIXTURE, NO_DENSITY_SPECIES);
    ASSERT_EQ(ordinary.run("p.nam").exit_status, 0);
    const std::vector<LayerRecord> plain = ordinary.layer_records("p.ucn");
    const std::vector<std::string> plain_lst = ordinary.lines("p.lst");
    ASSERT_EQ(plain.size(), 8u);
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
    };
    const Case cases[] = {{"two density species", {}}, {"one density species, one other", ONE_DENSITY_SPECIES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("p.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("p.lst");
        for (int species = 1; species <= 2; ++species) {
            SCOPED_TRACE("species " + std::to_string(species));
            const std::string step10 = "AT END OF TIME STEP       10 IN STRESS PERIOD       1";
            for (const std::string& step : {step10, std::string("AT END OF TIME STEP        3 IN STRESS PERIOD       2")}) {
                SCOPED_TRACE(step);
                const std::vector<std::string> table = budget_table(lst, species, step);
                const std::vector<std::string> plain_table = budget_table(plain_lst, species, step);
                ASSERT_FALSE(table.empty()) << joined(lst);
                ASSERT_FALSE(plain_table.empty()) << joined(plain_lst);
                const TransportBudgetValue percent = transport_budget_percent(table, species);
                ASSERT_TRUE(percent.found);
                EXPECT_LE(std::abs(percent.cumulative), 1e-6);
                EXPECT_LE(std::abs(percent.rate), 1e-6);
                const TransportBudgetValue inlet = transport_budget_value(table, "CONST CONC BOUND.=", false, species);
                const TransportBudgetValue plain_inlet =
                    transport_budget_value(plain_table, "CONST CONC BOUND.=", false, species);
                ASSERT_TRUE(inlet.found && plain_inlet.found);
                EXPECT_NEAR(inlet.rate, plain_inlet.rate, 1e-5 * plain_inlet.rate);
                EXPECT_NEAR(inlet.cumulative, plain_inlet.cumulative, 1e-5 * plain_inlet.cumulative);
            }
        }
        // Saved concentrations at step 10 and in every step of period 2,
        // still moving towards 1 in the steady period.
        const std::vector<LayerRecord> records = m.layer_records("p.ucn");
        ASSERT_EQ(records.size(), plain.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            const LayerRecord& rec = records[k];
            SCOPED_TRACE(rec.label + " step " + std::to_string(rec.kstp) + " period " + std::to_string(rec.kper));
            EXPECT_EQ(rec.label, plain[k].label);
            EXPECT_EQ(rec.kstp, plain[k].kstp);
            ASSERT_EQ(rec.values.size(), plain[k].values.size());
            for (std::size_t j = 0; j < rec.values.size(); ++j) EXPECT_NEAR(rec.values[j], plain[k].values[j], 1e-5) << j;
        }
        // Species 1 at the outlet cell in the three steps of period 2.
        const float outlet[] = {records[2].values.back(), records[4].values.back(), records[6].values.back()};
        EXPECT_LT(outlet[0], 0.99f);
        EXPECT_LT(outlet[0], outlet[1]);
        EXPECT_LT(outlet[1], outlet[2]);
    }
}

}  // namespace density_pair_test
}  // namespace pelorin::test
