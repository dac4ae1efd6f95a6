// A pipe node in a constant-head cell: one row of two 100 by 100 cells,
// column 1 active with no other stress, column 2 held at 8 (face
// conductance 1e-3 m2/s), steady, metres and seconds. Node 1 (column 1) is
// fixed at 10 with no exchange, node 2 in column 2 is computed with an
// exchange coefficient of 1e-5; the tube between them (D 0.01, length 100)
// is laminar with K = pi g D^4 / (128 nu L) = 2.3977959e-5. By hand:
// h(node 2) = (K 10 + C 8) / (K + C) = 9.41138313, and the exchange into
// the fixed cell Q = C (h - 8) = 1.4113831e-5, which the constant head takes
// out again; column 1 stays at 8 and passes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/line_words.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace cfp_node_in_ch_cell_test {

const char* FIXTURE = "tests/models/cfp_node_in_ch_cell";
constexpr double Q = 1.4113831e-5;

// Printed values carry five significant digits, records seven.
void expect_relative(double value, double expected, const std::string& what, double tolerance = 1e-4) {
    EXPECT_NEAR(value, expected, tolerance * std::fabs(expected)) << what;
}

TEST(CfpNodeInChCell, ConstantHeadTermTakesTheExchangeOfTheNodesInItsCellTable) {
    struct Case {
        const char* name;
        const char* name_file;
        const char* listing;
        double exchange;   // of all nodes in the fixed cell
    };
    const Case cases[] = {
        {"one node", "n.nam", "n.lst", Q},
        {"two nodes in the cell, each fed by its own tube", "two.nam", "two.lst", 2.0 * Q},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run(k.name_file);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines(k.listing);

        // The network check warns once (a fixed-head node in an active cell).
        int summaries = 0;
        for (const std::string& line : lst) {
            if (line.find("WARNING(S) DETECTED") == std::string::npos) continue;
            ++summaries;
            EXPECT_EQ(words_of(line).at(0), "1") << line;
        }
        EXPECT_EQ(summaries, 1);

        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u) << joined(lst);
        const BudgetTableTerm* pipes = tables[0].term("           PIPES");
        const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
        ASSERT_NE(pipes, nullptr);
        ASSERT_NE(fixed, nullptr);
        expect_relative(pipes->rate_in, k.exchange, "pipes in");
        EXPECT_EQ(pipes->rate_out, 0.0);
        expect_relative(fixed->rate_out, k.exchange, "constant head out");
        EXPECT_LT(fixed->rate_in, 1e-9);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);

        // The pipe system: the fixed head of node 1 supplies what the nodes
        // give to the aquifer.
        for (const std::string& line : lst) {
            if (line.find("     CONSTANT HEAD =") == 0 && line.find("IN:") == std::string::npos) {
                const std::vector<std::string> w = words_of(line);
                ASSERT_EQ(w.size(), 8u);
                const double rate = std::stod(w[7]);
                EXPECT_TRUE(std::fabs(rate - k.exchange) < 1e-6 * k.exchange || rate == 0.0) << line;
            }
        }
    }
}

