// The stage routines of the lakes of version 2 on one lake with one node
// (TOP 100, BOT 99, AREA 1000) over the single cell of a 1 x 1 x 1 grid,
// head 90, worked by hand: rating parts, the steady-state solution, the
// transient sub-step and the linear stage of a repeated step attempt.
#include <gtest/gtest.h>

#include <cmath>

#include "lakes/lak2/lak2.hpp"

namespace pelorin {
namespace test_lak2_stage_test {

struct LakeBench {
    SharedData s;
    Lak2Package p;
    Str1Package str;
    Lak2Tables t;

    LakeBench() {
        s.NLAY = s.NROW = s.NCOL = 1;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 1;
        s.stream_lake.NLAKES = 1;
        s.HNEW_AT = s.ws.reserve_x(2);
        s.IBOUND_AT = s.ws.reserve_x(1);
        const int sizes[6] = {LAK2_CODE_VALUES, LAK2_STATE_VALUES, LAK2_NODE_VALUES, 1, LAK2_OUTFLOW_VALUES,
                              2 * LAK2_PART_VALUES};
        int* starts[6] = {&p.LAKE_CODES_AT,      &p.LAKE_STATE_AT,    &p.NODE_TABLE_AT,
                          &p.INFLOW_SEGMENTS_AT, &p.OUTFLOW_TABLE_AT, &p.RATING_PARTS_AT};
        for (int k = 0; k < 6; ++k) {
            *starts[k] = s.ws.reserve_x(sizes[k]);
            p.reserved[static_cast<std::size_t>(k)] = sizes[k];
        }
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
        s.HNEW().set(1, 90.0);
        s.IBOUND()(1) = 1;
        t = LAK2_TABLES(s, p);
        t.code(1, 1) = 1;   // one node, no inflow, no outflow
        t.code(4, 1) = t.code(5, 1) = t.code(6, 1) = 1;
        t.code(8, 1) = 50;
        t.value(2, 1) = 110.0f;   // MAXIMUM STAGE
        t.value(3, 1) = 100.0f;   // MINIMUM STAGE
        t.value(8, 1) = 1.0e-4f;
        t.value(9, 1) = 1000.0f;
        t.node(1, 1) = 1.0f;
        t.node(2, 1) = 100.0f;
        t.node(3, 1) = 99.0f;
        t.node(4, 1) = 1000.0f;
    }
    // Parts tried in this order: above 102, 5 (S - 101)^2; above 100, 20 (S - 100).
    void two_part_outflow() {
        t.code(3, 1) = 1;
        t.outflow(1, 1) = 0;
        t.outflow(2, 1) = 2;
        t.outflow(3, 1) = 1;
        const float parts[2][4] = {{102.0f, 5.0f, 101.0f, 2.0f}, {100.0f, 20.0f, 100.0f, 1.0f}};
        for (int j = 1; j <= 2; ++j)
            for (int k = 1; k <= 4; ++k) t.part(k, j) = parts[j - 1][k - 1];
    }
    float& stage() { return t.value(1, 1); }
};

TEST(Lak2Stage, RatingPartsInInputOrder) {
    struct Case {
        float stage, flow, slope;
    };
    const Case cases[] = {
        {99.0f, 0.0f, 0.0f},     // below every part
        {100.0f, 0.0f, 20.0f},   // the second part at its datum
        {101.5f, 30.0f, 20.0f},  {102.0f, 5.0f, 10.0f},   // the first part from its ABOVE stage on
        {103.0f, 20.0f, 20.0f},
    };
    LakeBench b;
    b.two_part_outflow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_FLOAT_EQ(LAK2_RATING_FLOW(b.t, 1, c.stage), c.flow);
        EXPECT_FLOAT_EQ(LAK2_RATING_SLOPE(b.t, 1, c.stage), c.slope);
    }
}

// Runoff R in, seepage c (S - 99) out (the head lies below BOT): the stage
// that balances them is 99 + R / c, kept within 100..110; Newton steps that
// leave the bracket give way to bisection toward MAXIMUM STAGE. The solution
// says whether the stage closed within "TOLERANCE": one iteration from 105
// moves it to 109 and leaves it open; with no iteration asked there is
// nothing to close.
TEST(Lak2Stage, SteadyStateStageWithinItsBracket) {
    struct Case {
        const char* name;
        float runoff, conductance, expected;
        int max_iter;
        bool closed;
    };
    const Case cases[] = {
        {"Newton inside the bracket", 100.0f, 10.0f, 109.0f, 50, true},
        {"Newton leaves the bracket", 200.0f, 10.0f, 110.0f, 50, true},
        {"no slope: bisection only", 100.0f, 0.0f, 110.0f, 50, true},
        {"one iteration leaves the stage moving", 100.0f, 10.0f, 109.0f, 1, false},
        {"no iteration asked", 100.0f, 10.0f, 105.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LakeBench b;
        b.t.value(6, 1) = c.runoff;
        b.t.node(5, 1) = c.conductance;
        b.t.code(8, 1) = c.max_iter;
        b.stage() = 105.0f;
        EXPECT_EQ(LAK2_STAGE_SOLVE(b.s, b.t, STR_TABLES(b.s, b.str), 0, 1), c.closed);
        EXPECT_NEAR(b.stage(), c.expected, 2e-4);
    }
}

TEST(Lak2Stage, TransientSubstep) {
    struct Case {
        const char* name;
        float start, precip, evap, dt, expected;
    };
    const Case cases[] = {
        // 10 a day over 2 days on 1000: 0.02.
        {"rises by PRECIP x dt", 101.0f, 0.01f, 0.0f, 2.0f, 101.02f},
        // 1000 of water and 2000 of evaporation: empty, MINIMUM STAGE.
        {"drains to empty", 101.0f, 0.0f, -1.0f, 2.0f, 100.0f},
        // Dry: restart at 105 and go down to the volume of 10 a day.
        {"no wetted node", 99.0f, 0.01f, 0.0f, 1.0f, 100.01f},
        {"held at MAXIMUM STAGE", 101.0f, 1.0f, 0.0f, 20.0f, 110.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LakeBench b;
        b.stage() = c.start;
        b.t.value(4, 1) = c.precip;
        b.t.value(5, 1) = c.evap;
        b.t.value(8, 1) = 1.0e-6f;
        LAK2_TRANSIENT_SUBSTEP(b.s, b.t, STR_TABLES(b.s, b.str), 1, c.dt);
        EXPECT_NEAR(b.stage(), c.expected, 1e-4);
    }
}

// A mode-1 lake advances by its rate x DELT once per step: a repeated
// attempt of the step (a cut step) starts again from the step's stage.
TEST(Lak2Stage, LinearStageAcrossARepeatedAttempt) {
    LakeBench b;
    b.t.code(7, 1) = 1;
    b.t.value(8, 1) = 0.2f;
    b.stage() = 101.0f;
    b.s.KPER = 1;
    struct Attempt {
        int kstp;
        double delt;
        float stage;
    };
    const Attempt attempts[] = {{1, 2.5, 101.5f}, {1, 1.25, 101.25f}, {2, 1.25, 101.5f}, {3, 2.5, 102.0f}};
    for (const Attempt& a : attempts) {
        b.s.KSTP = a.kstp;
        b.s.DELT = a.delt;
        LAK2_LINK_STREAMS(b.s, b.p, b.str);
        EXPECT_FLOAT_EQ(b.stage(), a.stage) << "step " << a.kstp << " DELT " << a.delt;
    }
}

}  // namespace test_lak2_stage_test
}  // namespace pelorin
