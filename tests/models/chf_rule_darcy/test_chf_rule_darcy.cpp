// A Darcy structure (K 2) on segment 1 joins it with segment 2, held at
// 9.5; 0.5 m3/s enter at segment 1 (a pool 100 long and 5 wide, bed 9,
// starting at 10). One rule opens the structure as the stage of segment 1
// rises above 10 over DELTAH 0.5: the opening is s^(2 (1 - s)) of s = (h1 -
// 10) / 0.5, applied to the conductance and kept in column 2 of STRKR. Run
// in time to steady: the structure passes the inflow, 2 x (h1 - 9.5) = 0.5.
// The rule file is d.rul: the name of the name file with the type RUL,
// found under its lower-case type.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_rule_darcy_test {

TEST(ChfRuleDarcy, OpeningFollowsTheRampOfTheStageReached) {
    FlowModelRun run("tests/models/chf_rule_darcy");
    run.start({"3", "d.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const double h1 = s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + 1));
    ASSERT_GT(h1, 10.0);
    ASSERT_LT(h1, 10.5);
    const double r = (h1 - 10.0) / 0.5;
    const double opening = std::pow(r, 2.0 * (1.0 - r));
    ASSERT_EQ(run.pk.chf1.STRKR.size(), 2u);
    EXPECT_NEAR(run.pk.chf1.STRKR[1], opening, 1e-6);
    EXPECT_NEAR(2.0 * opening * (h1 - 9.5), 0.5, 1e-4);
}

// With Newton-Raphson iterations the rule is evaluated once per iteration
// and its opening applied to the structure's value at the raised heads
// too: the run reaches the Picard stage within 2 HCLOSE.
TEST(ChfRuleDarcy, NewtonIterationsReachThePicardStage) {
    expect_newton_stages_as_picard("tests/models/chf_rule_darcy", "d.nam", 1, "d.pg4", "1.0E-9",
                                   "rule-driven Darcy structure");
}

// The same rule as a keyword line of k.ezr (k.nam, the channel file with
// LUEASY 28), translated into the numeric file k.rul before it is read:
// "OFFTAKE OPEN STAGE [1,1] > (10.0) QMAX (25.0) DELTAH (0.5) ...". Whatever
// letters the structure's name holds, its rule does the same.
//
// The stages of both segments at the end of the run, the structure named `name`.
std::vector<double> stages_with_structure_named(const std::string& name) {
    FlowModelRun run("tests/models/chf_rule_darcy", [&](const std::filesystem::path& dir) {
        // LUEASY 28: the keyword file.
        replace_in_file(dir / "d.chf", "        27         0", "        27        28");
        for (int occurrence = 0; occurrence < 2; ++occurrence) replace_in_file(dir / "k.ezr", "OFFTAKE", name);
    });
    run.start({"3", "k.nam"});
    SharedData& s = run.s;
    EXPECT_TRUE(run_surface_period(run, 1)) << name << ": step " << s.KSTP << " not converged";
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    return {s.HNEW().get(static_cast<std::size_t>(first + 1)), s.HNEW().get(static_cast<std::size_t>(first + 2))};
}

TEST(ChfRuleDarcy, TheKeywordRuleOfAStructureNamedOfftakeOpensIt) {
    const std::vector<double> h = stages_with_structure_named("OFFTAKE");
    ASSERT_GT(h[0], 10.0);
    ASSERT_LT(h[0], 10.5);
    const double x = (h[0] - 10.0) / 0.5;
    EXPECT_NEAR(2.0 * std::pow(x, 2.0 * (1.0 - x)) * (h[0] - 9.5), 0.5, 1e-4);
    EXPECT_EQ(h[1], 9.5);
    // Names holding the words of other keywords: the same stages.
    for (const char* name : {"GATE", "FLOWGATE", "SHIFTER", "MINUSGT", "PERIODIC"}) {
        const std::vector<double> other = stages_with_structure_named(name);
        for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(other[k], h[k], 1e-6) << name << " segment " << k + 1;
    }
}

}  // namespace chf_rule_darcy_test
}  // namespace pelorin::test
