// The Darcy structure of the rule model (K 2 on segment 1, joining it with
// segment 2 held at 9.5; 0.5 m3/s enter at segment 1, a pool 100 long and 5
// wide, bed 9, starting at 10), its rule written as a keyword line of d.ezr:
// "OFFTAKE OPEN STAGE [1,1] > (10.0) ...", translated into the numeric file
// d.rul before it is read. The structure opens as the stage of segment 1
// rises above 10 over DELTAH 0.5, and in time passes the inflow: 2 s (h1 -
// 9.5) = 0.5 with the opening s = x^(2 (1 - x)), x = (h1 - 10) / 0.5.
// Whatever letters the structure's name holds, its rule does the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_keyword_rule_test {

// The stages of both segments at the end of the run, the structure named `name`.
std::vector<double> stages_with_structure_named(const std::string& name) {
    FlowModelRun run("tests/models/chf_keyword_rule", [&](const std::filesystem::path& dir) {
        for (int occurrence = 0; occurrence < 2; ++occurrence) replace_in_file(dir / "d.ezr", "OFFTAKE", name);
    });
    run.start({"3", "d.nam"});
    SharedData& s = run.s;
    EXPECT_TRUE(run_surface_period(run, 1)) << name << ": step " << s.KSTP << " not converged";
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    return {s.HNEW().get(static_cast<std::size_t>(first + 1)), s.HNEW().get(static_cast<std::size_t>(first + 2))};
}

TEST(ChfKeywordRule, TheOpenRuleOfAStructureNamedOfftakeOpensIt) {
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

}  // namespace chf_keyword_rule_test
}  // namespace pelorin::test
