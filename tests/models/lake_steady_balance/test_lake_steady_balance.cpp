// One steady period of the lake of one cell (A = 10000, C = 1000) with
// precipitation 0.01 and evaporation 0.004 per unit area, runoff 50 and
// withdrawal 20: the lake gives the aquifer what it takes in,
// P A - E A + R - W = 90, so its stage stands at h + 90 / C over the
// aquifer head h. The aquifer cell under the lake is held near 102 by a
// general-head boundary of conductance G = 1e4, so h = 102 + 90 / G and the
// stage is 102.099.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lakes/lake_model.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_steady_balance_test {

TEST(LakeSteadyBalance, StageCarriesTheNetInflowThroughTheLakebed) {
    test::ProgramModelRun run("tests/models/lake_steady_balance");
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const int head = test::find_block(lst, {" LAKE     STAGE     PRECIP       EVAP       RUNOFF"});
    ASSERT_NE(head, -1);
    const std::string row = lst[static_cast<std::size_t>(head + 1)];
    EXPECT_NEAR(std::stod(row.substr(5, 10)), 102.0 + 90.0 / 1e4 + 90.0 / 1000.0, 1e-4);
    EXPECT_DOUBLE_EQ(std::stod(row.substr(15, 12)), 100.0);   // precipitation volume
    EXPECT_DOUBLE_EQ(std::stod(row.substr(27, 12)), 40.0);    // evaporation volume
    const auto tables = test::budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::fabs(test::rate_percent_discrepancy(tables[0])), 0.01);
    const auto* seepage = tables[0].term("   LAKE  SEEPAGE");
    ASSERT_NE(seepage, nullptr);
    // C times the spacing of 4-byte stages near 102 (7.6e-6) bounds how
    // close the seepage can come.
    EXPECT_NEAR(seepage->rate_in, 90.0, 4e-3);
    EXPECT_EQ(seepage->rate_out, 0.0);
    EXPECT_NE(test::find_block(lst, {" ALL LAKES CONVERGED AFTER   2  ITERATIONS"}), -1);
}

// The lake started at 105 and stands at 102.099: in a steady period the
// volume it lost on the way is no term of its balance, which closes (in 150,
// out 150), and nothing warns of a budget that misses.
TEST(LakeSteadyBalance, ASteadyLakeBelowItsStartingStageWarnsOfNothing) {
    test::ProgramModelRun run("tests/models/lake_steady_balance");
    const test::RunResult r = run.run("lake.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.console.find("WARNING"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("HAD A BUDGET"), std::string::npos) << r.console;
    const auto lst = run.lines("lake.lst");
    EXPECT_TRUE(std::none_of(lst.begin(), lst.end(),
                             [](const std::string& l) { return l.find("WARNING") != std::string::npos; }));
}

// The older form's steady iteration with the head held at h0 = 102: the
// balance is linear in the stage, so the first pass lands on h0 + 90 / C =
// 102.09 and the second confirms it. Stages out of their bounds are set
// to the mid-bound (with a negative closure, so that the mid-bound does
// not count as converged; the reader refuses one, so it is set after the
// define step) and the tenth violation within one call stops the run as a
// failed step;
// a lake whose balance does not depend on its stage (no conductance, no
// outflow) keeps its stage and is reported unconverged.
struct SteadyCase {
    const char* name;
    const char* closure;     // SSCNCR (negative: iterate through all NSSITR passes)
    const char* stages;      // initial stage, SS MIN, SS MAX
    const char* leakances;
    int status;              // -1: the calls return
    double stage;
    std::vector<std::string> lines;
};

TEST(LakeSteadyBalance, OlderFormIteratesTheStageWithinItsBounds) {
    const std::string bed = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
    const std::vector<SteadyCase> cases = {
        {"converges", "0.00001", "     105.0     100.0     120.0", bed.c_str(), -1, 102.09,
         {" ALL LAKES CONVERGED TO STEADY-STATE AFTER   2  ITERATIONS", " LAKE STAGES =     102.090"}},
        {"below its minimum", "-1.0", "     105.0     103.0     120.0", bed.c_str(), 2, 0.0,
         {"", " ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM     102.09"}},
        {"no conductance", "0.00001", "     105.0     100.0     120.0", "CONSTANT 0.0\nCONSTANT 0.0", -1, 105.0,
         {" ITERATION   1  LAKE   1  STAGE   105.0000  DID NOT CONVERGE TO STEADY-STATE"}},
    };
    for (const SteadyCase& c : cases) {
        test::LakeFile f;
        f.item2 = test::fixed_fields({"1.0", "100", "0.00001"});
        f.item2.pop_back();
        f.stages = c.stages;
        f.leakances = c.leakances;
        f.rates = "      0.01     0.004      50.0      20.0";
        test::LakeModel m(f.text());
        m.define(1999);
        m.p.SSCNCR = std::stof(c.closure);
        m.period(1, 1);
        m.s.ICBCFL = 0;
        const int status = test::LakeModel::status_of([&] { m.lake_step(1, [](int) { return 102.0; }); });
        EXPECT_EQ(status, c.status) << c.name;
        const auto lst = m.listing();
        EXPECT_NE(test::find_block(lst, c.lines), -1) << c.name << "\n" << test::joined(lst);
        if (c.status == 2) {
            EXPECT_NE(test::find_block(lst, {" LAKE  1   STAGE REPEATEDLY EXCEEDS ITS BOUNDS -- STOPPING EXECUTION"}), -1)
                << c.name;
            const std::string error = " ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM";
            EXPECT_EQ(std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.rfind(error, 0) == 0; }), 10)
                << c.name;
            continue;
        }
        const float stage = m.lake(m.s.stream_lake.LAKE_STAGE);
        EXPECT_TRUE(std::isfinite(stage)) << c.name;
        EXPECT_NEAR(stage, c.stage, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_STAGE_OLD), stage) << c.name;
    }
}

