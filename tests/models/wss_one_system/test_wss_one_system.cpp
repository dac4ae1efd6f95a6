// One water-supply system over a row of three cells of 10 by 10 (confined,
// transmissivity 10, the end cells fixed at head 5) with overland nodes A
// and B over the end cells (the middle overland node inactive), draining
// through their beds (conductance 0.1) into the fixed cells; one steady
// step. The system draws Q = 10 at the middle cell (full rate: a confined
// cell never dries), imports 5, loses the indoor fraction 0.2 and applies
// the outdoor water to A (all land-use type 1, duty factor 1) and B (all
// type 2, duty factor 3), whose areas are equal: duty fractions 0.25 and
// 0.75. By hand: supply 15, indoor loss 3, outdoor 12, land application
// 3 at A and 9 at B; the middle cell settles at 5 - 10 / (2 x 10) = 4.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "basic/budget.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace wss_one_system_test {

const char* FIXTURE = "tests/models/wss_one_system";
const std::string WSS = "        WSS FLUX";

std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

// The records of one label in a cell-by-cell file of the run.
std::vector<CbbRecord> records(const ProgramModelRun& m, const std::string& file, const std::string& label) {
    std::vector<CbbRecord> found;
    for (const CbbRecord& r : read_cell_by_cell(m.path(file), false, true))
        if (r.label == label) found.push_back(r);
    return found;
}

TEST(WssOneSystem, RateTableBudgetEntryAndRecordsMatchTheHandNumbers) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("w.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> listing = m.lines("w.lst");

    const std::vector<std::string> table = lines_with(listing, "     TOTAL ");
    const std::vector<std::string> wss_lines = {
        "     TOTAL INTO WSS FROM MODEL            =       1.0000E+01",
        "     TOTAL INTO WSS FROM EXTERNAL SOURCES =       5.0000E+00",
        "     TOTAL OUT OF WSS TO MODEL            =       1.2000E+01",
        "     TOTAL OUT OF WSS TO EXTERNAL SINKS   =       3.0000E+00",
    };
    EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + std::min<std::size_t>(4, table.size())),
              wss_lines);
    EXPECT_EQ(lines_with(listing, "DIFFERENCE (TOTAL IN - TOTAL OUT)"),
              (std::vector<std::string>{"     DIFFERENCE (TOTAL IN - TOTAL OUT)    =       0.0000E+00"}));
    EXPECT_EQ(lines_with(listing, "WSS FLOW RATES FOR TIME STEP"),
              (std::vector<std::string>{"     WSS FLOW RATES FOR TIME STEP      1 IN STRESS PERIOD      1"}));

    const std::vector<BudgetTable> budgets = budget_tables(listing);
    ASSERT_EQ(budgets.size(), 1u);
    const BudgetTableTerm* entry = budgets[0].term(WSS);
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->rate_in, 12.0);
    EXPECT_DOUBLE_EQ(entry->rate_out, 10.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(budgets[0])), 0.01);
    // The middle cell gives its 10 through the fixed cells; the beds carry the 12.
    EXPECT_DOUBLE_EQ(budgets[0].term("   CONSTANT HEAD")->rate_in, 10.0);
    EXPECT_DOUBLE_EQ(budgets[0].term("   CONSTANT HEAD")->rate_out, 12.0);

    const std::vector<CbbRecord> pumping = records(m, "w.cbb", " WSS GW PUMING  ");
    ASSERT_EQ(pumping.size(), 1u);
    EXPECT_EQ(pumping[0].values, (std::vector<float>{0.0f, -10.0f, 0.0f}));
    EXPECT_EQ(std::make_tuple(pumping[0].ncol, pumping[0].nrow, pumping[0].nlay), std::make_tuple(3, 1, 1));
    const std::vector<CbbRecord> overland_pumping = records(m, "w.olb", " WSS OLF PUMPING");
    ASSERT_EQ(overland_pumping.size(), 1u);
    EXPECT_EQ(overland_pumping[0].values, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    const std::vector<CbbRecord> applied = records(m, "w.olb", " WSS OLF REAPP  ");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].values, (std::vector<float>{3.0f, 0.0f, 9.0f}));
    // No reapplication, no channels, no wells: none of their records.
    for (const char* label : {" WSS GW  REAPP  ", " WSS CHF REAPP  ", " WSS CHF PUMPING", "WSS FWL5 PUMPING"}) {
        EXPECT_TRUE(records(m, "w.cbb", label).empty()) << label;
        EXPECT_TRUE(records(m, "w.olb", label).empty()) << label;
    }
    EXPECT_TRUE(lines_with(listing, "   PERIOD       1   STEP").empty());
}

