// The multigrid package in whole runs: the analytic models of tests/models
// through the driver's passes, and the program itself on the smallest model,
// to its normal end and to a stop after the library has started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

using test::FlowModelRun;

// Records 1 to 3 of the package: MXITER, 30 cycles, no Newton-Raphson;
// closure, EPS 1e-10, CHKTOL, items 4 to 6; record 3.
std::string lmg_file(const std::string& mxiter, const std::string& hclose) {
    return test::fixed_fields({mxiter, "30", "0", "0", "0", "0", "0"}) +
           test::fixed_fields({hclose, "1.0E-10", "0.0", "0", "0", "0"}) + "0 0 0 0\n";
}

// The model's SIP entry replaced by an LMG file on the same unit.
std::function<void(const std::filesystem::path&)> with_lmg(const std::string& model, const std::string& hclose) {
    return [=](const std::filesystem::path& dir) {
        test::replace_in_file(dir / (model + ".nam"), "SIP 19 " + model + ".sip", "LMG 19 " + model + ".lmg");
        test::write_text(dir / (model + ".lmg"), lmg_file("100", hclose));
    };
}

TEST(SamgFlowModels, M1ConfinedStripHeadsAndBudget) {
    FlowModelRun m("tests/models/m1_confined_strip", with_lmg("m1", "1.0E-6"));
    m.use_model_solver = true;
    m.start({"3", "m1.nam"});
    m.run();
    EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(m.last_iterations, 2);  // the solve, then a change below the closure
    const std::vector<double> h = m.heads();
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 2.0e-6) << "column " << j;
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, 1000.0, 1e-2);
    const auto lst = m.listing();
    EXPECT_GE(test::find_block(lst, {" SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011"}), 0);
    EXPECT_GE(test::find_block(lst, {"        2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1"}), 0);
}

// M2: unconfined flow between fixed heads 20 and 10, the nonlinearity
// carried by the outer iterations.
TEST(SamgFlowModels, M2DupuitHeads) {
    FlowModelRun m("tests/models/m2_dupuit", with_lmg("m2", "1.0E-7"));
    m.use_model_solver = true;
    m.start({"3", "m2.nam"});
    m.run();
    EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
    const std::vector<double> h = m.heads();
    for (int j = 1; j <= 11; ++j) {
        const double exact = std::sqrt(400.0 - 30.0 * (j - 1));
        EXPECT_NEAR(h[j - 1], exact, 1e-7 * exact + 2.0e-7) << "column " << j;
    }
}

// The library's set-up is kept over the outer iterations of a linear step
// (M1: the solve, then a change below the closure, on one set-up) and built
// anew in every iteration after cells dried: the Dupuit model with a well
// pumping 1200 from column 6, more than its neighbours can give, so that
// cells around it dry (no wetting) and leave the columns to their left at
// the fixed head 20 and those to their right at 10.
TEST(SamgFlowModels, SetUpKeptInALinearStepAndBuiltAnewWhenACellDries) {
    {
        SCOPED_TRACE("linear step");
        FlowModelRun m("tests/models/m1_confined_strip", with_lmg("m1", "1.0E-6"));
        m.use_model_solver = true;
        m.start({"3", "m1.nam"});
        m.run();
        EXPECT_EQ(m.last_iterations, 2);
        EXPECT_EQ(m.pk.samg.counts.solves, 2);
        EXPECT_EQ(m.pk.samg.counts.setups, 1);
    }
    SCOPED_TRACE("cells dry");
    FlowModelRun m("tests/models/m2_dupuit", [](const std::filesystem::path& dir) {
        with_lmg("m2", "1.0E-7")(dir);
        test::replace_in_file(dir / "m2.nam", "OC 12 m2.oc", "OC 12 m2.oc\nWEL 13 m2.wel");
        test::write_text(dir / "m2.wel", test::fixed_fields({"1", "0"}) + test::fixed_fields({"1"}) +
                                             test::fixed_fields({"1", "1", "6", "-1200.0"}));
    });
    m.use_model_solver = true;
    struct Solve {
        int dry_cells;
        int setups_before;
    };
    std::vector<Solve> solves;
    auto dry_cells = [](FlowModelRun& r) {
        int dry = 0;
        for (int n = 1; n <= 11; ++n) dry += r.s.IBOUND()(static_cast<std::size_t>(n)) == 0 ? 1 : 0;
        return dry;
    };
    m.after_formulate = [&](FlowModelRun& r) { solves.push_back({dry_cells(r), r.pk.samg.counts.setups}); };
    m.start({"3", "m2.nam"});
    m.run();
    ASSERT_EQ(m.s.CONVERGED_FLAG, 1);
    ASSERT_GT(dry_cells(m), 0);
    const std::vector<double> h = m.heads();
    int first_dry = 12, last_dry = 0;
    for (int j = 1; j <= 11; ++j)
        if (m.s.IBOUND()(static_cast<std::size_t>(j)) == 0) first_dry = std::min(first_dry, j), last_dry = j;
    for (int j = 1; j <= 11; ++j)
        if (j < first_dry || j > last_dry) EXPECT_NEAR(h[j - 1], j < first_dry ? 20.0 : 10.0, 1.0e-6) << "column " << j;
    solves.push_back({-1, m.pk.samg.counts.setups});
    int drying_solves = 0;
    for (std::size_t k = 1; k + 1 < solves.size(); ++k) {
        if (solves[k].dry_cells == solves[k - 1].dry_cells) continue;
        ++drying_solves;
        EXPECT_EQ(solves[k + 1].setups_before - solves[k].setups_before, 1) << "solve " << k + 1;
    }
    EXPECT_GT(drying_solves, 0);
    EXPECT_EQ(solves[0].dry_cells, 0);
}

// The program on the Dupuit model: to its normal end, and with two outer
// iterations allowed, to the stop of a step that did not converge; the
// multigrid run-time ends quietly in both.
TEST(SamgFlowModels, ProgramRunsToItsEndAndToAStop) {
    struct Case {
        const char* name;
        std::string mxiter;
        int status;
    };
    for (const Case& c : {Case{"normal end", "100", 0}, Case{"not converged", "2", 2}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("samg-run");
        test::copy_fixture("tests/models/m2_dupuit", dir.path());
        test::replace_in_file(dir / "m2.nam", "SIP 19 m2.sip", "LMG 19 m2.lmg");
        test::write_text(dir / "m2.lmg", lmg_file(c.mxiter, "1.0E-7"));
        const test::RunResult r = test::run_program(dir.path(), {"3", "m2.nam"});
        const auto lst = test::trimmed_lines(dir / "m2.lst");
        EXPECT_EQ(r.exit_status, c.status) << r.console << test::joined(lst);
        EXPECT_EQ(r.console.find("MPI"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("mpi"), std::string::npos) << r.console;
        EXPECT_GE(test::find_block(lst, {" SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011"}), 0);
        EXPECT_EQ(r.console.find("END OF SIMULATION") != std::string::npos, c.status == 0) << r.console;
    }
}

}  // namespace
}  // namespace pelorin
