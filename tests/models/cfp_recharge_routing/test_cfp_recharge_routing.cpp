// The conduit share of the cell recharge, routed by the program's own step
// phases on the five-row model of adaptive time stepping (first step of 10
// cut to 2 and repeated) with the zonal recharge series: 50 cells of 100
// take the zone rate (record 1: 0.001, so 0.1 per cell, 5.0 in all;
// record 2: 0.002 x 2.0, so 0.4 per cell, 20.0 in all). Pipe node 1 sits
// in row 1 column 3 and takes 0.4 of its cell's recharge, node 2 in row 2
// column 6 takes 0.25. After every step the cells and the nodes together
// hold what the series wrote, and each node holds its share once.
//
// p.nam: the coupled row of five 100 by 100 cells (pipe nodes in columns 2
// and 4) over three steady periods: recharge 1e-6 (0.01 per cell) read,
// then reused, then 2e-6 read; fractions (0.4, 0.25), then (0.5, 0.5), then
// kept.
//
// i.nam: the same pipes (columns 3 and 6 of the one row) under the canopy
// of the interception model (ten unit columns, first step of 5 cut to 1,
// two periods), whose throughfall is written into the recharge array at
// every attempt and again by the interception budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace cfp_recharge_routing_test {

const char* FIXTURE = "tests/models/cfp_recharge_routing";
const char* RECHARGE = "        RECHARGE";

// The driver's periods and steps, phase by phase as the run strings them.
void run_steps(FlowModelRun& m, const std::function<void(FlowModelRun&)>& after_step) {
    SharedData& s = m.s;
    for (s.KPER = 1; s.KPER <= s.NPER; ++s.KPER) {
        read_period_input(s, m.pk, m.state);
        m.state.step_count = s.NSTP;
        s.KSTP = 1;
        bool last = false;
        while (!last) {
            step_start(s, m.pk, m.state);
            attempt(s, m.pk, m.state);
            after_step(m);
            last = end_of_step(s, m.pk, m.state);
        }
    }
}

