// The one-system water supply (a row of three confined cells of 10 by 10,
// the end cells fixed at head 5, overland nodes A and B over them draining
// through their beds, one steady step) carrying one species. The system
// draws 10 at the middle cell, imports 5 at 0.5, loses 3 indoors and
// applies 3 to A and 9 to B. The end cells are held at concentration 2.0
// and so is all the water that reaches the middle cell, which therefore
// stays at 2.0. By hand: the intake mixes to (10 x 2 + 5 x 0.5) / 15 = 1.5;
// 20 enters the system from the model and 2.5 with the imported water,
// 12 x 1.5 = 18 goes back to the model and 3 x 1.5 = 4.5 to the indoor
// sinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace wss_solute_model_test {

const char* FIXTURE = "tests/models/wss_solute";

const std::string INTO = "     TOTAL INTO WSS FROM MODEL                   =";
const std::string SOURCES = "     TOTAL INTO WSS FROM EXTERNAL WATER SOURCES  =";
const std::string ADDING = "     TOTAL INTO WSS FROM WSS PROCESS ADDING MASS =";
const std::string OUT = "     TOTAL OUT OF WSS TO MODEL                   =";
const std::string SINKS = "     TOTAL OUT OF WSS TO EXTERNAL SINKS          =";
const std::string DIFFERENCE = "     DIFFERENCE (TOTAL IN - TOTAL OUT)           =";

std::vector<CbbRecord> records(const ProgramModelRun& m, const std::string& file, const std::string& label) {
    std::vector<CbbRecord> found;
    for (const CbbRecord& r : read_cell_by_cell(m.path(file), false, true))
        if (r.label == label) found.push_back(r);
    return found;
}

// The value of the mass-table line that starts with `head` (NaN when none).
double table_value(const std::vector<std::string>& lst, const std::string& head) {
    double v = std::nan("");
    for (const std::string& line : lst)
        if (line.rfind(head, 0) == 0) v = std::stod(line.substr(head.size()));
    return v;
}

// The water-supply option record of the fixture with fields 13 to 16
// (LADDMOUT, NREAPPLY, NREAPPLYTIM, LADDMIN) replaced.
const std::string OPTIONS =
    "         1         1         1         1         1         0         0         1         1         1         0"
    "         1         0         0         0         0";
std::string options(int laddmout, int nreapply, int nreapplytim, int laddmin) {
    std::string o = OPTIONS.substr(0, 120);
    for (int v : {laddmout, nreapply, nreapplytim, laddmin}) {
        const std::string f = std::to_string(v);
        o += std::string(10 - f.size(), ' ') + f;
    }
    return o;
}
// The records that follow the indoor fraction table.
const std::string AFTER_FRACTIONS = "0.0\n0.2\n";

// The mass table of step 1 of period 1 as the listing prints it: the
// figures into the systems from the model, from the imported water and
// from the adding process, out to the model and to the sinks, and the
// difference, each as printed (1PE17.4, without its leading blanks).
std::vector<std::string> mass_table(const std::vector<std::string>& figures) {
    const std::string heads[] = {INTO, SOURCES, ADDING, OUT, SINKS, DIFFERENCE};
    std::vector<std::string> table = {"", "     WSS MASS FLUX FOR TIME STEP      1 IN STRESS PERIOD      1",
                                      "     " + std::string(59, '-')};
    for (std::size_t i = 0; i < figures.size(); ++i)
        table.push_back(heads[i] + std::string(17 - figures[i].size(), ' ') + figures[i]);
    return table;
}

TEST(WssSoluteModel, MixedWaterMassTableRecordsAndSpeciesBudget) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("s.nam");
    const std::vector<std::string> lst = m.lines("s.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);

    EXPECT_TRUE(has_blocks_in_order(
        lst, {mass_table({"2.0000E+01", "2.5000E+00", "0.0000E+00", "1.8000E+01", "4.5000E+00", "0.0000E+00"})}))
        << joined(lst);

    // The species budget takes the systems' return as IN, their intake as OUT.
    const TransportBudgetValue in = transport_budget_value(lst, "WSS FLUX =", false);
    const TransportBudgetValue out = transport_budget_value(lst, "WSS FLUX =", true);
    ASSERT_TRUE(in.found && out.found) << joined(lst);
    EXPECT_NEAR(in.rate, 18.0, 1e-3);
    EXPECT_NEAR(in.cumulative, 18.0, 1e-3);
    EXPECT_NEAR(out.rate, 20.0, 1e-3);
    EXPECT_NEAR(out.cumulative, 20.0, 1e-3);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found) << joined(lst);
    EXPECT_LE(std::abs(percent.rate), 0.01);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);

    // The observation of the system carries its flow 15 and its water's 1.5.
    EXPECT_EQ(m.lines("s.ows").back(), "           7  0.10000000E+01  0.15000000E+02  0.15000000E+01");

    const std::vector<CbbRecord> pumping = records(m, "s.tbt", " WSS GW PUMING  ");
    ASSERT_EQ(pumping.size(), 1u);
    EXPECT_EQ(pumping[0].values, (std::vector<float>{0.0f, -20.0f, 0.0f}));
    const std::vector<CbbRecord> applied = records(m, "s.tol", " WSS OLF REAPP  ");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].values, (std::vector<float>{4.5f, 0.0f, 13.5f}));
    EXPECT_EQ(records(m, "s.tol", " WSS OLF PUMPING").size(), 1u);
    EXPECT_TRUE(records(m, "s.tbt", " WSS GW  REAPP  ").empty());
}

