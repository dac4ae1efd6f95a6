// Ponded storage over a variably-saturated layer: three columns of 10 by 10
// with their top at 10, column 3 fixed at 10, recharge 1.0 on each of the
// two active columns, two transient steps of 1 from heads at the top. The
// water standing above the top of each recharged cell is storage of the
// package: over a step it takes A (d1 - d0) with A = 100 and d the depth of
// the heads at the end and at the start of the step above the top (the
// heads stay above it, where the smoothed depth is h - top).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace rch_ponded_test {

constexpr double TOP = 10.0;
constexpr double AREA = 100.0;
const std::string RECHARGE = "        RECHARGE";
const std::string PONDED = "  PONDED STORAGE";

int position_of(const BudgetTable& t, const std::string& label) {
    for (std::size_t m = 0; m < t.terms.size(); ++m)
        if (t.terms[m].label == label) return static_cast<int>(m);
    return -1;
}

TEST(RechargePondedModel, PondedStorageFollowsRechargeAndHoldsThePondedVolume) {
    TempDir dir;
    copy_fixture("tests/models/rch_ponded", dir.path());
    const RunResult r = run_program(dir.path(), {"3", "p.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = read_layer_arrays(dir / "p.hds", false);
    ASSERT_EQ(heads.size(), 2u);
    const auto lst = trimmed_lines(dir / "p.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 2u) << joined(lst);
    std::vector<CbbRecord> ponded_records;
    for (const CbbRecord& rec : read_cell_by_cell(dir / "p.cbb", false, true))
        if (rec.label == PONDED) ponded_records.push_back(rec);
    ASSERT_EQ(ponded_records.size(), 2u);

    std::vector<double> start = {TOP, TOP, TOP};
    double cumulative = 0.0;
    for (std::size_t step = 0; step < 2; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        const BudgetTable& t = tables[step];
        const int recharge = position_of(t, RECHARGE);
        ASSERT_GE(recharge, 0);
        EXPECT_EQ(position_of(t, PONDED), recharge + 1);
        EXPECT_NEAR(t.terms[static_cast<std::size_t>(recharge)].rate_in, 2.0, 1e-4);

        // The pond rises: its volume leaves the cells as storage.
        double volume = 0.0;
        for (int j = 0; j < 2; ++j) {
            const double end = heads[step].values[static_cast<std::size_t>(j)];
            ASSERT_GT(end, TOP);
            const double v = AREA * ((end - TOP) - (start[static_cast<std::size_t>(j)] - TOP));
            volume += v;
            EXPECT_NEAR(ponded_records[step].values[static_cast<std::size_t>(j)], -v, 5e-4) << "column " << j + 1;
        }
        EXPECT_EQ(ponded_records[step].values[2], 0.0f);
        cumulative += volume;
        const BudgetTableTerm& ponded = t.terms[static_cast<std::size_t>(recharge + 1)];
        EXPECT_NEAR(ponded.rate_out, volume, 5e-4);
        EXPECT_NEAR(ponded.cumulative_out, cumulative, 1e-3);
        EXPECT_EQ(ponded.rate_in, 0.0);
        for (std::size_t j = 0; j < 3; ++j) start[j] = heads[step].values[j];
    }
    for (const std::string& line : lst)
        if (line.rfind(" PERCENT DISCREPANCY =", 0) == 0) EXPECT_LT(std::abs(std::stod(line.substr(22, 15))), 0.01) << line;
}

// With compact budget records the ponded storage is the compact full-array
// form (type 1, with the step length) and the recharge of option 1 the
// layer-1 form (type 4); both hold the flows of the full records: the
// recharge 1.0 of each active column, and the ponded flow -A (h1 - h0) of
// each recharged cell over the step.
TEST(RechargePondedModel, CompactRecordsOfRechargeAndPondedStorage) {
    TempDir dir;
    copy_fixture("tests/models/rch_ponded", dir.path());
    replace_in_file(dir / "p.oc", "HEAD SAVE UNIT 30\n", "HEAD SAVE UNIT 30\nCOMPACT BUDGET\n");
    const RunResult r = run_program(dir.path(), {"3", "p.nam"});
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = read_layer_arrays(dir / "p.hds", false);
    ASSERT_EQ(heads.size(), 2u);
    std::vector<CbbRecord> recharge_records, ponded_records;
    for (const CbbRecord& rec : read_cell_by_cell(dir / "p.cbb", false, true)) {
        if (rec.label == RECHARGE) recharge_records.push_back(rec);
        if (rec.label == PONDED) ponded_records.push_back(rec);
    }
    ASSERT_EQ(recharge_records.size(), 2u);
    ASSERT_EQ(ponded_records.size(), 2u);
    const float cell_recharge = 0.01f * 10.0f * 10.0f;
    std::vector<double> start = {TOP, TOP, TOP};
    for (std::size_t step = 0; step < 2; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        const CbbRecord& rch = recharge_records[step];
        EXPECT_EQ(rch.nlay, -1);
        EXPECT_EQ(rch.type, 4);
        EXPECT_EQ(rch.values, (std::vector<float>{cell_recharge, cell_recharge, 0.0f}));
        const CbbRecord& ponded = ponded_records[step];
        EXPECT_EQ(ponded.kstp, static_cast<int>(step + 1));
        EXPECT_EQ(ponded.nlay, -1);
        EXPECT_EQ(ponded.type, 1);
        EXPECT_EQ(ponded.delt, 1.0f);
        ASSERT_EQ(ponded.values.size(), 3u);
        for (std::size_t j = 0; j < 2; ++j) {
            const double end = heads[step].values[j];
            ASSERT_GT(end, TOP);
            EXPECT_NEAR(ponded.values[j], -AREA * (end - start[j]), 5e-4) << "column " << j + 1;
        }
        EXPECT_EQ(ponded.values[2], 0.0f);
        for (std::size_t j = 0; j < 3; ++j) start[j] = heads[step].values[j];
    }
}

// No "  PONDED STORAGE" entry at all when the flow package is steady, when
// no layer is variably saturated, or without the seepage-face option.
TEST(RechargePondedModel, NoPondedStorageEntryWithoutItsConditions) {
    struct Edit {
        const char* file;
        const char* from;
        const char* to;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        bool may_not_converge;
    };
    // The steady variant: the flow package's steady iterations of this
    // pseudo-soil layer may end without closure (exit status 2); the budget
    // table is printed all the same, and it is what is checked here.
    const Case cases[] = {
        {"steady flow package",
         {{"p.bcf", "         0        40", "         1        40"}, {"p.bas", "        TR", "          "}},
         true},
        {"no variably-saturated layer", {{"p.bcf", "43", " 3"}}, false},
        {"seepage-face option 0", {{"p.rch", "         1        40         1", "         1        40         0"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copy_fixture("tests/models/rch_ponded", dir.path());
        for (const Edit& e : c.edits) replace_in_file(dir / e.file, e.from, e.to);
        const RunResult r = run_program(dir.path(), {"3", "p.nam"});
        const bool ran = r.exit_status == 0 || (c.may_not_converge && r.exit_status == 2);
        ASSERT_TRUE(ran) << r.exit_status << r.console;
        const auto lst = trimmed_lines(dir / "p.lst");
        const auto tables = budget_tables(lst);
        ASSERT_FALSE(tables.empty()) << joined(lst);
        for (const BudgetTable& t : tables) {
            EXPECT_NE(t.term(RECHARGE), nullptr);
            EXPECT_EQ(t.term(PONDED), nullptr);
        }
        for (const CbbRecord& rec : read_cell_by_cell(dir / "p.cbb", false, true)) EXPECT_NE(rec.label, PONDED);
    }
}

}  // namespace rch_ponded_test
}  // namespace pelorin::test