// The whole steady run of the older form (a positive LK3 unit): the stage
// carries the net inflow through lakebed and boundary in series
// (102 + 90 / G + 90 / C, two decimals in its table) and the budget closes.
TEST(LakeSteadyBalance, OlderFormWholeRunCarriesTheNetInflow) {
    test::ProgramModelRun run("tests/models/lake_steady_balance", {{"lake.nam", "LK3 -41", "LK3 41"}});
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const int head = test::find_block(lst, {" LAKE   STAGE     PRECIP       EVAP       RUNOFF"});
    ASSERT_NE(head, -1) << test::joined(lst);
    const std::string row = lst[static_cast<std::size_t>(head + 1)];
    EXPECT_NEAR(std::stod(row.substr(5, 8)), 102.0 + 90.0 / 1e4 + 90.0 / 1000.0, 0.005 + 1e-4);
    EXPECT_DOUBLE_EQ(std::stod(row.substr(13, 12)), 100.0);   // precipitation volume
    EXPECT_DOUBLE_EQ(std::stod(row.substr(25, 12)), 40.0);    // evaporation volume
    EXPECT_NE(test::find_block(lst, {" ALL LAKES CONVERGED TO STEADY-STATE AFTER   2  ITERATIONS"}), -1);
    const auto tables = test::budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::fabs(test::rate_percent_discrepancy(tables[0])), 0.01);
    const auto* seepage = tables[0].term("   LAKE  SEEPAGE");
    ASSERT_NE(seepage, nullptr);
    EXPECT_NEAR(seepage->rate_in, 90.0, 4e-2);
}

// One internal iteration per flow iteration (NSSITR 1) and an HCLOSE of
// 0.01: the first flow iteration passes its head-change test while the
// lake's stage is still moving (105 to 102.09, 0.009 short of the hand
// value), so closing there would book a seepage of 81.8 against the
// lake's net inflow of 90. The unconverged stage keeps the step iterating
// until the lake closes too, in both forms of the package.
TEST(LakeSteadyBalance, AStageStillMovingKeepsTheStepIterating) {
    const struct {
        const char* form;
        const char* name_line;
        const char* unconverged;   // the start of the lake's line for an unconverged stage
    } cases[] = {
        {"2006 form", "LK3 -41", " ITERATION    1  LAKE    1  NEW STAGE"},
        {"1999 form", "LK3 41", " ITERATION   1  LAKE   1  STAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        test::ProgramModelRun run("tests/models/lake_steady_balance",
                                  {{"lake.nam", "LK3 -41", c.name_line},
                                   {"lake.lk3", "       1.0       100   0.00001", "       1.0         1   0.00001"},
                                   {"lake.pcg", "    1.0E-8    1.0E-6", "    1.0E-2    1.0E-6"}});
        const test::RunResult r = run.run("lake.nam");
        const auto lst = run.lines("lake.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_TRUE(std::any_of(lst.begin(), lst.end(),
                                [&](const std::string& line) { return line.rfind(c.unconverged, 0) == 0; }))
            << test::joined(lst);
        const auto tables = test::budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        const auto* seepage = tables[0].term("   LAKE  SEEPAGE");
        ASSERT_NE(seepage, nullptr);
        EXPECT_NEAR(seepage->rate_in, 90.0, 4e-2);
    }
}

}  // namespace lake_steady_balance_test
}  // namespace pelorin
