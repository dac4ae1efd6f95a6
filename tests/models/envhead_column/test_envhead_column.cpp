// A variable-density column for the environmental heads: three cells 10
// thick, all held at a freshwater head of 100, with salt water of 35 (density
// 1025 against 1000) everywhere and water of 35 entering at every held cell,
// so the salt stays where it is while the buoyancy moves water down the
// column. By hand, with the excess e = 0.025: NOBOY 1 gives 100 - 0.125,
// 100 - 0.375 and 100 - 0.625 in layers 1 to 3, NOBOY 2 gives 100.125 in
// every layer.
//
// The period is steady: the first step solves the flow with the salt
// transported inside the iterations and saves both records; the second step
// has no flow solution and saves no density-species record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace envhead_column_test {

TEST(EnvheadColumn, SavedEnvironmentalHeadsMatchTheHandValues) {
    struct Case {
        const char* noboy;
        std::vector<float> heads;   // layers 1 to 3
    };
    const Case cases[] = {
        {"1", {99.875f, 99.625f, 99.375f}},
        {"2", {100.125f, 100.125f, 100.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noboy);
        ProgramModelRun m("tests/models/envhead_column",
                          {{"e.btn", "         0         1         0     0.000",
                            std::string("         0         ") + c.noboy + "         0     0.000"}});
        const RunResult r = m.run("e.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        std::vector<LayerRecord> conc, env;
        for (const LayerRecord& rec : m.layer_records("e.ucn")) {
            EXPECT_EQ(rec.kstp, 1) << rec.label;
            if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
            if (rec.label == "ENVIRONMENTAL HD") env.push_back(rec);
        }
        ASSERT_EQ(conc.size(), 3u);
        ASSERT_EQ(env.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(env[k].layer, static_cast<int>(k) + 1);
            ASSERT_EQ(conc[k].values.size(), 1u);
            ASSERT_EQ(env[k].values.size(), 1u);
            EXPECT_NEAR(conc[k].values[0], 35.0f, 1e-4f);
            EXPECT_NEAR(env[k].values[0], c.heads[k], 1e-4f);
        }
        const auto lst = m.lines("e.lst");
        EXPECT_GE(find_block(lst, {"0ENVIRON HEADS WILL BE SAVED ON UNIT 31 AT END OF TIME STEP          1, STRESS "
                                   "PERIOD     1"}),
                  0)
            << joined(lst);
    }
}

}  // namespace envhead_column_test
}  // namespace pelorin::test
