// Items of the basic-package file outside their domain are refused where
// they are read, naming the file, the line and what is accepted: exit
// status 1 and no output file with content.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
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

// A time unit outside 0 to 5 is the undefined unit, and a run mode other
// than 0, 1 or 2 a flow-only run that has had ICHFLG set for it: each runs
// as the model written with that code, line for line of its listing.
TEST(BasicInputRefusals, CodesOutsideTheirListRunWithTheMeaningTheyAreGiven) {
    const std::string grid = "         1         1        11         1         4";
    struct Case {
        const char* what;
        std::string written, meant;
        std::vector<std::string> added;   // listing lines the written code adds
    };
    const std::vector<Case> cases = {
        {"time unit 7", "         1         1        11         1         7",
         "         1         1        11         1         0", {}},
        {"time unit -1", "         1         1        11         1        -1",
         "         1         1        11         1         0", {}},
        {"run mode 3", grid + "         3", grid,
         {" *** ICHFLG CHANGED TO 1 TO CALCULATE FLOW BETWEEN CONSTANT HEAD NODES AS NEEDED FOR TRANSPORT ***"}},
        {"run mode -2", grid + "        -2", grid,
         {" *** ICHFLG CHANGED TO 1 TO CALCULATE FLOW BETWEEN CONSTANT HEAD NODES AS NEEDED FOR TRANSPORT ***"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun written("tests/models/m1h_two_transmissivities", {{"m1h.bas", grid, c.written}});
        ProgramModelRun meant("tests/models/m1h_two_transmissivities", {{"m1h.bas", grid, c.meant}});
        const RunResult r = written.run("m1h.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        ASSERT_EQ(meant.run("m1h.nam").exit_status, 0);
        std::vector<std::string> lines = without_run_duration(written.lines("m1h.lst"));
        for (const std::string& line : c.added) {
            const auto at = std::find(lines.begin(), lines.end(), line);
            ASSERT_NE(at, lines.end()) << line;
            lines.erase(at);
        }
        EXPECT_EQ(lines, without_run_duration(meant.lines("m1h.lst")));
        if (c.added.empty())
            EXPECT_NE(std::find(lines.begin(), lines.end(), " MODEL TIME UNITS ARE UNDEFINED"), lines.end());
        EXPECT_EQ(read_bytes(written.path("m1h.hds")), read_bytes(meant.path("m1h.hds")));
    }
}

}  // namespace basic_input_refusals_test
}  // namespace pelorin::test
