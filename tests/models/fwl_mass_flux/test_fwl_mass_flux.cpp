// Package mass fluxes of one well-mixed cell of 1 m3 (porosity 0.25,
// transient, C = 1 at the start), where a fractured well open in the cell
// injects Q = 0.0025 per day at C = 2 and either an ordinary well (m.nam)
// or evapotranspiration at its full rate (evt.nam, half the species mass
// leaving with the water) takes the same water out, so the head stays
// where it is. The fractured well's mass rate is Q x C = 0.005 in every
// step; the ET's is -0.0025 x 0.5 x C(n), with the step's concentration
// C(n) = (0.25 C(n-1) + 0.005) / (0.25 + 0.00125) of the implicit balance.
// Each package's mass-flux unit saves its rates as a cell-by-cell record
// (unit above 0); the fractured wells' prints one line per well (unit
// below 0) instead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace fwl_mass_flux_test {

constexpr float RATE = 0.0025f * 2.0f;
const std::string FWELS = "           FWELS";

// The ET mass rates of steps 1 and 2.
std::vector<double> et_rates() {
    std::vector<double> r;
    double c = 1.0;
    for (int n = 1; n <= 2; ++n) {
        c = (0.25 * c + 0.005) / (0.25 + 0.00125);
        r.push_back(-0.0025 * 0.5 * c);
    }
    return r;
}

struct Case {
    const char* name;
    const char* name_file;
    const char* file;    // the package's mass-flux file
    std::string label;
    std::vector<double> rates;   // of steps 1 and 2
};

class PackageMassFlux : public ::testing::TestWithParam<Case> {};

TEST_P(PackageMassFlux, SavedRecordsOfEveryStep) {
    const Case& c = GetParam();
    ProgramModelRun m("tests/models/fwl_mass_flux");
    const RunResult r = m.run(c.name_file);
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("m.lst"));
    const std::vector<CbbRecord> saved = read_cell_by_cell(m.path(c.file), false, true);
    ASSERT_EQ(saved.size(), 2u);
    for (std::size_t k = 0; k < saved.size(); ++k) {
        EXPECT_EQ(saved[k].label, c.label);
        EXPECT_EQ(saved[k].kstp, static_cast<int>(k + 1));
        EXPECT_EQ(saved[k].kper, 1);
        ASSERT_EQ(saved[k].values.size(), 1u);
        EXPECT_NEAR(saved[k].values[0], c.rates[k], 1e-5 * std::fabs(c.rates[k])) << "step " << k + 1;
    }
    const std::vector<std::string> lst = m.lines("m.lst");
    for (const std::string& line : lst) EXPECT_NE(line.rfind("0" + c.label, 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageMassFlux,
                         ::testing::Values(Case{"FracturedWell", "m.nam", "m.tfw", FWELS, {RATE, RATE}},
                                           Case{"Evapotranspiration", "evt.nam", "m.te1", "              ET",
                                                et_rates()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative unit prints one line per fractured well and step instead of
// the record; the species budget takes the same mass either way.
TEST(FwlMassFlux, PrintedLinesAndBudget) {
    for (const char* unit : {"        50", "       -50"}) {
        SCOPED_TRACE(unit);
        ProgramModelRun m("tests/models/fwl_mass_flux", {{"m.fwl", "        50", unit}});
        const RunResult r = m.run("m.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("m.lst"));
        const std::vector<std::string> lst = m.lines("m.lst");
        std::vector<std::string> printed;
        for (const std::string& line : lst)
            if (line.rfind("0" + FWELS, 0) == 0) printed.push_back(line);
        if (std::string(unit) == "       -50") {
            EXPECT_TRUE(read_cell_by_cell(m.path("m.tfw"), false, true).empty());
            const std::string tail = "   WELL       1   LAYER    1   ROW     1   COL    1   RATE  0.5000000E-02";
            EXPECT_EQ(printed, (std::vector<std::string>{"0" + FWELS + "   PERIOD       1   STEP       1" + tail,
                                                         "0" + FWELS + "   PERIOD       1   STEP       2" + tail}));
        } else {
            EXPECT_TRUE(printed.empty()) << joined(printed);
        }
        // Two steps of 1 day: 0.01 of mass in from the fractured well.
        const TransportBudgetValue in = transport_budget_value(lst, "FWELL BOUNDARIES =", false);
        EXPECT_TRUE(in.found) << joined(lst);
        EXPECT_NEAR(in.cumulative, 2.0 * RATE, 1e-9);
    }
}

}  // namespace fwl_mass_flux_test
}  // namespace pelorin::test
