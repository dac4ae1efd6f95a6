// Water-supply input the model cannot honour, on the one-system row of
// tests/models/wss_one_system (three cells, overland nodes A and B over the
// end cells, the middle overland node inactive; the system draws 10 at the
// middle cell and imports 5, indoor fraction 0.2).
//
// d.nam: a second extraction point at overland node A (node 4), which no
// zone serves and which stays dry, requests 1. Under IMPWSS 0 the system
// supplies what its points request, 10 + 1 + 5 = 16: indoor 3.2, outdoor
// 12.8, all of it on B. It drew 10 + 0, so its table misses: in 15, out 16,
// DIFFERENCE -1, 100 x -1 / 15.5 = -6.45 percent, while the model budget
// closes (the water it created reached the model as land application).
// Under IMPWSS 1 it supplies what it drew, 15: indoor 3, outdoor 12, and
// its table closes.
//
// z.nam: the zone array serves the cell of the inactive middle node too,
// whose land-use fractions give it a third of each type's area: that share
// of the outdoor water would reach neither the model nor a sink. The run
// is refused when the zones are first used, at the control record of the
// zone array, naming the zone array, the system and the cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace wss_unhonoured_supply_test {

const char* FIXTURE = "tests/models/wss_unhonoured_supply";

long count_of(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

TEST(WssUnhonouredSupply, WaterDeliveredButNotDrawnWarnsInTheSupplyTable) {
    const std::string options = "         1         1         1         1         0         0         0         1";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        const char* to_model;
        const char* to_sinks;
        const char* difference;
        bool warns;
    };
    const Case cases[] = {
        {"IMPWSS 0: the requested rates are supplied", {}, "1.2800E+01", "3.2000E+00", "-1.0000E+00", true},
        {"IMPWSS 1: the drawn rates are supplied",
         {{"d.lup", options, "         1         1         1         1         1         0         0         1"}},
         "1.2000E+01", "3.0000E+00", "0.0000E+00", false},
    };
    const std::string warning = " WARNING: WSS FLOW BUDGET IN TIME STEP 1, STRESS PERIOD 1 MISSES BY -6.45 PERCENT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("d.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("d.lst");
        EXPECT_GE(find_block(lst, {"     TOTAL INTO WSS FROM MODEL            =       1.0000E+01",
                                   "     TOTAL INTO WSS FROM EXTERNAL SOURCES =       5.0000E+00",
                                   std::string("     TOTAL OUT OF WSS TO MODEL            =       ") + c.to_model,
                                   std::string("     TOTAL OUT OF WSS TO EXTERNAL SINKS   =       ") + c.to_sinks,
                                   std::string("     DIFFERENCE (TOTAL IN - TOTAL OUT)    =      ") +
                                       (c.difference[0] == '-' ? "" : " ") + c.difference}),
                  0)
            << joined(lst);
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01) << "the model budget closes";
        const auto console = trimmed_lines_of(r.console);
        EXPECT_EQ(count_of(console, warning), c.warns ? 1 : 0) << r.console;
        EXPECT_EQ(count_of(lst, warning), c.warns ? 1 : 0);
        EXPECT_EQ(count_of(console, " 1 TIME STEP HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT; THE WORST, -6.45 "
                                    "PERCENT, WAS THE WSS FLOW BUDGET IN TIME STEP 1, STRESS PERIOD 1"),
                  c.warns ? 1 : 0)
            << r.console;
    }
}

TEST(WssUnhonouredSupply, AServedCellOverAnInactiveOverlandNodeIsRefused) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("z.nam");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const std::string refusal =
        " File z.lup, line 7: WSS ZONE ARRAY  1 SERVES SYSTEM   1 AT ROW    1, COLUMN    2, WHOSE OVERLAND NODE IS "
        "INACTIVE: ITS SHARE OF THE OUTDOOR WATER WOULD BE LOST. GIVE THE CELL ZONE 0 OR MAKE ITS OVERLAND NODE ACTIVE";
    EXPECT_EQ(count_of(trimmed_lines_of(r.console), refusal), 1) << r.console;
    const auto lst = m.lines("z.lst");
    EXPECT_EQ(count_of(lst, refusal), 1) << joined(lst);
    EXPECT_TRUE(budget_tables(lst).empty()) << "no step is solved";
}

}  // namespace wss_unhonoured_supply_test
}  // namespace pelorin::test
