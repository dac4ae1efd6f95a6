// The linear reservoir on unit cells with its storage in one interbed layer
// (conductance 1 to a fixed head of 0; preconsolidation head 8, elastic
// storage 1, virgin storage 20; start at 10; steps of 1). Step 1 falls into
// the virgin range: h = 1 (10 - 8) + 20 (8 - h) gives h = 162/21, and the
// water released is the compaction. Step 2 starts at the new
// preconsolidation head and stays virgin: h = 20/21 of the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace ibs_reservoir_test {

constexpr double H1 = 162.0 / 21.0;
constexpr double H2 = H1 * 20.0 / 21.0;

int count_lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

TEST(IbsReservoir, VirginCompactionFollowsTheHeadStepByStep) {
    ProgramModelRun m("tests/models/ibs_reservoir");
    const RunResult r = m.run("m5i.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = m.layer_records("m5i.hds");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NEAR(heads[0].values.at(1), H1, 2e-6);
    EXPECT_NEAR(heads[1].values.at(1), H2, 2e-6);

    const auto tables = budget_tables(m.lines("m5i.lst"));
    ASSERT_EQ(tables.size(), 2u);
    const double released[] = {H1, H2};
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step + 1);
        const BudgetTableTerm* ibs = tables[step].term("INTERBED STORAGE");
        const BudgetTableTerm* ch = tables[step].term("   CONSTANT HEAD");
        ASSERT_NE(ibs, nullptr);
        ASSERT_NE(ch, nullptr);
        EXPECT_NEAR(ibs->rate_in, released[step], 1e-4);
        EXPECT_EQ(ibs->rate_out, 0.0);
        EXPECT_NEAR(ch->rate_out, released[step], 1e-4);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[step])), 0.01);
    }
    EXPECT_NEAR(tables[1].term("INTERBED STORAGE")->cumulative_in, H1 + H2, 1e-4);

    // The cell-by-cell record of the interbeds: the released rate at the
    // active cell, nothing at the fixed one.
    std::vector<float> record_rates;
    for (const CbbRecord& rec : read_cell_by_cell(m.path("m5i.ibc"), false, true)) {
        ASSERT_EQ(rec.label, "INTERBED STORAGE");
        EXPECT_EQ(rec.values.at(0), 0.0f);
        record_rates.push_back(rec.values.at(1));
    }
    ASSERT_EQ(record_rates.size(), 2u);
    EXPECT_NEAR(record_rates[0], H1, 2e-5);
    EXPECT_NEAR(record_rates[1], H2, 2e-5);

    // Saved layers of both steps: subsidence (layer 1), compaction and
    // critical head (the model layer). The fixed cell keeps its compaction
    // of 0 and its preconsolidation head lowered to its starting head of 0.
    struct Saved {
        const char* file;
        const char* label;
        double step1, step2;
    };
    const Saved saved[] = {{"m5i.sub", "      SUBSIDENCE", H1, H1 + H2},
                           {"m5i.cmp", "      COMPACTION", H1, H1 + H2},
                           {"m5i.chd", "   CRITICAL HEAD", H1, H2}};
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.file);
        const auto records = m.layer_records(s.file);
        ASSERT_EQ(records.size(), 2u);
        for (int step = 0; step < 2; ++step) {
            EXPECT_EQ(records[step].label, s.label);
            EXPECT_EQ(records[step].layer, 1);
            EXPECT_EQ(records[step].kstp, step + 1);
            EXPECT_EQ(records[step].values.at(0), 0.0f);
        }
        // The released volume carries the head's error 21 times (virgin
        // storage plus conductance): a head within 1e-6 gives 2e-5 here.
        EXPECT_NEAR(records[0].values.at(1), s.step1, 2e-5);
        EXPECT_NEAR(records[1].values.at(1), s.step2, 2e-5);
    }

    // Step 1's flags ask for all three printouts, step 2's for none.
    const auto listing = m.lines("m5i.lst");
    EXPECT_EQ(count_lines_with(listing, "SUBSIDENCE IN LAYER"), 1);
    EXPECT_EQ(count_lines_with(listing, "COMPACTION IN LAYER"), 1);
    EXPECT_EQ(count_lines_with(listing, "CRITICAL HEAD IN LAYER"), 1);
    EXPECT_EQ(count_lines_with(listing, "   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV"), 2);
}

// A steady period between two transient ones: the interbeds add nothing to
// its equations, so its head is that of the model without them (0, the
// fixed head), and it leaves compaction and preconsolidation head alone.
// The third period then starts at h 0 below the kept preconsolidation head
// H1: 21 h = 20 H1 - H1.
TEST(IbsReservoir, SteadyPeriodLeavesTheInterbedsAlone) {
    ProgramModelRun m("tests/models/ibs_reservoir");
    const RunResult r = m.run("steady.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto heads = m.layer_records("steady.hds");
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_NEAR(heads[0].values.at(1), H1, 2e-6);
    EXPECT_NEAR(heads[1].values.at(1), 0.0, 1e-6);
    const double h3 = 19.0 * H1 / 21.0;
    EXPECT_NEAR(heads[2].values.at(1), h3, 2e-6);

    const auto listing = m.lines("steady.lst");
    const auto tables = budget_tables(listing);
    ASSERT_EQ(tables.size(), 3u);
    const BudgetTableTerm* steady = tables[1].term("INTERBED STORAGE");
    ASSERT_NE(steady, nullptr);
    EXPECT_EQ(steady->rate_in, 0.0);
    EXPECT_EQ(steady->rate_out, 0.0);
    for (const BudgetTable& t : tables)
        if (t.rate_total_in + t.rate_total_out > 0.0) EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    EXPECT_NEAR(tables[2].term("INTERBED STORAGE")->cumulative_in, H1 + h3, 1e-4);
    // Without flag records the subsidence is printed at the end of every period.
    EXPECT_EQ(count_lines_with(listing, "SUBSIDENCE IN LAYER"), 3);
}

// Bad input stops the run with status 1 and a message naming what is wrong.
TEST(IbsReservoir, BadInputStopsTheRun) {
    struct Case {
        const char* what;
        FileEdit edit;
        const char* message;   // on the listing or the console
    };
    const Case cases[] = {
        {"save flag without a unit",
         {"m5i.ibs", "         0         0         0        42        43        44",
          "         0         0         0        42         0        44"},
         "IBS1: ICOMSV IS   1 BUT ITS SAVE UNIT IS   0"},
        {"flag record missing",
         {"m5i.ibs", "         0         0         0         1         1         1\n", ""},
         "Error: End of the file"},
        {"letters in the first record", {"m5i.ibs", "        41         1", "        4X         1"},
         "Error: In reading the input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m("tests/models/ibs_reservoir", {c.edit});
        const RunResult r = m.run("m5i.nam");
        EXPECT_EQ(r.exit_status, 1);
        const std::string all = joined(m.lines("m5i.lst")) + r.console;
        EXPECT_NE(all.find(c.message), std::string::npos) << r.console;
    }
}

}  // namespace ibs_reservoir_test
}  // namespace pelorin::test
