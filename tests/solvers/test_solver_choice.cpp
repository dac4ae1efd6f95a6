/*
 * Runs the check for several active solver packages over a table of unit-slot settings. Each case
 * switches its slots on in new shared data, lets the check write to a listing on unit 6, and
 * compares the stop, its exit status and the listed line with the table. An empty message stands
 * for a run that goes on with nothing listed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvers/solver_choice.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

TEST(SolverChoice, OneSolverPackageAtMost) {
    struct Case {
        std::vector<int> slots_on;
        std::string message;  // "" when the run goes on
    };
    const std::string tail = " ARE BOTH ON: ONLY ONE SOLVER PACKAGE MAY BE USED IN A RUN.  STOPPING!";
    const Case cases[] = {
        {{}, ""},
        {{9}, ""},
        {{34, 1, 12}, ""},  // flow and output control are no solvers
        {{9, 10}, " SOLVER PACKAGES SIP AND DE4" + tail},
        {{11, 35}, " SOLVER PACKAGES SOR AND PG5" + tail},
        {{13, 15}, " SOLVER PACKAGES PG2 AND PG4" + tail},  // named in define order
        {{34, 10, 35}, " SOLVER PACKAGES DE4 AND LMG" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir("choice");
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, (dir / "list.txt").string(), fio::Form::Formatted,
                              fio::Status::Replace));
        SharedData s;
        int unit = 20;
        // Units count up from 20, so the slots of one case never share a unit or meet the listing
        // on unit 6.
        for (int slot : c.slots_on) s.iunit(slot) = unit++;
        bool stopped = false;
        try {
            SOLVER_CHECK_SINGLE(s);
        } catch (const RunStop& stop) {
            stopped = true;
            EXPECT_EQ(stop.status(), EXIT_INPUT_ERROR);
        }
        // The listing is closed before it is read back, so that its lines have reached the file.
        fio::close(6);
        auto lines = read_lines(dir / "list.txt");
        EXPECT_EQ(stopped, !c.message.empty());
        if (c.message.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{c.message});
        fio::reset_for_tests();
    }
}

}  // namespace
}  // namespace pelorin::test
