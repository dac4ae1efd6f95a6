// The network processing of the pipe read, run by the program on one layer
// of one row of four cells (DELR 10, 20, 30, 40; DELC 10; TOP 20, BOTTOM 0;
// no stress period). n.cfp holds the consistent three-node network (tubes
// 1: nodes 1-2, 2: nodes 2-3, elevations 8, 9, 10); the table of networks
// shared with the in-process tests replaces it, and the boundary codes, row
// by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conduit_networks.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_network_check_test {

const char* FIXTURE = "tests/models/cfp_network_check";
const std::string TESTING = "TESTING THE CONDUIT NETWORK:";
const std::string END = "                    ********** END OF SIMULATION **********";

// Runs the fixture unedited. The X and Y expected in the geometry table come from the cell widths,
// while Z is the node elevation given in n.cfp (8, 9, 10).
TEST(CfpNetworkCheck, ConsistentNetworkPassesAndItsGeometryIsListed) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("n.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.console.find("Mistake"), std::string::npos) << r.console;
    const std::vector<std::string> lst = m.lines("n.lst");
    // x: 5, then 5 + (10 + 20)/2, then 20 + (20 + 30)/2; y: 10/2.
    EXPECT_TRUE(has_blocks_in_order(lst, {{"NBR ARRAY READ"},
                                          {"NODE          EXCHANGE COEFFICIENT"},
                                          {"PROCESSING AND CHECKING CONDUIT-NETWORK", TESTING, NO_ERRORS, NO_WARNINGS,
                                           "BEGINNING CFPM1 SUBROUTINE DETERM_TUB",
                                           "BEGINNING CFPM1 SUBROUTINE GEOCALC THAT CALCULATES XYZ COORDINATES OF NODES",
                                           "TOP-ARRAY / BOT-ARRAY:", "    20.0000000           0.00000000",
                                           " NODE   COLUMN    ROW    LAY      X         Y            Z",
                                           "      1      1      1      1     5.00000     5.00000     8.00000",
                                           "      2      2      1      1     20.0000     5.00000     9.00000",
                                           "      3      3      1      1     45.0000     5.00000     10.0000", "",
                                           "BEGINNING CFPM1 LENGTH_CAL SUBROUTINE",
                                           "BEGINNING CFPM1 ROUGH_CAL SUBROUTINE"},
                                          {END}}))
        << joined(lst);
}

// Each row swaps in its own boundary codes and conduit input, then compares what the check writes
// after its heading with the listing the row expects, both for networks that stop the run and for
// those that pass.
TEST(CfpNetworkCheck, NetworkTableAsWholeModels) {
    for (const NetworkCase& k : network_cases()) {
        if (!k.whole_model) continue;
        SCOPED_TRACE(k.name);
        std::string codes;
        for (int code : k.ibound) codes += std::to_string(code) + " ";
        // The search text takes in the "(FREE) -1" line so that the edit is tied to the row of
        // codes directly below it; codes 1, 1, 1, 1 would give "1 1 1 1 ".
        ProgramModelRun m(FIXTURE, {{"n.bas", "(FREE) -1\n1 1 1 1\n", "(FREE) -1\n" + codes + "\n"}});
        // This has to come before the run, since it replaces the whole conduit input in the
        // model's own directory.
        write_text(m.path("n.cfp"), conduit_input_text(k));
        const RunResult r = m.run("n.nam");
        EXPECT_EQ(r.exit_status, k.stops ? 1 : 0) << r.console;

        const std::vector<std::string> lst = m.lines("n.lst");
        const int at = find_block(lst, {"PROCESSING AND CHECKING CONDUIT-NETWORK", TESTING});
        ASSERT_GE(at, 0) << joined(lst);
        // The block found is two lines long, so at + 2 is the first line the check itself writes.
        const auto first = lst.begin() + at + 2;
        const std::size_t written = static_cast<std::size_t>(lst.end() - first);
        // Guards the slice below, which would reach past the end of the listing if fewer lines
        // than expected were written.
        ASSERT_GE(written, k.listing.size()) << joined(lst);
        // A stop leaves the check's last line last on the listing.
        const std::vector<std::string> check(first, first + static_cast<long>(k.stops ? written : k.listing.size()));
        // Sizes are compared first, which keeps the loop within k.listing and makes a stopped run
        // fail if it writes any extra line.
        bool same = check.size() == k.listing.size();
        for (std::size_t i = 0; same && i < check.size(); ++i) same = same_line(check[i], k.listing[i]);
        EXPECT_TRUE(same) << joined(check);
        // A passing slice has the expected length by construction, so surplus messages show up
        // only here: the next line must already be the following stage.
        if (!k.stops) {
            ASSERT_GT(written, check.size());
            EXPECT_EQ(*(first + static_cast<long>(check.size())), "BEGINNING CFPM1 SUBROUTINE DETERM_TUB");
            EXPECT_EQ(lst.back(), END);
        }
        // A row with no console text leaves the console unchecked.
        if (!k.console.empty()) {
            EXPECT_GE(find_block(trimmed_lines_of(r.console), k.console), 0) << r.console;
        }
    }
}

}  // namespace cfp_network_check_test
}  // namespace pelorin::test
