// A variable-density column for the environmental heads: three cells 10
// thick, all held at a freshwater head of 100, with salt water of 35 (density
// 1025 against 1000) everywhere and water of 35 entering at every held cell,
// so the salt stays where it is while the buoyancy moves water down the
// column. By hand, with the excess e = 0.025: NOBOY 1 gives 100 - 0.125,
// 100 - 0.375 and 100 - 0.625 in layers 1 to 3, NOBOY 2 gives 100.125 in
// every layer.
//
// The period is steady: the first step solves the flow with the salt
// transported inside the iterations and saves both records; the second step
// has no flow solution and saves the same records again, as output control
// asks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace envhead_column_test {

TEST(EnvheadColumn, SavedEnvironmentalHeadsMatchTheHandValues) {
    struct Case {
        const char* noboy;
        std::vector<float> heads;   // layers 1 to 3
    };
    const Case cases[] = {
        {"1", {99.875f, 99.625f, 99.375f}},
        {"2", {100.125f, 100.125f, 100.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noboy);
        ProgramModelRun m("tests/models/envhead_column",
                          {{"e.btn", "         0         1         0     0.000",
                            std::string("         0         ") + c.noboy + "         0     0.000"}});
        const RunResult r = m.run("e.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        std::vector<LayerRecord> conc, env;
        for (const LayerRecord& rec : m.layer_records("e.ucn")) {
            if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
            if (rec.label == "ENVIRONMENTAL HD") env.push_back(rec);
        }
        ASSERT_EQ(conc.size(), 6u);
        ASSERT_EQ(env.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const std::size_t k = i % 3;
            EXPECT_EQ(conc[i].kstp, static_cast<int>(i / 3) + 1);
            EXPECT_EQ(env[i].kstp, static_cast<int>(i / 3) + 1);
            EXPECT_EQ(env[i].layer, static_cast<int>(k) + 1);
            ASSERT_EQ(conc[i].values.size(), 1u);
            ASSERT_EQ(env[i].values.size(), 1u);
            EXPECT_NEAR(conc[i].values[0], 35.0f, 1e-4f);
            EXPECT_NEAR(env[i].values[0], c.heads[k], 1e-4f);
        }
        const auto lst = m.lines("e.lst");
        for (const char* step : {"         1", "         2"})
            EXPECT_GE(find_block(lst, {std::string("0ENVIRON HEADS WILL BE SAVED ON UNIT 31 AT END OF TIME STEP ") + step +
                                       ", STRESS PERIOD     1"}),
                      0)
                << joined(lst);
    }
}

// Water of a lower concentration entering at the held cells. The buoyancy
// drives q = 0.1 x 10 x 0.025 c / 35 = c / 1400 down every face, in at the
// top cell and out at the bottom one, so the steady state is the inflow
// concentration in every cell: the first transport of the step reaches it
// from the initial 35 and the second changes nothing. The period is cut to
// its first step, whose species budget is then printed: the held cells
// bring q c = c^2 / 1400 in at the top and take as much out at the bottom.
// With fresh water the salt is flushed out and the flow stops with it.
TEST(EnvheadColumn, InflowOfLowerConcentrationGivesItsSteadyStateAndClosesTheSpeciesBudget) {
    struct Case {
        const char* inflow;
        float conc;
        double mass_rate;           // in at the top, out at the bottom
        std::vector<float> heads;   // environmental heads, layers 1 to 3
    };
    const Case cases[] = {
        {"       0.0", 0.0f, 0.0, {100.0f, 100.0f, 100.0f}},
        {"      17.5", 17.5f, 0.21875, {99.9375f, 99.8125f, 99.6875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inflow);
        std::vector<FileEdit> edits = {
            {"e.bas", "       2.0         2       1.0", "       1.0         1       1.0"},
            {"e.oc", "PERIOD 1 STEP 2\n  SAVE CONCENTRATION\n", ""},
        };
        for (const char* cell : {"         1", "         2", "         3"})
            edits.push_back({"e.hcn", std::string(cell) + "         1         1      35.0",
                             std::string(cell) + "         1         1" + c.inflow});
        ProgramModelRun m("tests/models/envhead_column", edits);
        const RunResult r = m.run("e.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        std::vector<LayerRecord> conc, env;
        for (const LayerRecord& rec : m.layer_records("e.ucn")) {
            if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
            if (rec.label == "ENVIRONMENTAL HD") env.push_back(rec);
        }
        ASSERT_EQ(conc.size(), 3u);
        ASSERT_EQ(env.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(conc[k].values.size(), 1u);
            ASSERT_EQ(env[k].values.size(), 1u);
            EXPECT_NEAR(conc[k].values[0], c.conc, 1e-5f) << "layer " << k + 1;
            EXPECT_NEAR(env[k].values[0], c.heads[k], 1e-4f) << "layer " << k + 1;
        }
        const auto lst = m.lines("e.lst");
        EXPECT_GE(find_block(lst, {"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"}), 0)
            << joined(lst);
        const TransportBudgetValue in = transport_budget_value(lst, "CONST HEAD BOUND.=", false);
        const TransportBudgetValue out = transport_budget_value(lst, "CONST HEAD BOUND.=", true);
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(in.found && out.found && percent.found) << joined(lst);
        EXPECT_NEAR(in.rate, c.mass_rate, 1e-5);
        EXPECT_NEAR(out.rate, c.mass_rate, 1e-5);
        EXPECT_NEAR(in.cumulative, c.mass_rate, 1e-5);   // one step of 1 day
        EXPECT_NEAR(out.cumulative, c.mass_rate, 1e-5);
        EXPECT_LE(std::abs(percent.rate), 0.01);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
    }
}

}  // namespace envhead_column_test
}  // namespace pelorin::test
