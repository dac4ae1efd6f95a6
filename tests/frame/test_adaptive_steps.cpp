// Whole runs with adaptive time stepping, the scripted solver and the
// fixed-term flow stand-in: step lengths by the iteration counts and landing
// on print times, failed steps cut and repeated, the stop below the minimum
// step length, and a run that continues an earlier one from its saved heads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../basic/ato4_records.hpp"
#include "../basic/model_files.hpp"
#include "driver/run.hpp"
#include "frame_model.hpp"
#include "standins/standins.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace adaptive_steps_test {

using test::AtoHeader;
using test::find_block;
using test::FrameModel;
using test::has_blocks_in_order;
using test::joined;
using test::period_record;
using test::record_a;
using test::record_b;

const std::string LAYERS_SAVE_HEAD = "         0         0         1         0";
const std::string END_LINE = std::string(20, ' ') + "********** END OF SIMULATION **********";
const std::string NOT_CONVERGED = "           ****FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1****";

// One record of the scripted solver: not converged (with the heads it puts
// in HNEW) or converged.
std::string failing_solve() { return "0.5 1 1 2 0 99.0 99.0 99.0"; }
std::string converged_solve() { return "0.0 1 1 2 1"; }

// The solver script of steps solved in the given numbers of iterations.
std::string solves_in(int mxiter, const std::vector<int>& iterations) {
    std::string t = std::to_string(mxiter) + "\n";
    for (int n : iterations) {
        for (int i = 1; i < n; ++i) t += "0.5 1 1 2 0\n";
        t += converged_solve() + "\n";
    }
    return t;
}

// The smallest model with transient flow and adaptive time stepping in
// place of output control; heads saved on unit 50. Time unit 0: the time
// summaries give the lengths without units.
struct AtoModel : FrameModel {
    AtoModel() {
        write("t.nam", test::lines_text({"LIST 6 t.lst", "BAS 1 t.bas", "BCF 11 t.bcf", "SIP 19 t.sip", "ATO 22 t.ato",
                                         "DATA(BINARY) 50 t.hds"}));
        write("t.bcf", "0 0 0\n");
    }
    // NPER is the number of period records.
    void periods(const std::vector<std::string>& records) {
        char grid[64];
        std::snprintf(grid, sizeof grid, "%10d%10d%10d%10d%10d", 1, 1, 3, static_cast<int>(records.size()), 0);
        basic_file(grid, records);
    }
};

AtoHeader saving_heads() {
    AtoHeader h;
    h.ihedun = 50;
    return h;
}

// One record pair of a raw layer-array file of three values.
struct HeadRecord {
    int kstp, kper;
    float pertim, totim;
    std::vector<float> heads;
};

std::vector<HeadRecord> head_records(const std::vector<unsigned char>& bytes) {
    constexpr std::size_t PAIR = 44 + 3 * 4;
    std::vector<HeadRecord> out;
    for (std::size_t at = 0; at + PAIR <= bytes.size(); at += PAIR) {
        HeadRecord r{};
        std::memcpy(&r.kstp, &bytes[at], 4);
        std::memcpy(&r.kper, &bytes[at + 4], 4);
        std::memcpy(&r.pertim, &bytes[at + 8], 4);
        std::memcpy(&r.totim, &bytes[at + 12], 4);
        r.heads.resize(3);
        std::memcpy(r.heads.data(), &bytes[at + 44], 12);
        out.push_back(r);
    }
    return out;
}

// The step lengths of the time summaries (time unit 0).
std::vector<double> summary_lengths(const std::vector<std::string>& lst) {
    std::vector<double> out;
    const std::string key = "TIME STEP LENGTH =";
    for (const auto& l : lst) {
        const auto at = l.find(key);
        if (at != std::string::npos) out.push_back(std::stod(l.substr(at + key.size())));
    }
    return out;
}