// Without ICCWSS, or in a step whose transport flow-term flag is 0, no
// water-supply records; the table is formed all the same.
TEST(WssSoluteModel, NoRecordsWithoutTheSaveSwitchOrTheStepFlag) {
    const std::vector<std::vector<FileEdit>> variants = {
        {{"s.lup", OPTIONS, OPTIONS.substr(0, 110) + "         0" + OPTIONS.substr(120)}},
        {{"s.oc", "        -1         0         1         1         0         1         1",
          "        -1         0         1         1         0         1         0"}},
    };
    for (const std::vector<FileEdit>& edits : variants) {
        SCOPED_TRACE(edits[0].file);
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run("s.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("s.lst");
        EXPECT_DOUBLE_EQ(table_value(lst, INTO), 20.0);
        EXPECT_DOUBLE_EQ(table_value(lst, OUT), 18.0);
        EXPECT_TRUE(records(m, "s.tbt", " WSS GW PUMING  ").empty());
        EXPECT_TRUE(records(m, "s.tol", " WSS OLF REAPP  ").empty());
    }
}

// Added solute on the outdoor water (both land-use types) and on the
// indoor loss reapplied in full at overland node A: the mass added and
// the mass back to the model, the table closing each time and the species
// budget with it.
TEST(WssSoluteModel, AddedSoluteCasesCloseTheMassTable) {
    struct Case {
        const char* what;
        std::string options;
        std::string records;   // after the indoor fraction table
        double added, out, sinks;
    };
    const std::string reapplied = "4\n0.0\n1.0\n";   // node A, time 0, fraction 1 of the indoor loss
    const std::vector<Case> cases = {
        {"outdoor code 1 adds 0.5", options(1, 0, 0, 0), "1\n0.5\n0.5\n", 6.0, 24.0, 4.5},
        {"outdoor code 3 replaces with 1.0", options(1, 0, 0, 0), "3\n1.0\n1.0\n", -6.0, 12.0, 4.5},
        {"outdoor code 1 takes more than there is", options(1, 0, 0, 0), "1\n-2.0\n-2.0\n", -18.0, 0.0, 4.5},
        // Each type has no share in the other's cell: those terms carry no water and add nothing.
        {"outdoor code 2 adds mass 6", options(1, 0, 0, 0), "2\n6.0\n6.0\n", 12.0, 30.0, 4.5},
        {"indoor option 1 code 1 adds 0.5", options(0, 1, 1, 1), reapplied + "1\n0.5\n", 1.5, 24.0, 0.0},
        {"indoor option 2 code 2 adds mass 3", options(0, 1, 1, 2), reapplied + "2\n3.0\n", 3.0, 25.5, 0.0},
        {"indoor option 3 code 3 above the cap applies the cap", options(0, 1, 1, 3), reapplied + "3\n4.0\n3.0\n",
         4.5, 27.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, {{"s.lup", OPTIONS, c.options}, {"s.lup", AFTER_FRACTIONS, AFTER_FRACTIONS + c.records}});
        const RunResult r = m.run("s.nam");
        const std::vector<std::string> lst = m.lines("s.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        EXPECT_DOUBLE_EQ(table_value(lst, INTO), 20.0);
        EXPECT_DOUBLE_EQ(table_value(lst, SOURCES), 2.5);
        EXPECT_NEAR(table_value(lst, ADDING), c.added, 1e-4 * std::abs(c.added));
        EXPECT_NEAR(table_value(lst, OUT), c.out, 1e-4 * c.out);
        EXPECT_NEAR(table_value(lst, SINKS), c.sinks, 1e-4 * c.sinks);
        EXPECT_LE(std::abs(table_value(lst, DIFFERENCE)), 1e-6 * 20.0);
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(percent.found);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
    }
}

// u.nam: the system of s.nam under IMPWSS 0 with a second extraction point
// at overland node A (node 4) requesting 1, and only the cell of B served.
// A receives no water and stays dry: the point draws nothing, while the
// system supplies what its points request, 10 + 1 + 5 = 16: 3.2 indoors and
// 12.8 outdoors, all of it on B. Its flow table takes in 15 and gives out
// 16: DIFFERENCE -1, 100 x -1 / 15.5 = -6.45 percent.
//
// By hand, the species: the dry point adds neither water nor mass to the
// intake, which mixes as in s.nam to (10 x 2 + 5 x 0.5) / 15 = 1.5. IN: 20
// from the model, 2.5 with the imported water; OUT: 12.8 x 1.5 = 19.2 to
// the model, 3.2 x 1.5 = 4.8 to the indoor sinks. DIFFERENCE -1.5, the flow
// table's -1 at 1.5; 100 x -1.5 / 23.25 = -6.45 percent. Every mass leaves
// at the system's one concentration, so the mass table is the flow table
// times 1.5 and misses by the same figure: both warn in step 1, and either
// may be named the worst.
//
// Treated outdoor water (LADDMOUT 1, code 3: both land-use types get 1.0):
// the outdoor water leaves at 1.0, so the process adds 12.8 x (1.0 - 1.5)
// = -6.4 and 12.8 goes to the model; IN 20 + 2.5 - 6.4 = 16.1, OUT 12.8 +
// 4.8 = 17.6, DIFFERENCE -1.5, 100 x -1.5 / 16.85 = -8.90 percent, the
// worst of the run.
//
// The species budget closes in both: the model gives the systems 20 and
// takes back what they deliver; the mass they create is the system's miss.
TEST(WssSoluteModel, MassDeliveredButNotDrawnWarnsInTheMassTable) {
    const std::string unhonoured_options =
        "         1         1         1         1         0         0         0         1         1         1         0"
        "         1         0         0         0         0";
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        const char* added;
        const char* to_model;
        double returned;      // the species budget's WSS FLUX IN
        const char* percent;  // of the mass table's warning
        const char* worst;    // the table the end-of-run line names; nullptr: either of equals
    };
    const Case cases[] = {
        {"the drawn mix delivered", {}, "0.0000E+00", "1.9200E+01", 19.2, "-6.45", nullptr},
        {"outdoor water treated to 1.0",
         {{"u.lup", unhonoured_options, unhonoured_options.substr(0, 120) + "         1" + unhonoured_options.substr(130)},
          {"u.lup", AFTER_FRACTIONS, AFTER_FRACTIONS + "3\n1.0\n1.0\n"}},
         "-6.4000E+00", "1.2800E+01", 12.8, "-8.90", "WSS MASS BUDGET OF SPECIES 1"},
    };
    const std::string step = " IN TIME STEP 1, STRESS PERIOD 1";
    const std::string flow_warning = " WARNING: WSS FLOW BUDGET" + step + " MISSES BY -6.45 PERCENT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("u.nam");
        const std::vector<std::string> lst = m.lines("u.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);

        EXPECT_TRUE(has_blocks_in_order(
            lst, {mass_table({"2.0000E+01", "2.5000E+00", c.added, c.to_model, "4.8000E+00", "-1.5000E+00"})}))
            << joined(lst);

        const std::vector<std::string> console = trimmed_lines_of(r.console);
        const std::string mass_warning =
            " WARNING: WSS MASS BUDGET OF SPECIES 1" + step + " MISSES BY " + c.percent + " PERCENT";
        for (const std::string& warning : {mass_warning, flow_warning}) {
            EXPECT_EQ(std::count(console.begin(), console.end(), warning), 1) << warning << "\n" << r.console;
            EXPECT_EQ(std::count(lst.begin(), lst.end(), warning), 1) << warning;
        }
        const std::string summary = std::string(" 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE "
                                                "WORST, ") +
                                    c.percent + " PERCENT, WAS THE ";
        std::vector<std::string> summaries;
        std::copy_if(console.begin(), console.end(), std::back_inserter(summaries),
                     [&](const std::string& l) { return l.rfind(summary, 0) == 0; });
        ASSERT_EQ(summaries.size(), 1u) << r.console;
        if (c.worst) {
            EXPECT_EQ(summaries[0], summary + c.worst + step);
        }

        const TransportBudgetValue in = transport_budget_value(lst, "WSS FLUX =", false);
        const TransportBudgetValue out = transport_budget_value(lst, "WSS FLUX =", true);
        ASSERT_TRUE(in.found && out.found) << joined(lst);
        EXPECT_NEAR(in.rate, c.returned, 1e-3);
        EXPECT_NEAR(out.rate, 20.0, 1e-3);
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(percent.found) << joined(lst);
        EXPECT_LE(std::abs(percent.rate), 0.01);
    }
}

// IMPWSSC outside 0 and 1 is refused when the input is read.
TEST(WssSoluteModel, ImplicitnessOptionOutsideZeroAndOneIsRefused) {
    ProgramModelRun m(FIXTURE, {{"s.lup", OPTIONS, OPTIONS.substr(0, 50) + "         2" + OPTIONS.substr(60)}});
    const RunResult r = m.run("s.nam");
    EXPECT_EQ(r.exit_status, 1);
    const std::string line = " WSS ERROR: OPTION RECORD, IMPWSSC =         2 MUST BE 0 OR 1";
    EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
}

}  // namespace wss_solute_model_test
}  // namespace pelorin::test
