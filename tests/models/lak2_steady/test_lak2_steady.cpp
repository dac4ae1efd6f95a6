// One steady-state lake over one cell (TOP 100, BOT 99, AREA 1000,
// conductance 10) whose head, about 95, lies below the lakebed bottom, so its
// seepage is 10 (S - 99) whatever the head. Precipitation 0.01 on the area
// and runoff 40 come in; one outflow of 20 (S - 100) above 100 feeds the
// reach of stream segment 1. By hand: 10 + 40 = 10 (S - 99) + 20 (S - 100),
// S = 3040 / 30 = 101.33333, an outflow of 26.667 and a seepage of 23.333.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_lak2_steady_test {

constexpr const char* FIXTURE = "tests/models/lak2_steady";

double value_after(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines)
        if (line.rfind(label, 0) == 0) return std::stod(line.substr(label.size()));
    ADD_FAILURE() << "no line " << label << "\n" << joined(lines);
    return 0.0;
}

TEST(Lak2Steady, StageOutflowIntoTheReachAndBalance) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    // The outflow 20 (S - 100) shows S to more digits than the stage line.
    EXPECT_NEAR(value_after(lst, "               STAGE ="), 3040.0 / 30.0, 1e-3);
    double outflow = 0.0;
    for (const std::string& line : lst)
        if (line.rfind("           STREAMFLOW:", 0) == 0) outflow = -std::stod(line.substr(37));
    EXPECT_NEAR(outflow / 20.0 + 100.0, 3040.0 / 30.0, 1e-4);
    EXPECT_NEAR(value_after(lst, "            NET FLOW ="), 0.0, 30.0 * 1e-4);
    EXPECT_TRUE(has_blocks_in_order(lst, {{"  STEADY-STATE ERROR =               0.00%"}})) << joined(lst);
    // The lake's outflow is the reach's inflow and, without leakage, its outflow.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"               1         1         2         1         1         26.7         -0.00             26.7"}}))
        << joined(lst);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* lake = tables[0].term("    LAKE LEAKAGE");
    ASSERT_NE(lake, nullptr) << joined(lst);
    EXPECT_NEAR(lake->rate_in, 70.0 / 3.0, 1e-2);
    EXPECT_EQ(lake->rate_out, 0.0);
    EXPECT_LE(std::abs(rate_percent_discrepancy(tables[0])), 0.01);
}

// With "MAX ITER" 0 the steady-state solution takes no iteration and the
// stage stays at 105: in 10 + 40, out a seepage of 10 (105 - 99) = 60 and an
// outflow of 20 (105 - 100) = 100, net -110, a steady-state error of
// -110 / (210 / 2) = -104.76 percent, which warns on the listing (after the
// lake's budget) and the console; the model budget, of the aquifer, closes.
TEST(Lak2Steady, AStageThatIsNotSolvedWarnsOfItsSteadyStateError) {
    ProgramModelRun m(FIXTURE, {{"lak.lak", "LAKE_A             2     105.0        50",
                                 "LAKE_A             2     105.0         0"}});
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    const std::string warning = " WARNING: BUDGET OF LAKE 1 IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -104.76 PERCENT";
    EXPECT_TRUE(has_blocks_in_order(lst, {{"            NET FLOW =           -110.000"},
                                          {"  STEADY-STATE ERROR =            -104.76%"},
                                          {warning}}))
        << joined(lst);
    const auto console = trimmed_lines_of(r.console);
    EXPECT_EQ(std::count(console.begin(), console.end(), warning), 1) << r.console;
    EXPECT_EQ(std::count(console.begin(), console.end(),
                         " 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, -104.76 PERCENT, "
                         "WAS THE BUDGET OF LAKE 1 IN TIME STEP 1, STRESS PERIOD 1"),
              1)
        << r.console;
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::abs(rate_percent_discrepancy(tables[0])), 0.01);
}