// ICBWSS and the step's save flag: records only with ICBWSS > 0 and a
// saving step, the per-point listing only with ICBWSS < 0 and a saving
// step; the table and the entry always.
TEST(WssOneSystem, SaveSwitchesChooseRecordsOrThePerPointListing) {
    struct Case {
        const char* name;
        int icbwss;
        bool saving_step;
        bool records;
        bool point_line;
    };
    const Case cases[] = {
        {"records", 1, true, true, false},
        {"per-point listing", -1, true, false, true},
        {"nothing asked", 0, true, false, false},
        {"records asked, step not saving", 1, false, false, false},
        {"listing asked, step not saving", -1, false, false, false},
    };
    const std::string options_from = "         1         1         1         1         1         0         0         1         1         1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileEdit> edits = {{"w.lup", options_from,
                                        options_from.substr(0, 90) + (c.icbwss < 0 ? "        -1" : "         " +
                                                                                     std::to_string(c.icbwss))}};
        if (!c.saving_step) edits.push_back({"w.oc", "SAVE BUDGET", ""});
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run("w.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> listing = m.lines("w.lst");
        EXPECT_EQ(lines_with(listing, "DIFFERENCE (TOTAL IN - TOTAL OUT)").size(), 1u);
        const std::vector<BudgetTable> budgets = budget_tables(listing);
        ASSERT_EQ(budgets.size(), 1u);
        ASSERT_NE(budgets[0].term(WSS), nullptr);
        EXPECT_DOUBLE_EQ(budgets[0].term(WSS)->rate_in, 12.0);
        const bool any_records = std::filesystem::exists(m.path("w.cbb")) &&
                                 !records(m, "w.cbb", " WSS GW PUMING  ").empty();
        EXPECT_EQ(any_records, c.records);
        EXPECT_EQ(std::filesystem::exists(m.path("w.olb")) && !records(m, "w.olb", " WSS OLF REAPP  ").empty(),
                  c.records);
        const std::vector<std::string> points = lines_with(listing, WSS + "   PERIOD");
        if (c.point_line)
            EXPECT_EQ(points, (std::vector<std::string>{"0        WSS FLUX   PERIOD       1   STEP       1   LAYER    1"
                                                        "   ROW     1   COL    2   RATE   10.00000"}));
        else
            EXPECT_TRUE(points.empty());
    }
}

// One zone over every node (cells and overland nodes) repeats the budget
// term by term (the bed exchange inside the zone aside), the water-supply
// entry included; every active node's
// balance closes, the extraction at the middle cell and the application at
// A and B entering it.
TEST(WssOneSystem, SingleZoneAndNodalBalance) {
    ProgramModelRun m(FIXTURE);
    SharedData s;
    const int nodes = 6;
    ask_one_zone(s, nodes, true);
    const RunResult r = m.run_in_process(s, "w.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    bool wss_seen = false;
    for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
        SCOPED_TRACE(e.label);
        // The bed exchange runs between two nodes of the one zone: the
        // zone budget books it as a flow between zones, not as a term.
        if (e.label.find("OLF TO GW") != std::string::npos || e.label.find("GW TO OLF") != std::string::npos) continue;
        EXPECT_NEAR(zone_flow(s, 1, t, 1), e.cumulative_in, 1e-5);
        EXPECT_NEAR(zone_flow(s, 2, t, 1), e.cumulative_out, 1e-5);
        if (e.label == WSS) {
            wss_seen = true;
            EXPECT_FLOAT_EQ(e.rate_in, 12.0f);
            EXPECT_FLOAT_EQ(e.rate_out, 10.0f);
        }
    }
    EXPECT_TRUE(wss_seen);
    // Node 2 the middle cell, 4 and 6 the overland nodes A and B.
    struct Node {
        int n;
        float through;   // the sum of the flows' sizes at the node, by hand
    };
    for (const Node& k : {Node{2, 20.0f}, Node{4, 6.0f}, Node{6, 18.0f}}) {
        SCOPED_TRACE("node " + std::to_string(k.n));
        EXPECT_NEAR(alistmb(s, k.n, 1), 0.0f, 1e-4f);
        EXPECT_NEAR(alistmb(s, k.n, 2), k.through, 1e-4f);
    }
}

// An extraction node past the last node stops the first flow iteration
// with the node on the console; a zone entry above NWSS stops the first
// advance. Both are refused at the record that gave them: the node's line
// and the control record of the zone array; the refusal on the listing and
// once on the console.
TEST(WssOneSystem, ExtractionNodePastTheLastNodeStops) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string console_before;   // a console line above the refusal, empty for none
        std::string refusal;
    };
    const Case cases[] = {
        {"extraction node 99", {"w.lup", "         2\nCONSTANT 10.0", "        99\nCONSTANT 10.0"}, " 99",
         " File w.lup, line 16: ERROR: IWELWSSOUT > NTOT"},
        {"zone entry 2 of one system", {"w.lup", "1 0 1\n1.0", "1 0 2\n1.0"}, "",
         " File w.lup, line 7: INDXWSS > NWSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, {c.edit});
        const RunResult r = m.run("w.nam");
        EXPECT_EQ(r.exit_status, 1);
        const std::size_t at = r.console.find(c.refusal + "\n");
        ASSERT_NE(at, std::string::npos) << r.console;
        EXPECT_EQ(r.console.find(c.refusal, at + 1), std::string::npos) << r.console;
        if (!c.console_before.empty()) EXPECT_LT(r.console.find(c.console_before + "\n"), at) << r.console;
        const std::vector<std::string> lst = m.lines("w.lst");
        EXPECT_NE(std::find(lst.begin(), lst.end(), c.refusal), lst.end()) << joined(lst);
    }
}

// A blank line slipped in above the cell widths along the columns of the
// flow-package file reads them as 0. Such cells would keep their
// transmissivity but have no conductance to their neighbours, and the
// middle cell, which the system draws from, no storage either (one steady
// step): its equation 0 x h = -10 has no solution. The width is refused
// where it is read, before anything is solved or written. (A cell that
// reaches the solve with no conductance and no storage but a source stops
// the step; the grid-loading tests hold that case.)
TEST(WssOneSystem, ABlankLineAboveTheCellWidthsIsRefusedWhereItIsRead) {
    expect_refused(FIXTURE, {{"w.bcf", "CONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0", "CONSTANT 10.0\n\nCONSTANT 10.0\nCONSTANT 10.0"}},
                   "w.nam", "w.lst", " File w.bcf, line 5: DELC IS 0.0 AT ENTRY 1; IT MUST BE ABOVE 0");
}

}  // namespace wss_one_system_test
}  // namespace pelorin::test