TEST(CfpNodeInChCell, RecordOfTheConstantHeadTermHoldsThePipeExchangeTable) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
    };
    const Case cases[] = {
        {"full record", {}},
        {"compact record", {{"n.oc", "HEAD SAVE UNIT 30", "COMPACT BUDGET\nHEAD SAVE UNIT 30"}}},
        {"listing", {{"n.bcf", "         1        40", "         1        -1"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE, k.edits);
        const RunResult r = m.run("n.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        if (k.edits.empty()) {
            const auto records = read_cell_by_cell(m.path("n.cbb"), false, true);
            const CbbRecord* fixed = nullptr;
            for (const CbbRecord& rec : records)
                if (rec.label == "   CONSTANT HEAD") fixed = &rec;
            ASSERT_NE(fixed, nullptr);
            EXPECT_EQ(fixed->nlay, 1);
            ASSERT_EQ(fixed->values.size(), 2u);
            EXPECT_EQ(fixed->values[0], 0.0f);
            expect_relative(fixed->values[1], -Q, "cell 2", 1e-6);
        } else if (k.edits[0].file == "n.oc") {
            const auto records = read_cell_by_cell(m.path("n.cbb"), false, true);
            const CbbRecord* fixed = nullptr;
            for (const CbbRecord& rec : records)
                if (rec.label == "   CONSTANT HEAD") fixed = &rec;
            ASSERT_NE(fixed, nullptr);
            EXPECT_EQ(fixed->nlay, -1);
            EXPECT_EQ(fixed->type, 2);
            EXPECT_EQ(fixed->delt, 1.0f);
            ASSERT_EQ(fixed->list.size(), 1u);
            EXPECT_EQ(fixed->list[0].first, 2);
            expect_relative(fixed->list[0].second, -Q, "cell 2", 1e-6);
        } else {
            const std::vector<std::string> lst = m.lines("n.lst");
            std::size_t header = lst.size();
            for (std::size_t i = 0; i < lst.size(); ++i)
                if (lst[i] == "    CONSTANT HEAD   PERIOD       1   STEP       1") header = i;
            ASSERT_LT(header + 1, lst.size()) << joined(lst);
            EXPECT_EQ(lst[header - 1], "");
            EXPECT_EQ(lst[header + 1], " LAYER    1   ROW    1   COL    2   RATE  -1.411383E-05");
        }
    }
}

TEST(CfpNodeInChCell, FlowBetweenTwoConstantHeadCellsEntersTheirTotalsButNotTheRates) {
    // A third column held at 7 beside the fixed column 2: the face between
    // them passes C (8 - 7) = 1e-3 from column 2 into column 3. With ICHFLG
    // 1 that flow enters both cells' totals of the record; the rates of
    // the term are those of ICHFLG 0 whatever the flag.
    constexpr double between = 1.0e-3;
    struct Case {
        const char* name;
        const char* ichflg;
    };
    const Case cases[] = {{"ICHFLG 0", "0"}, {"ICHFLG 1", "1"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE, {{"n.bas", "         1         1         2         1         1",
                                     "         1         1         3         1         1         0         0"
                                     "         0         " + std::string(k.ichflg)},
                                    {"n.bas", "1 -1\n", "1 -1 -1\n"},
                                    {"n.bas", "8.0 8.0\n", "8.0 8.0 7.0\n"}});
        const RunResult r = m.run("n.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto tables = budget_tables(m.lines("n.lst"));
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
        ASSERT_NE(fixed, nullptr);
        expect_relative(fixed->rate_out, Q, "constant head out");
        EXPECT_LT(fixed->rate_in, 1e-9);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);

        const auto records = read_cell_by_cell(m.path("n.cbb"), false, true);
        const CbbRecord* cells = nullptr;
        for (const CbbRecord& rec : records)
            if (rec.label == "   CONSTANT HEAD") cells = &rec;
        ASSERT_NE(cells, nullptr);
        ASSERT_EQ(cells->values.size(), 3u);
        const double shared = k.ichflg[0] == '1' ? between : 0.0;
        expect_relative(cells->values[1], -Q + shared, "cell 2", 1e-5);
        EXPECT_NEAR(cells->values[2], -shared, 1e-9) << "cell 3";
    }
}

TEST(CfpNodeInChCell, OneZoneOverTheGridRepeatsThePipeAndConstantHeadTerms) {
    ProgramModelRun m(FIXTURE);
    write_text(m.path("n.nam"), read_text(m.path("n.nam")) + "ZNB 97 all.znb\nDATA 98 all.zbo\n");
    write_text(m.path("all.znb"), fixed_fields({"0", "0", "0", "0", "0", "0", "98", "1"}) + "CONSTANT 1\n");
    const RunResult r = m.run("n.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = zone_budget_tables(m.lines("all.zbo"));
    ASSERT_EQ(tables.size(), 1u);
    expect_relative(tables[0].in_term("           PIPES"), Q, "pipes in");
    EXPECT_EQ(tables[0].out_term("           PIPES"), 0.0);
    expect_relative(tables[0].out_term("   CONSTANT HEAD"), Q, "constant head out");
    EXPECT_LT(tables[0].in_term("   CONSTANT HEAD"), 1e-9);
}

TEST(CfpNodeInChCell, NodalFluxBalanceOfBothCellsCloses) {
    // The fixed cell takes the exchange in through the pipe term and gives it
    // out again through its constant-head term; the other cell passes nothing.
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("nfb.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto records = m.layer_records("nfb.nfb");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "       ABS ERROR");
    ASSERT_EQ(records[0].values.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) EXPECT_LE(std::fabs(records[0].values[j]), 1e-6 * Q) << "column " << j + 1;
}

// The listing lines of the pipe reports, from "CFPM1 RESULTS" up to the
// head save message.
std::vector<std::string> pipe_reports(const std::vector<std::string>& lst) {
    const int first = find_block(lst, {"CFPM1 RESULTS +++++++++++++++++++++++++++++++++++++++++++++++++++++++"});
    const int last =
        find_block(lst, {" HEAD WILL BE SAVED ON UNIT  30 AT END OF TIME STEP         1, STRESS PERIOD       1"});
    if (first < 0 || last < first) return {};
    return std::vector<std::string>(lst.begin() + first, lst.begin() + last);
}

TEST(CfpNodeInChCell, DatumAdjustmentGivesTheResultsOfTheModelShiftedByHand) {
    // The model with a datum adjustment of 100 and every head and elevation
    // given 100 higher (starting heads 108, node elevations 105, node 1
    // fixed at 110) against the model as it stands, in the shifted datum.
    // Both solve the same equations: the heads shown and saved differ by
    // the datum, every flow, budget and other report line is the same.
    constexpr double datum = 100.0;
    std::vector<FileEdit> series = {{"n.cfp", "\n1 0 0 2\n", "\n1 22 0 2\n"}};
    std::vector<FileEdit> adjusted = series;
    adjusted.insert(adjusted.end(), {{"n.bas", "    -999.0       0.0", "    -999.0     100.0"},
                                     {"n.bas", "8.0 8.0\n", "108.0 108.0\n"},
                                     {"n.cfp", "1 5.0\n2 5.0\n", "1 105.0\n2 105.0\n"},
                                     {"n.cfp", "1 10.0\n2 -1.0\n", "1 110.0\n2 -1.0\n"}});
    struct Run {
        std::vector<std::string> reports, node_series[2];
        std::vector<BudgetTable> tables;
        std::vector<CbbRecord> flows;
        std::vector<float> heads;
    };
    std::vector<Run> runs;
    for (const auto* edits : {&series, &adjusted}) {
        SCOPED_TRACE(edits == &series ? "shifted by hand" : "datum adjustment");
        ProgramModelRun m(FIXTURE, *edits);
        write_text(m.path("n.cfo"), "# both nodes and the tube, every step\n2\n1\n2\n1\n1\n1\n1\n");
        const RunResult r = m.run("n.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        Run run;
        const std::vector<std::string> lst = m.lines("n.lst");
        run.reports = pipe_reports(lst);
        ASSERT_FALSE(run.reports.empty()) << joined(lst);
        for (int n = 1; n <= 2; ++n) {
            run.node_series[n - 1] = read_lines(m.path("NODE000" + std::to_string(n) + ".OUT"));
            ASSERT_EQ(run.node_series[n - 1].size(), 2u) << "node " << n;
        }
        run.tables = budget_tables(lst);
        ASSERT_EQ(run.tables.size(), 1u);
        run.flows = read_cell_by_cell(m.path("n.cbb"), false, true);
        const auto records = m.layer_records("n.hds");
        ASSERT_EQ(records.size(), 1u);
        run.heads = records[0].values;
        runs.push_back(run);
    }
    const Run &hand = runs[0], &adj = runs[1];

    // The pipe reports: node lines (after their header) show the node head
    // and the head of its cell in the datum of the input.
    ASSERT_EQ(adj.reports.size(), hand.reports.size());
    const int header = find_block(
        hand.reports, {"NODE #    NODE HEAD[M]      POROUS MEDIA HEAD [M]  EXCHANGE FLOW [M^3/S]  DIRECT RECHARGE"});
    ASSERT_GE(header, 0) << joined(hand.reports);
    int node_lines = 0;
    for (std::size_t i = 0; i < hand.reports.size(); ++i) {
        const auto line = static_cast<int>(i);
        if (line <= header || line > header + 2) {
            EXPECT_EQ(adj.reports[i], hand.reports[i]);
            continue;
        }
        ++node_lines;
        std::vector<std::string> a = words_of(adj.reports[i]), h = words_of(hand.reports[i]);
        ASSERT_EQ(a.size(), h.size()) << adj.reports[i];
        const std::size_t cell = a[2] == "(fixed)" ? 3 : 2;
        for (std::size_t w : {std::size_t{1}, cell}) {
            EXPECT_NEAR(std::stod(a[w]), std::stod(h[w]) + datum, 1e-4) << adj.reports[i];
            a[w] = h[w];
        }
        EXPECT_EQ(a, h);   // node number, marks, exchange and recharge
    }
    EXPECT_EQ(node_lines, 2);
    // By hand: node 2 stands at 9.41138313 in the shifted datum.
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE("node " + std::to_string(n + 1));
        EXPECT_EQ(adj.node_series[n][0], hand.node_series[n][0]);
        std::vector<std::string> a = words_of(adj.node_series[n][1]), h = words_of(hand.node_series[n][1]);
        ASSERT_EQ(a.size(), 12u);
        ASSERT_EQ(h.size(), 12u);
        EXPECT_NEAR(std::stod(h[1]), n == 0 ? 10.0 : 9.41138313, 1e-7);
        EXPECT_NEAR(std::stod(a[1]), std::stod(h[1]) + datum, 1e-7);
        a[1] = h[1];
        EXPECT_EQ(a, h);
    }

    // The volumetric budget, the cell-by-cell flows and the saved heads.
    ASSERT_EQ(adj.tables[0].terms.size(), hand.tables[0].terms.size());
    for (std::size_t k = 0; k < hand.tables[0].terms.size(); ++k) {
        const BudgetTableTerm &a = adj.tables[0].terms[k], &h = hand.tables[0].terms[k];
        SCOPED_TRACE(h.label);
        EXPECT_EQ(a.label, h.label);
        EXPECT_EQ(a.rate_in, h.rate_in);
        EXPECT_EQ(a.rate_out, h.rate_out);
        EXPECT_EQ(a.cumulative_in, h.cumulative_in);
        EXPECT_EQ(a.cumulative_out, h.cumulative_out);
    }
    expect_relative(adj.tables[0].term("           PIPES")->rate_in, Q, "pipes in");
    ASSERT_EQ(adj.flows.size(), hand.flows.size());
    for (std::size_t k = 0; k < hand.flows.size(); ++k) {
        EXPECT_EQ(adj.flows[k].label, hand.flows[k].label);
        EXPECT_EQ(adj.flows[k].values, hand.flows[k].values) << hand.flows[k].label;
    }
    ASSERT_EQ(adj.heads.size(), 2u);
    ASSERT_EQ(hand.heads.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(adj.heads[j], hand.heads[j] + 100.0f) << "column " << j + 1;
}

}  // namespace cfp_node_in_ch_cell_test
}  // namespace pelorin::test
