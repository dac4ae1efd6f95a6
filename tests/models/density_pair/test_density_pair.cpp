// Two species in a column of 21 cells of 1 m between heads 2 and 0 (Darcy
// flux 0.1, porosity 0.25, dispersivity 1), both held at C = 1 at the inlet
// by prescribed concentrations; species 2 also diffuses (0.5), so the
// transport matrices of the two differ. Their reference density is that of
// fresh water, so the flow does not depend on them. Period 1: ten transient
// steps of 1 day; period 2: three steady steps, the flow solved in the
// first only, the steady concentration 1 everywhere.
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

// Every density species is budgeted after the flow iterations, when the
// transport matrix holds the last species solved: its prescribed-
// concentration rate comes from its own rows all the same, and its budget
// closes. The later steps of the steady period, which solve no flow and
// transport no density species, write the concentrations and budgets of
// the period's solved step: C = 1 everywhere, the inlet supplying q C = 0.1.
TEST(DensityPair, DensitySpeciesBudgetWithTheirOwnRowsAndOutputEveryStep) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        int density_species;
    };
    const Case cases[] = {{"two density species", {}, 2}, {"one density species, one other", ONE_DENSITY_SPECIES, 1}};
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
                ASSERT_FALSE(table.empty()) << joined(lst);
                const TransportBudgetValue percent = transport_budget_percent(table, species);
                ASSERT_TRUE(percent.found);
                EXPECT_LE(std::abs(percent.cumulative), 1e-6);
                EXPECT_LE(std::abs(percent.rate), 1e-6);
                const TransportBudgetValue inlet = transport_budget_value(table, "CONST CONC BOUND.=", false, species);
                ASSERT_TRUE(inlet.found);
                if (step != step10 && species <= c.density_species) EXPECT_NEAR(inlet.rate, 0.1, 1e-5);
            }
        }
        // Saved concentrations in every step of period 2, those of the
        // density species steady. (A species transported after the step
        // goes on moving towards 1 from step to step.)
        int period2 = 0;
        for (const LayerRecord& rec : m.layer_records("p.ucn")) {
            if (rec.kper != 2) continue;
            ++period2;
            if (rec.label == "CONC  M SPECI 2 " && c.density_species < 2) continue;
            for (std::size_t j = 0; j < rec.values.size(); ++j) EXPECT_NEAR(rec.values[j], 1.0, 1e-5) << rec.label << j;
        }
        EXPECT_EQ(period2, 6);
    }
}

}  // namespace density_pair_test
}  // namespace pelorin::test