TEST(AdaptiveSteps, LengthsFollowTheIterationsAndLandOnThePrintTimes) {
    // Period 10, print time 4, DELT 1, TSMULT 2, TSDIV 2, 20 iterations
    // allowed. By hand: 6 iterations grow the next step, 14 shrink it, 10
    // keep it, and a step that would pass a print time is cut to end on it:
    //   step 1: 1 (6 iterations, next 2)   step 2: 2 (14, next 1, onto 4)
    //   step 3: 1 (10, next 1), output     step 4: 1 (6, next 2)
    //   step 5: 2 (6, next 4, cut to 3)    step 6: 3, ends the period on 10.
    AtoModel m;
    m.periods({period_record("10.0", 1, "1.0", "TR")});
    m.write("t.ato", test::lines({saving_heads().text(), record_a(0, 1, 0, 0),
                                  record_b("1.0", "0.1", "10.0", "2.0", "2.0", 1), "       4.0", LAYERS_SAVE_HEAD}));
    m.write("t.sip", solves_in(20, {6, 14, 10, 6, 6, 1}));
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(has_blocks_in_order(lst, {{"0ATO4 -- OUTPUT CONTROL PACKAGE WITH AUTO TIME STEP INPUT READ FROM UNIT 22",
                                           "      20003 ELEMENTS IN X ARRAY ARE USED BY ATO4"},
                                          {"0PRINT TIMES OF STRESS PERIOD:", " ------------------------------",
                                           "   4.000", "0"},
                                          {END_LINE}}))
        << joined(lst);
    // Steps 1, 2, 4 and 5 print their time summary; step 3 only saves its
    // heads; step 6 prints the budget of the period's end.
    EXPECT_EQ(summary_lengths(lst), (std::vector<double>{1, 2, 1, 2, 3}));
    const auto saved = head_records(m.bytes("t.hds"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].kstp, 3);
    EXPECT_EQ(saved[0].pertim, 4.0f);
    EXPECT_EQ(saved[1].kstp, 6);
    EXPECT_EQ(saved[1].pertim, 10.0f);
    EXPECT_EQ(saved[1].totim, 10.0f);
    EXPECT_EQ(m.traced("SIP_SOLVE").size(), 43u);
}

TEST(AdaptiveSteps, StepsLandOnTheNextEventOfATimeSeries) {
    // A recharge series whose next change, seen by the attempt of step 1, is
    // at 2.5; later attempts see none. Period 10, DELT 1, TSMULT 2: by hand
    // the steps are 1, 1.5 (onto the event), 3 and 4.5 (onto the period's end).
    AtoModel m;
    m.periods({period_record("10.0", 1, "1.0", "TR")});
    m.write("t.ato", test::lines({saving_heads().text(), record_a(0, 1, 0, 0),
                                  record_b("1.0", "0.1", "10.0", "2.0", "2.0", 0, 1), LAYERS_SAVE_HEAD}));
    m.write("t.sip", solves_in(20, {1, 1, 1, 1}));
    standin::series_script() = {{8, {{2.5}, {NO_NEXT_TIME}, {NO_NEXT_TIME}, {NO_NEXT_TIME}}}};
    standin::series_calls().clear();
    // In-process, so that the series can be switched on as its package would.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m.dir.path());
    fio::reset_for_tests();
    auto s = std::make_unique<SharedData>();
    s->RCH_SERIES_SWITCH = 1;
    int status = EXIT_NORMAL;
    testing::internal::CaptureStdout();
    try {
        run_simulation(*s, {"3", "t.nam"});
    } catch (const RunStop& stop) {
        status = stop.status();
    }
    fio::close_all();
    const std::string console = testing::internal::GetCapturedStdout();
    fio::reset_for_tests();
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, EXIT_NORMAL) << console;
    const auto saved = head_records(m.bytes("t.hds"));
    ASSERT_EQ(saved.size(), 4u);
    const std::vector<float> ends = {1.0f, 2.5f, 5.5f, 10.0f};
    for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].totim, ends[i]) << i;
    EXPECT_EQ(standin::series_calls()[8], 4);
    EXPECT_EQ(m.traced("SIP_SOLVE").front(), "SIP_SOLVE KPER=1 KSTP=1 KITER=1 NEXT_EVENT_TIME=2.5");
}

