// Stress periods and time steps: the period record, the first step length,
// the advance of the clock and the period header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "bas5_test_tools.hpp"
#include "driver/decisions.hpp"
#include "support/listing_check.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// A fixed-form period record: PERLEN, NSTP, TSMULT, flag, IDDNREF.
std::string period_record(const char* perlen, int nstp, const char* tsmult, const char* flag = "",
                          int iddnref = 0) {
    // The format fills 50 columns: PERLEN in 1-10, NSTP in 11-20, TSMULT in 21-30, eight blanks,
    // the flag in 39-40 and IDDNREF in 41-50. These widths are minimums, so an argument longer
    // than its field would push the later ones out of their columns.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%10s%10d%10s%8s%2s%10d", perlen, nstp, tsmult, "", flag, iddnref);
    return buf;
}

// A 1 x 1 x 3 model whose basic arrays are laid out and allocated, with the
// basic-package file at its period records (record 5 holds IAPART 0 and
// the given ISTRT).
struct PeriodModel {
    test::InProcessRun run;
    SharedData s;

    explicit PeriodModel(const std::vector<std::string>& records, int istrt = 1,
                         int free_format = 0) {
        std::string text = free_format ? "0 " + std::to_string(istrt) + "\n"
                                       : "         0         " + std::to_string(istrt) + "\n";
        for (const auto& r : records) text += r + "\n";
        test::write_text(run / "t.bas", text);
        fio::open(1, "t.bas", fio::Form::Formatted, fio::Status::Old);
        run.open_listing();
        test::set_grid(s, 1, 1, 3);
        s.FREE_FORMAT_FLAG = free_format;
        BAS5_ALLOCATE(s);
        RunState workspaces_owner;
        allocate_workspaces(s, workspaces_owner);
    }
    // Reads period kper; returns the exit status of a stop, or -1.
    int read_period(int kper) {
        // A stop is turned into its exit status here so that a test can go on to inspect the
        // listing; -1 stands for a normal return.
        s.KPER = kper;
        try {
            BAS5_READ_PERIOD(s);
        } catch (const RunStop& stop) {
            return stop.status();
        }
        return -1;
    }
    // Advances through all steps of the period; returns the step lengths.
    std::vector<double> steps() {
        std::vector<double> lengths;
        // DELT is stored after each advance. The period read has already set the first length, so
        // the advance applies the multiplier only from step 2 on: 1, 2, 4 for a multiplier of 2.
        for (s.KSTP = 1; s.KSTP <= s.NSTP; ++s.KSTP) {
            BAS5_ADVANCE(s);
            lengths.push_back(s.DELT);
        }
        return lengths;
    }
};

// The lengths form a geometric series that adds up to PERLEN. For 7.0 in 3 steps, a multiplier of
// 2 gives 7 / (1 + 2 + 4) = 1 as the first step, and 0.5 gives 7 / (1 + 0.5 + 0.25) = 4.
TEST(Bas5Period, StepLengthsFollowTheMultiplier) {
    struct Case {
        const char* perlen;
        int nstp;
        const char* tsmult;
        std::vector<double> steps;
        double pertim;
    };
    const Case cases[] = {
        // 10/3 in 4-byte arithmetic, widened.
        {"10.0", 3, "1.0", {3.3333332538604736, 3.3333332538604736, 3.3333332538604736},
         3 * 3.3333332538604736},
        {"7.0", 3, "2.0", {1.0, 2.0, 4.0}, 7.0},
        {"7.0", 3, "0.5", {4.0, 2.0, 1.0}, 7.0},  // shrinking steps are allowed
        {"1.0", 1, "1.0", {1.0}, 1.0},
    };
    for (const Case& c : cases) {
        PeriodModel m({period_record(c.perlen, c.nstp, c.tsmult, "SS")});
        ASSERT_EQ(m.read_period(1), -1) << c.perlen << " " << c.tsmult;
        EXPECT_EQ(m.s.PERTIM, 0.0);
        // This call also moves the clock, so the two time checks must come after it. The lengths
        // are compared exactly, which pins the 4-byte rounding of 10/3.
        EXPECT_EQ(m.steps(), c.steps) << c.perlen << " " << c.tsmult;
        // PERTIM is a running sum while the expected value may be a product, so a last-digit
        // difference is tolerated. TOTIM equals it because the model has run just one period.
        EXPECT_DOUBLE_EQ(m.s.PERTIM, c.pertim);
        EXPECT_DOUBLE_EQ(m.s.TOTIM, c.pertim);
    }
}

