// The row model R of tests/models/row_model_r run from its input files with
// the flow package, the conjugate-gradient solver (HCLOSE 1e-6) and one list
// package: the driver's define and read passes, then the period, formulate
// and budget rows of the list packages around the flow package's, as the
// driver's loop will run them. Heads, budget terms and records against hand
// values (the resistance from column 1 to column 11 is 10 x 1/100 = 0.1).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace test_row_model_runs_test {

constexpr int PCG_UNIT = 19;   // PG2 of the name files

struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

TEST(RowModelRuns, ListPackagesWithTheFlowPackage) {
    const double q_ghb = 10.0 / (1.0 / 50.0 + 0.1);   // 83.333
    const double q_ret = 500.0 / 4.75;                 // 105.263: h11 = 100 - 0.075 q, q = 50 (h11 - 90)
    struct Case {
        const char* name;
        const char* name_file;
        std::vector<Edit> edits;
        double h11, h6;
        const char* label;
        double rate_in, rate_out;
        double ch_in, ch_out;
    };
    const Case cases[] = {
        {"well", "wel.nam", {}, 95.0, 97.5, "           WELLS", 0.0, 50.0, 50.0, 0.0},
        {"general head", "ghb.nam", {}, 100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, " HEAD DEP BOUNDS", q_ghb, 0.0, 0.0,
         q_ghb},
        // Every head and elevation raised by 5, and a datum adjustment of 5.
        {"general head, datum",
         "ghb.nam",
         {{"r.bas", "    -999.0       0.0", "    -999.0       5.0"},
          {"r.bas", "CONSTANT      100.0", "CONSTANT      105.0"},
          {"r.ghb", "     110.0", "     115.0"}},
         100.0 + 0.1 * q_ghb,
         100.0 + 0.05 * q_ghb,
         " HEAD DEP BOUNDS",
         q_ghb,
         0.0,
         0.0,
         q_ghb},
        {"river", "riv.nam", {}, 100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, "   RIVER LEAKAGE", q_ghb, 0.0, 0.0, q_ghb},
        {"river below its bottom",
         "riv.nam",
         {{"r.bas", "CONSTANT      100.0", "CONSTANT       90.0"},
          {"r.riv", "     110.0      50.0     105.0", "     100.0      50.0      99.0"}},
         95.0,
         92.5,
         "   RIVER LEAKAGE",
         50.0,
         0.0,
         0.0,
         50.0},
        {"drain", "drn.nam", {}, 100.0 - 0.1 * q_ghb, 100.0 - 0.05 * q_ghb, "          DRAINS", 0.0, q_ghb, q_ghb, 0.0},
        {"drain above the head", "drn.nam", {{"r.drn", "      90.0", "     101.0"}}, 100.0, 100.0, "          DRAINS", 0.0,
         0.0, 0.0, 0.0},
        {"drain with return", "drr.nam", {}, 100.0 - 0.075 * q_ret, 100.0 - 0.025 * q_ret, "          DRAINS",
         0.5 * q_ret, q_ret, 0.5 * q_ret, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowModelRun m("tests/models/row_model_r", [&](const std::filesystem::path& dir) {
            for (const Edit& e : c.edits) replace_in_file(dir / e.file, e.from, e.to);
        });
        m.use_model_solver = true;
        m.start({"3", c.name_file});
        m.run();
        EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
        const std::vector<double> h = m.heads();
        EXPECT_NEAR(h[10], c.h11, 1e-3);
        EXPECT_NEAR(h[5], c.h6, 1e-3);
        const BudgetEntry& t = m.term(c.label);
        EXPECT_NEAR(t.rate_in, c.rate_in, 1e-3);
        EXPECT_NEAR(t.rate_out, c.rate_out, 1e-3);
        const BudgetEntry& ch = m.term("   CONSTANT HEAD");
        EXPECT_NEAR(ch.rate_in, c.ch_in, 1e-3);
        EXPECT_NEAR(ch.rate_out, c.ch_out, 1e-3);
        // The budget table prints the term, and in and out balance.
        bool term_printed = false, balanced = false;
        for (const std::string& line : m.listing()) {
            if (line.rfind(std::string("    ") + c.label + " =", 0) == 0) term_printed = true;
            if (line.rfind(" PERCENT DISCREPANCY =", 0) == 0)
                balanced = std::fabs(std::stod(line.substr(22, 15))) < 0.01;
        }
        EXPECT_TRUE(term_printed);
        EXPECT_TRUE(balanced) << joined(m.listing());
    }
}

TEST(RowModelRuns, CellByCellRecordsFollowTheFlowPackagesRecords) {
    struct Case {
        const char* name_file;
        const char* label;
        std::vector<std::pair<int, float>> flows;   // column, flow; 0 elsewhere
    };
    const float q_ret = static_cast<float>(500.0 / 4.75);
    const Case cases[] = {
        {"wel.nam", "           WELLS", {{11, -50.0f}}},
        {"drr.nam", "          DRAINS", {{6, 0.5f * q_ret}, {11, -q_ret}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FlowModelRun m("tests/models/row_model_r");
        m.use_model_solver = true;
        m.start({"3", c.name_file});
        m.run();
        const auto records = read_cell_by_cell(m.path("r.cbb"), false, true);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
        EXPECT_EQ(records[2].label, c.label);
        ASSERT_EQ(records[2].values.size(), 11u);
        std::vector<float> expected(11, 0.0f);
        for (const auto& [column, q] : c.flows) expected[static_cast<std::size_t>(column - 1)] = q;
        for (int j = 0; j < 11; ++j) EXPECT_NEAR(records[2].values[static_cast<std::size_t>(j)], expected[static_cast<std::size_t>(j)], 1e-3f) << "column " << j + 1;
    }
}

}  // namespace test_row_model_runs_test
}  // namespace pelorin::test
