// Flow-and-head entries at a multi-node well of three layers (K 10, each 10
// thick, tops 30, 20 and 10, far below the heads, so every relative
// permeability is 1; no vertical leakance) in column 2 of a row whose
// column 1 is fixed at 100; two steady periods, the well switched on again
// in period 2. By hand: the lateral conductance is C = 100, the
// node-to-cell conductance G = 2 pi K b / ln(r_e / r) with r_e = 0.14
// sqrt(200) and r = 0.1, the bore conductance Cb = 1e6 pi r^4 / 10, so each
// node reaches the fixed heads through g = 1 / (1/C + 1/G). The t.* model
// is one layer of the same kind with a one-layer well, in a transport run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace fhb_wells_test {

constexpr double PI = 3.14159265358979;
const double G = 2.0 * PI * 100.0 / std::log(0.14 * std::sqrt(200.0) / 0.1);
const double CB = 1.0e6 * PI * 1.0e-4 / 10.0;
const double g = 1.0 / (1.0 / 100.0 + 1.0 / G);

struct WellRun {
    std::vector<std::string> listing;
    std::vector<LayerArray> wells;
    std::vector<CbbRecord> budget;
};

WellRun run(const std::string& name) {
    TempDir dir("fhb_wells");
    copy_fixture("tests/models/fhb_wells", dir.path());
    const RunResult r = run_program(dir.path(), {"3", name + ".nam"});
    WellRun out;
    out.listing = trimmed_lines(dir / (name + ".lst"));
    EXPECT_EQ(r.exit_status, 0) << r.console << joined(out.listing);
    out.wells = read_layer_arrays(dir / (name + ".fh5"), false);
    out.budget = read_cell_by_cell(dir / (name + ".cbb"), false, true);
    return out;
}

std::vector<const CbbRecord*> records(const WellRun& r, const std::string& label) {
    std::vector<const CbbRecord*> found;
    for (const CbbRecord& c : r.budget)
        if (c.label == label) found.push_back(&c);
    return found;
}

// Both budget tables of each period close.
void expect_balanced(const WellRun& r) {
    const std::vector<BudgetTable> tables = budget_tables(r.listing);
    ASSERT_EQ(tables.size(), 2u);
    for (const BudgetTable& t : tables) EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
}

// Runs a transport model of the fixture, which must end normally, and
// returns its listing.
std::vector<std::string> transport_listing(const std::string& name) {
    TempDir dir("fhb_wells");
    copy_fixture("tests/models/fhb_wells", dir.path());
    const RunResult r = run_program(dir.path(), {"3", name + ".nam"});
    std::vector<std::string> lst = trimmed_lines(dir / (name + ".lst"));
    EXPECT_EQ(r.exit_status, 0) << r.console << joined(lst);
    return lst;
}