TEST(Bas5Period, AdvanceCopiesHeadsAndClockRunsOverPeriods) {
    PeriodModel m({period_record("2.0", 2, "1.0", "TR"), period_record("3.0", 1, "1.0")});
    ASSERT_EQ(m.read_period(1), -1);
    DoubleView hnew = m.s.HNEW();
    // Nothing solves for heads in this test, so HNEW keeps 10, 20, 30 and HOLD(3) can become 30
    // only through the copy made by the advance.
    for (int i = 1; i <= 3; ++i) hnew(i) = 10.0 * i;
    m.steps();
    EXPECT_EQ(m.s.HOLD().get(3), 30.0);
    ASSERT_EQ(m.read_period(2), -1);
    // Reading a period restarts PERTIM but leaves TOTIM running, hence 3.0 and 2.0 + 3.0 = 5.0 at
    // the end.
    EXPECT_EQ(m.s.PERTIM, 0.0);
    m.steps();
    EXPECT_EQ(m.s.PERTIM, 3.0);
    EXPECT_EQ(m.s.TOTIM, 5.0);
}

TEST(Bas5Period, FlagSetsOrKeepsTheSteadyStateSwitch) {
    // Period flags in order, and ISS after each period.
    PeriodModel m({period_record("1.0", 1, "1.0", "TR"), period_record("1.0", 1, "1.0"),
                   period_record("1.0", 1, "1.0", "SS"), period_record("1.0", 1, "1.0", "tr"),
                   "       1.0         1       1.0"});
    // TR gives 0, a blank keeps 0, SS gives 1, and both the lower-case flag and the record that
    // ends before the flag columns keep 1.
    const int expected[] = {0, 0, 1, 1, 1};
    for (int p = 1; p <= 5; ++p) {
        ASSERT_EQ(m.read_period(p), -1) << p;
        EXPECT_EQ(m.s.ISS, expected[p - 1]) << "period " << p;
    }
    const auto lst = m.run.listing();
    int transient = 0, steady = 0;
    for (const auto& l : lst) {
        transient += l == "          *** CURRENT STRESS PERIOD IS TRANSIENT ***";
        steady += l == "          *** CURRENT STRESS PERIOD IS STEADY-STATE ***";
    }
    EXPECT_EQ(transient, 1);  // "tr" in lower case writes nothing
    EXPECT_EQ(steady, 1);
}

TEST(Bas5Period, HeaderOfAPeriodWithoutAdaptiveSteps) {
    PeriodModel m({period_record("1.0", 1, "1.0", "SS")});
    ASSERT_EQ(m.read_period(1), -1);
    const auto lst = m.run.listing();
    // The lines must follow one another in the listing exactly as given, blanks and column padding
    // included.
    const std::vector<std::string> block = {
        "",
        " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1",
        "          *** CURRENT STRESS PERIOD IS STEADY-STATE ***",
        "1" + std::string(51, ' ') + "STRESS PERIOD NO.       1, LENGTH =   1.000000",
        std::string(52, ' ') + std::string(46, '-'),
        "",
        std::string(52, ' ') + "NUMBER OF TIME STEPS =       1",
        "",
        std::string(53, ' ') + "MULTIPLIER FOR DELT =     1.000",
        "",
        std::string(50, ' ') + "INITIAL TIME STEP SIZE =   1.000000",
    };
    EXPECT_GE(test::find_block(lst, block), 0) << test::joined(lst);
}

TEST(Bas5Period, FreeFormRecord) {
    PeriodModel m({"7.0 3 2.0 TR 0"}, 1, 1);
    ASSERT_EQ(m.read_period(1), -1);
    EXPECT_EQ(m.s.NSTP, 3);
    // The first step, 7 / (1 + 2 + 4) = 1, is already in DELT after the read, before any advance.
    EXPECT_EQ(m.s.DELT, 1.0);
    EXPECT_EQ(m.s.ISS, 0);
}

