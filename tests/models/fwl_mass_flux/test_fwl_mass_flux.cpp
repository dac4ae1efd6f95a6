// Mass fluxes of a fractured well: one well-mixed cell of 1 m3, confined and
// transient, where a fractured well open in the cell injects Q = 0.0025 per
// day at C = 2 and an ordinary well takes the same water out, so the head
// stays where it is. The well's mass rate is Q x C = 0.005 in every step;
// its mass-flux unit saves it as a cell-by-cell record (unit above 0) or
// prints one line per well (unit below 0).
#include <gtest/gtest.h>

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

struct Case {
    const char* name;
    std::string unit;   // the mass-flux field of the first record
};

class FwlMassFlux : public ::testing::TestWithParam<Case> {};

TEST_P(FwlMassFlux, EveryStepCarriesRateTimesConcentration) {
    const Case& c = GetParam();
    ProgramModelRun m("tests/models/fwl_mass_flux", {{"m.fwl", "        50", c.unit}});
    const RunResult r = m.run("m.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("m.lst"));
    const std::vector<std::string> lst = m.lines("m.lst");
    std::vector<std::string> printed;
    for (const std::string& line : lst)
        if (line.rfind("0" + FWELS, 0) == 0) printed.push_back(line);
    const std::vector<CbbRecord> saved = read_cell_by_cell(m.path("m.tfw"), false, true);
    if (c.unit == "        50") {
        EXPECT_TRUE(printed.empty()) << joined(printed);
        ASSERT_EQ(saved.size(), 2u);
        for (std::size_t k = 0; k < saved.size(); ++k) {
            EXPECT_EQ(saved[k].label, FWELS);
            EXPECT_EQ(saved[k].kstp, static_cast<int>(k + 1));
            EXPECT_EQ(saved[k].kper, 1);
            ASSERT_EQ(saved[k].values.size(), 1u);
            EXPECT_FLOAT_EQ(saved[k].values[0], RATE);
        }
    } else {
        EXPECT_TRUE(saved.empty());
        const std::string tail = "   WELL       1   LAYER    1   ROW     1   COL    1   RATE  0.5000000E-02";
        EXPECT_EQ(printed, (std::vector<std::string>{
                               "0" + FWELS + "   PERIOD       1   STEP       1" + tail,
                               "0" + FWELS + "   PERIOD       1   STEP       2" + tail}));
    }
    // Two steps of 1 day: 0.01 of mass in from the fractured well.
    const TransportBudgetValue in = transport_budget_value(lst, "FWELL BOUNDARIES =", false);
    EXPECT_TRUE(in.found) << joined(lst);
    EXPECT_NEAR(in.cumulative, 2.0 * RATE, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Units, FwlMassFlux,
                         ::testing::Values(Case{"Saved", "        50"}, Case{"Printed", "       -50"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace fwl_mass_flux_test
}  // namespace pelorin::test