TEST(CfpRechargeRouting, EveryAttemptRoutesTheRechargeOnceTable) {
    struct Case {
        const char* name;
        std::string series;
        bool one_cell = false;   // node 2 in node 1's cell
    };
    const Case cases[] = {
        {"the repeated step stays in the record of the failed attempt", "0.0 12.0 1.0 0.001\n12.0 20.0 2.0 0.002\n"},
        {"the repeated step goes back to the first record", "0.0 5.0 1.0 0.001\n5.0 20.0 2.0 0.002\n"},
        {"two nodes in one cell", "0.0 12.0 1.0 0.001\n12.0 20.0 2.0 0.002\n", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FlowModelRun m(FIXTURE, [&](const std::filesystem::path& dir) {
            write_text(dir / "c.rts", k.series);
            if (k.one_cell) replace_in_file(dir / "c.cfp", "2 6 2 1  1", "2 3 1 1  1");
        });
        m.start({"3", "c.nam"});
        const double second_start = k.series[4] == '5' ? 5.0 : 12.0;
        int steps = 0, later_record_steps = 0;
        testing::internal::CaptureStdout();   // the console lines of the steps
        run_steps(m, [&](FlowModelRun& r) {
            ++steps;
            const ConduitData& c = r.pk.cfp1;
            const View<float> rech = r.pk.rsf4.RECH(r.s);
            const bool second = r.s.TOTIM > second_start + 1e-6;
            later_record_steps += second;
            const double cell = second ? 0.4 : 0.1, total = second ? 20.0 : 5.0;
            SCOPED_TRACE("step " + std::to_string(r.s.KSTP) + " at " + std::to_string(r.s.TOTIM));
            if (r.s.KSTP == 1) EXPECT_GE(c.TS_NODE_STEP, 2) << "the first step was not repeated";
            // The recharge package's budget of the step and the nodes.
            EXPECT_NEAR(r.term(RECHARGE).rate_in + c.QDIR(1) + c.QDIR(2), total, 1e-5);
            const double node2 = k.one_cell ? 0.25 * 0.6 * cell : 0.25 * cell;
            EXPECT_NEAR(c.QDIR(1), 0.4 * cell, 1e-7);
            EXPECT_NEAR(c.QDIR(2), node2, 1e-7);
            const std::size_t cell1 = 3, cell2 = 11 + 6;
            if (k.one_cell) {
                EXPECT_NEAR(rech(cell1), 0.6 * 0.75 * cell, 1e-7);
                EXPECT_NEAR(rech(cell2), cell, 1e-7);
            } else {
                EXPECT_NEAR(rech(cell1), 0.6 * cell, 1e-7);
                EXPECT_NEAR(rech(cell2), 0.75 * cell, 1e-7);
            }
        });
        testing::internal::GetCapturedStdout();
        EXPECT_GE(steps, 3);
        EXPECT_GE(later_record_steps, 1);   // the series wrote a new record after step 1
    }
}

TEST(CfpRechargeRouting, NewAndReusedArraysAndFractionsOverThePeriods) {
    FlowModelRun m(FIXTURE);
    m.start({"3", "p.nam"});
    struct Period {
        double cell, p1, p2;   // recharge of a cell before routing, the two fractions
    };
    const Period hand[3] = {{0.01, 0.4, 0.25}, {0.01, 0.5, 0.5}, {0.02, 0.5, 0.5}};
    int periods = 0;
    testing::internal::CaptureStdout();
    run_steps(m, [&](FlowModelRun& r) {
        ++periods;
        ASSERT_LE(r.s.KPER, 3);
        const Period& k = hand[r.s.KPER - 1];
        SCOPED_TRACE("period " + std::to_string(r.s.KPER));
        const ConduitData& c = r.pk.cfp1;
        const View<float> rech = r.pk.rsf4.RECH(r.s);
        EXPECT_NEAR(c.QDIR(1), k.p1 * k.cell, 1e-9);
        EXPECT_NEAR(c.QDIR(2), k.p2 * k.cell, 1e-9);
        EXPECT_NEAR(rech(2), (1.0 - k.p1) * k.cell, 1e-9);
        EXPECT_NEAR(rech(4), (1.0 - k.p2) * k.cell, 1e-9);
        for (std::size_t j : {1u, 3u, 5u}) EXPECT_NEAR(rech(j), k.cell, 1e-9);
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(periods, 3);
}

TEST(CfpRechargeRouting, NewArrayEqualToWhatTheLastRoutingLeftIsRoutedAsReadTable) {
    // The p.nam row with fractions read in period 1 and kept, and a new
    // recharge array read in periods 1 and 2 whose value in the node cells
    // happens to equal what the routing of period 1 left there; period 3
    // reuses the array of period 2. Per cell (100 by 100) the rate read
    // gives 1e4 times the rate.
    struct Case {
        const char* name;
        double fraction;
        double rate[2];   // recharge read in periods 1 and 2
    };
    const Case cases[] = {
        {"fraction 1, then no recharge", 1.0, {1.0e-6, 0.0}},
        {"fraction 0.5, then the recharge halved", 0.5, {1.0e-6, 5.0e-7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FlowModelRun m(FIXTURE, [&](const std::filesystem::path& dir) {
            auto rate = [](double v) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1E", v);
                return std::string(text);
            };
            write_text(dir / "p.rch", "         1         0         0         0         0         0\n"
                                      "         0         0         0         0         0\nCONSTANT " +
                                          rate(k.rate[0]) + "\n         0         0         0         0         0\n"
                                          "CONSTANT " + rate(k.rate[1]) + "\n"
                                          "        -1         0         0         0         0\n");
            const std::string f = std::to_string(k.fraction);
            write_text(dir / "p.cfr", "PERIOD 1: NEW FRACTIONS\n0\n1 " + f + "\n2 " + f +
                                          "\nPERIOD 2: KEPT\n-1\nPERIOD 3: KEPT\n-1\n");
            // The heads of these cells (near 17) close only to the width of
            // their 4-byte equations; the routing does not depend on them.
            replace_in_file(dir / "p.sip", "1.0E-7", "1.0E-5");
        });
        m.start({"3", "p.nam"});
        int periods = 0;
        testing::internal::CaptureStdout();
        run_steps(m, [&](FlowModelRun& r) {
            ++periods;
            SCOPED_TRACE("period " + std::to_string(r.s.KPER));
            const double cell = 1.0e4 * k.rate[r.s.KPER == 1 ? 0 : 1];
            const ConduitData& c = r.pk.cfp1;
            const View<float> rech = r.pk.rsf4.RECH(r.s);
            // Aquifer and pipes together get the recharge read on the three
            // active cells, once.
            EXPECT_NEAR(r.term(RECHARGE).rate_in + c.QDIR(1) + c.QDIR(2), 3.0 * cell, 1e-9);
            for (int j : {1, 2}) EXPECT_NEAR(c.QDIR(j), k.fraction * cell, 1e-9) << "node " << j;
            for (std::size_t j : {2u, 4u}) EXPECT_NEAR(rech(j), (1.0 - k.fraction) * cell, 1e-9) << "column " << j;
            for (std::size_t j : {1u, 3u, 5u}) EXPECT_NEAR(rech(j), cell, 1e-9) << "column " << j;
        });
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(periods, 3);
    }
}

TEST(CfpRechargeRouting, ThroughfallWrittenAtEveryAttemptIsRoutedOnce) {
    FlowModelRun m(FIXTURE);
    m.start({"3", "i.nam"});
    int steps = 0, wet_steps = 0;
    testing::internal::CaptureStdout();
    run_steps(m, [&](FlowModelRun& r) {
        ++steps;
        const ConduitData& c = r.pk.cfp1;
        SCOPED_TRACE("period " + std::to_string(r.s.KPER) + " step " + std::to_string(r.s.KSTP));
        if (r.s.KPER == 1 && r.s.KSTP == 1) EXPECT_GE(c.TS_NODE_STEP, 2) << "the first step was not repeated";
        // Every column under the canopy lets the same throughfall through.
        const double throughfall = r.term("RECH. TO GROUND ").rate_out;
        wet_steps += throughfall > 0.0;
        EXPECT_NEAR(r.term(RECHARGE).rate_in + c.QDIR(1) + c.QDIR(2), throughfall, 1e-7);
        EXPECT_NEAR(c.QDIR(1), 0.4 * throughfall / 10.0, 1e-8);
        EXPECT_NEAR(c.QDIR(2), 0.25 * throughfall / 10.0, 1e-8);
    });
    testing::internal::GetCapturedStdout();
    EXPECT_GE(steps, 3);
    EXPECT_GE(wet_steps, 2);
}

// p.nam with both nodes at elevation 9.9 (tube bottom 9.89) over start heads
// of 9.5: the conduit is dry at both nodes, so every exchange is closed for
// the step, while the nodes take 0.004 and 0.0025 of recharge. The network
// has no fixed head: the recharge has nowhere to go and the node equations
// no solution. The run stops as a failed step that names both nodes, on
// the listing and the console.
TEST(CfpRechargeRouting, RechargedPartWithoutAConnectionToAHeadFailsTheStep) {
    ProgramModelRun m(FIXTURE, {{"p.cfp", "1 5.0\n2 5.0", "1 9.9\n2 9.9"}});
    const RunResult r = m.run("p.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const std::string line =
        " THE PIPE NETWORK PART OF NODES 1 AND 2 TAKES CONDUIT RECHARGE BUT HAS NO FIXED HEAD, AND ALL ITS EXCHANGES "
        "WITH THE AQUIFER ARE CLOSED IN TIME STEP 1 OF STRESS PERIOD 1: ITS NODE HEADS HAVE NO SOLUTION";
    EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
    const std::vector<std::string> lst = m.lines("p.lst");
    EXPECT_GE(find_block(lst, {line}), 0) << joined(lst);
}

}  // namespace cfp_recharge_routing_test
}  // namespace pelorin::test
