// One lake of set stage with one node (TOP 100, BOT 99, AREA 1000,
// conductance c = 10) over a cell that a general-head boundary of
// conductance G = 100 holds near its head hb. With the head h = hb + I / G
// the seepage into the aquifer, by hand:
//   wetted, h above BOT        I = c (S - hb) / (1 + c / G)
//   wetted, h at or below BOT  I = c (S - BOT)
//   dry, h above TOP           I = c (TOP - hb) / (1 + c / G)  (into the lake)
//   dry, h at or below TOP     the cell takes AREA x DRY RECH = 1
// The record files are entries of the name file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_lak2_set_stage_test {

constexpr const char* FIXTURE = "tests/models/lak2_set_stage";
const std::string GHB = "         1         1         1     100.5     100.0";
const std::string PERIOD = "       0.0       0.0       0.0     0.001        12     102.0";

std::vector<FileEdit> head_and_stage(const std::string& hb, const std::string& stage) {
    return {{"lak.ghb", GHB, "         1         1         1" + hb + "     100.0"},
            {"lak.lak", PERIOD, "       0.0       0.0       0.0     0.001        12" + stage}};
}

// The values of a stage/rate record after its name.
std::vector<double> record_values(const std::string& line) {
    std::istringstream in(line.substr(10));
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

TEST(Lak2SetStage, SeepageInTheEntryTheRecordsAndTheBalance) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        double into_aquifer;   // the node's flow into its cell
        double area, volume;   // wetted
    };
    const Case cases[] = {
        {"head above BOT", head_and_stage("     100.5", "     102.0"), 10.0 * 1.5 / 1.1, 1000.0, 2000.0},
        {"head below BOT", head_and_stage("      95.0", "     102.0"), 30.0, 1000.0, 2000.0},
        {"stage at TOP", head_and_stage("      95.0", "     100.0"), 10.0, 1000.0, 0.0},
        {"dry over a low head", head_and_stage("      95.0", "      98.0"), 1.0, 0.0, 0.0},
        {"dry over a head above TOP", head_and_stage("     101.0", "      98.0"), -10.0 / 1.1, 0.0, 0.0},
        {"node given in layer 0",
         {{"lak.lak", "         1         1         1     100.0", "         0         1         1     100.0"}},
         10.0 * 1.5 / 1.1, 1000.0, 2000.0},
        {"fixed-head cell", {{"lak.bas", "CONSTANT 1\n", "CONSTANT -1\n"}}, 0.0, 1000.0, 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("lak.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lak.lst");
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTableTerm* lake = tables[0].term("    LAKE LEAKAGE");
        ASSERT_NE(lake, nullptr) << joined(lst);
        const double tol = 1e-4 * std::max(1.0, std::abs(c.into_aquifer));
        EXPECT_NEAR(lake->rate_in, std::max(c.into_aquifer, 0.0), tol);
        EXPECT_NEAR(lake->rate_out, std::max(-c.into_aquifer, 0.0), tol);
        if (tables[0].rate_total_in > 0.0) {
            EXPECT_LE(std::abs(rate_percent_discrepancy(tables[0])), 0.01);
        }
        // Output code 12: the full record only, nothing on the listing.
        const auto stg = m.lines("lak.stg");
        ASSERT_EQ(stg.size(), 2u);
        const std::vector<double> v = record_values(stg[1]);
        ASSERT_EQ(v.size(), 11u) << stg[1];
        const double seepage_into_lake = c.name == std::string("dry over a low head") ? 0.0 : -c.into_aquifer;
        EXPECT_NEAR(v[7], seepage_into_lake, tol);
        EXPECT_NEAR(v[8], c.area, 1e-3);
        EXPECT_NEAR(v[9], c.volume, 1e-3);
        EXPECT_EQ(v[10], v[1]);   // NEW_STAGE is STAGE
        EXPECT_EQ(find_block(lst, {" CELL-BY-CELL LAKE SEEPAGE (+ TO GW) FOR          1"}), -1);
        const auto cbc = read_cell_by_cell(m.path("lak.clk"), false, true);
        ASSERT_EQ(cbc.size(), 1u);
        EXPECT_EQ(cbc[0].label, "    LAKE LEAKAGE");
        EXPECT_EQ(cbc[0].nlay, 1);
        ASSERT_EQ(cbc[0].values.size(), 1u);
        EXPECT_NEAR(cbc[0].values[0], c.into_aquifer, tol);
    }
}

