// Package mass fluxes of one well-mixed cell of 1 m3 (porosity 0.25,
// transient, C = 1 at the start, two steps of 1 day), where water enters
// and leaves at Q = 0.0025 per day, so the head stays where it is:
// - m.nam: a fractured well injects at C = 2, an ordinary well takes it out;
// - evt.nam: the fractured well, and evapotranspiration at its full rate
//   takes the water out, half the species mass leaving with it;
// - rin.nam: a reservoir (stage 16 over land at 15, bed bottom 14 above the
//   head of 10, so Q = 0.00125 x (16 - 14)) feeds the cell, the well takes
//   the water out;
// - rout.nam: the fractured well, and a reservoir (stage 8 over land at 5,
//   head 10 above the bed bottom 4, so Q = 0.00125 x (8 - 10)) takes the
//   water out.
// The fractured well's mass rate is Q x C = 0.005 in every step. Water
// leaving at the cell's concentration C(n) carries Q' x C(n), with Q' the
// water (times the ET fraction) leaving and C(n) = (0.25 C(n-1) + M) /
// (0.25 + Q') of the implicit balance, M the mass coming in. The reservoir
// reads one concentration per species, 3, which holds over the whole
// period (it is the start and the end value of the interpolation): Q x 3
// in both steps.
// Each package's mass-flux unit saves its rates as a cell-by-cell record
// (unit above 0), and the species budget carries the same masses; the
// fractured wells' prints one line per well (unit below 0) instead.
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
const std::string RESERVOIR = "  RESERVOIR FLUX";

// The mass rates of steps 1 and 2 of water leaving at the cell's
// concentration, `removed` the water (times the species fraction) taken
// out per day, the mass M = 0.005 of the fractured well coming in.
std::vector<double> outflow_rates(double removed) {
    std::vector<double> r;
    double c = 1.0;
    for (int n = 1; n <= 2; ++n) {
        c = (0.25 * c + 0.005) / (0.25 + removed);
        r.push_back(-removed * c);
    }
    return r;
}

struct Case {
    const char* name;
    const char* name_file;
    const char* file;    // the package's mass-flux file
    std::string label;
    std::vector<double> rates;   // of steps 1 and 2
    std::string budget;          // the package's term of the species budget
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
    // The budget's cumulative masses in and out of the term are the saved
    // rates of the two steps of 1 day (printed to five digits).
    double in = 0.0, out = 0.0;
    for (const double rate : c.rates) (rate > 0.0 ? in : out) += std::fabs(rate);
    for (const bool out_side : {false, true}) {
        const TransportBudgetValue v = transport_budget_value(lst, c.budget, out_side);
        ASSERT_TRUE(v.found) << c.budget << joined(lst);
        const double expected = out_side ? out : in;
        EXPECT_NEAR(v.cumulative, expected, 1e-4 * expected + 1e-12) << (out_side ? "out" : "in");
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageMassFlux,
                         ::testing::Values(Case{"FracturedWell", "m.nam", "m.tfw", FWELS, {RATE, RATE},
                                                "FWELL BOUNDARIES ="},
                                           Case{"Evapotranspiration", "evt.nam", "m.te1", "              ET",
                                                outflow_rates(0.0025 * 0.5), "EVT BOUNDARIES   ="},
                                           Case{"ReservoirInflow", "rin.nam", "m.trs", RESERVOIR,
                                                {0.0025 * 3.0, 0.0025 * 3.0}, "RESERVOIR FLUX ="},
                                           Case{"ReservoirOutflow", "rout.nam", "m.trs", RESERVOIR,
                                                outflow_rates(0.0025), "RESERVOIR FLUX ="}),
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
