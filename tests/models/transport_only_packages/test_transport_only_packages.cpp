// Round trips on saved flows for the boundary packages whose records a
// transport-only run reads back: the flow-and-transport run saves the heads
// and the budget records, and the transport-only run (run mode 2) on those
// files must give its concentrations and its species budget.
//  - r.*: two layers, one row of 21 cells of 1 m (T 1 per layer, porosity
//    0.25) between fixed heads 20 and 0 with inflow at C = 1; a steady
//    period of 2 steps (its flows read once) and a transient period of 2
//    steps (read in each), 1 day each: three sets of records.
//    ev.nam: evapotranspiration from layer 1 (surface 20, extinction depth
//    20, rate 0.001), half of the solute leaving with the water;
//    sf.nam: a stream of three reaches in columns 8 to 10, stage 14 above
//    the heads, leakage and outflow saved on units of their own.
//  - f.*: the same row of two pseudo-soil layers, one steady period of 4
//    steps (one set of records); fw.nam a fractured well, wm.nam a
//    multi-node well, each over both layers of column 11 and injecting
//    0.05 at C = 0.5: by hand 0.05 x 0.5 x 4 = 0.1 of solute in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/saved_flow_round_trip.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace transport_only_packages_test {

const char* FIXTURE = "tests/models/transport_only_packages";

struct PackageTerm {
    const char* label;   // species budget entry
    bool out;
    double cumulative;   // by hand; below 0: only required to be above 1e-4
    double rate;
};

struct RoundTrip {
    const char* what;
    const char* flow_run;
    const char* transport_run;
    int reads;                                  // steps that read saved flows
    const char* reader;                         // the package reader's line
    std::vector<const char*> package_records;   // what it reads, in order
    PackageTerm term;
};

std::string stem(const char* name_file) { return std::string(name_file).substr(0, 2); }

TEST(TransportOnlyPackages, SavedPackageFlowsGiveTheCoupledRun) {
    const std::vector<RoundTrip> cases = {
        {"evapotranspiration", "ev.nam", "et.nam", 3, "  EVT1 --- READING EVT FLUX FROM FILE ON UNIT 38",
         {"              ET"}, {"EVT BOUNDARIES   =", true, -1.0, 0.0}},
        {"streams", "sf.nam", "st.nam", 3, "  STR1 --- READING STR FLUX FROM FILE ON UNIT 39",
         {"  STREAM LEAKAGE", "STREAM FLOW OUT "}, {"CONST HEAD BOUND.=", false, -1.0, 0.0}},
        {"fractured wells", "fw.nam", "ft.nam", 1, "  FWL1 --- READING FWL FLUX FROM FILE ON UNIT 41",
         {" FRACTURED WELLS", "FLOW FWL BOT FCE"}, {"FWELL BOUNDARIES =", false, 0.1, 0.025}},
        {"multi-node wells", "wm.nam", "wt.nam", 1, "  FWL5 --- READING FWL FLUX FROM FILE ON UNIT 42",
         {"        WL5 FLOW", "FLOW WL5 BOT FCE", "WL5 CELL TO WELL"}, {"FWELL BOUNDARIES =", false, 0.1, 0.025}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE);
        const RunResult coupled = m.run(c.flow_run);
        ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
        const RunResult saved = m.run(c.transport_run);
        const std::vector<std::string> lc = m.lines(stem(c.flow_run) + ".lst");
        const std::vector<std::string> lt = m.lines(stem(c.transport_run) + ".lst");
        ASSERT_EQ(saved.exit_status, 0) << saved.console << joined(lt);

        // Concentrations of the last step, to the rounding of the 4-byte
        // heads and flows read back.
        const std::vector<LayerRecord> a = concentrations(m, stem(c.flow_run) + ".ucn");
        const std::vector<LayerRecord> b = concentrations(m, stem(c.transport_run) + ".ucn");
        ASSERT_EQ(a.size(), 2u) << "one record per layer";
        ASSERT_EQ(b.size(), a.size());
        EXPECT_GT(a.front().values.at(2), 0.1f) << "the front has moved into the row";
        for (std::size_t r = 0; r < a.size(); ++r) {
            EXPECT_EQ(b[r].kstp, a[r].kstp);
            EXPECT_EQ(b[r].kper, a[r].kper);
            ASSERT_EQ(b[r].values.size(), 21u);
            ASSERT_EQ(a[r].values.size(), 21u);
            for (std::size_t j = 0; j < 21; ++j)
                EXPECT_NEAR(b[r].values[j], a[r].values[j], 1e-6 * std::abs(a[r].values[j]) + 1e-12)
                    << "layer " << r + 1 << " cell " << j + 1;
        }

        // The same species budget to the printed digits, closing; the
        // package's term as worked out by hand.
        const std::vector<std::string> table = last_budget_table(lt);
        ASSERT_GT(table.size(), 5u) << joined(lt);
        EXPECT_EQ(table, last_budget_table(lc)) << joined(table);
        const TransportBudgetValue percent = transport_budget_percent(lt);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
        EXPECT_LE(std::abs(percent.rate), 0.01);
        const TransportBudgetValue term = transport_budget_value(lt, c.term.label, c.term.out);
        ASSERT_TRUE(term.found) << c.term.label << joined(table);
        if (c.term.cumulative < 0.0) {
            EXPECT_GT(term.cumulative, 1e-4) << c.term.label;
        } else {
            EXPECT_NEAR(term.cumulative, c.term.cumulative, 1e-5 * c.term.cumulative) << c.term.label;
            EXPECT_NEAR(term.rate, c.term.rate, 1e-5 * c.term.rate) << c.term.label;
        }
        // The flow run's volumetric budgets close.
        const std::vector<BudgetTable> volumes = budget_tables(lc);
        ASSERT_FALSE(volumes.empty());
        for (const BudgetTable& v : volumes) EXPECT_LE(std::abs(rate_percent_discrepancy(v)), 0.01) << v.kstp;

        // The package reader reads its records in every step that reads,
        // after the face flows of the step.
        EXPECT_EQ(count_starting(lt, c.reader), c.reads) << joined(lt);
        for (const char* label : c.package_records) {
            EXPECT_EQ(count_starting(lt, announced(label)), c.reads) << label;
            const std::string first = announced(label) + " FOR TIME STEP       1, STRESS PERIOD       1";
            EXPECT_TRUE(has_blocks_in_order(lt, {{announced("FLOW LOWER FACE ") +
                                                  " FOR TIME STEP       1, STRESS PERIOD       1 READ UNFORMATTED ON UNIT 32"},
                                                 {std::string(c.reader)}}))
                << label;
            EXPECT_EQ(std::count_if(lt.begin(), lt.end(), [&](const std::string& l) { return l.starts_with(first); }),
                      1)
                << label;
        }
    }
}

}  // namespace transport_only_packages_test
}  // namespace pelorin::test