TEST(AdaptiveSteps, FailedStepIsRepeatedFromItsStartWithAFifthOfItsLength) {
    // Step 1 of length 1 fails twice (3 iterations each, heads 99) and
    // converges at 0.04; the period of length 1 then ends in steps of 0.08,
    // 0.16, 0.32 and 0.4. Every step is an output step (NPSTP 1).
    AtoModel m;
    m.periods({period_record("1.0", 1, "1.0", "TR")});
    m.write("t.ato", test::lines({saving_heads().text(), record_a(0, 1, 0, 0),
                                  record_b("1.0", "0.01", "1.0", "2.0", "2.0", 0, 1), LAYERS_SAVE_HEAD}));
    std::string script = "3\n";
    for (int i = 0; i < 6; ++i) script += failing_solve() + "\n";
    for (int i = 0; i < 5; ++i) script += converged_solve() + "\n";
    m.write("t.sip", script);
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    const std::string tail = " IN TIME STEP        1 OF STRESS PERIOD       1----";
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0          ---- FAILED TO CONVERGE FOR DELT =   1.000    " + tail},
              {"0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----",
               "", "0"},
              {"0          ---- FAILED TO CONVERGE FOR DELT =  0.2000    " + tail},
              {"0          ---- NEW DELT OF  0.4000E-01 WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----",
               "", "0"},
              {END_LINE}}))
        << joined(lst);
    EXPECT_EQ(find_block(lst, {NOT_CONVERGED}), -1);
    const auto saved = head_records(m.bytes("t.hds"));
    ASSERT_EQ(saved.size(), 5u);
    // The converged attempt started from the heads of the step start, not
    // from those of the failed attempts; it ends at 0 + 0.04.
    EXPECT_EQ(saved[0].heads, (std::vector<float>{10.0f, 5.0f, 0.0f}));
    EXPECT_EQ(saved[0].pertim, static_cast<float>(0.2 / 5.0));
    const std::vector<float> ends = {0.12f, 0.28f, 0.6f, 1.0f};
    for (std::size_t i = 1; i < saved.size(); ++i) EXPECT_NEAR(saved[i].pertim, ends[i - 1], 1e-6f) << i;
    EXPECT_EQ(m.traced("SIP_SOLVE KPER=1 KSTP=1 ").size(), 7u);
}

TEST(AdaptiveSteps, CutBelowTheMinimumWritesTheStepsOutputAndStops) {
    // DELT 1 keeps failing: cut to 0.2, then the cut to 0.04 is below TMIN 0.05.
    AtoModel m;
    m.periods({period_record("10.0", 1, "1.0", "TR")});
    m.write("t.ato", test::lines({saving_heads().text(), record_a(-1, 1, 1, 0),
                                  record_b("1.0", "0.05", "10.0", "2.0", "2.0")}));
    std::string script = "2\n";
    for (int i = 0; i < 4; ++i) script += failing_solve() + "\n";
    m.write("t.sip", script);
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 2) << r.console;
    EXPECT_NE(r.console.find("\n0          ****DELT IS LESS THAN TMIN -- STOPPED IN TIME STEP        1 OF STRESS PERIOD"
                             "       1****\n"),
              std::string::npos)
        << r.console;
    const auto lst = m.listing();
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----"},
              {"0          ---- FAILED TO CONVERGE FOR DELT =  0.2000     IN TIME STEP        1 OF STRESS PERIOD       1----"},
              {"0          NEW DELT=  0.4000E-01     TMIN=  0.5000E-01",
               "0          ****DELT IS LESS THAN TMIN -- STOPPED IN TIME STEP        1 OF STRESS PERIOD       1****"},
              {"", NOT_CONVERGED},
              {"              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
              {"  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP       1 IN STRESS PERIOD       1"}}))
        << joined(lst);
    EXPECT_EQ(find_block(lst, {"0          ---- NEW DELT OF  0.4000E-01 WILL BE USED IN TIME STEP        1 OF STRESS "
                               "PERIOD       1----"}),
              -1);
    EXPECT_EQ(find_block(lst, {END_LINE}), -1);
    EXPECT_EQ(r.console.find("SIMULATION TIME"), std::string::npos);
    EXPECT_EQ(m.stamp(), std::vector<std::string>{"    0  Run begun"});
    // The step's heads are those of the last failed attempt, at its time.
    const auto saved = head_records(m.bytes("t.hds"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].heads, (std::vector<float>{10.0f, 99.0f, 0.0f}));
    EXPECT_EQ(saved[0].pertim, 0.2f);
}

TEST(AdaptiveSteps, ConvergedStepWhoseNextStepIsTooShortEndsTheRunAfterItsOutput) {
    // A step of 1 in 15 of 20 iterations: the next would be 0.5 and is set
    // to end on the print time 1.3: 0.3, below TMIN 0.5.
    AtoModel m;
    m.periods({period_record("5.0", 1, "1.0", "TR")});
    m.write("t.ato", test::lines({saving_heads().text(), record_a(-1, 1, 0, 0),
                                  record_b("1.0", "0.5", "5.0", "2.0", "2.0", 1), "       1.3"}));
    m.write("t.sip", solves_in(20, {15}));
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 2) << r.console;
    const auto lst = m.listing();
    EXPECT_GE(find_block(lst, {"0          NEW DELT=  0.3000         TMIN=  0.5000",
                               "0          ****DELT IS LESS THAN TMIN -- STOPPED IN TIME STEP        1 OF STRESS "
                               "PERIOD       1****"}),
              0)
        << joined(lst);
    EXPECT_GE(find_block(lst, {"              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"}), 0);
    EXPECT_EQ(find_block(lst, {NOT_CONVERGED}), -1);
    EXPECT_EQ(find_block(lst, {END_LINE}), -1);
    EXPECT_EQ(m.traced("BCF4_BUDGET").size(), 1u);
}

