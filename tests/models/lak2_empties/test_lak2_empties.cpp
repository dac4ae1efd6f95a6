// A transient lake of version 2 over one cell, one node (TOP 100, BOT 99,
// AREA 1000, conductance 10) that starts at 100.05, holding 50. It loses
// evaporation 20 and a withdrawal of 3 a day and seeps about 5 a day into
// the cell, which a general-head boundary (conductance 100, no storage)
// holds near 99.5; a well injects 1 a day into the cell. Period 1 (three
// days, no rain): the first day leaves 22, the second asks more than that
// and empties the lake, the third finds it empty. Period 2 (three days):
// rain of 2 a day on the empty lake.
//
// A lake books no more than it holds and what comes in, and its stage
// follows what it books; the aquifer receives the seepage the lake books.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lak2_empties_test {

// One full stage/rate record.
struct StageRecord {
    double time = 0, stage = 0, precip = 0, evap = 0, runoff = 0, stream_in = 0, stream_out = 0, seepage = 0,
           area = 0, volume = 0, new_stage = 0;
    double net() const { return precip + evap + runoff + stream_in + stream_out + seepage; }
    double largest() const {
        return std::max({precip, -evap, std::fabs(runoff), stream_in, -stream_out, std::fabs(seepage)});
    }
};

std::vector<StageRecord> stage_records(const std::vector<std::string>& lines) {
    std::vector<StageRecord> records;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::istringstream in(lines[k].substr(10));
        StageRecord r;
        in >> r.time >> r.stage >> r.precip >> r.evap >> r.runoff >> r.stream_in >> r.stream_out >> r.seepage >>
            r.area >> r.volume >> r.new_stage;
        if (in) records.push_back(r);
    }
    return records;
}

TEST(Lak2Empties, TheLakeBooksWhatItHolds) {
    ProgramModelRun run("tests/models/lak2_empties");
    const RunResult r = run.run("lak.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<StageRecord> records = stage_records(run.lines("lak.stg"));
    const std::vector<BudgetTable> budgets = budget_tables(run.lines("lak.lst"));
    ASSERT_EQ(records.size(), 6u);
    ASSERT_EQ(budgets.size(), 6u);

    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE("day " + std::to_string(k + 1));
        const StageRecord& l = records[k];
        const double digits = 1e-5 * l.largest();
        // The volume moves by what the step books (the step is one day).
        if (k + 1 < records.size()) {
            EXPECT_NEAR(records[k + 1].volume - l.volume, l.net(), 1e-3 * l.largest() + digits);
        }
        EXPECT_GE(l.new_stage, 100.0);
        // The aquifer takes the seepage the lake books, and its budget closes.
        const BudgetTable& b = budgets[k];
        const BudgetTableTerm* lake = b.term("    LAKE LEAKAGE");
        ASSERT_NE(lake, nullptr);
        EXPECT_NEAR(lake->rate_in, -l.seepage, 1e-4 + 1e-5 * lake->rate_in);
        EXPECT_LE(std::fabs(b.rate_total_in - b.rate_total_out),
                  5e-3 * std::max(b.rate_total_in, b.rate_total_out) + 1e-6);
    }
    // The second day empties the lake: it books the 22 it holds.
    EXPECT_NEAR(records[1].net(), -records[1].volume, 1e-4 * records[1].volume);
    EXPECT_NEAR(records[1].new_stage, 100.0, 1e-6);
    // Empty and without rain, it neither evaporates, withdraws nor seeps.
    EXPECT_EQ(records[2].volume, 0.0);
    EXPECT_EQ(records[2].evap, 0.0);
    EXPECT_EQ(records[2].runoff, 0.0);
    EXPECT_EQ(records[2].seepage, 0.0);
    // Empty in the rain, its losses are the rain, shared as they ask.
    for (std::size_t k = 3; k < records.size(); ++k) {
        SCOPED_TRACE("day " + std::to_string(k + 1));
        EXPECT_NEAR(records[k].net(), 0.0, 1e-4);
        EXPECT_LT(records[k].evap, 0.0);
        EXPECT_NEAR(records[k].evap / records[k].runoff, 20.0 / 3.0, 1e-3);
    }
}

}  // namespace lak2_empties_test
}  // namespace pelorin::test
