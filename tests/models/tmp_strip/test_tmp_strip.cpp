// The time-varying material properties run by the program on a strip of
// eleven code-43 cells of 100 x 100 between fixed heads.
//
// Scaled conductivity (tmp.nam): K 1 over a full thickness of 10 with the
// heads above the tops, so every face has the base conductance
// 1 x 10 x 100 / 100 = 10 and, with heads falling 1 per column, carries
// Q0 = 10. The factors of every cell are 1 at time 0 and 3 at time 10: the
// steps end at 5, 10, 15 and 20, so the faces carry 2 Q0, then 3 Q0 from 10
// on. The starting heads are the linear profile, which uniform factors keep,
// so nothing goes into storage. A single time 0 with factor 3 holds for the
// whole run.
//
// Storage change (storage.nam): the heads 20 to 10 stand below the tops
// (200) over bottoms of 5, and the primary storage coefficient of every cell
// doubles over the one step. The water that the rise takes into storage is
// in the cell equations and in the storage budget alike, so the table
// balances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace tmp_strip_test {

const char* FIXTURE = "tests/models/tmp_strip";

std::vector<CbbRecord> right_face_records(const ProgramModelRun& m, const std::string& file) {
    std::vector<CbbRecord> faces;
    for (const CbbRecord& r : read_cell_by_cell(m.path(file), false, true)) {
        if (r.label == "FLOW RIGHT FACE ") faces.push_back(r);
    }
    return faces;
}

TEST(TmpStrip, FaceFlowsFollowTheScaledConductivity) {
    struct Case {
        const char* what;
        const char* factors_file;
        std::vector<double> flows;   // per step
    } cases[] = {
        {"factors 1 and 3 at times 0 and 10", "tmp.tmp", {20.0, 30.0, 30.0, 30.0}},
        {"one time holds for the run", "constant.tmp", {30.0, 30.0, 30.0, 30.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, {{"tmp.nam", "tmp.tmp", c.factors_file}});
        const RunResult r = m.run("tmp.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto faces = right_face_records(m, "tmp.cbb");
        ASSERT_EQ(faces.size(), c.flows.size());
        for (std::size_t step = 0; step < faces.size(); ++step) {
            for (int j = 1; j <= 10; ++j) {
                EXPECT_NEAR(faces[step].values[j - 1], c.flows[step], 1e-3) << "step " << step + 1 << " face " << j;
            }
        }
        const auto tables = budget_tables(m.lines("tmp.lst"));
        ASSERT_EQ(tables.size(), c.flows.size());
        for (std::size_t step = 0; step < tables.size(); ++step) {
            const BudgetTableTerm* ch = tables[step].term("   CONSTANT HEAD");
            ASSERT_NE(ch, nullptr);
            EXPECT_NEAR(ch->rate_in, c.flows[step], 1e-3);
            EXPECT_NEAR(tables[step].terms[0].rate_out, 0.0, 1e-3);   // storage
            EXPECT_LE(std::fabs(tables[step].rate_percent), 0.01);
        }
    }
}

TEST(TmpStrip, StorageChangeIsInTheBudget) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("storage.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("storage.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    const BudgetTable& t = tables[0];
    EXPECT_GT(t.terms[0].rate_out, 1.0);   // water went into storage
    EXPECT_LE(std::fabs(t.rate_percent), 0.01);
    EXPECT_LE(std::fabs(t.rate_difference), 1e-4 * t.rate_total_in);
}

}  // namespace tmp_strip_test
}  // namespace pelorin::test
