// Subsidence on hand-made data: the tridiagonal system of a bed string and
// its solution, the string terms of a flow iteration, and the output flags
// that the output-control records give each time-step slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "aquifer/sub1.hpp"
#include "solvers/sip1.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace test_sub1_test {

// One string's work arrays sized for nn nodes.
Sub1Package string_package(int nn) {
    Sub1Package p;
    p.NN = nn;
    p.SUB_STRING_DIAGONAL.assign(static_cast<std::size_t>(nn), 0.0f);
    p.SUB_STRING_OFFDIAGONAL.assign(static_cast<std::size_t>(nn), 0.0f);
    p.SUB_STRING_RHS.assign(static_cast<std::size_t>(nn), 0.0f);
    p.SUB_STRING_TRIAL.assign(static_cast<std::size_t>(nn), 0.0f);
    return p;
}

// G = K / dz = 2, E = dz r = 0.5, Sse 1, Ssv 10, boundary head -1. Node 1 of
// the three-node string lies below its preconsolidation head -0.2 (virgin,
// storage constant b = 1 (-0.2) - 10 (-0.2) = 1.8); the others are elastic
// with b = 0.
TEST(Sub1Strings, AssemblyFollowsTheNodeEquations) {
    struct Case {
        const char* what;
        std::vector<float> h, ho, hc;
        std::vector<float> diagonal, rhs;
    };
    const Case cases[] = {
        {"two nodes, elastic, at rest", {0.0f, 0.0f}, {0.0f, 0.0f}, {-1000.0f, -1000.0f},
         // -3G - Sse E, -G - Sse E / 2; rhs 1 = -2 G hb
         {-6.5f, -2.25f}, {4.0f, 0.0f}},
        {"three nodes, node 1 virgin", {-0.5f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-0.2f, -0.2f, -0.2f},
         // -3G - Ssv E; -2G - Sse E; -G - Sse E / 2
         // rhs 1 = 1.8 (0.5) + 4 - 11 (0.5) + 2 (0.1) = -0.4
         // rhs 2 = -2 (-0.5) - 4.5 (0.1) - 0 = 0.55;  rhs 3 = -2 (-0.1) = 0.2
         {-11.0f, -4.5f, -2.25f}, {-0.4f, 0.55f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nn = static_cast<int>(c.h.size());
        Sub1Package p = string_package(nn);
        SUB1_ASSEMBLE_STRING(p, -1.0f, 1.0f, 2.0f, 1.0f, 10.0f, 0.5f, c.h.data(), c.ho.data(), c.hc.data(), nn);
        for (int i = 0; i < nn; ++i) {
            const auto n = static_cast<std::size_t>(i);
            EXPECT_FLOAT_EQ(p.SUB_STRING_DIAGONAL[n], c.diagonal[n]) << i;
            EXPECT_NEAR(p.SUB_STRING_RHS[n], c.rhs[n], 1e-6) << i;
            EXPECT_FLOAT_EQ(p.SUB_STRING_OFFDIAGONAL[n], 2.0f) << i;
        }
    }
}

TEST(Sub1Strings, EliminationGivesTheHeadChanges) {
    // [-6.5 2; 2 -2.25] x = [4 0]: x2 = 8/9 x1, x1 = -36/42.5.
    Sub1Package p = string_package(2);
    p.SUB_STRING_DIAGONAL = {-6.5f, -2.25f};
    p.SUB_STRING_OFFDIAGONAL = {2.0f, 2.0f};
    p.SUB_STRING_RHS = {4.0f, 0.0f};
    SUB1_SOLVE_STRING(p, 2);
    EXPECT_NEAR(p.SUB_STRING_RHS[0], -36.0 / 42.5, 1e-6);
    EXPECT_NEAR(p.SUB_STRING_RHS[1], -32.0 / 42.5, 1e-6);

    // A longer string against a dense solution by Cramer's rule of the
    // 3 x 3 system [-5 1 0; 1 -4 1; 0 1 -3] x = [1 2 3].
    Sub1Package q = string_package(3);
    q.SUB_STRING_DIAGONAL = {-5.0f, -4.0f, -3.0f};
    q.SUB_STRING_OFFDIAGONAL = {1.0f, 1.0f, 1.0f};
    q.SUB_STRING_RHS = {1.0f, 2.0f, 3.0f};
    SUB1_SOLVE_STRING(q, 3);
    // det = -5 (12 - 1) - 1 (-3) = -52
    EXPECT_NEAR(q.SUB_STRING_RHS[0], (1.0 * 11.0 - 1.0 * (-6.0 - 3.0)) / -52.0, 1e-6);
    EXPECT_NEAR(q.SUB_STRING_RHS[1], (-5.0 * (-6.0 - 3.0) - 1.0 * (-3.0)) / -52.0, 1e-6);
    EXPECT_NEAR(q.SUB_STRING_RHS[2], (-5.0 * (-12.0 - 2.0) - 1.0 * (3.0 - 0.0) + 1.0 * 1.0) / -52.0, 1e-6);
}

// Two cells in a row, each with a two-node string of one delay system; the
// first cell is inactive. Without the strongly implicit procedure the active
// string is solved against HNEW itself and moves by the relaxation factor
// times its solved change; the inactive one keeps its heads and adds
// nothing, yet its nodes come first in the numbering.
// In axisymmetric runs the cell's ring stands for its area: DELR x 2 pi
// times the column's radius (DELC there is working storage).
TEST(Sub1Strings, IterationSolvesActiveStringsAndAddsTheirRelease) {
    struct Case {
        const char* what;
        bool axisymmetric;
        double area;
    };
    const Case cases[] = {{"cells of 2 x 3", false, 6.0}, {"rings of width 2 at radius 0.5", true, 2.0 * 3.14159265}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bcf4Fixture f;
        SharedData& s = f.s;
        f.grid(2, 1, 1);
        s.NODE_RADIUS_AT = s.ws.reserve_x(2);
        f.allocate(-1.0);
        for (float& v : s.DELR()) v = 2.0f;
        for (float& v : s.DELC()) v = 3.0f;
        if (c.axisymmetric) {
            s.AXISYMMETRIC_FLAG = 1;
            s.NODE_RADIUS()(1) = 7.0f;
            s.NODE_RADIUS()(2) = 0.5f;
        }
        s.IBOUND()(1) = 0;
        s.DELT = 1.0;
        s.KITER = 5;
        s.HCLOSE = 1e-3f;
        Sub1Package p = string_package(2);
        p.nrc = 2;
        p.SUB_DELAY_SYSTEM_COUNT = 1;
        p.SUB_DELAY_LAYER = {1};
        p.RNB = {1.0f, 1.0f};
        p.DZ = {0.5f, 0.5f};
        p.SUB_DELAY_ZONE = {1, 1};
        p.SUB_ZONE_PROPERTIES = {1.0f, 1.0f, 10.0f};
        p.SUB_DELAY_HEAD = {5.0f, 6.0f, 0.0f, 0.0f};
        p.SUB_DELAY_HEAD_OLD = {5.0f, 6.0f, 0.0f, 0.0f};
        p.SUB_DELAY_PRECONSOLIDATION_HEAD.assign(4, -1000.0f);
        p.SUB_DELAY_ITERATION_RANGE.assign(4, 0);
        p.SUB_DELAY_LAST_MOVE.assign(4, 0);
        p.SUB_DELAY_UNSETTLED_REPORTED.assign(2, 0);
        p.SUB_DELAY_RELAXATION = 0.5f;
        p.SUB_HEAD_ACCELERATION = 7.0f;   // no effect without the procedure's head change
        const Sip1Package sip;
        SUB1_FORMULATE(s, p, sip);
        EXPECT_EQ(p.SUB_DELAY_HEAD[0], 5.0f);
        EXPECT_EQ(p.SUB_DELAY_HEAD[1], 6.0f);
        EXPECT_EQ(s.RHS()(1), 0.0f);
        // Half of the solved change x = (-36, -32) / 42.5.
        const double h1 = -18.0 / 42.5, h2 = -16.0 / 42.5;
        EXPECT_NEAR(p.SUB_DELAY_HEAD[2], h1, 1e-6);
        EXPECT_NEAR(p.SUB_DELAY_HEAD[3], h2, 1e-6);
        // Release Sse (ho - h) dz RNB 2, the centre node half, over the area.
        const double q = (-h1 - 0.5 * h2) * 0.5 * 2.0;
        EXPECT_NEAR(s.RHS()(2), -q * c.area, 1e-5);
        EXPECT_EQ(s.HDIAG()(2), 0.0f);
        EXPECT_EQ(s.DELC()(2), 3.0f);

        // A steady period adds nothing and leaves the strings alone.
        s.ISS = 1;
        s.RHS()(2) = 0.0f;
        const std::vector<float> before = p.SUB_DELAY_HEAD;
        SUB1_FORMULATE(s, p, sip);
        EXPECT_EQ(p.SUB_DELAY_HEAD, before);
        EXPECT_EQ(s.RHS()(2), 0.0f);
    }
}

// The output flags of the periods' slots. A record: first and last period,
// first and last step, then the 13 flags.
struct PeriodRun {
    Bcf4Fixture f;
    SharedData& s = f.s;
    Sub1Package p;

    PeriodRun(int nper, bool adaptive, const std::vector<std::string>& records) {
        f.grid(1, 1, 1);
        f.allocate(0.0);
        s.NPER = nper;
        p.nrc = 1;
        p.adaptive = adaptive;
        p.SUB_OC_RECORD_COUNT = static_cast<int>(records.size());
        p.SUB_OC_RECORDS = records;
        p.SUB_SAVE_UNIT = {1, 1, 1, 1, 1, 1};
        p.SUB_STEP_OFFSET.assign(static_cast<std::size_t>(nper), 0);
        p.SUB_OC_FLAGS.assign(adaptive ? static_cast<std::size_t>(nper) : 10000u, {});
    }
    void period(int kper, int nstp, int iss = 0) {
        s.KPER = kper;
        SUB1_READ_PERIOD(s, p, iss, nstp);
    }
    // The slots whose flag f is set, in order.
    std::vector<int> slots_with(int f) const {
        std::vector<int> slots;
        for (int slot = 1; slot <= static_cast<int>(p.SUB_OC_FLAGS.size()); ++slot)
            if (p.flag(slot, f)) slots.push_back(slot);
        return slots;
    }
};

TEST(Sub1OutputControl, RecordsSetTheSlotsOfTheirPeriodsAndSteps) {
    struct Case {
        const char* what;
        bool adaptive;
        std::vector<int> steps;   // per period
        std::vector<std::string> records;
        int flag;
        std::vector<int> slots;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {"periods of 3, 5 and 2 steps", false, {3, 5, 2}, {"1 3 1 99 1"}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0, 3, 8}},
        {"periods 3 to 1 mean period 1", false, {1, 1, 1, 1, 1}, {"3 1 1 1 1"}, 1, {1}, {0, 1, 2, 3, 4}},
        {"periods 2 to 9 mean 2 to 5", false, {1, 1, 1, 1, 1}, {"2 9 1 1 0 1"}, 2, {2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {"steps 4 to 2 mean step 2", false, {10}, {"1 1 4 2 0 0 1"}, 3, {2}, {0}},
        {"a missing word reads as 0", false, {2}, {"1 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1"}, 13, {}, {0}},
        {"the later record wins, flag 1", false, {3}, {"1 1 1 3 1", "1 1 2 2 0 0 1"}, 1, {1, 3}, {0}},
        {"the later record wins, flag 3", false, {3}, {"1 1 1 3 1", "1 1 2 2 0 0 1"}, 3, {2}, {0}},
        {"adaptive: one slot per period", true, {40, 7, 9}, {"2 2 5 6 1", "3 3 9 9 0 0 0 1"}, 4, {1, 2, 3},
         {0, 1, 2}},
        {"adaptive: the last record stands", true, {40, 7}, {"2 2 5 6 1", "3 3 9 9 0 0 0 1"}, 1, {}, {0, 1}},
        {"more steps than the first table", false, {12000}, {"1 1 11999 12000 0 0 0 0 1"}, 5, {11999, 12000}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nper = static_cast<int>(c.steps.size());
        PeriodRun run(nper, c.adaptive, c.records);
        for (int kper = 1; kper <= nper; ++kper) run.period(kper, c.steps[static_cast<std::size_t>(kper - 1)]);
        EXPECT_EQ(run.slots_with(c.flag), c.slots);
        EXPECT_EQ(run.p.SUB_STEP_OFFSET, c.offsets);
    }
}

TEST(Sub1OutputControl, SteadyFirstPeriodHandsItsHeadsToTheInterbeds) {
    PeriodRun run(3, false, {});
    SharedData& s = run.s;
    Sub1Package& p = run.p;
    p.NN = 2;
    p.SUB_ND_SYSTEM_COUNT = 1;
    p.SUB_ND_LAYER = {1};
    p.SUB_ND_PRECONSOLIDATION_HEAD = {4.0f};
    p.SUB_DELAY_SYSTEM_COUNT = 1;
    p.SUB_DELAY_LAYER = {1};
    p.RNB = {1.0f};
    p.SUB_DELAY_HEAD = {9.0f, 9.0f};
    p.SUB_DELAY_HEAD_OLD = {9.0f, 9.0f};
    p.SUB_DELAY_PRECONSOLIDATION_HEAD = {2.0f, 8.0f};
    run.period(1, 1, 1);
    s.HNEW()(1) = 3.25;   // the steady solution
    run.period(2, 1);
    EXPECT_EQ(p.SUB_ND_PRECONSOLIDATION_HEAD[0], 3.25f);
    EXPECT_EQ(p.SUB_DELAY_HEAD, (std::vector<float>{3.25f, 3.25f}));
    EXPECT_EQ(p.SUB_DELAY_HEAD_OLD, (std::vector<float>{3.25f, 3.25f}));
    EXPECT_EQ(p.SUB_DELAY_PRECONSOLIDATION_HEAD, (std::vector<float>{2.0f, 3.25f}));

    // A steady period after the first stops before any record is parsed
    // (this record's letters would stop the run in the word parser).
    PeriodRun steady(2, false, {});
    steady.period(1, 1, 0);
    steady.p.SUB_OC_RECORD_COUNT = 1;
    steady.p.SUB_OC_RECORDS = {"1 X"};
    expect_stop([&] { steady.period(2, 1, 1); });
    const std::string listing = joined(steady.f.listing());
    EXPECT_NE(listing.find(" SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE \n"
                           " FIRST ARE STEADY-STATE. SIMULATION ABORTED."),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("ERROR CONVERTING"), std::string::npos);
}


// SUB1_OUTPUT on a grid of 2 columns and 5 layers with every output saved on
// one raw unit.
struct OutputRun {
    static constexpr int SAVE_UNIT = 50;
    Bcf4Fixture f;
    SharedData& s = f.s;
    Sub1Package p;

    OutputRun() {
        f.grid(2, 1, 5);
        f.allocate(0.0);
        s.NPER = 1;
        s.KPER = 1;
        s.KSTP = 1;
        s.NSTP = 1;
        s.IHDDFL = 1;
        p.nrc = 2;
        p.NN = 2;
        p.SUB_STEP_OFFSET = {0};
        p.SUB_OC_FLAGS.assign(1, {});
        p.SUB_LAYER_FLAG.assign(5, 0);
        p.SUB_SAVE_UNIT = {SAVE_UNIT, SAVE_UNIT, SAVE_UNIT, SAVE_UNIT, SAVE_UNIT, SAVE_UNIT};
        EXPECT_TRUE(fio::open(SAVE_UNIT, f.path("saved.bin").string(), fio::Form::Stream, fio::Status::Replace));
    }
    void no_delay(std::vector<int> layers, std::vector<float> compaction, std::vector<float> hc) {
        p.SUB_ND_SYSTEM_COUNT = static_cast<int>(layers.size());
        p.SUB_ND_LAYER = layers;
        p.SUB_ND_COMPACTION = compaction;
        p.SUB_ND_PRECONSOLIDATION_HEAD = hc;
        p.SUB_ND_LAYER_SYSTEMS.assign(layers.size(), 0);
    }
    void set(std::initializer_list<int> flags) {
        for (int f : flags) p.SUB_OC_FLAGS[0][static_cast<std::size_t>(f - 1)] = true;
    }
    std::vector<LayerRecord> saved() {
        fio::flush(SAVE_UNIT);
        return read_layer_records(f.path("saved.bin"));
    }
    std::string listing() { return joined(f.listing()); }
};

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Sub1Output, LayerCompactionAndDisplacementOfOneInterbedLayer) {
    OutputRun run;
    run.no_delay({3}, {1.0f, 2.0f}, {0.0f, 0.0f});
    run.set({3, 8});
    SUB1_OUTPUT(run.s, run.p);
    const std::string listing = run.listing();
    EXPECT_EQ(occurrences(listing, "LAYER COMPACTION IN LAYER"), 1);
    EXPECT_EQ(occurrences(listing, "LAYER COMPACTION IN LAYER    3"), 1);
    const auto saved = run.saved();
    ASSERT_EQ(saved.size(), 5u);
    for (int layer = 1; layer <= 5; ++layer) {
        SCOPED_TRACE(layer);
        const LayerRecord& r = saved[static_cast<std::size_t>(layer - 1)];
        EXPECT_EQ(r.label, "  Z DISPLACEMENT");
        EXPECT_EQ(r.layer, layer);
        const std::vector<float> expected = layer <= 3 ? std::vector<float>{1.0f, 2.0f} : std::vector<float>{0.0f, 0.0f};
        EXPECT_EQ(r.values, expected);
    }
}

// No-delay systems 1 and 3 in layer 2, 2 in layer 4; delay systems 1 in
// layer 3 (a string in cell 1) and 2 in layer 5 (a string in cell 2).
TEST(Sub1Output, SystemsAndCriticalHeadsByLayerAndSystem) {
    OutputRun run;
    Sub1Package& p = run.p;
    run.no_delay({2, 4, 2}, {1, 2, 3, 4, 5, 6}, {11, 12, 21, 22, 31, 32});
    p.SUB_DELAY_SYSTEM_COUNT = 2;
    p.SUB_DELAY_LAYER = {3, 5};
    p.RNB = {1.0f, 0.5f, 0.5f, 2.5f};
    p.SUB_DELAY_COMPACTION = {0.5f, 0.0f, 0.0f, 0.25f};
    p.SUB_DELAY_PRECONSOLIDATION_HEAD = {-1.0f, -2.0f, -3.0f, -4.0f};
    p.SUB_DELAY_BUDGET = {{{2.0f, -1.5f, 4.0f, -4.0f}}, {{0.0f, 0.0f, 0.0f, 0.0f}}};
    run.set({5, 6, 9, 10, 11, 12, 13});
    SUB1_OUTPUT(run.s, p);
    const std::string listing = run.listing();
    EXPECT_NE(listing.find("  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:  1  3\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:  2\n"), std::string::npos);
    EXPECT_EQ(occurrences(listing, "ND CRITICAL HEAD IN LAYER"), 2);
    EXPECT_EQ(occurrences(listing, " DSYS COMPACTION IN LAYER    5"), 1);
    EXPECT_EQ(occurrences(listing, " DSYS COMPACTION IN LAYER    3"), 1);
    // The budget table: two systems with totals; a storage change of 0
    // shows a discrepancy of 0. Row: I7 and eight G15.5 fields.
    EXPECT_NE(listing.find("                               VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS\n"
                           "                                          AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"),
              std::string::npos);
    const std::string rule = "  " + std::string(8, '-') + "|" + std::string(56, '-') + "|" + std::string(56, '-') + "|";
    EXPECT_EQ(occurrences(listing, rule), 2);
    EXPECT_NE(listing.find("      1     2.0000        -1.5000        0.50000         25.000         4.0000    "
                           "    -4.0000         0.0000         0.0000"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("      2     0.0000         0.0000         0.0000         0.0000         0.0000    "
                           "     0.0000         0.0000         0.0000"),
              std::string::npos);
    EXPECT_NE(listing.find(" TOTALS:     2.0000        -1.5000        0.50000         25.000"), std::string::npos);

    struct Expected {
        const char* label;
        int layer;
        std::vector<float> values;
    };
    const Expected expected[] = {
        {"NDSYS COMPACTION", 1, {1, 2}},       {"NDSYS COMPACTION", 2, {3, 4}},
        {"NDSYS COMPACTION", 3, {5, 6}},       {" DSYS COMPACTION", 1, {0.5f, 0.0f}},
        {" DSYS COMPACTION", 2, {0.0f, 0.25f}}, {"ND CRITICAL HEAD", 2, {11, 12}},
        {"ND CRITICAL HEAD", 4, {21, 22}},     {" D CRITICAL HEAD", 1, {-2.0f, 0.0f}},
        {" D CRITICAL HEAD", 2, {0.0f, -4.0f}},
    };
    const auto saved = run.saved();
    ASSERT_EQ(saved.size(), std::size(expected));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i].label, expected[i].label);
        EXPECT_EQ(saved[i].layer, expected[i].layer);
        EXPECT_EQ(saved[i].values, expected[i].values);
    }
}

// Without head output in the step only the subsidence is written; a steady
// period prints no budget table of the delay systems.
TEST(Sub1Output, StepWithoutHeadOutputWritesTheSubsidenceAlone) {
    OutputRun run;
    run.no_delay({1}, {1.0f, 2.0f}, {0.0f, 0.0f});
    run.p.SUB_DELAY_SYSTEM_COUNT = 1;
    run.p.SUB_DELAY_LAYER = {2};
    run.p.RNB = {1.0f, 0.0f};
    run.p.SUB_DELAY_COMPACTION = {0.5f, 0.0f};
    run.p.SUB_DELAY_PRECONSOLIDATION_HEAD = {0.0f, 0.0f};
    run.p.SUB_DELAY_BUDGET = {{}};
    run.set({1, 2, 3, 13});
    run.s.IHDDFL = 0;
    SUB1_OUTPUT(run.s, run.p);
    std::string listing = run.listing();
    EXPECT_EQ(occurrences(listing, "SUBSIDENCE IN LAYER    1"), 1);
    EXPECT_EQ(occurrences(listing, "LAYER COMPACTION"), 0);
    EXPECT_EQ(occurrences(listing, "VOLUMETRIC BUDGET FOR SYSTEMS"), 0);
    const auto saved = run.saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].values, (std::vector<float>{1.5f, 2.0f}));

    run.s.IHDDFL = 1;
    run.s.ISS = 1;
    SUB1_OUTPUT(run.s, run.p);
    EXPECT_EQ(occurrences(run.listing(), "VOLUMETRIC BUDGET FOR SYSTEMS"), 0);
    run.s.ISS = 0;
    SUB1_OUTPUT(run.s, run.p);
    EXPECT_EQ(occurrences(run.listing(), "VOLUMETRIC BUDGET FOR SYSTEMS"), 1);
}

}  // namespace test_sub1_test
}  // namespace pelorin::test