// The header line and one full record, byte for byte.
TEST(Lak2SetStage, StageFileLines) {
    ProgramModelRun m(FIXTURE);
    ASSERT_EQ(m.run("lak.nam").exit_status, 0);
    const auto stg = m.lines("lak.stg");
    ASSERT_EQ(stg.size(), 2u);
    EXPECT_EQ(stg[0],
              "LAKE_NAME        TIME          STAGE         PRECIP           EVAP         RUNOFF      STREAM_IN     "
              "STREAM_OUT        SEEPAGE           AREA         VOLUME      NEW_STAGE");
    EXPECT_EQ(stg[1],
              "         1    1.00000        102.000        0.00000        0.00000        0.00000        0.00000     "
              "   0.00000       -13.6364        1000.00        2000.00        102.000");
}

// Which outputs each output code asks for, with and without saving.
TEST(Lak2SetStage, OutputCodes) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::size_t stage_lines;   // of lak.stg, the header included
        std::size_t values;        // per record
        bool node_list, lake_budget, saved;
    };
    auto code = [](const char* c) { return FileEdit{"lak.lak", "0.001        12", std::string("0.001") + c}; };
    const FileEdit no_stage_unit{"lak.lak", "         1        41        50", "         1        41         0"};
    const FileEdit no_saving{"lak.oc", "SAVE BUDGET", ""};
    const Case cases[] = {
        {"short record", {code("         4")}, 2, 2, false, false, true},
        {"full record wins", {code("        12")}, 2, 11, false, false, true},
        {"list and budget, no stage unit", {code("         3"), no_stage_unit}, 0, 0, true, true, true},
        {"nothing but the saved flows", {code("         0")}, 1, 0, false, false, true},
        {"nothing saved", {code("         2"), no_saving}, 1, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("lak.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("lak.lst");
        const auto stg = m.lines("lak.stg");
        EXPECT_EQ(stg.size(), c.stage_lines);
        if (stg.size() == 2) {
            EXPECT_EQ(record_values(stg[1]).size(), c.values);
        }
        EXPECT_EQ(has_blocks_in_order(lst, {{"", " CELL-BY-CELL LAKE SEEPAGE (+ TO GW) FOR          1",
                                             "    1    1    1    1    13.6364"}}),
                  c.node_list)
            << joined(lst);
        EXPECT_EQ(find_block(lst, {"", " LAKE VOLUMETRIC BUDGET FOR          1:",
                                   " (TIME STEP    1, STRESS PERIOD    1, ELAPSED TIME  1.00000    )", "",
                                   "               STAGE =            102.000", 
                                   "         WETTED AREA =            1000.00",
                                   "              VOLUME =            2000.00", "",
                                   "                          INFLOW        OUTFLOW",
                                   "          PRECIP/EVAP:    0.00000        0.00000",
                                   "     RUNOFF/WITHDRAWL:    0.00000        0.00000",
                                   "           STREAMFLOW:    0.00000        0.00000",
                                   "              SEEPAGE:    0.00000       -13.6364",
                                   "                TOTAL:    0.00000       -13.6364", "",
                                   "            NET FLOW =           -13.6364"}) >= 0,
                  c.lake_budget)
            << joined(lst);
        const auto cbc = read_cell_by_cell(m.path("lak.clk"), false, true);
        EXPECT_EQ(cbc.size(), c.saved ? 1u : 0u);
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTableTerm* lake = tables[0].term("    LAKE LEAKAGE");
        ASSERT_NE(lake, nullptr);
        EXPECT_NEAR(lake->rate_in, 15.0 / 1.1, 1e-3);
    }
}

}  // namespace test_lak2_set_stage_test
}  // namespace pelorin::test
