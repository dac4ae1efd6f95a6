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
// has no flow solution, transports the salt on the flows of the first and
// saves both records again, as output control asks.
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

// Water of a lower concentration entering at the held cells, where the
// buoyancy drives water down the column, in at the top cell and out at the
// bottom one: the salt leaves step by step, transported with its storage
// inside the flow iterations of the steady period's solved step and then,
// on the flows of that step, in the second, most in the top cell. A run on
// the heads and flows that step saves gives the same concentrations. The
// species budget closes, the water entering at the top bringing none of
// the salt when it is fresh.
TEST(EnvheadColumn, InflowOfLowerConcentrationMovesTheSaltInEveryStepAndClosesTheSpeciesBudget) {
    struct Case {
        const char* inflow;
        double conc;
    };
    const Case cases[] = {{"       0.0", 0.0}, {"      17.5", 17.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inflow);
        std::vector<FileEdit> edits = {
            {"e.bcf", "         1         0", "         1        32"},
            {"e.oc", "CONCENTRATION SAVE UNIT 31\nPERIOD 1 STEP 1\n  SAVE CONCENTRATION\n",
             "HEAD SAVE UNIT 30\nCONCENTRATION SAVE UNIT 31\nPERIOD 1 STEP 1\n  SAVE CONCENTRATION\n  SAVE HEAD\n"
             "  SAVE BUDGET\n"},
            {"e.nam", "DATA(BINARY) 31 e.ucn", "DATA(BINARY) 31 e.ucn\nDATA(BINARY) 30 e.hds\nDATA(BINARY) 32 e.cbb"},
        };
        for (const char* cell : {"         1", "         2", "         3"})
            edits.push_back({"e.hcn", std::string(cell) + "         1         1      35.0",
                             std::string(cell) + "         1         1" + c.inflow});
        ProgramModelRun m("tests/models/envhead_column", edits);
        const RunResult r = m.run("e.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const RunResult t = m.run("et.nam");
        ASSERT_EQ(t.exit_status, 0) << t.console << joined(m.lines("et.lst"));
        auto concentrations = [&m](const std::string& file) {
            std::vector<LayerRecord> conc;
            for (const LayerRecord& rec : m.layer_records(file))
                if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
            return conc;
        };
        const std::vector<LayerRecord> coupled = concentrations("e.ucn"), saved = concentrations("et.ucn");
        ASSERT_EQ(coupled.size(), 6u);
        ASSERT_EQ(saved.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE("step " + std::to_string(i / 3 + 1) + ", layer " + std::to_string(i % 3 + 1));
            ASSERT_EQ(coupled[i].values.size(), 1u);
            ASSERT_EQ(saved[i].values.size(), 1u);
            const double now = coupled[i].values[0], before = i < 3 ? 35.0 : coupled[i - 3].values[0];
            EXPECT_LT(now, before);
            EXPECT_GT(now, c.conc);
            if (i % 3 > 0) EXPECT_GT(now, coupled[i - 1].values[0]);
            EXPECT_NEAR(saved[i].values[0], now, 1e-5 * now);
        }
        const auto lst = m.lines("e.lst");
        const TransportBudgetValue in = transport_budget_value(lst, "CONST HEAD BOUND.=", false);
        const TransportBudgetValue out = transport_budget_value(lst, "CONST HEAD BOUND.=", true);
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(in.found && out.found && percent.found) << joined(lst);
        if (c.conc == 0.0) EXPECT_EQ(in.cumulative, 0.0);
        EXPECT_GT(out.cumulative, in.cumulative);
        EXPECT_LE(std::abs(percent.rate), 0.01);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
    }
}

}  // namespace envhead_column_test
}  // namespace pelorin::test
