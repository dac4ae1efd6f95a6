// Time steps and the convergence of their flow iterations, with the scripted
// solver and the fixed-term flow stand-in: non-converged steps, a single
// iteration, diverging solves, transient cumulative volumes, steady periods
// of several steps and the console header.
#include <gtest/gtest.h>

#include "../basic/model_files.hpp"
#include "frame_model.hpp"

namespace pelorin {
namespace steps_and_convergence_test {

using test::count_blocks;
using test::find_block;
using test::FrameModel;
using test::joined;
using test::period_record;

const std::string GRID = "         1         1         3         1         4";
const std::string FAILED = "           ****FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1****";
const std::string END_LINE = std::string(20, ' ') + "********** END OF SIMULATION **********";
const std::string HEAD_TITLE_STEP1 =
    "              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1";

// The rate and cumulative columns of a budget line, e.g. ("STORAGE", "2.0000").
std::string budget_line(const std::string& term, const std::string& cumulative, const std::string& rate) {
    auto field = [&term](std::size_t width, const std::string& value) {
        return std::string(width - term.size(), ' ') + term + " =" + std::string(17 - value.size(), ' ') + value;
    };
    return field(20, cumulative) + field(22, rate);
}

TEST(StepConvergence, NonConvergedStepWritesItsOutputAndEndsTheRun) {
    FrameModel m;
    m.write("t.sip", "3\n1.0 1 1 2 0\n0.5 1 1 2 0\n0.25 1 1 2 0\n");
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 2) << r.console;
    EXPECT_NE(r.console.find("\n\n" + FAILED + "\n"), std::string::npos) << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(lst, {{"", FAILED}, {HEAD_TITLE_STEP1}, {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"}}))
        << joined(lst);
    EXPECT_EQ(find_block(lst, {END_LINE}), -1);
    EXPECT_EQ(r.console.find("END OF SIMULATION"), std::string::npos);
    EXPECT_EQ(r.console.find("SIMULATION TIME"), std::string::npos);
    EXPECT_EQ(m.stamp(), std::vector<std::string>{"    0  Run begun"});
    EXPECT_EQ(m.traced("SIP_SOLVE").size(), 3u);
    // The step's head record is complete on disk.
    EXPECT_EQ(m.bytes("t.hds").size(), 56u);
}

// Output control reads its step input after the flow solution.
TEST(StepConvergence, OutputControlErrorAfterTheSolutionStopsTheRun) {
    FrameModel m;
    m.write("t.oc", "HEAD PRINT FORMAT 12\nPERIOD 1 STEP 1\n  PRINT HED\n");
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 1) << r.console;
    EXPECT_GE(find_block(m.listing(), {" File t.oc, line 3: ERROR READING OUTPUT CONTROL INPUT DATA:", "   PRINT HED"}), 0)
        << joined(m.listing());
    EXPECT_EQ(m.traced("SIP_SOLVE").size(), 2u);
    EXPECT_TRUE(m.traced("BCF4_BUDGET").empty());
    EXPECT_EQ(m.stamp(), std::vector<std::string>{"    0  Run begun"});
}

TEST(StepConvergence, SingleIterationCountsAsConvergedUnlessTheSolveDiverged) {
    struct Case {
        std::string script;
        int exit_status;
        std::size_t solves;
    };
    const Case cases[] = {
        {"1\n1.0 1 1 2 0\n", 0, 1},         // MXITER 1: one iteration, converged whatever closure said
        {"1\n1.0 1 1 2 1\n", 0, 1},
        {"1\n1.0E16 1 1 2 2\n", 2, 1},      // a diverging solve is not converged
        {"3\n1.0E16 1 1 2 2\n", 2, 1},      // a report of 2 ends the iterations at once
    };
    for (const Case& c : cases) {
        FrameModel m;
        m.basic_file(GRID, {period_record("1.0", 1, "1.0", "TR")});
        m.write("t.sip", c.script);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, c.exit_status) << c.script << r.console;
        EXPECT_EQ(m.traced("SIP_SOLVE").size(), c.solves) << c.script;
        const auto lst = m.listing();
        EXPECT_EQ(find_block(lst, {FAILED}) >= 0, c.exit_status == 2) << c.script << joined(lst);
    }
}

// Two transient steps of length 1 with storage inflow 2, then 3: the
// cumulative inflow is 2, then 5.
TEST(TransientPeriod, CumulativeVolumesAddRateTimesStepLength) {
    FrameModel m;
    m.basic_file(GRID, {period_record("2.0", 2, "1.0", "TR")});
    m.write("t.bcf", "0 0 0\n2.0 0.0 0.0 0.0\n3.0 0.0 0.0 0.0\n");
    m.write("t.sip", "5\n0.0 1 1 2 1\n0.0 1 1 2 1\n");
    m.write("t.oc", "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 1 STEP 2\n  PRINT BUDGET\n");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"},
              {budget_line("STORAGE", "2.0000", "2.0000")},
              {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       2 IN STRESS PERIOD       1"},
              {budget_line("STORAGE", "5.0000", "3.0000")}}))
        << joined(lst);
    EXPECT_EQ(m.traced("BCF4_BUDGET").size(), 2u);
    // A transient period has no time-marker record of its own.
    EXPECT_EQ(m.traced("SIP_SOLVE"),
              (std::vector<std::string>{"SIP_SOLVE KPER=1 KSTP=1 KITER=1 NEXT_EVENT_TIME=1e+30",
                                        "SIP_SOLVE KPER=1 KSTP=2 KITER=1 NEXT_EVENT_TIME=1e+30"}));
}

