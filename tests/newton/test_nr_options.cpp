/*
 * Checks how UTIL_NR_SETUP validates the Newton-Raphson options, echoes them to the listing and
 * reserves slices of the X workspace, and when UTIL_NR_CHECK_ACTIVE_VIEW stops a run. Each case
 * fills a fresh SharedData, makes the call under run_until_stop and compares fields, offsets or
 * console text with literal values. The Fortran units are state outside SharedData, so they are
 * reset before each call: listing_of does it for runs that should finish, the other tests do it
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "newton/nr_options.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace nr_options_test {

// The listing lines (unit 6 on the console) written by f.
std::vector<std::string> listing_of(const std::function<void()>& f) {
    fio::reset_for_tests();
    const StopOutcome outcome = run_until_stop(f);
    // A stop counts as a failure here, so a test that expects one has to call run_until_stop
    // itself.
    EXPECT_FALSE(outcome.stopped);
    return trimmed_lines_of(outcome.console);
}

// One cell and MXITER 5 are enough for the option checks; the test of the offsets overrides these
// counts before its call. A nonzero sip_slot turns SIP on.
SharedData options_run(int nr_flag, float bfact, float resred, int sip_slot = 0) {
    SharedData s;
    s.MXITER = 5;
    s.NCOL = s.NROW = s.NLAY = 1;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 1;
    s.NR_FLAG = nr_flag;
    s.BFACT = bfact;
    s.RESRED = resred;
    s.IDMPBOT = 2;
    s.iunit(slots::SIP) = sip_slot;
    return s;
}

// The 2 is the IDMPBOT set in options_run, so both have to change together. Trimming keeps leading
// blanks, which must match as well.
const std::string IDMPBOT_LINE =
    " " + std::string(42, ' ') + "INDEX FOR BOTTOM DAMPING (IDMPBOT) =         2";

TEST(NewtonOptions, ValidationAndEcho) {
    struct Case {
        const char* name;
        int nr_flag, sip_slot;
        float bfact, resred;
        int nr_flag_after, ibacktr;
        float bfact_after, resred_after;
        std::vector<std::string> listing;
    };
    // BFACT has to lie strictly between 0 and 1: both ends become 0.2, while 1e-6 and 0.999999
    // stay. RESRED 0 first becomes 1e15, which is past the 1e14 that already turns backtracking
    // off, so IBACKTR ends at 0 and the two lines on factors are not printed.
    const Case cases[] = {
        {"backtracking, BFACT 0 replaced", 1, 0, 0.0f, 0.5f, 1, 1, 0.2f, 0.5f,
         {"0FLOW SOLVER USES N-R METHOD", "          BACKTRACKING INDEX (IBACKTR)  =        1",
          "          BACKTRACKING FACTOR  (BFACT)  =    0.20000E+00",
          "    RESIDUAL REDUCTION FACTOR (RESRED)  =    0.50000E+00", IDMPBOT_LINE}},
        {"BFACT 1.0 replaced; RESRED 0 becomes 1e15, so no backtracking", 1, 0, 1.0f, 0.0f, 1, 0, 0.2f, 1.0e15f,
         {"0FLOW SOLVER USES N-R METHOD", "          BACKTRACKING INDEX (IBACKTR)  =        0", IDMPBOT_LINE}},
        {"BFACT 0.999999 kept", 1, 0, 0.999999f, 0.5f, 1, 1, 0.999999f, 0.5f, {}},
        {"BFACT 1e-6 kept", 1, 0, 1.0e-6f, 0.5f, 1, 1, 1.0e-6f, 0.5f, {}},
        {"RESRED 1e14 means no backtracking", 1, 0, 0.5f, 1.0e14f, 1, 0, 0.5f, 1.0e14f, {}},
        {"NR_FLAG 2: Newton terms, no backtracking", 2, 0, 0.5f, 0.5f, 2, 0, 0.5f, 0.5f,
         {"0FLOW SOLVER USES N-R METHOD", "          BACKTRACKING INDEX (IBACKTR)  =        0", IDMPBOT_LINE}},
        {"SIP also on: no Newton-Raphson", 1, 19, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, {IDMPBOT_LINE}},
        {"no Newton-Raphson", 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, {IDMPBOT_LINE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedData s = options_run(c.nr_flag, c.bfact, c.resred, c.sip_slot);
        s.IBACKTR = 7;  // set whatever it held
        const auto lines = listing_of([&] { UTIL_NR_SETUP(s); });
        EXPECT_EQ(s.NR_FLAG, c.nr_flag_after);
        EXPECT_EQ(s.IBACKTR, c.ibacktr);
        EXPECT_EQ(s.BFACT, c.bfact_after);
        EXPECT_EQ(s.RESRED, c.resred_after);
        // The perturbation is expected in all cases, also where Newton-Raphson ends up switched
        // off.
        EXPECT_EQ(s.NR_PERTURBATION, 1.0e-6f);
        // An empty listing means that the lines are not compared, not that nothing may be printed.
        if (!c.listing.empty()) {
            EXPECT_EQ(lines, c.listing);
        }
    }
}

TEST(NewtonOptions, FailedEchoStopsTheRun) {
    // The listing unit connected to nothing: every write fails. Without
    // Newton-Raphson the echo of IDMPBOT is the only line.
    for (int nr_flag : {0, 1}) {
        SCOPED_TRACE(nr_flag);
        SharedData s = options_run(nr_flag, 0.5f, 0.5f);
        s.LIST_UNIT = 77;
        s.ws.X_NEXT_FREE = 101;
        fio::reset_for_tests();
        const StopOutcome failed = run_until_stop([&] { UTIL_NR_SETUP(s); });
        EXPECT_TRUE(failed.stopped);
        EXPECT_EQ(failed.status, EXIT_INPUT_ERROR);
        EXPECT_EQ(failed.console, " Error: in writing the output file\n");
        // The echo comes before the reservations, so a failed write leaves the next free element
        // at 101.
        EXPECT_EQ(s.ws.X_NEXT_FREE, 101);   // nothing reserved
    }
}

// A double takes two elements of X. In the first case NR_RHS takes 2 * 10 from 101, the head
// changes 7 from 121, the cells 3 * 7 from 128, and the two CHF slices 7 each from 149, which ends
// at 163. Offset 1 stands for an overland or derivative slice that was not reserved.
TEST(NewtonOptions, SlicesReservedInTheirOrder) {
    struct Case {
        const char* name;
        int nr_flag, olf_nodes, wells, krsilol, lmg_slot;
        // Offsets of NR_RHS, ITER_MAX_HEAD_CHANGE, ITER_MAX_CHANGE_CELL,
        // OLF change and node, CHF change and node, WL5 change and node,
        // cell derivative, overland derivative; then X_NEXT_FREE after.
        std::vector<int> offsets;
        // Checks the length of the last slice, which no offset shows: in the second case 197 + 2 *
        // 4 = 205.
        int next_free;
        // Derivatives per face are kept in this vector outside X: 4 values for each of 4 nodes
        // give 16, and the offset of the derivative per node stays 1.
        std::size_t okrohsil;
    };
    // 10 nodes (6 cells), MXITER 7, from element 101; the well and NR_RHS
    // offsets start at 55 and 77 so that "left as it was" shows.
    const Case cases[] = {
        {"flow only", 0, 0, 0, 0, 0, {101, 121, 128, 1, 1, 149, 156, 55, 55, 1, 1}, 163, 0},
        {"Newton, overland, wells, multigrid on", 1, 4, 1, 0, 34,
         {77, 101, 108, 129, 136, 150, 157, 164, 171, 185, 197}, 205, 0},
        {"Newton with per-face overland derivatives", 1, 4, 0, 1, 0,
         {101, 121, 128, 149, 156, 170, 177, 55, 55, 184, 1}, 196, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedData s = options_run(c.nr_flag, 0.5f, 0.5f);
        s.NCOL = 3;
        s.NROW = 2;
        s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = 6;
        s.TOTAL_NODE_COUNT = 10;
        s.MXITER = 7;
        s.OLF_NODE_COUNT = c.olf_nodes;
        s.WL5_WELL_COUNT = c.wells;
        s.KRSILOL = c.krsilol;
        // With the multigrid slot in use NR_RHS_AT keeps its 77, and the head changes start
        // directly at 101.
        s.iunit(slots::LMG) = c.lmg_slot;
        s.ws.X_NEXT_FREE = 101;
        s.WL5_ITER_MAX_CHANGE_AT = s.WL5_ITER_MAX_CHANGE_NODE_AT = 55;
        s.NR_RHS_AT = 77;
        // The returned lines are dropped; the call is wrapped for the reset and for the check that
        // the run does not stop.
        listing_of([&] { UTIL_NR_SETUP(s); });
        const std::vector<int> offsets = {
            s.NR_RHS_AT,           s.ITER_MAX_HEAD_CHANGE_AT,     s.ITER_MAX_CHANGE_CELL_AT,
            s.OLF_ITER_MAX_CHANGE_AT, s.OLF_ITER_MAX_CHANGE_NODE_AT, s.CHF_ITER_MAX_CHANGE_AT,
            s.CHF_ITER_MAX_CHANGE_NODE_AT, s.WL5_ITER_MAX_CHANGE_AT, s.WL5_ITER_MAX_CHANGE_NODE_AT,
            s.NR_GW_CELL_DERIVATIVE_AT, s.OLF_NODE_KR_DERIVATIVE_AT};
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(s.ws.X_NEXT_FREE, c.next_free);
        EXPECT_EQ(s.OKROHSIL.size(), c.okrohsil);
    }
}

// The run stops when IBONO and IWDFLG are both nonzero. Either one alone passes and must print
// nothing, hence the empty vector expected there.
TEST(NewtonOptions, ActiveNodesOnlyAreRefusedWithWetting) {
    const struct {
        int ibono, iwdflg;
        bool stops;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ibono) + " " + std::to_string(c.iwdflg));
        SharedData s;
        s.IBONO = c.ibono;
        fio::reset_for_tests();
        const StopOutcome outcome = run_until_stop([&] { UTIL_NR_CHECK_ACTIVE_VIEW(s, c.iwdflg); });
        EXPECT_EQ(outcome.stopped, c.stops);
        const std::vector<std::string> message = {
            " IBONO IS SET BUT WETTING OF DRY CELLS IS ON (IWDFLG NOT 0): THE ACTIVE NODES OF THE SOLVER "
            "ARE FIXED AT THE START.  STOPPING!"};
        EXPECT_EQ(trimmed_lines_of(outcome.console), c.stops ? message : std::vector<std::string>{});
        if (c.stops) {
            EXPECT_EQ(outcome.status, EXIT_INPUT_ERROR);
        }
    }
}

}  // namespace nr_options_test
}  // namespace pelorin::test
