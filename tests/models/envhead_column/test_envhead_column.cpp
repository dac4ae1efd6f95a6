// A variable-density column for the environmental heads: three cells 10
// thick, all held at a freshwater head of 100, with salt water of 35 (density
// 1025 against 1000) everywhere and the heads saved in both steps. By hand,
// with the excess e = 0.025: NOBOY 1 gives 100 - 0.125, 100 - 0.375 and
// 100 - 0.625 in layers 1 to 3, NOBOY 2 gives 100.125 in every layer.
//
// Density-coupled transport (the density species inside the flow
// iterations) is not in this build yet: the run reads the whole input and
// stops at the first time step. The comparison of the saved "ENVIRONMENTAL
// HD" records with the values above, and a restart from that file, belong
// here once it lands.
#include <gtest/gtest.h>

#include <string>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace envhead_column_test {

TEST(EnvheadColumn, InputIsReadUpToTheDensityCoupledStep) {
    for (const char* noboy : {"1", "2"}) {
        SCOPED_TRACE(noboy);
        ProgramModelRun m("tests/models/envhead_column",
                          {{"e.btn", "         0         1         0     0.000",
                            std::string("         0         ") + noboy + "         0     0.000"}});
        const RunResult r = m.run("e.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const auto lst = m.lines("e.lst");
        EXPECT_GE(find_block(lst, {std::string("     FLAG FOR PRINTING ENVIRONMENTAL HEAD .....(NOBOY) =          ") +
                                   noboy}),
                  0)
            << joined(lst);
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), " DENSITY-COUPLED TRANSPORT IS NOT AVAILABLE IN THIS BUILD");
    }
}

}  // namespace envhead_column_test
}  // namespace pelorin::test