// A steady period of three steps solves flow in its first step only. Output
// asked for at a later step (here the default output, at the period's last
// step) shows the heads and the rates of the solved step; its flow stands
// over the later steps too, so the volumes add up over the period.
TEST(SteadyPeriod, LaterStepsSolveNothingAndShowTheSolvedStep) {
    FrameModel m;
    m.basic_file("         1         1         3         1         4         0         0         1",
                 {period_record("3.0", 3, "1.0", "SS")});
    m.write("t.nam", test::lines_text({"LIST 6 t.lst", "BAS 1 t.bas", "BCF 11 t.bcf", "SIP 19 t.sip"}));
    m.write("t.bcf", "0 0 0\n0.0 0.0 5.0 5.0\n");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(m.traced("BCF4_FORMULATE").size(), 2u);
    EXPECT_EQ(m.traced("BCF4_BUDGET"), std::vector<std::string>{"BCF4_BUDGET KPER=1 KSTP=1 ICBCFL=0"});
    const auto lst = m.listing();
    // Nothing is printed for steps 1 and 2; step 3 prints the solved heads,
    // the rates of step 1 and the volumes of the three steps (5 x 3).
    EXPECT_EQ(find_block(lst, {HEAD_TITLE_STEP1}), -1) << joined(lst);
    EXPECT_EQ(count_blocks(lst, {"      1    10.00       5.000       0.000"}), 2) << joined(lst);  // static echo + step 3
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"              HEAD IN LAYER    1 AT END OF TIME STEP         3 IN STRESS PERIOD    1"},
              {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       3 IN STRESS PERIOD       1"},
              {budget_line("CONSTANT HEAD", "15.0000", "5.0000")}}))
        << joined(lst);
    EXPECT_EQ(count_blocks(lst, {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       3 IN STRESS PERIOD       1"}), 1);
    // Time markers: the start of step 1 (PERTIM 1) and the printed output of step 3 (PERTIM 3).
    const std::vector<unsigned char> expected = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                                 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x40};
    EXPECT_EQ(m.bytes("t.mph"), expected);
}

TEST(SteadyPeriod, OutputAskedOnlyAtTheSolvedStepPrintsNothingLater) {
    FrameModel m;
    m.basic_file(GRID, {period_record("3.0", 3, "1.0", "SS")});
    m.write("t.oc", "PERIOD 1 STEP 1\n  PRINT HEAD\n");
    m.write("t.bcf", "0 0 0\n0.0 0.0 5.0 5.0\n");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_EQ(count_blocks(lst, {HEAD_TITLE_STEP1}), 1) << joined(lst);
    EXPECT_EQ(find_block(lst, {"              HEAD IN LAYER    1 AT END OF TIME STEP         2 IN STRESS PERIOD    1"}), -1);
    EXPECT_EQ(find_block(lst, {"              HEAD IN LAYER    1 AT END OF TIME STEP         3 IN STRESS PERIOD    1"}), -1);
    EXPECT_EQ(m.traced("BCF4_FORMULATE").size(), 2u);
}

TEST(StressPeriods, ConsoleHeaderOnceAndEveryPeriodRead) {
    FrameModel m;
    m.basic_file("         1         1         3         2         4",
                 {period_record("1.0", 1, "1.0", "SS"), period_record("2.0", 2, "1.0", "TR")});
    m.write("t.sip", "5\n0.0 1 1 2 1\n0.0 1 1 2 1\n0.0 1 1 2 1\n");
    m.write("t.oc", "");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto console = test::trimmed_lines_of(r.console);
    EXPECT_EQ(count_blocks(console, {"STRESS PERIOD =      1           TIME LENGTH = 1.000000E+00"}), 1) << r.console;
    EXPECT_EQ(r.console.find("STRESS PERIOD =      2"), std::string::npos) << r.console;
    EXPECT_EQ(m.traced("SIP_SOLVE"),
              (std::vector<std::string>{"SIP_SOLVE KPER=1 KSTP=1 KITER=1 NEXT_EVENT_TIME=1e+30",
                                        "SIP_SOLVE KPER=2 KSTP=1 KITER=1 NEXT_EVENT_TIME=1e+30",
                                        "SIP_SOLVE KPER=2 KSTP=2 KITER=1 NEXT_EVENT_TIME=1e+30"}));
    const auto lst = m.listing();
    EXPECT_GE(find_block(lst, {"1" + std::string(51, ' ') + "STRESS PERIOD NO.       2, LENGTH =   2.000000"}), 0)
        << joined(lst);
    EXPECT_GE(find_block(lst, {END_LINE}), 0);
}

}  // namespace steps_and_convergence_test
}  // namespace pelorin