TEST(Bas5Period, InvalidPeriodsStopWithTheirMessage) {
    struct Case {
        std::string record;
        // With ISS already 1, either flag in period 1 stops the run, even SS, which agrees with
        // it.
        int preset_iss;
        int istrt;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {period_record("1.0", 0, "1.0"), 0, 1, {"", " File t.bas, line 2: THERE MUST BE AT LEAST ONE TIME STEP"}},
        {period_record("0.0", 1, "1.0"), 0, 1, {"", " File t.bas, line 2: PERLEN MUST BE GREATER THAN 0.0"}},
        {period_record("1.0", 1, "0.0"), 0, 1, {"", " File t.bas, line 2: TSMULT MUST BE GREATER THAN 0.0"}},
        {period_record("1.0", 1, "-2.0"), 0, 1, {"", " File t.bas, line 2: TSMULT MUST BE GREATER THAN 0.0"}},
        {period_record("1.0", 1, "1.0", "SS"), 1, 1,
         {" File t.bas, line 2: *** SET FLAG ISS TO 0 IN BCF PACKAGE IF USING TRANSIENT FLAG (TR) FOR STRESS PERIODS"}},
        {period_record("1.0", 1, "1.0", "TR"), 1, 1,
         {" File t.bas, line 2: *** SET FLAG ISS TO 0 IN BCF PACKAGE IF USING TRANSIENT FLAG (TR) FOR STRESS PERIODS"}},
        {period_record("1.0", 1, "1.0", "", 1), 0, 0, {" File t.bas, line 2: *** SET ISTRT=1 IF IDDNREF IS 1"}},
    };
    for (const Case& c : cases) {
        PeriodModel m({c.record}, c.istrt);
        // ISS must be set between building the model and reading the period, since the read
        // compares the flag with it.
        m.s.ISS = c.preset_iss;
        EXPECT_EQ(m.read_period(1), 1) << c.record;
        const auto lst = m.run.listing();
        EXPECT_GE(test::find_block(lst, c.lines), 0) << c.record << "\n" << test::joined(lst);
    }
}

// The conflict between ISS 1 and a flag is checked in period 1 only: a blank flag passes there,
// and TR in period 2 then switches ISS to 0.
TEST(Bas5Period, SteadyFlowPackageAcceptsAFlagAfterPeriodOne) {
    PeriodModel m({period_record("1.0", 1, "1.0"), period_record("1.0", 1, "1.0", "TR")});
    m.s.ISS = 1;
    ASSERT_EQ(m.read_period(1), -1);
    ASSERT_EQ(m.read_period(2), -1);
    EXPECT_EQ(m.s.ISS, 0);
}

TEST(Bas5Period, DrawdownReferenceTakesTheHeadsAtThePeriodStart) {
    PeriodModel m({period_record("1.0", 1, "1.0", "", 1)});
    DoubleView hnew = m.s.HNEW();
    // The heads go in before the read because IDDNREF 1 copies HNEW to STRT during it; the -999.0
    // is copied like any other value.
    hnew(1) = 1.25;
    hnew(2) = -999.0;
    hnew(3) = 0.1;  // narrowed to 4 bytes
    ASSERT_EQ(m.read_period(1), -1);
    View<float> strt = m.s.STRT();
    EXPECT_EQ(strt(1), 1.25f);
    EXPECT_EQ(strt(2), -999.0f);
    EXPECT_EQ(strt(3), 0.1f);
}

TEST(Bas5Period, ShortFixedRecordLeavesFlagBlankAndNoReference) {
    // The record ends at column 30, so the flag and IDDNREF are read as blank and 0. ISS therefore
    // stays 1, and DELT is 4.0 / 2 = 2.0.
    PeriodModel m({"       4.0         2       1.0"}, 0);  // ISTRT 0: IDDNREF 1 would stop
    m.s.ISS = 1;
    ASSERT_EQ(m.read_period(1), -1);
    EXPECT_EQ(m.s.ISS, 1);
    EXPECT_EQ(m.s.DELT, 2.0);
}

TEST(Bas5Period, EndOfFileInThePeriodRecord) {
    // With no period records the file ends after record 5, so the first period read meets the end
    // of the file.
    PeriodModel m({});
    testing::internal::CaptureStdout();
    const int status = m.read_period(1);
    // Flushing comes before the capture is collected so that text still held by fio is part of it.
    // The checks wait until the capture has ended.
    fio::flush_all();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.find(" Error: End of the file"), std::string::npos) << console;
}

TEST(Bas5Formulate, ClearsTheCellEquations) {
    PeriodModel m({});
    // One nonzero entry in each array, in different cells, shows that the zeros found afterwards
    // come from the formulate step. No period has to be read for it.
    m.s.HDIAG()(2) = 5.0f;
    m.s.RHS()(3) = -1.0f;
    BAS5_FORMULATE(m.s);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(m.s.HDIAG()(i), 0.0f);
        EXPECT_EQ(m.s.RHS()(i), 0.0f);
    }
}

}  // namespace
}  // namespace pelorin