TEST(AdaptiveSteps, RestartContinuesFromTheSavedHeadsOfAnEarlierRun) {
    // Run A: period 1 of length 10 in one step, period 2 of length 20 in two
    // steps of 10 (print time 10); heads saved at the total times 10, 20 and
    // 30, the middle cell at 4, 3 and 2.
    const std::vector<std::string> periods = {period_record("10.0", 1, "1.0", "TR"),
                                              period_record("20.0", 1, "1.0", "TR")};
    const std::vector<std::string> period_input = {
        record_a(0, 1, 0, 0), record_b("10.0", "0.1", "10.0", "2.0", "2.0", 0, 1), LAYERS_SAVE_HEAD,
        record_a(-1, 1, 0, 0), record_b("10.0", "0.1", "10.0", "2.0", "2.0", 1, 1), "      10.0"};
    AtoModel a;
    a.periods(periods);
    std::vector<std::string> a_file = {saving_heads().text()};
    a_file.insert(a_file.end(), period_input.begin(), period_input.end());
    a.write("t.ato", test::lines(a_file));
    a.write("t.sip", "5\n0.0 1 1 2 1 10.0 4.0 0.0\n0.0 1 1 2 1 10.0 3.0 0.0\n0.0 1 1 2 1 10.0 2.0 0.0\n");
    auto ra = a.run();
    ASSERT_EQ(ra.exit_status, 0) << ra.console;
    const auto saved_a = head_records(a.bytes("t.hds"));
    ASSERT_EQ(saved_a.size(), 3u) << joined(a.listing());
    EXPECT_EQ(saved_a[1].totim, 20.0f);

    // Run B restarts at 20 with a first step of 5 from A's head file; its
    // solver leaves the heads as they are.
    AtoModel b;
    b.periods(periods);
    b.write("t.nam", test::lines_text({"LIST 6 t.lst", "BAS 1 t.bas", "BCF 11 t.bcf", "SIP 19 t.sip", "ATO 22 t.ato",
                                       "DATA(BINARY) 50 t.hds", "DATA(BINARY) 40 a.hds"}));
    const auto a_heads = a.bytes("t.hds");
    b.write("a.hds", std::string(a_heads.begin(), a_heads.end()));
    AtoHeader h = saving_heads();
    h.trestart = "20.0";
    h.restart_delt = "5.0";
    h.head_unit = 40;
    std::vector<std::string> b_file = {h.text()};
    b_file.insert(b_file.end(), period_input.begin(), period_input.end());
    b.write("t.ato", test::lines(b_file));
    b.write("t.sip", "5\n" + converged_solve() + "\n" + converged_solve() + "\n");
    auto rb = b.run();
    ASSERT_EQ(rb.exit_status, 0) << rb.console;
    const auto lst = b.listing();
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0ATO4 -- RESTART OPTION OF ATO PACKAGE VER 1 INPUT READ FROM UNIT 40", "",
               "          HEAD VALUES READ FROM RESTART FILE", "          ----------------------------------",
               "          RESTART HEADS ARE FROM TIME = 0.200000E+02 STRESS PERIOD =          2 AND TIME-STEP =          1 "
               "OF PREVIOUS SIMULATION"},
              {END_LINE}}))
        << joined(lst);
    // Period 1 ends before the restart: its input is read, its step skipped.
    EXPECT_EQ(b.traced("SIP_SOLVE KPER=1").size(), 0u);
    const auto saved_b = head_records(b.bytes("t.hds"));
    ASSERT_EQ(saved_b.size(), 2u);
    EXPECT_EQ(saved_b[0].kper, 2);
    EXPECT_EQ(saved_b[0].pertim, 15.0f);
    EXPECT_EQ(saved_b[0].totim, 25.0f);
    EXPECT_EQ(saved_b[0].heads, saved_a[1].heads);
    EXPECT_EQ(saved_b[1].totim, 30.0f);
}

}  // namespace adaptive_steps_test
}  // namespace pelorin
