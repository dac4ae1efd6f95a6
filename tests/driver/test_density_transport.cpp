// The rules of the density species inside the flow iterations that do not
// need a model: when the inflow flags are reset, which change scales the
// relaxation, and how the iterations end after the concentration check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/density_transport.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace density_transport_test {

// ISWAB values 2 and 3 are never due here, even at KITER 1, and -1 is due at KITER 1 but no longer
// at 2. The sign alone does not decide: -2 is still due at iteration 2, as 0 is at 4 and 1 at 3.
TEST(DensityTransport, InflowFlagsAreResetAsIswabAsks) {
    struct Case {
        int ISWAB, KITER;
        bool due;
    };
    const Case cases[] = {
        {2, 1, false}, {2, 3, false}, {3, 1, false},   // set at the step start, or never
        {-1, 1, true}, {-1, 2, false},                  // first iteration only
        {0, 1, true},  {0, 4, true},  {1, 3, true},  {-2, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(density_inflow_flags_due(c.ISWAB, c.KITER), c.due) << c.ISWAB << " " << c.KITER;
}

// Domains are compared by magnitude in the order grid, overland, channel, and the winner keeps its
// sign. Only a strictly larger magnitude replaces the one held: with 0.1, 0.6 and -0.59 the result
// stays 0.6, while -0.7 takes over. If no magnitude exceeds 1.0e-20, that positive floor comes
// back, so the result is never zero.
TEST(DensityTransport, LargestChangeOfTheDomains) {
    struct Case {
        const char* name;
        float grid, olf, chf;
        bool overland, channel;
        float expected;
    };
    // The 9.0 values of the first case sit in domains that are switched off, so they would win if
    // the switches were ignored.
    const Case cases[] = {
        {"grid alone", -0.3f, 9.0f, 9.0f, false, false, -0.3f},
        {"overland larger", 0.2f, -0.5f, 0.0f, true, false, -0.5f},
        {"equal magnitude keeps the earlier", 0.5f, -0.5f, 0.5f, true, true, 0.5f},
        {"channel larger than overland", 0.1f, 0.6f, -0.7f, true, true, -0.7f},
        {"channel smaller", 0.1f, 0.6f, -0.59f, true, true, 0.6f},
        {"no change", 0.0f, 0.0f, 0.0f, true, true, 1.0e-20f},
        {"below the floor", 1.0e-25f, -2.0e-21f, 0.0f, true, true, 1.0e-20f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entry 2 of the records is the second iteration's; entry 1 is a decoy.
        std::vector<float> grid = {7.0f, c.grid}, olf = {7.0f, c.olf}, chf = {7.0f, c.chf};
        // The records hold only a pointer and a size, so the three vectors must outlive the call
        // below.
        ChangeRecords r;
        r.grid = {grid.data(), grid.size()};
        r.olf = {olf.data(), olf.size()};
        r.chf = {chf.data(), chf.size()};
        // Exact comparison of floats works because the result is one of the inputs or the floor,
        // not a computed value.
        EXPECT_EQ(density_largest_change(r, 2, c.overland, c.channel), c.expected);
    }
}

TEST(DensityTransport, HowTheIterationsEndAfterTheCheck) {
    struct Case {
        const char* name;
        int IMOVEON, KITER, MXITER, flow_flag, failed;
        bool concentrations_converged;
        bool ends;
        int flag_after, failed_after;
        const char* line;   // written on the listing, "" for none
    };
    const char* moving_on = " DENSITY/FLOW ITERATIONS NOT CONVERGED, MOVING ON";
    const char* failing = " Density iter, or transport not converging";
    // An unconverged check clears a flow flag of 1 to 0, which forces another iteration. With
    // IMOVEON 1 and KITER equal to MXITER (5 of 5) the flag stays 1 and the iterations end with a
    // message. A failed transport under IMOVEON 0 ends them even when the concentrations
    // converged, and clears both flags.
    const Case cases[] = {
        {"unconverged keeps iterating", 0, 2, 5, 1, 0, false, false, 0, 0, ""},
        {"converged leaves the flow verdict", 0, 2, 5, 1, 0, true, false, 1, 0, ""},
        {"flow unconverged", 0, 2, 5, 0, 0, true, false, 0, 0, ""},
        {"diverging flow stays for the flow test", 0, 2, 5, 2, 0, true, false, 2, 0, ""},
        {"moving on below the last iteration", 1, 4, 5, 1, 0, false, false, 0, 0, ""},
        {"moving on at the last iteration", 1, 5, 5, 1, 0, false, true, 1, 0, moving_on},
        {"moving on, converged at the last", 1, 5, 5, 1, 0, true, false, 1, 0, ""},
        {"moving on with one iteration", 1, 1, 1, 1, 0, false, true, 1, 0, moving_on},
        {"failed transport ends at once", 0, 2, 5, 1, 1, true, true, 0, 0, failing},
        {"failed transport with moving on is not looked at", 1, 2, 5, 1, 1, true, false, 1, 1, ""},
    };
    TempDir dir("density-ends");
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedData s;
        s.IMOVEON = c.IMOVEON;
        s.KITER = c.KITER;
        s.MXITER = c.MXITER;
        s.CONVERGED_FLAG = c.flow_flag;
        s.TRANSPORT_FAILED_FLAG = c.failed;
        // A new file for each case keeps one case's message from being counted in the next.
        const std::string file = (dir.path() / ("list" + std::to_string(++run))).string();
        s.LIST_UNIT = 78;
        ASSERT_TRUE(fio::open(s.LIST_UNIT, file, fio::Form::Formatted, fio::Status::Unknown));
        EXPECT_EQ(density_iteration_ends(s, c.concentrations_converged), c.ends);
        // Closing comes before the read below, so that the written line is in the file.
        fio::close(s.LIST_UNIT);
        EXPECT_EQ(s.CONVERGED_FLAG, c.flag_after);
        EXPECT_EQ(s.TRANSPORT_FAILED_FLAG, c.failed_after);
        std::vector<std::string> lines = read_lines(file);
        if (*c.line == '\0') {
            EXPECT_TRUE(lines.empty());
        } else {
            // Stops the test here if the count is wrong, since the next line indexes the first
            // entry.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(rtrim(lines[0]), c.line);
        }
    }
}

}  // namespace density_transport_test
}  // namespace pelorin::test
