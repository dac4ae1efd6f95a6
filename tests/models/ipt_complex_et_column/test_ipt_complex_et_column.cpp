// Complex evapotranspiration on the global system, two models of this folder.
//
// s.nam, steady: one row of two unit columns over two pseudo-soil layers
// (10 to 9, 9 to 8); column 2 is held at 20 in both layers and takes no
// part, column 1 is active and stays saturated (saturation 1 after the
// clamp). Thresholds as saturations: FC 0.3, WP 0.1, OX 1.7, AN 1.8 (a
// saturated cell lies between FC and OX: stress factor 1), EL 0.05, EN 0.2
// (evaporation factor 1); IEVAPOS 0; roots 0.6 / 0.4; soil evaporation
// 1.0 / 0.0; C1 0.1, C2 0.5 and LAI 2 give f = min(1, 0.7) = 0.7; the
// potential is R = 0.01 (no interception storage: all of it below the
// canopy). By hand: T1 = 0.7 x 0.6 R = 0.42 R, T2 = 0.28 R, E1 = 0.3 R,
// E2 = 0; the held column supplies all of it.
//
// u.nam, transient: one column of six 1-m van Genuchten layers (alpha 2,
// n 2, residual 0.1) over the bottom layer held at 1.5, every head starting
// at 1.5, so the upper four layers are unsaturated; roots in the top three
// layers, soil evaporation from the top down (IEVAPOS 1), the stress
// exponent C3 over the potential (ITC3EP 0); four steps of one day.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ipt_complex_et_column_test {

const char* const FIXTURE = "tests/models/ipt_complex_et_column";
const double R = 0.01;

::testing::AssertionResult close(double actual, double expected, double relative = 1e-5) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST(IptComplexEtColumnModel, SaturatedColumnSplitsTranspirationAndEvaporationByHand) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(m.lines("s.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* et = tables[0].term(" ET AND EVP FLUX");
    ASSERT_NE(et, nullptr);
    EXPECT_EQ(et->rate_in, 0.0);
    EXPECT_TRUE(close(et->rate_out, R));
    EXPECT_TRUE(close(tables[0].term("   CONSTANT HEAD")->rate_in, R));
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);

    // Records: the column's net flow, evaporation of the two layers and of
    // the (absent) overland plane, transpiration of the two layers; the
    // held column holds 0.
    const auto records = read_cell_by_cell(m.path("s.es1"), false, true);
    ASSERT_EQ(records.size(), 3u);
    struct Expected {
        const char* label;
        int nlay;
        std::vector<double> values;
    };
    const Expected expected[] = {
        {" ET AND EVP FLUX", 1, {-R, 0.0}},
        {"EVAPORATION FLUX", 3, {-0.3 * R, 0.0, 0.0, 0.0, 0.0, 0.0}},
        {"TRANSPIRATN FLUX", 2, {-0.42 * R, 0.0, -0.28 * R, 0.0}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(records[i].label, expected[i].label);
        EXPECT_EQ(records[i].nlay, expected[i].nlay);
        ASSERT_EQ(records[i].values.size(), expected[i].values.size());
        for (std::size_t c = 0; c < expected[i].values.size(); ++c)
            EXPECT_TRUE(close(records[i].values[c], expected[i].values[c])) << "value " << c + 1;
    }
}

TEST(IptComplexEtColumnModel, UnsaturatedColumnConvergesAndBalances) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("u.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(m.lines("u.lst"));
    ASSERT_EQ(tables.size(), 4u);
    for (const BudgetTable& t : tables) {
        SCOPED_TRACE("step " + std::to_string(t.kstp));
        const BudgetTableTerm* et = t.term(" ET AND EVP FLUX");
        ASSERT_NE(et, nullptr);
        // The dry upper cells take less than the potential of 0.005.
        EXPECT_GT(et->rate_out, 1e-4);
        EXPECT_LT(et->rate_out, 0.005);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    }
}

// One zone over every node reproduces the volumetric budget term by term,
// and the nodal balance of the steady column's cells closes with the ET in it. The
// zone accumulators are not cleared between steps while the zone package is
// off: they hold the sums of the step rates, which with steps of 1 are the
// cumulative volumes of the table.
TEST(IptComplexEtColumnModel, OneZoneOverEveryNodeAndTheNodalBalance) {
    struct Case {
        const char* name_file;
        int nodes;
        std::vector<int> balanced;   // active cells whose balance is checked
    };
    for (const Case& k : {Case{"s.nam", 4, {1, 3}}, Case{"u.nam", 6, {}}}) {
        SCOPED_TRACE(k.name_file);
        ProgramModelRun m(FIXTURE);
        SharedData s;
        ask_one_zone(s, k.nodes, true);
        const RunResult r = m.run_in_process(s, k.name_file);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t) {
            const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
            SCOPED_TRACE(e.label);
            EXPECT_TRUE(close(zone_flow(s, 1, t, 1), e.cumulative_in, 1e-5));
            EXPECT_TRUE(close(zone_flow(s, 2, t, 1), e.cumulative_out, 1e-5));
        }
        // The balance of the steady column's active cells: the net flow is
        // small beside the flows through each, ET included (ET left out, or
        // taken with the wrong sign, would leave E + T or twice that).
        for (int n : k.balanced) {
            const float net = alistmb(s, n, 1), through = alistmb(s, n, 2);
            EXPECT_GT(through, 0.0f) << "node " << n;
            EXPECT_LT(std::fabs(net), 1e-4 * through) << "node " << n;
        }
    }
}

