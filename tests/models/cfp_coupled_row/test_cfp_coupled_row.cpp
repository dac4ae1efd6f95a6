// A pipe exchanging with the aquifer: one row of five 100 by 100 cells,
// confined with face conductance 1e-3 m2/s, fixed heads 10 and 9 at the
// ends, pipe nodes in columns 2 and 4 (elevation 5, EXCH_COEF 1e-4) joined
// by one laminar tube (D 0.02, length 200: K = 1.9182368e-4), steady, metres
// and seconds. The five linear equations, solved by hand: h2 = 9.740462791,
// h3 = 9.5, h4 = 9.259537209 (nodes 9.549718621 and 9.450281379).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/line_words.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_coupled_row_test {

const char* FIXTURE = "tests/models/cfp_coupled_row";

// The heads of the row saved at the one step, column by column.
void expect_row_heads(const ProgramModelRun& m, const std::vector<double>& hand) {
    const auto records = m.layer_records("r.hds");
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].values.size(), hand.size());
    for (std::size_t j = 0; j < hand.size(); ++j)
        EXPECT_NEAR(records[0].values[j], hand[j], 1e-5) << "column " << j + 1;
}
// The heads of the row alone, without any exchange: 10, 9.75, 9.5, 9.25, 9.
const std::vector<double> ROW_ALONE = {10.0, 9.75, 9.5, 9.25, 9.0};

