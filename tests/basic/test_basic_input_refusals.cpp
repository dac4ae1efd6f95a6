// Items of the basic-package file outside their domain are refused where
// they are read, naming the file, the line and what is accepted: exit
// status 1 and no output file with content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace basic_input_refusals_test {

TEST(BasicInputRefusals, ItemsOutsideTheirDomainAreRefusedOnTheirRecord) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    const std::string grid = "         1         1        11         1         4";
    const std::vector<Case> cases = {
        // Before: each ran as something else than written, exit status 0.
        {"time unit 7", {"m1h.bas", grid, "         1         1        11         1         7"},
         " File m1h.bas, line 3: ITMUNI IS 7; IT MUST BE 0, 1, 2, 3, 4 OR 5"},
        {"run mode 3", {"m1h.bas", grid, grid + "         3"},
         " File m1h.bas, line 3: RUN_MODE IS 3; IT MUST BE 0, 1 OR 2"},
        {"dual-domain index 5", {"m1h.bas", grid, grid + "         0         5"},
         " File m1h.bas, line 3: IDUAL IS 5; IT MUST BE 0, 1, 2 OR 3"},
        // The refusals that were there before now name the record.
        {"no layers", {"m1h.bas", grid, "         0         1        11         1         4"},
         " File m1h.bas, line 3: BAS5 -- GRID RECORD:          0 LAYERS,         1 ROWS AND        11 COLUMNS"
         " DO NOT MAKE A GRID: EACH MUST BE 1 OR MORE AND THE CELLS AT MOST 2147483647.  STOPPING!"},
        {"period length 0", {"m1h.bas", "       1.0         1       1.0", "       0.0         1       1.0"},
         " File m1h.bas, line 11: PERLEN MUST BE GREATER THAN 0.0"},
        {"no time step", {"m1h.bas", "       1.0         1       1.0", "       1.0         0       1.0"},
         " File m1h.bas, line 11: THERE MUST BE AT LEAST ONE TIME STEP"},
        {"negative step multiplier", {"m1h.bas", "       1.0         1       1.0", "       1.0         1      -1.0"},
         " File m1h.bas, line 11: TSMULT MUST BE GREATER THAN 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun run("tests/models/m1h_two_transmissivities", {c.edit});
        const RunResult r = run.run("m1h.nam");
        EXPECT_EQ(r.exit_status, 1);
        const std::vector<std::string> lines = run.lines("m1h.lst");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.refusal);
        EXPECT_NE(r.console.find(c.refusal), std::string::npos) << r.console;
        for (const char* output : {"m1h.cbb", "m1h.hds"})
            EXPECT_EQ(std::filesystem::file_size(run.path(output)), 0u) << output;
    }
}

}  // namespace basic_input_refusals_test
}  // namespace pelorin::test