// The species mass budget of the last step closes, cumulative and rate.
void expect_mass_balanced(const std::vector<std::string>& lst) {
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

TEST(FhbWells, HeadEntryHoldsItsNodeAndTheOtherNodesFollowTheWell) {
    // Node 1 held at 110 (d1 = 10 above the fixed heads). Nodes 2 and 3:
    // Cb (d1 - d2) + Cb (d3 - d2) = g d2 and Cb (d2 - d3) = g d3.
    const double a = CB / (CB + g);                       // d3 = a d2
    const double d2 = CB * 10.0 / (2.0 * CB + g - CB * a);
    const double d3 = a * d2;
    const double supplied = g * 10.0 + CB * (10.0 - d2);   // what the held node gives
    const WellRun r = run("a");
    // The well is on in both periods: its entry is held, never ignored.
    EXPECT_LT(find_block(r.listing, {" SPECIFIED-HEAD VALUE IGNORED AT FWL5 NODE    1."}), 0) << joined(r.listing);
    ASSERT_EQ(r.wells.size(), 2u);
    for (const LayerArray& w : r.wells) {
        SCOPED_TRACE(w.kper);
        ASSERT_EQ(w.values.size(), 3u);
        EXPECT_FLOAT_EQ(w.values[0], 110.0f);
        EXPECT_NEAR(w.values[1], 100.0 + d2, 1.0e-4);
        EXPECT_NEAR(w.values[2], 100.0 + d3, 1.0e-4);
    }
    // The held node's flow is the well's rate term at its layer, and the
    // fixed cells take it.
    const std::vector<const CbbRecord*> flows = records(r, "        WL5 FLOW");
    ASSERT_EQ(flows.size(), 2u);
    for (const CbbRecord* f : flows) {
        ASSERT_EQ(f->values.size(), 3u);
        EXPECT_NEAR(f->values[0], supplied, 1.0e-4 * supplied);
        EXPECT_EQ(f->values[1], 0.0f);
        EXPECT_EQ(f->values[2], 0.0f);
    }
    const std::vector<BudgetTable> tables = budget_tables(r.listing);
    for (const BudgetTable& t : tables) {
        ASSERT_NE(t.term("        WL5 FLOW"), nullptr);
        EXPECT_NEAR(t.term("        WL5 FLOW")->rate_in, supplied, 1.0e-4 * supplied);
        EXPECT_NEAR(t.term("   CONSTANT HEAD")->rate_out, supplied, 1.0e-4 * supplied);
    }
    expect_balanced(r);
}

// The well of a switched off in period 2: the head entry holds node 1 in
// period 1 and is reported as ignored once the well input of period 2 has
// switched the well off, in that period alone.
TEST(FhbWells, HeadEntryOfAWellSwitchedOffIsReportedIgnoredInThatPeriod) {
    TempDir dir("fhb_wells");
    copy_fixture("tests/models/fhb_wells", dir.path());
    replace_in_file(dir / "w.wl5",
                    "         1\n         1         1       0.0         2       0.0\n"
                    "         1\n         1         1       0.0         2       0.0",
                    "         1\n         1         1       0.0         2       0.0\n"
                    "         1\n         1         0       0.0         2       0.0");
    const RunResult r = run_program(dir.path(), {"3", "a.nam"});
    const std::vector<std::string> lst = trimmed_lines(dir / "a.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    const std::string ignored = " SPECIFIED-HEAD VALUE IGNORED AT FWL5 NODE    1.";
    EXPECT_EQ(std::count(lst.begin(), lst.end(), ignored), 1) << joined(lst);
    std::vector<std::size_t> well_inputs;
    std::size_t at = 0;
    for (std::size_t i = 0; i < lst.size(); ++i) {
        if (lst[i].find("FWL5 FRACTURE WELLS WITH INPUT") != std::string::npos) well_inputs.push_back(i);
        if (lst[i] == ignored) at = i;
    }
    ASSERT_EQ(well_inputs.size(), 2u) << joined(lst);
    EXPECT_LT(well_inputs[1], at) << joined(lst);
    const std::vector<LayerArray> wells = read_layer_arrays(dir / "a.fh5", false);
    ASSERT_GE(wells.size(), 1u);
    ASSERT_EQ(wells[0].kper, 1);
    ASSERT_EQ(wells[0].values.size(), 3u);
    EXPECT_FLOAT_EQ(wells[0].values[0], 110.0f);
}

TEST(FhbWells, FlowEntryEntersTheLastNodeAndTheWellRecordHoldsIt) {
    // 30 injected at node 3: with d2 = 1, d1 = Cb / (Cb + g) and d3 from
    // the balance of node 2, then the whole scaled so that node 3 takes 30.
    const double d1 = CB / (CB + g), d2 = 1.0;
    const double d3 = (d2 * (2.0 * CB + g) - CB * d1) / CB;
    const double q = g * d3 - CB * (d2 - d3);
    const double scale = 30.0 / q;
    const WellRun r = run("b");
    ASSERT_EQ(r.wells.size(), 2u);
    for (const LayerArray& w : r.wells) {
        SCOPED_TRACE(w.kper);
        ASSERT_EQ(w.values.size(), 3u);
        EXPECT_NEAR(w.values[0], 100.0 + scale * d1, 1.0e-4);
        EXPECT_NEAR(w.values[1], 100.0 + scale * d2, 1.0e-4);
        EXPECT_NEAR(w.values[2], 100.0 + scale * d3, 1.0e-4);
    }
    const std::vector<const CbbRecord*> fhb = records(r, "    FHB FW FLOWS");
    ASSERT_EQ(fhb.size(), 2u);
    for (const CbbRecord* f : fhb) {
        EXPECT_EQ(f->ncol, 1);   // one value per well
        EXPECT_EQ(f->values, std::vector<float>({30.0f}));
    }
    for (const BudgetTable& t : budget_tables(r.listing)) {
        EXPECT_FLOAT_EQ(static_cast<float>(t.term("       FHB FLOWS")->rate_in), 30.0f);
        EXPECT_NEAR(t.term("   CONSTANT HEAD")->rate_out, 30.0, 1.0e-4);
    }
    expect_balanced(r);
}

TEST(FhbWells, FixedCellsUnderAWellBookTheirExchangeWithItsNodes) {
    // The well stands in the fixed column and pumps 90: the fixed cells
    // supply it directly, and the constant-head term books that supply.
    const WellRun r = run("c");
    for (const BudgetTable& t : budget_tables(r.listing)) {
        EXPECT_NEAR(t.term("   CONSTANT HEAD")->rate_in, 90.0, 1.0e-4);
        EXPECT_NEAR(t.term("        WL5 FLOW")->rate_out, 90.0, 1.0e-4);
    }
    expect_balanced(r);
}

TEST(FhbWells, InflowAtAHeldNodeCarriesTheConcentrationOfItsHeadEntry) {
    // A one-layer well held at 110 in a transport run; its head entry gives
    // the inflow C = 1. The held node supplies g 10 in every one of the ten
    // steps of 1, and the transport budget takes that water in at C = 1
    // through the prescribed heads.
    const std::vector<std::string> lst = transport_listing("t");
    const double supplied = g * 10.0;
    const std::vector<BudgetTable> tables = budget_tables(lst);
    ASSERT_FALSE(tables.empty());
    EXPECT_NEAR(tables.back().term("        WL5 FLOW")->rate_in, supplied, 1.0e-4 * supplied);
    const TransportBudgetValue in = transport_budget_value(lst, "CONST HEAD BOUND.=", false);
    ASSERT_TRUE(in.found) << joined(lst);
    EXPECT_NEAR(in.rate, supplied * 1.0, 1.0e-3 * supplied);
    EXPECT_NEAR(in.cumulative, supplied * 1.0 * 10.0, 1.0e-3 * supplied * 10.0);
    expect_mass_balanced(lst);
}

TEST(FhbWells, InflowOfAWellFlowEntryCarriesItsConcentrationIntoTheMassBudget) {
    // f.*: the one-layer well of the transport model, not held, fed 30 by a
    // flow entry whose inflow carries C = 2; the fixed cell takes the 30.
    // Over the ten steps of 1 the entry brings 30 x 2 x 10 = 600 in.
    const std::vector<std::string> lst = transport_listing("f");
    const std::vector<BudgetTable> tables = budget_tables(lst);
    ASSERT_FALSE(tables.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(tables.back().term("       FHB FLOWS")->rate_in), 30.0f);
    const TransportBudgetValue in = transport_budget_value(lst, "WELL BOUNDARIES  =", false);
    ASSERT_TRUE(in.found) << joined(lst);
    EXPECT_NEAR(in.rate, 30.0 * 2.0, 1.0e-3);
    EXPECT_NEAR(in.cumulative, 30.0 * 2.0 * 10.0, 1.0e-2);
    expect_mass_balanced(lst);
}

}  // namespace fhb_wells_test
}  // namespace pelorin::test