// Bad input stops the run with exit status 1 and the message of each case,
// on the console or the listing.
TEST(Lak2Steady, BadInputStops) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        const char* file;   // where the message is: "" the console
        std::string message;
    };
    const std::string counts = "         1         0         1     110.0         1";
    const std::string node = "         1         1         1     100.0      99.0    1000.0      10.0";
    const Case cases[] = {
        {"not a LAK2.2 file", {{"lak.lak", "/*LAK2.2", "/*LAK2.1"}}, "lak.lst", " File lak.lak, line 1: ERROR:  UNIT   23 IS NOT A LAK2.2 INPUT FILE"},
        {"unreadable record", {{"lak.lak", counts, "         x         0         1     110.0         1"}}, "",
         " Error: In reading the input file"},
        {"early end of file", {{"lak.lak", "      0.01       0.0      40.0       0.0         3       0.0\n", ""}}, "",
         " Error: End of the file"},
        {"layer below the grid", {{"lak.lak", node, "         2         1         1     100.0      99.0    1000.0      10.0"}},
         "lak.lst", " File lak.lak, line 7: LAK2 -- RECORD 8 OF LAKE     1, NODE     1: LAYER (         2) IS OUTSIDE 1 TO NLAY (         1)"},
        {"column outside the grid",
         {{"lak.lak", node, "         1         1         3     100.0      99.0    1000.0      10.0"}}, "lak.lst",
         " File lak.lak, line 7: LAK2 -- RECORD 8 OF LAKE     1, NODE     1: COLUMN (         3) IS OUTSIDE 1 TO NCOL (         2)"},
        {"TOP equal to BOT",
         {{"lak.lak", counts, "         1         0         1     110.0         0"},
          {"lak.lak", node, "         1         1         1     100.0     100.0    1000.0      10.0"}},
         "lak.lst",
         " File lak.lak, line 7: LAK2 -- RECORD 8 OF LAKE LAKE_A    , NODE     1: TOP (  100.000    ) EQUALS BOT (  100.000    ): NO "
         "CONDUCTANCE CAN BE FORMED FROM A HYDRAULIC CONDUCTIVITY"},
        {"negative count", {{"lak.lak", counts, "        -1         0         1     110.0         1"}}, "lak.lst",
         " File lak.lak, line 4: LAK2 -- RECORD 4 OF LAKE     1: NUMBER OF NODES (        -1) IS LESS THAN 0"},
        {"both lake packages", {{"lak.nam", "LAK 23 lak.lak", "LAK 23 lak.lak\nLK3 -41 lak.lk3"}}, "lak.lst",
         " LAK2 -- THE LAKE PACKAGE OF VERSION 2 (LAK, UNIT  23) AND THE LAKE PACKAGE OF VERSION 3 (LK3, UNIT  41) "
         "CANNOT RUN TOGETHER:"},
        {"outflow segment without a reach", {{"lak.lak", "         1         1\n     100.0", "         2         1\n     100.0"}}, "",
         " ERROR -- FIRST REACH OF STREAM SEGEMENT NOT FOUND\n ISEG=    2  NSTREM=    1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("lak.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        if (std::string(c.file).empty()) {
            EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
        } else {
            EXPECT_TRUE(has_blocks_in_order(m.lines(c.file), {{c.message}})) << joined(m.lines(c.file));
        }
    }
}

// No lakes: the package says so, turns itself off and the run goes on.
TEST(Lak2Steady, NoLakesTurnThePackageOff) {
    ProgramModelRun m(FIXTURE, {{"lak.lak", "         1         0         0         1         1",
                                 "         0         0         0         1         1"}});
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    EXPECT_TRUE(has_blocks_in_order(lst, {{"          0 LAKES IN THIS SIMULATION", "     NO LAKES -- LAK2 IS NOT ACTIVE", ""}}))
        << joined(lst);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].term("    LAKE LEAKAGE"), nullptr);
}

// A lake fed by the last segment of the stream list: segment 2 carries 5
// into the lake, so 10 + 40 + 5 = 10 (S - 99) + 20 (S - 100), S = 101.5,
// an outflow of 30 and a seepage of 25.
TEST(Lak2Steady, InflowFromTheLastSegment) {
    ProgramModelRun m(FIXTURE, {{"lak.str", "         1         1         0", "         2         2         0"},
                                {"lak.str", "         1         0         0\n", "         2         0         0\n"},
                                {"lak.str", "      89.0      90.0\n",
                                 "      89.0      90.0\n    1    1    2    2    1            5.0      90.0       0.0      "
                                 "89.0      90.0\n"},
                                {"lak.lak", "         1         0         1     110.0         1\n",
                                 "         1         1         1     110.0         1\n         2\n"}});
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    // The stage within its tolerance of 1e-4: 20 and 10 times that on the flows.
    EXPECT_NEAR(value_after(lst, "           STREAMFLOW:"), 5.0, 1e-5);
    EXPECT_NEAR(value_after(lst, "               STAGE ="), 101.5, 1e-3);
    double outflow = 0.0, seepage = 0.0;
    for (const std::string& line : lst) {
        if (line.rfind("           STREAMFLOW:", 0) == 0) outflow = -std::stod(line.substr(37));
        if (line.rfind("              SEEPAGE:", 0) == 0) seepage = -std::stod(line.substr(37));
    }
    EXPECT_NEAR(outflow, 30.0, 20.0 * 1e-4);
    EXPECT_NEAR(seepage, 25.0, 10.0 * 1e-4);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LE(std::abs(rate_percent_discrepancy(tables[0])), 0.01);
}

// The node echo: a hydraulic conductivity of 0.05 over a lakebed of 2 on an
// area of 1000 is a conductance of 25; a node given in layer 0 is echoed so.
TEST(Lak2Steady, NodeEcho) {
    ProgramModelRun m(FIXTURE, {{"lak.lak", "         1         0         1     110.0         1",
                                 "         1         0         1     110.0         0"},
                                {"lak.lak", "         1         1         1     100.0      99.0    1000.0      10.0",
                                 "         0         1         1     100.0      98.0    1000.0      0.05"}});
    const RunResult r = m.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("lak.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{" LAKE NODES FOR LAKE_A    :",
               "  NO.  LAY  ROW  COL        TOP            BOT           AREA      CONDUCTANCE",
               " " + std::string(79, '-'), "    1    0    1    1    100.000        98.0000        1000.00        25.0000"},
              {"   TOTAL CONDUCTANCE=  25.0000"}}))
        << joined(lst);
}

}  // namespace test_lak2_steady_test
}  // namespace pelorin::test