// The saturated column of s.nam on ordinary convertible layers (type 3,
// not variably saturated) with the held column at 9.2, so the upper cell is
// partly saturated and the ET below its potential. As a flow-only run the
// flow package keeps the cell saturations for complex ET as it does in a
// transport run (t.nam: the same model as a flow and transport run,
// RUN_MODE 1 in t.bas, with one solute species): the same ET in the budget
// and in every record. A type-1 top layer keeps no top
// elevation without transport, so its saturation cannot be formed: the run
// stops and names the layer.
TEST(IptComplexEtColumnModel, FlowOnlyRunGivesTheEtOfItsTransportRun) {
    const std::vector<FileEdit> convertible = {{"s.bcf", "4343", "0303"},
                                               {"s.bas", "CONSTANT 20.0", "CONSTANT 9.2"},
                                               {"s.bas", "CONSTANT 20.0", "CONSTANT 9.2"},
                                               {"t.bas", "CONSTANT 20.0", "CONSTANT 9.2"},
                                               {"t.bas", "CONSTANT 20.0", "CONSTANT 9.2"}};
    ProgramModelRun m(FIXTURE, convertible);
    const RunResult flow = m.run("s.nam");
    ASSERT_EQ(flow.exit_status, 0) << flow.console << joined(m.lines("s.lst"));
    const RunResult transport = m.run("t.nam");
    ASSERT_EQ(transport.exit_status, 0) << transport.console << joined(m.lines("t.lst"));
    EXPECT_GE(find_block(m.lines("t.lst"), {" BOTH FLOW AND TRANSPORT WILL BE SIMULATED"}), 0)
        << joined(m.lines("t.lst"));
    const auto fs = budget_tables(m.lines("s.lst")), ts = budget_tables(m.lines("t.lst"));
    ASSERT_EQ(fs.size(), 1u);
    ASSERT_EQ(ts.size(), 1u);
    const BudgetTableTerm* et = fs[0].term(" ET AND EVP FLUX");
    ASSERT_NE(et, nullptr);
    EXPECT_EQ(et->rate_out, ts[0].term(" ET AND EVP FLUX")->rate_out);
    // The partly saturated cell takes less than the potential.
    EXPECT_LT(et->rate_out, 0.9 * R);
    EXPECT_GT(et->rate_out, 0.5 * R);
    const auto a = read_cell_by_cell(m.path("s.es1"), false, true), b = read_cell_by_cell(m.path("t.es1"), false, true);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].label, b[i].label);
        EXPECT_EQ(a[i].values, b[i].values) << a[i].label;
    }

    std::vector<FileEdit> type1 = convertible;
    type1[0].to = "0103";
    type1.push_back({"s.bcf", "CONSTANT 1.0\nCONSTANT 10.0\n", "CONSTANT 1.0\n"});
    ProgramModelRun refused(FIXTURE, type1);
    const RunResult r = refused.run("s.nam");
    EXPECT_NE(r.exit_status, 0);
    const auto lst = refused.lines("s.lst");
    EXPECT_GE(find_block(lst, {" COMPLEX ET NEEDS THE CELL SATURATIONS OF LAYER   1 (TYPE 1), WHICH KEEPS NO TOP"
                               " ELEVATION IN A FLOW-ONLY RUN -- STOPPING"}),
              0)
        << joined(lst);
}

}  // namespace ipt_complex_et_column_test
}  // namespace pelorin::test
