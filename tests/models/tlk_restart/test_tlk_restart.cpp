// The restart record of the confining units carries their history into a
// following run. The model: one cell joined by a conductance of 1 to a fixed
// head of 1 (storage 0.1) above a unit (K' = 1, b' = 1, Ss' = 1) over a fixed
// head of 0; periods of 1 in 10 steps. A two-period run must give the heads
// of a one-period run followed by a run that starts from its final heads and
// reads its restart record; without the record the continuation starts a
// history at rest and its heads differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_tlk_restart_test {

const char* FIXTURE = "tests/models/tlk_restart";

// Heads of the cell above the unit (layer 1, column 2), step by step.
std::vector<float> upper_heads(const ProgramModelRun& m, const std::string& file, bool framed) {
    std::vector<float> h;
    for (const LayerArray& a : read_layer_arrays(m.path(file), framed))
        if (a.layer == 1) h.push_back(a.values.at(1));
    return h;
}

std::string head_text(float h) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(h));
    return text;
}

bool listed(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(TlkRestart, ContinuationReadsTheHistoryInBothFramings) {
    for (const char* mode : {"3", "4"}) {
        SCOPED_TRACE(mode);
        const bool framed = std::string(mode) == "4";
        ProgramModelRun whole(FIXTURE), first(FIXTURE);
        ASSERT_EQ(whole.run("r2.nam", mode).exit_status, 0);
        ASSERT_EQ(first.run("r1.nam", mode).exit_status, 0);
        const std::vector<float> two = upper_heads(whole, "r2.hds", framed);
        const std::vector<float> one = upper_heads(first, "r1.hds", framed);
        ASSERT_EQ(two.size(), 20u);
        ASSERT_EQ(one.size(), 10u);
        EXPECT_TRUE(listed(first.lines("r1.lst"),
                           " A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=   1.000000"));
        // 2 + 2 n (M + 2) values: 22 four-byte reals, with two markers when framed.
        EXPECT_EQ(std::filesystem::file_size(first.path("r1.rst")), framed ? 96u : 88u);

        const std::vector<FileEdit> start = {{"r.bas", "1.0 0.0\n", "1.0 " + head_text(one.back()) + "\n"}};
        for (const bool with_record : {true, false}) {
            SCOPED_TRACE(with_record);
            std::vector<FileEdit> edits = start;
            if (!with_record) edits.push_back({"rc.tlk", "        51\n", "         0\n"});
            ProgramModelRun next(FIXTURE, edits);
            std::filesystem::copy_file(first.path("r1.rst"), next.path("rc.rst"));
            const RunResult r = next.run("rc.nam", mode);
            ASSERT_EQ(r.exit_status, 0) << r.console;
            const std::vector<float> cont = upper_heads(next, "rc.hds", framed);
            ASSERT_EQ(cont.size(), 10u);
            double largest = 0.0;
            for (std::size_t k = 0; k < 10; ++k) largest = std::max(largest, std::fabs(double(cont[k]) - two[10 + k]));
            const auto listing = next.lines("rc.lst");
            if (with_record) {
                EXPECT_LE(largest, 1e-5);
                EXPECT_TRUE(listed(listing, " A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN READ FOR TIME=   1.000000"));
                EXPECT_TRUE(listed(listing, " TIME SUMMARY WILL REFLECT TIME SINCE START OF THIS CONTINUATION OF A "
                                            "PREVIOUS SIMULATION."));
            } else {
                EXPECT_GT(largest, 2e-4);
            }
            // Rates of a few tenths print with four decimals: the table's own
            // difference measures the balance.
            for (const BudgetTable& t : budget_tables(listing))
                EXPECT_LE(100.0 * std::fabs(t.rate_difference) / ((t.rate_total_in + t.rate_total_out) / 2.0), 0.01);
        }
    }
}

// A record of another length (other term count, other unit count) or a
// missing record stops the run before any step, naming the unit and both
// lengths.
TEST(TlkRestart, RecordOfAnotherModelStopsTheRun) {
    struct Case {
        const char* what;
        FileEdit edit;
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"four terms, raw", {"rc.tlk", "         3", "         4"}, "3",
         " TLK1: THE RESTART RECORD ON UNIT  51 HOLDS          22 VALUES; THIS MODEL NEEDS          26"},
        {"four terms, framed", {"rc.tlk", "         3", "         4"}, "4",
         " TLK1: THE RESTART RECORD ON UNIT  51 HOLDS          22 VALUES; THIS MODEL NEEDS          26"},
        {"no unit", {"rc.tlk", "         1         0", "         0         0"}, "3",
         " TLK1: THE RESTART RECORD ON UNIT  51 HOLDS          22 VALUES; THIS MODEL NEEDS           2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun first(FIXTURE);
        ASSERT_EQ(first.run("r1.nam", c.mode).exit_status, 0);
        ProgramModelRun next(FIXTURE, {c.edit});
        std::filesystem::copy_file(first.path("r1.rst"), next.path("rc.rst"));
        const RunResult r = next.run("rc.nam", c.mode);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const auto listing = next.lines("rc.lst");
        EXPECT_TRUE(listed(listing, c.message)) << joined(listing);
        EXPECT_TRUE(budget_tables(listing).empty());
    }
}

}  // namespace test_tlk_restart_test
}  // namespace pelorin::test