// The one volumetric budget table: the pipe exchange and the flow through
// the fixed heads, each as much in as out, and a table that closes.
void expect_row_budget(const std::vector<std::string>& lst, double exchange, double fixed_flow) {
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    const BudgetTableTerm* pipes = tables[0].term("           PIPES");
    const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
    ASSERT_NE(pipes, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_NEAR(pipes->rate_in, exchange, 1e-4 * exchange);
    EXPECT_NEAR(pipes->rate_out, exchange, 1e-4 * exchange);
    EXPECT_NEAR(fixed->rate_in, fixed_flow, 1e-4 * fixed_flow);
    EXPECT_NEAR(fixed->rate_out, fixed_flow, 1e-4 * fixed_flow);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
}

// The pipe budget's two PERCENT ERROR figures (cumulative, rate) of every
// step, in the order of the listing.
std::vector<std::pair<double, double>> pipe_percent_errors(const std::vector<std::string>& lst) {
    std::vector<std::pair<double, double>> errors;
    for (const std::string& line : lst) {
        if (line.find("     PERCENT ERROR =") != 0) continue;
        const std::vector<std::string> w = words_of(line);
        if (w.size() == 8) errors.emplace_back(std::stod(w[3]), std::stod(w[7]));
    }
    return errors;
}

// The words of the second line (the first step) of a node or tube series file.
std::vector<std::string> first_series_record(const ProgramModelRun& m, const std::string& file) {
    const std::vector<std::string> lines = read_lines(m.path(file));
    EXPECT_EQ(lines.size(), 2u) << file;
    return lines.size() < 2 ? std::vector<std::string>{} : words_of(lines[1]);
}

TEST(CfpCoupledRow, HeadsReachTheHandSolveOfTheCoupledEquations) {
    ProgramModelRun m(FIXTURE);
    SharedData s;
    const RunResult r = m.run_in_process(s, "r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("r.lst");

    expect_row_heads(m, {10.0, 9.740462791, 9.5, 9.259537209, 9.0});

    // Every call starts the all-laminar network from the precalculation;
    // one attempt: one exchange line per node.
    int precalculations = 0, exchange_lines = 0;
    for (const std::string& line : lst) {
        precalculations += line == " LAMINAR PRECALCULATION";
        exchange_lines += line == "SURFACE-AREA DEPENDENT EXCHANGE IS NOT ACTIVE";
        EXPECT_EQ(line.find("WARNING. NO CONVERGENCE IN CONDUIT"), std::string::npos) << line;
    }
    EXPECT_GE(s.KITER, 2);
    EXPECT_EQ(precalculations, s.KITER + 1);   // every outer iteration and the final call
    EXPECT_EQ(exchange_lines, 2);
}

// The exchanges of the hand solve: node 1 (9.549718621) below its cell
// (9.740462791) takes 1.9074417e-5 out of the aquifer, node 2 (9.450281379)
// above its cell (9.259537209) gives the same back; the fixed heads pass
// 1e-3 (10 - h2) = 2.5953721e-4 through.
constexpr double EXCHANGE = 1.9074417e-5;
constexpr double FIXED_FLOW = 2.5953721e-4;

TEST(CfpCoupledRow, VolumetricAndPipeBudgetsClose) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("r.lst");
    expect_row_budget(lst, EXCHANGE, FIXED_FLOW);

    // The pipe system takes in what it gives back: matrix exchange on both
    // sides, nothing else.
    std::vector<std::vector<std::string>> exchange, fixed_lines;
    for (const std::string& line : lst) {
        if (line.find("MATRIX EXCHANGE =") != std::string::npos) exchange.push_back(words_of(line));
        if (line.find("     CONSTANT HEAD =") == 0) fixed_lines.push_back(words_of(line));
    }
    ASSERT_EQ(exchange.size(), 2u);
    for (const auto& w : exchange) {
        ASSERT_EQ(w.size(), 8u);
        EXPECT_NEAR(std::stod(w[3]), EXCHANGE, 1e-5 * EXCHANGE);   // cumulative, one step of 1
        EXPECT_NEAR(std::stod(w[7]), EXCHANGE, 1e-5 * EXCHANGE);
    }
    ASSERT_EQ(fixed_lines.size(), 2u);
    for (const auto& w : fixed_lines) EXPECT_EQ(std::stod(w[7]), 0.0);
    int warnings = 0;
    for (const std::string& line : lst) warnings += line.find("PIPE  BUDGET WRONG") != std::string::npos;
    EXPECT_EQ(warnings, 0);

    // Node and tube series of the one step, in the run's folder.
    const std::vector<std::string> node2 = read_lines(m.path("NODE0002.OUT"));
    ASSERT_EQ(node2.size(), 2u);
    const std::vector<std::string> w = words_of(node2[1]);
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ(w[0], "1.");
    EXPECT_NEAR(std::stod(w[1]), 9.450281379, 1e-6);
    EXPECT_NEAR(std::stod(w[3]), -EXCHANGE, 1e-5 * EXCHANGE);   // into the node from the aquifer
    EXPECT_NEAR(std::stod(w[4]), EXCHANGE, 1e-5 * EXCHANGE);    // through tube 1 into node 2
    const std::vector<std::string> tube = read_lines(m.path("TUBE0001.OUT"));
    ASSERT_EQ(tube.size(), 2u);
    const std::vector<std::string> t = words_of(tube[1]);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(std::stod(t[1]), EXCHANGE, 1e-4 * EXCHANGE);
    EXPECT_EQ(std::stod(t[2]), 0.02);
    // Reynolds number 4 Q / (pi D nu), nu of water at 20 degrees 1.0038e-6.
    EXPECT_NEAR(std::stod(t[3]), 4.0 * EXCHANGE / (3.141592654 * 0.02 * 1.0038027e-6), 0.5);
    EXPECT_TRUE(std::filesystem::exists(m.path("NODE0001.OUT")));
}

// A tube of diameter 1.0E-300 carries no flow and the exchange of the nodes
// with their cells is 0: the aquifer heads are those of the row alone
// (10, 9.75, 9.5, 9.25, 9) and the pipe budget, with nothing in and nothing
// out, has the percent error 0 in both columns and no warning.
TEST(CfpCoupledRow, PipeBudgetWithoutFlowHasNoPercentError) {
    ProgramModelRun m(FIXTURE, {{"r.cfp", "1 0.02 1.0 0.0", "1 1.0E-300 1.0 0.0"}});
    const RunResult r = m.run("r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    expect_row_heads(m, ROW_ALONE);

    const std::vector<std::string> lst = m.lines("r.lst");
    int percent_lines = 0, warnings = 0;
    for (const std::string& line : lst) {
        if (line.find("PERCENT ERROR =") == 5) {
            ++percent_lines;
            EXPECT_EQ(line, "     PERCENT ERROR =   0.0000000          PERCENT ERROR =   0.0000000");
        }
        if (line.find("MATRIX EXCHANGE =") != std::string::npos) {
            const std::vector<std::string> w = words_of(line);
            ASSERT_EQ(w.size(), 8u) << line;
            EXPECT_EQ(std::stod(w[3]), 0.0) << line;
            EXPECT_EQ(std::stod(w[7]), 0.0) << line;
        }
        warnings += line.find("PIPE  BUDGET WRONG") != std::string::npos;
    }
    EXPECT_EQ(percent_lines, 1) << joined(lst);
    EXPECT_EQ(warnings, 0);
}

// Nodes at elevation 9.4 (tube bottom 9.39, top 9.41): cell 4 settles below
// the conduit bottom, so node 2 leaks by its own water depth, (n2 - 9.39)
// 1e-4, however far below the cell head lies, and the cell equation takes
// that flow as a fixed inflow. The five equations with that exchange,
// solved by hand: h2 = 9.742999683, h3 = 9.5, h4 = 9.257000317, nodes
// 9.602993340 and 9.530006343; exchange 1.4000634e-5 out of cell 2 and
// into cell 4, 2.5700032e-4 through the fixed heads. The equations, the
// volumetric budget and the pipe budget all hold that one exchange.
TEST(CfpCoupledRow, NodeAboveTheWaterTableLeaksByItsOwnDepthInEquationsAndBudgets) {
    ProgramModelRun m(FIXTURE, {{"r.cfp", "1 5.0\n2 5.0", "1 9.4\n2 9.4"}});
    const RunResult r = m.run("r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    expect_row_heads(m, {10.0, 9.742999683, 9.5, 9.257000317, 9.0});

    const double exchange = 1.4000634e-5;
    const std::vector<std::string> lst = m.lines("r.lst");
    expect_row_budget(lst, exchange, 2.5700032e-4);
    const auto errors = pipe_percent_errors(lst);
    ASSERT_EQ(errors.size(), 1u) << joined(lst);
    EXPECT_LE(std::fabs(errors[0].first), 0.01);
    EXPECT_LE(std::fabs(errors[0].second), 0.01);
    for (const std::string& line : lst) EXPECT_EQ(line.find("PIPE  BUDGET WRONG"), std::string::npos) << line;
    const std::vector<std::string> w = first_series_record(m, "NODE0002.OUT");
    ASSERT_EQ(w.size(), 12u);
    EXPECT_NEAR(std::stod(w[1]), 9.530006343, 1e-6);
    EXPECT_NEAR(std::stod(w[3]), -exchange, 1e-4 * exchange);   // from the aquifer into the node: negative
}

// Nodes at elevation 9.9 (tube bottom 9.89) above start heads of 9.5: the
// conduit is dry at both nodes when the step begins, so both exchanges are
// closed for the step and the network, with no fixed head, is joined to no
// head. It holds no water: both nodes stand at the tube bottom, the tube
// carries nothing, and the aquifer heads are those of the row alone (10,
// 9.75, 9.5, 9.25, 9), all below the conduit, which stays dry.
TEST(CfpCoupledRow, DryNetworkWithoutAConnectionToAHeadStandsEmpty) {
    ProgramModelRun m(FIXTURE, {{"r.cfp", "1 5.0\n2 5.0", "1 9.9\n2 9.9"}});
    const RunResult r = m.run("r.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    expect_row_heads(m, ROW_ALONE);

    const std::vector<std::string> lst = m.lines("r.lst");
    expect_row_budget(lst, 0.0, 2.5e-4);
    for (const auto& [cumulative, rate] : pipe_percent_errors(lst)) {
        EXPECT_EQ(cumulative, 0.0);
        EXPECT_EQ(rate, 0.0);
    }
    for (const char* file : {"NODE0001.OUT", "NODE0002.OUT"}) {
        const std::vector<std::string> w = first_series_record(m, file);
        ASSERT_EQ(w.size(), 12u) << file;
        EXPECT_NEAR(std::stod(w[1]), 9.89, 1e-9) << file;
        EXPECT_EQ(std::stod(w[3]), 0.0) << file;
    }
    const std::vector<std::string> tube = first_series_record(m, "TUBE0001.OUT");
    ASSERT_EQ(tube.size(), 4u);
    EXPECT_EQ(std::stod(tube[1]), 0.0);
}

// The tube made turbulent (upper critical Reynolds number 1, lower 0) and
// the pipe solve limited to 2 Newton-Raphson iterations, which can never
// close a solve with a turbulent tube: no outer iteration ever takes the
// exchange. The step cannot close, so it fails (exit status 2) after the
// outer iterations, and its budget books no pipe exchange, which the
// aquifer heads (those of the row alone) never had.
TEST(CfpCoupledRow, UnconvergedPipeSolveKeepsTheStepOpenAndBooksNoExchange) {
    ProgramModelRun m(FIXTURE, {{"r.cfp", "1 0.02 1.0 0.0 2000.0 1.0E12", "1 0.02 1.0 0.0 0.0 1.0"},
                                {"r.cfp", "NEWTON-RAPHSON ITERATIONS\n100", "NEWTON-RAPHSON ITERATIONS\n2"},
                                {"r.sip", "       500", "        20"}});
    const RunResult r = m.run("r.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    EXPECT_NE(r.console.find("FAILED TO CONVERGE"), std::string::npos) << r.console;
    const std::vector<std::string> lst = m.lines("r.lst");
    int warnings = 0;
    for (const std::string& line : lst)
        warnings += words_of(line) == std::vector<std::string>{"!WARNING.", "NO", "CONVERGENCE", "IN", "CONDUIT",
                                                              "IN", "STEP", "1,", "PERIOD", "1"};
    EXPECT_EQ(warnings, 1) << joined(lst);
    expect_row_heads(m, ROW_ALONE);
    expect_row_budget(lst, 0.0, 2.5e-4);
}

// Both nodes at elevation 8 (tube bottom 7.99) above a row held at 5, node
// 1 fixed at 9, node 2 computed, EXCH_COEF 1e-5 each: the conduit stands
// above the water table from the first step on and leaks by its own water
// depth. Node 1 gives 1e-5 (9 - 7.99) = 1.01e-5; node 2 settles where its
// tube brings what it leaks, K (9 - n2) = 1e-5 (n2 - 7.99), n2 =
// (K 9 + 1e-5 x 7.99) / (K + 1e-5) = 8.949956, and gives 9.59956e-6:
// 1.969956e-5 into the aquifer in every step, which the fixed heads take
// out again in the steady run. The first step's exchange takes the node
// heads the run starts with, the fixed one at its head.
TEST(CfpCoupledRow, ConduitAboveTheWaterTableExchangesFromTheFirstStep) {
    const std::vector<FileEdit> above = {{"r.bas", "10.0 9.5 9.5 9.5 9.0", "5*5.0"},
                                         {"r.cfp", "1 5.0\n2 5.0", "1 8.0\n2 8.0"},
                                         {"r.cfp", "1 -1.0\n2 -1.0", "1 9.0\n2 -1.0"},
                                         {"r.cfp", "1 1.0E-4\n2 1.0E-4", "1 1.0E-5\n2 1.0E-5"}};
    const std::vector<FileEdit> transient = {{"r.bas", "       1.0         1       1.0", "       2.0         2       1.0"},
                                             {"r.bcf", "         1         0", "         0         0"},
                                             {"r.bcf", "CONSTANT 100.0\nCONSTANT 1.0E-3", "CONSTANT 100.0\nCONSTANT 1.0E-8\nCONSTANT 1.0E-3"},
                                             {"r.oc", "PRINT BUDGET", "PRINT BUDGET\nPERIOD 1 STEP 2\nPRINT BUDGET"}};
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        std::size_t steps;
    };
    const Case cases[] = {{"steady", above, 1}, {"transient, two steps", joined_edits(above, transient), 2}};
    const double exchange = 1.969956e-5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("r.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<std::string> lst = m.lines("r.lst");
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), c.steps) << joined(lst);
        for (const BudgetTable& t : tables) {
            SCOPED_TRACE("step " + std::to_string(t.kstp));
            const BudgetTableTerm* pipes = t.term("           PIPES");
            ASSERT_NE(pipes, nullptr);
            EXPECT_NEAR(pipes->rate_in, exchange, 1e-3 * exchange);
            EXPECT_EQ(pipes->rate_out, 0.0);
            EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
        }
        if (c.steps == 1) {
            const BudgetTableTerm* fixed = tables[0].term("   CONSTANT HEAD");
            ASSERT_NE(fixed, nullptr);
            EXPECT_NEAR(fixed->rate_out, exchange, 1e-3 * exchange);
        }
        const std::vector<std::string> node2 = read_lines(m.path("NODE0002.OUT"));
        ASSERT_EQ(node2.size(), c.steps + 1);
        for (std::size_t k = 1; k <= c.steps; ++k) {
            const std::vector<std::string> w = words_of(node2[k]);
            ASSERT_EQ(w.size(), 12u);
            EXPECT_NEAR(std::stod(w[1]), 8.949956, 1e-6) << "step " << k;
        }
    }
}

}  // namespace cfp_coupled_row_test
}  // namespace pelorin::test
