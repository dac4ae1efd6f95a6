// Adaptive time stepping: the define step, the header and period input with
// their checks, the step lengths by iteration count and landing, the
// output steps, the cut of a failed step and the stop below the minimum.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ato4_fixture.hpp"
#include "basic/slots.hpp"

namespace pelorin::test {
namespace {

// Drives the adaptive time-stepping routines on the fixture's small model and compares shared
// state and listing text with hand-worked values. Most tests put a text on unit 22, read the
// header with ATO4_READ_STATIC, then call period(), which reads on from where the header ended,
// and step(), which advances the clock before the next length is chosen. Failed steps go to
// ATO4_RETRY_STEP, and a length below TMIN ends in ATO4_STOP_BELOW_TMIN. Table tests rewrite the
// file for each case but keep the same model, so a value set in one case lasts until something
// resets it.
const char* const BANNER = "0ATO4 -- OUTPUT CONTROL PACKAGE WITH AUTO TIME STEP INPUT READ FROM UNIT 22";

// ---------------------------------------------------------------- define step and header

TEST_F(AtoTest, DefineStepReservesTheFlagRecordAndThePrintTimes) {
    // A fresh record is used because the fixture has already run the define step on its own. From
    // 101, three elements hold the flag record (101 to 103) and 20000 elements, room for 10000
    // eight-byte times, hold the print times, so the next free element is 104 + 20000 = 20104. The
    // listing total is one less, 20103.
    SharedData s;
    s.iunit(slots::ATO) = 22;
    s.ws.X_NEXT_FREE = 101;
    ATO4_ALLOCATE(s);
    EXPECT_EQ(s.ATO_FLAG_RECORD_AT, 101);
    EXPECT_EQ(s.PRINT_TIMES_AT, 104);
    EXPECT_EQ(s.ws.X_NEXT_FREE, 20104);
    EXPECT_EQ(listing_lines(), (std::vector<std::string>{BANNER, "      20003 ELEMENTS IN X ARRAY ARE USED BY ATO4",
                                                         "      20103 ELEMENTS OF X ARRAY USED"}));
}

TEST_F(AtoTest, NumericHeaderWithRestartAndSolverLimits) {
    // The restart file has to exist before the header is read, because naming a head unit makes
    // the header read open it as an existing file. Its path is built from BASE_NAME, here "model".
    write_text(dir_ / "model.hdc", "");
    // 20.0 with its point; 1000 without one reads with three implied decimals.
    AtoHeader h;
    h.trestart = "20.0";
    h.restart_delt = "1000";
    h.head_unit = 40;
    h.iatopcg = 1;
    ato_file(h.text() + "\n");
    ATO4_READ_STATIC(s_);
    EXPECT_EQ(listing_lines(), (std::vector<std::string>{
                                   BANNER,
                                   "",
                                   " OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP",
                                   " HEAD PRINT FORMAT CODE IS   0    DRAWDOWN PRINT FORMAT CODE IS   0",
                                   "",
                                   " HEADS WILL BE SAVED ON UNIT  0    DRAWDOWNS WILL BE SAVED ON UNIT  0",
                                   "",
                                   " OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP",
                                   "",
                                   "          TIME VALUE FROM WHICH SIMULATION WILL CONTINUE =    0.200000E+02",
                                   "          DELT USED FOR FIRST CONTINUATION TIME STEP =        0.100000E+01",
                                   "",
                                   " MXITER AND HCLOSE ARE READ FOR EVERY STRESS PERIOD IN ATO PACKAGE IATOPCG=1",
                               }));
    EXPECT_FLOAT_EQ(s_.TRESTART, 20.0f);
    EXPECT_FLOAT_EQ(s_.RESTART_DELT, 1.0f);
    EXPECT_EQ(s_.RESTART_HEAD_UNIT, 40);
    EXPECT_EQ(s_.IATOPCG, 1);
    // A value of -1 goes with a numeric header, which has no keyword blocks waiting. A keyword
    // header leaves the period number of its first block here instead, 1 in the keyword test
    // below.
    EXPECT_EQ(s_.OC_NEXT_PERIOD, -1);
    EXPECT_EQ(fio::connected_path(40), "model.hdc");
    EXPECT_EQ(fio::connected_form(40), fio::Form::Stream);
    // The header's nodal-balance unit was left at 0, so the flag stays off. The next test gives
    // unit 45 and gets 1.
    EXPECT_EQ(s_.NODAL_BALANCE_FLAG, 0);
}

TEST_F(AtoTest, FreeFormatHeaderAndNodalBalanceFile) {
    // With this flag set the header is read as blank-separated words instead of fixed columns. The
    // order is that of AtoHeader: TRESTART is the seventh value, RESTART_DELT the eighth, the
    // balance unit the eleventh and IATOPCG the twelfth.
    s_.FREE_FORMAT_FLAG = 1;
    ato_file("0 0 0 0 0 0 15.5 0.5 0 0 45 0\n");
    ATO4_READ_STATIC(s_);
    EXPECT_FLOAT_EQ(s_.TRESTART, 15.5f);
    EXPECT_FLOAT_EQ(s_.RESTART_DELT, 0.5f);
    EXPECT_EQ(s_.NODAL_BALANCE_UNIT, 45);
    EXPECT_EQ(s_.NODAL_BALANCE_FLAG, 1);
    // Two entries for each node: the model has 1 x 1 x 3 = 3 nodes, hence 6.
    EXPECT_EQ(s_.ALISTMB.size(), 6u);
    EXPECT_EQ(fio::connected_path(45), "model.NFB");
}

TEST_F(AtoTest, MissingRestartFileIsAnOpenErrorAndNothingIsCreated) {
    AtoHeader h;
    h.trestart = "20.0";
    h.head_unit = 40;
    ato_file(h.text() + "\n");
    const std::string console = expect_stop([&] { ATO4_READ_STATIC(s_); });
    EXPECT_NE(console.find("ERROR OPENING --  FILE NAME: model.HDC"), std::string::npos) << console;
    // Both spellings are checked, since an open that created the file would leave an empty one
    // behind that a later run would find as its restart file.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "model.HDC"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "model.hdc"));
}

TEST_F(AtoTest, HeaderErrors) {
    struct Case {
        const char* file;
        std::vector<std::string> console;  // expected on the console, or none
        const char* last_line;             // expected last listing line, or ""
    };
    const Case cases[] = {
        {"", {" Error: End of the file", " File t.ato ended before its first line, while reading a line"}, ""},
        {"HEAD PRINT FORMAT 2\nHEAD KEEP UNIT 3\n", {}, " HEAD KEEP UNIT 3"},
    };
    for (const Case& c : cases) {
        restart_listing();
        ato_file(c.file);
        const std::string console = expect_stop([&] { ATO4_READ_STATIC(s_); });
        if (!c.console.empty()) {
            EXPECT_EQ(trimmed_lines_of(console), c.console) << c.file;
        }
        if (*c.last_line) {
            const auto lst = listing_lines();
            ASSERT_GE(lst.size(), 2u);
            EXPECT_EQ(lst[lst.size() - 2], " File t.ato, line 2: ERROR READING OUTPUT CONTROL INPUT DATA:") << c.file;
            EXPECT_EQ(lst.back(), c.last_line) << c.file;
        }
    }
}

// ---------------------------------------------------------------- period input

TEST_F(AtoTest, RecordBIsClampedAndEchoed) {
    // Each value of record B here is out of range. DELT 50 comes down to the period length 30 and
    // is not held to TMAX. TMIN 5 lies above TMAX 2 and becomes 0.01 x 2 = 0.02. TSMULT 0.8 is
    // replaced by 1.5 and TSDIV 1.0 by 2.0. The layer code -1 in record A keeps the IOFLG values
    // already there.
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 1, 0, 0), record_b("50.0", "5.0", "2.0", "0.8", "1.0")}));
    ATO4_READ_STATIC(s_);
    mark_listing();
    period(1, 30.0f);
    EXPECT_EQ(listing_since_mark(), (std::vector<std::string>{
                                   BANNER,
                                   "0HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 0",
                                   " CELL-BY-CELL FLOW TERM FLAG = 0",
                                   "",
                                   "     INITIAL TIME STEP SIZE.........(DELT) =   30.00000",
                                   "     MINIMUM TIME STEP SIZE.........(TMIN) =  0.2000000E-01",
                                   "     MAXIMUM TIME STEP SIZE.........(TMAX) =   2.000000",
                                   "     MULTIPLIER FOR DELT..........(TSMULT) =     1.500",
                                   "     DIVIDER FOR DELT..............(TSDIV) =     2.000",
                                   "     NUMBER OF PRINT TIMES.........(NPRTS) =         0",
                                   "     PRINTING FREQUENCY............(NPSTP) =         0",
                                   "",
                                   " REUSING PREVIOUS STRESS PERIOD VALUES OF IOFLG",
                                   "0",
                               }));
    EXPECT_EQ(s_.DELT, 30.0);
    EXPECT_EQ(s_.TMIN, static_cast<double>(0.01f * 2.0f));  // 4-byte product
    EXPECT_EQ(s_.TSDIV, 2.0f);
    // The number of steps of a transient period is not known in advance, so NSTP gets a large
    // ceiling and the end of the period comes from IATOEND. The 0 read for NPSTP is likewise
    // replaced by a count so large that output by step count does not come into play.
    EXPECT_EQ(s_.NSTP, 1000000);
    EXPECT_EQ(s_.NPSTP, 1000000);
    // No print times: the period length is the one, and a first step that
    // reaches it within TMIN is the period's only, output step.
    EXPECT_EQ(print_times(), std::vector<double>{30.0});
    EXPECT_EQ(s_.PRINT_STEP_FLAG, 1);
    EXPECT_EQ(s_.IATOEND, 1);
    // The flag record keeps the output flags of the period: element 1 is IHDDFL, 2 is IBUDFL and 3
    // is ICBCFL. The step routines change the working flags from step to step and go back to this
    // record for the values of the period.
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(1), 1);
}

TEST_F(AtoTest, FirstStepIsCutToTheNextEvent) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("5.0", "0.1", "10.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    // Event times count in total time, not period time. The period starts at 100, so the event is
    // 2.5 away and the DELT of 5 is cut to that. It has to be set before period(), where the first
    // step is fixed.
    s_.NEXT_EVENT_TIME = 102.5;
    period(2, 30.0f, 0, 100.0);
    EXPECT_DOUBLE_EQ(s_.DELT, 2.5);
}

TEST_F(AtoTest, PrintTimesEndOnThePeriodLength) {
    struct Case {
        const char* delt;
        std::vector<const char*> times;
        std::vector<double> prepared;  // PRINT_TIMES(1..NPRTS) after the set-up
        double first_delt;
        int print_step_flag, next_index, iatoend;
        const char* shown;  // the times as printed
    };
    // PERLEN is 30 and TMIN 0.1 in each row. A time beyond the period, such as 35, is brought back
    // to 30 before the times are printed, and 29.95 then merges with it. A last time that is
    // already inside the period is printed as read and adjusted or followed by 30 afterwards, so
    // the shown text and the prepared table differ in those rows. In the last row the step of
    // 29.95 is stretched to 30, and with no print times read it sets IATOEND and leaves the index
    // at 1.
    const Case cases[] = {
        {"1.0", {"10.0", "20.0", "35.0"}, {10, 20, 30}, 1.0, 0, 1, 0, "   10.00       20.00       30.00"},
        {"1.0", {"10.0", "29.95", "35.0"}, {10, 30}, 1.0, 0, 1, 0, "   10.00       30.00"},
        // Appended period length; a last time within TMIN of it becomes it.
        {"1.0", {"10.0", "20.0"}, {10, 20, 30}, 1.0, 0, 1, 0, "   10.00       20.00"},
        {"1.0", {"10.0", "29.95"}, {10, 30}, 1.0, 0, 1, 0, "   10.00       29.95"},
        // A first step reaching the first print time ends on it.
        {"15.0", {"10.0", "20.0"}, {10, 20, 30}, 10.0, 1, 2, 0, "   10.00       20.00"},
        {"40.0", {"29.95"}, {30}, 30.0, 1, 2, 0, "   29.95"},
        {"10.0", {}, {30}, 10.0, 0, 1, 0, nullptr},
        {"29.95", {}, {30}, 30.0, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        restart_listing();
        std::string times;
        // Right-aligns each time in a field of ten columns, so "20.0" gets six blanks. The texts
        // must not be longer than ten characters, or the unsigned subtraction would wrap. With no
        // times the record is a blank line that is left unread, since NPRTS is 0.
        for (const char* t : c.times) times += std::string(10 - std::string(t).size(), ' ') + t;
        ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0),
                        record_b(c.delt, "0.1", "30.0", "2.0", "2.0", static_cast<int>(c.times.size())), times}));
        ATO4_READ_STATIC(s_);
        period(1, 30.0f);
        const std::string label = std::string(c.delt) + " / " + std::to_string(c.times.size());
        EXPECT_EQ(print_times(), c.prepared) << label;
        EXPECT_EQ(s_.DELT, c.first_delt) << label;
        EXPECT_EQ(s_.PRINT_STEP_FLAG, c.print_step_flag) << label;
        EXPECT_EQ(s_.NEXT_PRINT_TIME_INDEX, c.next_index) << label;
        EXPECT_EQ(s_.IATOEND, c.iatoend) << label;
        if (c.shown) {
            EXPECT_GE(find_block(listing_lines(), {"0PRINT TIMES OF STRESS PERIOD:", " ------------------------------",
                                                   c.shown, "0"}),
                      0)
                << label;
        }
    }
}

TEST_F(AtoTest, StepControlsAndPrintTimesThatCannotWorkStopTheRun) {
    struct Case {
        std::string record_b;
        std::string times;
        const char* message;
    };
    const Case cases[] = {
        {record_b("0.0", "0.1", "10.0", "2.0", "2.0"), "",
         " File t.ato, line 3: INITIAL TIME STEP SIZE (DELT) MUST BE GREATER THAN 0.0, IT IS  0.0000E+00"},
        {record_b("1.0", "0.0", "10.0", "2.0", "2.0"), "",
         " File t.ato, line 3: MINIMUM TIME STEP SIZE (TMIN) MUST BE GREATER THAN 0.0, IT IS  0.0000E+00"},
        {record_b("1.0", "0.1", "-1.0", "2.0", "2.0"), "",
         " File t.ato, line 3: MAXIMUM TIME STEP SIZE (TMAX) MUST BE GREATER THAN 0.0, IT IS -1.0000E+00"},
        {record_b("1.0", "0.1", "10.0", "2.0", "2.0", 10000), "",
         " File t.ato, line 3: NUMBER OF PRINT TIMES (NPRTS) =     10000 EXCEEDS THE LIMIT OF THE PRINT-TIME TABLE,  9999.  STOPPING!"},
        {record_b("1.0", "0.1", "10.0", "2.0", "2.0", 3), "       5.0      10.0       8.0",
         " File t.ato, line 4: PRINT TIMES MUST BE ABOVE 0 AND ASCENDING: PRINT TIME     3 =  8.0000E+00.  STOPPING!"},
        {record_b("1.0", "0.1", "10.0", "2.0", "2.0", 2), "       5.0       5.0",
         " File t.ato, line 4: PRINT TIMES MUST BE ABOVE 0 AND ASCENDING: PRINT TIME     2 =  5.0000E+00.  STOPPING!"},
        {record_b("1.0", "0.1", "10.0", "2.0", "2.0", 1), "       0.0",
         " File t.ato, line 4: PRINT TIMES MUST BE ABOVE 0 AND ASCENDING: PRINT TIME     1 =  0.0000E+00.  STOPPING!"},
    };
    for (const Case& c : cases) {
        restart_listing();
        ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), c.record_b, c.times}));
        ATO4_READ_STATIC(s_);
        expect_stop([&] { period(1, 30.0f); });
        const auto lst = listing_lines();
        ASSERT_FALSE(lst.empty());
        // The refusal names the record of the ATO file that holds the value.
        EXPECT_EQ(lst.back(), c.message);
    }
}

TEST_F(AtoTest, SteadyRecordResetsANegativeBudgetFlagAndAsksForFirstStepOutput) {
    // Layer code 0 means that one further record of four flags follows and is applied to all
    // layers. Without that record the next read would take its values from the wrong line.
    ato_file(lines({AtoHeader{}.text(), record_a(0, 1, -1, 0), record_b("1.0", "0.1", "1.0", "2.0", "2.0"),
                    "         1         0         0         0"}));
    ATO4_READ_STATIC(s_);
    mark_listing();
    period(1, 1.0f, 1);
    const auto lst = listing_since_mark();
    EXPECT_EQ(lst[1], "     SS FLOW SIMULATION, IBUDFL RESET FROM <0 TO 1");
    EXPECT_EQ(lst[2], "0HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 1");
    EXPECT_GE(find_block(lst, {"0OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:", "   HEAD    DRAWDOWN  HEAD  DRAWDOWN",
                               " PRINTOUT  PRINTOUT  SAVE    SAVE", " ----------------------------------",
                               "     1         0       0       0"}),
              0);
    EXPECT_EQ(s_.NSTP, 1);  // a steady flow-only period takes one step
    // DELT equals the period length here, which in a transient period gives 1. The steady period
    // gives 2 instead, the value that asks for output at the first step.
    EXPECT_EQ(s_.PRINT_STEP_FLAG, 2);
    // A column of IOFLG has NLAY + 3 rows, so one layer gives four values.
    EXPECT_EQ(column(1), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(AtoTest, PerPeriodSolverLimitsFallBackToTheSolverInput) {
    // IATOPCG = 1 makes the last two fields of record A count as MXITER and HCLOSE. The first
    // period gives 30, which is above the solver's own 20 from make_model, and a closure of 0.0;
    // both are refused and the solver's values stay. The second period gives 10 and 0.001, which
    // are taken. The solver's 20 is kept apart, because MXITER itself is overwritten by the 10.
    ato_file(lines({[] {
                        AtoHeader h;
                        h.iatopcg = 1;
                        return h.text();
                    }(),
                    record_a(-1, 0, 0, 0, 30, "0.0"), record_b("1.0", "0.1", "1.0", "2.0", "2.0"),
                    record_a(-1, 0, 0, 0, 10, "0.001"), record_b("1.0", "0.1", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    mark_listing();
    period(1, 10.0f);
    EXPECT_GE(find_block(listing_lines(), {" **INVALID ENTRY - USING ORIGINAL MXITER**",
                                           " **INVALID ENTRY - USING ORIGINAL HCLOSE**",
                                           "     MAXIMUM OUTER ITERATIONS          =   20",
                                           "     HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-01"}),
              0);
    EXPECT_EQ(s_.MXITER, 20);
    EXPECT_EQ(s_.HCLOSE, 0.01f);
    period(2, 10.0f);
    EXPECT_EQ(s_.MXITER, 10);
    EXPECT_EQ(s_.HCLOSE, 0.001f);
    EXPECT_EQ(s_.ATO_SAVED_MXITER, 20);  // kept from the first period
}

// A negative cell-by-cell flag: -200 asks for the nodal balance on the
// header's unit and saves nothing; any other -n saves the cell-by-cell flows
// with the flag n and opens unit n as the balance file, the balance left off.
TEST_F(AtoTest, NegativeBudgetFlagSelectsTheNodalBalanceFile) {
    struct Case {
        int balance_unit;  // of the header
        int icbcfl;        // of record A
        const char* message;  // nullptr: accepted
        int flag, icbcfl_after, unit_after;
    };
    const Case cases[] = {
        {45, -200, nullptr, 1, 0, 45},
        {0, -200,
         " File t.ato, line 2: ICBCFL = -200 ASKS FOR THE NODAL FLUX BALANCE, BUT THE HEADER OF THE ATO FILE GIVES NO UNIT FOR IT.  "
         "STOPPING!"},
        {0, -47, nullptr, 0, 47, 47},
        {0, -2, nullptr, 0, 2, 2},     // the compact form
        {45, -45, nullptr, 0, 45, 45},  // the header's file, already connected, stays; the balance is off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icbcfl);
        restart_listing();
        // The model is not rebuilt between cases, so the traces of the case before are removed
        // first: the listed units, the connections, the balance file and the flag. Otherwise the
        // checks that the unit is connected and that model.NFB exists could be met by an earlier
        // case. Units 2, 45 and 47 are those that the table can open.
        s_.UNITLIST.clear();
        for (int u : {2, 45, 47}) fio::close(u);
        std::filesystem::remove(dir_ / "model.NFB");
        s_.NODAL_BALANCE_FLAG = 0;
        AtoHeader h;
        h.balance_unit = c.balance_unit;
        ato_file(lines({h.text(), record_a(-1, 0, 0, c.icbcfl), record_b("1.0", "0.1", "1.0", "2.0", "2.0")}));
        ATO4_READ_STATIC(s_);
        if (!c.message) {
            period(1, 10.0f);
            EXPECT_EQ(s_.NODAL_BALANCE_FLAG, c.flag);
            EXPECT_EQ(s_.ICBCFL, c.icbcfl_after);
            EXPECT_EQ(s_.ATO_FLAG_RECORD()(3), c.icbcfl_after);
            EXPECT_EQ(s_.NODAL_BALANCE_UNIT, c.unit_after);
            EXPECT_TRUE(fio::is_connected(c.unit_after));
            EXPECT_EQ(s_.ALISTMB.size(), 2 * static_cast<std::size_t>(s_.TOTAL_NODE_COUNT));
            EXPECT_TRUE(std::filesystem::exists(dir_ / "model.NFB"));
            continue;
        }
        expect_stop([&] { period(1, 10.0f); });
        EXPECT_EQ(listing_lines().back(), c.message);
    }
}

TEST_F(AtoTest, KeywordBlocksMatchThePeriodAndTheStepCounterOfThePreviousPeriod) {
    // A block is read up to the next PERIOD line, which is taken as the heading of the block to
    // come. Record B of the current period therefore stands after that heading: the one below
    // "PERIOD 2 STEP 3" belongs to period 1, and the one below "PERIOD 9 STEP 9" to period 2.
    // Moving record B in front of the PERIOD line would make it part of the keyword block.
    ato_file(lines({"HEAD PRINT FORMAT 3", "PERIOD 1 STEP 0", "PRINT HEAD 1", "PRINT BUDGET",
                    "SAVE 'TRANSPORT BUDGET'", "SAVE 'CBC MASS FLUX'", "PERIOD 2 STEP 3",
                    record_b("1.0", "0.1", "1.0", "2.0", "2.0"), "SAVE BUDGET", "PERIOD 9 STEP 9",
                    record_b("1.0", "0.1", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    EXPECT_EQ(s_.OC_NEXT_PERIOD, 1);
    EXPECT_EQ(s_.OC_NEXT_STEP, 0);
    mark_listing();
    // A block is matched against KSTP as it stands when the period is read, before step() starts
    // it again at 1. That is 0 ahead of the first period and the last step number of the previous
    // period later on.
    s_.KSTP = 0;  // before the first period
    period(1, 10.0f);
    EXPECT_EQ(listing_since_mark(), (std::vector<std::string>{
                                   BANNER, "", " OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       0",
                                   "    PRINT HEAD FOR LAYERS:   1", "    PRINT BUDGET", "",
                                   "     INITIAL TIME STEP SIZE.........(DELT) =   1.000000",
                                   "     MINIMUM TIME STEP SIZE.........(TMIN) =  0.1000000",
                                   "     MAXIMUM TIME STEP SIZE.........(TMAX) =   1.000000",
                                   "     MULTIPLIER FOR DELT..........(TSMULT) =     2.000",
                                   "     DIVIDER FOR DELT..............(TSDIV) =     2.000",
                                   "     NUMBER OF PRINT TIMES.........(NPRTS) =         0",
                                   "     PRINTING FREQUENCY............(NPSTP) =         0", "", "0"}));
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(1), 1);
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(2), 1);
    // The two quoted SAVE lines set transport flags and leave the cell-by-cell flag alone; a plain
    // SAVE BUDGET sets it, as period 2 shows.
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(3), 0);
    EXPECT_EQ(s_.ATO_TRANSPORT_FLAGS, (std::array<int, 3>{0, 1, 1}));
    // "PRINT HEAD 1" names layer 1, so the three rows after the layer's own stay 0.
    EXPECT_EQ(column(1), (std::vector<int>{1, 0, 0, 0}));

    // Period 1 ended at step 8: the block for step 3 lies before it and is
    // applied with the order warning.
    mark_listing();
    s_.KSTP = 8;
    period(2, 10.0f);
    EXPECT_GE(find_block(listing_lines(), {" OUTPUT CONTROL STRESS PERIOD       2   TIME STEP       3",
                                           " MODEL STRESS PERIOD       2   TIME STEP       8",
                                           " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP", "",
                                           " OUTPUT CONTROL FOR STRESS PERIOD       2   TIME STEP       8",
                                           "    SAVE BUDGET"}),
              0);
    // A block does not add to the one before it. Period 2 asks only for SAVE BUDGET, so the head
    // and budget printing of period 1 is switched off again, in the flag record and in IOFLG.
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(1), 0);
    EXPECT_EQ(s_.ATO_FLAG_RECORD()(3), 1);
    EXPECT_EQ(column(1), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(AtoTest, KeywordBlockOfStepOneDoesNotMatchTheFirstPeriod) {
    // The driver's step counter is 0 when period 1 is read: the block is not
    // this period's, so record B is read from the block's own lines.
    ato_file(lines({"PERIOD 1 STEP 1", "PRINT HEAD", "PERIOD 2 STEP 0", record_b("1.0", "0.1", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    mark_listing();
    const std::string console = expect_stop([&] { period(1, 10.0f); });
    EXPECT_EQ(trimmed_lines_of(console),
              (std::vector<std::string>{" Error: In reading the input file", " File t.ato, line 2:", " PRINT HEAD",
                                        " The read needs 7 values, each in its own columns: value 1, columns 1-10, "
                                        "does not read; the line holds 2 words"}));
    EXPECT_EQ(listing_since_mark()[2], " NO OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       0");
}

TEST_F(AtoTest, LastBlockRunningToTheEndOfTheFileLeavesNoRecordB) {
    // No PERIOD line closes this block, so reading it uses up the file and the read of record B
    // that follows meets the end. A file with keyword blocks needs a further PERIOD line and
    // record B even after its last block.
    ato_file(lines({"PERIOD 1 STEP 0", "PRINT HEAD"}));
    ATO4_READ_STATIC(s_);
    const std::string console = expect_stop([&] { period(1, 10.0f); });
    EXPECT_EQ(trimmed_lines_of(console),
              (std::vector<std::string>{" Error: End of the file",
                                        " File t.ato ended after line 2, while reading a record of format (5F10.0,2I10)"}));
}

// ---------------------------------------------------------------- step lengths and output

TEST_F(AtoTest, NextStepGrowsKeepsOrShrinksByTheIterationCount) {
    struct Case {
        int iterations, limit, iss;
        const char* tmax;
        double tsmult;
    };
    // DELT is 1, so the factor is also the next length. With a limit of 20 the step grows by
    // TSMULT up to 6 iterations, is kept from 7 to 13 and is divided by TSDIV 4 from 14 on, giving
    // 0.25. With a limit of 1 the count does not matter and the step grows. The period of 1000 is
    // long enough that no landing changes the factor.
    const Case cases[] = {
        {6, 20, 0, "100.0", 2.0},   {7, 20, 0, "100.0", 1.0}, {13, 20, 0, "100.0", 1.0},
        {14, 20, 0, "100.0", 0.25}, {1, 1, 0, "100.0", 2.0},  {20, 1, 0, "100.0", 2.0},
        {14, 20, 1, "100.0", 2.0},  // a steady period always grows
        {6, 20, 0, "1.5", 1.5},     // capped by TMAX / DELT
    };
    for (const Case& c : cases) {
        restart_listing();
        ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("1.0", "0.1", c.tmax, "2.0", "4.0")}));
        ATO4_READ_STATIC(s_);
        period(1, 1000.0f, c.iss);
        step(c.iterations, c.limit);
        const std::string label = std::to_string(c.iterations) + " of " + std::to_string(c.limit);
        // TSMULT no longer holds the input value after a step. It is the factor by which the next
        // advance multiplies DELT, and DELTNEW is the length that results.
        EXPECT_DOUBLE_EQ(s_.TSMULT, c.tsmult) << label;
        EXPECT_DOUBLE_EQ(s_.DELTNEW, c.tsmult) << label;
        EXPECT_EQ(s_.IATOSTOP, 0) << label;
    }
}

TEST_F(AtoTest, StepsLandOnThePrintTimesAndEndThePeriodOnItsLength) {
    // PERLEN 30, print times 10 and 20, DELT 1, TSMULT 2, TMAX 8, every step
    // solved in 3 of 20 iterations. By hand: step lengths 1, 2, 4 (cut to
    // end on 10: 3), 6 (cut to end on 20: 4), 8 (cut to end on 30: 2).
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 1, 0, 0), record_b("1.0", "0.1", "8.0", "2.0", "2.0", 2),
                    "      10.0      20.0"}));
    ATO4_READ_STATIC(s_);
    period(1, 30.0f);
    std::vector<double> lengths, ends;
    std::vector<int> heads, budgets, output_steps;
    // DELT read after step() is still the length of the step just taken, as the new factor is
    // applied by the next advance. IATOEND is 0 while the last step is merely planned and becomes
    // 1 once that step has ended on 30. The count of 8 keeps the loop finite if it should stay 0.
    for (int k = 1; k <= 8 && s_.IATOEND == 0; ++k) {
        step(3);
        lengths.push_back(s_.DELT);
        ends.push_back(s_.PERTIM);
        heads.push_back(s_.IHDDFL);
        budgets.push_back(s_.IBUDFL);
        output_steps.push_back(s_.ATO_OUTPUT_STEP[0]);
    }
    // A cut step is the base for the next growth. From 7 the grown step of 8 would pass 10, so 3
    // is taken. Then 3 x 2 = 6 leads to 16, where 12 is held to TMAX 8 and would reach 24, so 4 is
    // taken to end on 20. Then 8 leads to 28, and 2 are left.
    const std::vector<double> want_lengths = {1, 2, 4, 3, 6, 4, 8, 2};
    const std::vector<double> want_ends = {1, 3, 7, 10, 16, 20, 28, 30};
    ASSERT_EQ(lengths.size(), want_lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The lengths come from products with factors such as 4/6, which have no exact binary
        // form, so they are compared within a tolerance.
        EXPECT_NEAR(lengths[i], want_lengths[i], 1e-12) << "step " << i + 1;
        EXPECT_NEAR(ends[i], want_ends[i], 1e-12) << "step " << i + 1;
    }
    EXPECT_EQ(heads, (std::vector<int>{0, 0, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));  // the last step's budget is forced
    EXPECT_EQ(output_steps, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1}));  // set at output steps, not cleared here
    EXPECT_EQ(s_.IATOEND, 1);
    // The time summary of every step that is not an output step.
    int summaries = 0;
    for (const auto& l : listing_lines())
        if (l.find("TIME SUMMARY AT END OF TIME STEP") != std::string::npos) ++summaries;
    // Eight steps less the three output steps 4, 6 and 8.
    EXPECT_EQ(summaries, 5);
}

TEST_F(AtoTest, LandingOnAPrintTimeOrAnEarlierEvent) {
    // After a first step of 1 (PERTIM 1, TOTIM 101) the grown step would be 2.
    struct Case {
        const char* print_time;
        double event;   // total time
        int idecoup;
        double tsmult;
        int print_step_flag;
    };
    const Case cases[] = {
        {"50.0", NO_NEXT_TIME, 0, 2.0, 0},
        {"3.05", NO_NEXT_TIME, 0, 2.05, 1},  // less than TMIN would be left: stretched onto it
        {"2.5", NO_NEXT_TIME, 0, 1.5, 1},    // overshot: shrunk onto it
        {"50.0", 102.5, 0, 1.5, 0},          // the event comes first
        {"50.0", 102.5, 1, 2.0, 0},          // not in decoupled runs
        {"3.05", 103.1, 0, 2.05, 1},         // the event is not earlier than the print time less TMIN
        {"50.0", 103.05, 0, 2.05, 0},        // stretched onto the event
    };
    for (const Case& c : cases) {
        restart_listing();
        ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("1.0", "0.1", "100.0", "2.0", "2.0", 1),
                        std::string(10 - std::string(c.print_time).size(), ' ') + c.print_time}));
        ATO4_READ_STATIC(s_);
        s_.IDECOUP = c.idecoup;
        // The event of the case before is cleared first, because period() also looks at
        // NEXT_EVENT_TIME when it fixes the first step. The event of this case is set after the
        // set-up, so that it acts on the second step alone.
        s_.NEXT_EVENT_TIME = NO_NEXT_TIME;
        period(1, 100.0f, 0, 100.0);
        s_.NEXT_EVENT_TIME = c.event;
        step(1);
        const std::string label = std::string(c.print_time) + " / " + std::to_string(c.event);
        EXPECT_NEAR(s_.TSMULT, c.tsmult, 1e-12) << label;
        EXPECT_EQ(s_.PRINT_STEP_FLAG, c.print_step_flag) << label;
        // The index moves on as soon as a step is aimed at a print time, not when that step has
        // been taken. An event is no print time and leaves it at 1.
        EXPECT_EQ(s_.NEXT_PRINT_TIME_INDEX, 1 + c.print_step_flag) << label;
    }
}

TEST_F(AtoTest, NegativeBudgetFlagPrintsEveryThatManyStepsAndAtOutputSteps) {
    // TSMULT 1.0 and TMAX 1.0 hold each step at length 1 in a period of 1000, so steps are counted
    // without any landing. The flag -3 turns the budget on with 1 at steps 3, 6 and 9.
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, -3, 0), record_b("1.0", "0.1", "1.0", "1.0", "2.0", 0, 4)}));
    ATO4_READ_STATIC(s_);
    period(1, 1000.0f);
    std::vector<int> budgets;
    for (int k = 1; k <= 9; ++k) {
        step(3);
        budgets.push_back(s_.IBUDFL);
    }
    // Steps 4 and 8 are output steps (NPSTP 4) that take the flag as read.
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 1, -3, 0, 1, 0, -3, 1}));
}

TEST_F(AtoTest, NonConvergedSteadyStepWritesItsOutputAndAShortNextStepStops) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 2), record_b("1.0", "0.1", "5.0", "2.0", "2.0"),
                    record_a(-1, 0, 0, 0), record_b("1.0", "0.5", "5.0", "2.0", "2.0", 1), "       1.3"}));
    ATO4_READ_STATIC(s_);
    period(1, 5.0f, 1);
    s_.CONVERGED_FLAG = 0;
    step(20);
    // Record A gave 0, 0 and 2. A step that has not converged prints heads and budget even though
    // neither was asked for, and the cell-by-cell output that was asked for is turned off.
    EXPECT_EQ((std::vector<int>{s_.IHDDFL, s_.IBUDFL, s_.ICBCFL}), (std::vector<int>{1, 1, 0}));
    // After a first step of 1 the next one shrinks to 0.5 and, ending within
    // TMIN of the print time 1.3, is set to end on it: 0.3, below TMIN 0.5.
    s_.CONVERGED_FLAG = 1;
    period(2, 5.0f, 0, 5.0);
    // With 15 of 20 iterations the step is in the shrinking range, which gives 1 / 2 = 0.5 before
    // the landing on the print time.
    step(15);
    EXPECT_NEAR(s_.DELTNEW, 0.3, 1e-6);
    EXPECT_EQ(s_.IATOSTOP, 1);
}

// ---------------------------------------------------------------- failed steps and the stop

TEST_F(AtoTest, FailedStepIsCutToAFifthFromTheStartOfTheStep) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 3, 2, 1), record_b("1.0", "0.05", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    // Set after the header is read, since the header carries its own IHEDUN, 0 here, and would
    // overwrite it.
    s_.IHEDUN = 50;
    period(1, 10.0f, 0, 4.0);
    // The step is advanced by hand and not with step(), which would go on to choose the next
    // length. A retry belongs between the advance and that choice, while the clock still stands at
    // the end of the failed step.
    s_.KSTP = 1;
    s_.HNEW().set(2, 7.0);
    BAS5_ADVANCE(s_);            // HOLD := HNEW; DELT 1, PERTIM 1, TOTIM 5
    s_.HNEW().set(2, -99.0);     // the failed attempt's heads
    mark_listing();
    ATO4_RETRY_STEP(s_);
    const auto lst = listing_since_mark();
    EXPECT_EQ(lst.front(), "0          ---- FAILED TO CONVERGE FOR DELT =   1.000     IN TIME STEP        1 OF STRESS "
                           "PERIOD       1----");
    EXPECT_GE(find_block(lst, {"0          ---- NEW DELT OF  0.2000     WILL BE USED IN TIME STEP        1 OF STRESS "
                               "PERIOD       1----",
                               "", "0"}),
              0);
    // The cut divides by 5, not by the TSDIV of 2.0. The clock goes back by the failed length and
    // forward by the new one: PERTIM 1 - 1 + 0.2 and TOTIM 5 - 1 + 0.2. The heads come back from
    // HOLD, which the advance filled, so a retry without that advance would restore older heads.
    EXPECT_DOUBLE_EQ(s_.DELT, 0.2);
    EXPECT_DOUBLE_EQ(s_.PERTIM, 0.2);
    EXPECT_DOUBLE_EQ(s_.TOTIM, 4.2);
    EXPECT_EQ(s_.HNEW().get(2), 7.0);
    EXPECT_EQ(s_.IATOSTOP, 0);

    // The second cut would be 0.04, below TMIN 0.05: the step stops as it is.
    mark_listing();
    ATO4_RETRY_STEP(s_);
    EXPECT_EQ(s_.IATOSTOP, 1);
    // DELTNEW carries the refused length for the message of the stop, while DELT and the clock
    // keep those of the last attempt.
    EXPECT_DOUBLE_EQ(s_.DELTNEW, 0.2 / 5.0);
    EXPECT_DOUBLE_EQ(s_.DELT, 0.2);
    EXPECT_DOUBLE_EQ(s_.PERTIM, 0.2);
    ATO4_STOP_BELOW_TMIN(s_);
    const auto stop_lines = listing_since_mark();
    EXPECT_EQ(std::vector<std::string>(stop_lines.end() - 2, stop_lines.end()),
              (std::vector<std::string>{"0          NEW DELT=  0.4000E-01     TMIN=  0.5000E-01",
                                        "0          ****DELT IS LESS THAN TMIN -- STOPPED IN TIME STEP        1 OF "
                                        "STRESS PERIOD       1****"}));
    for (const auto& l : stop_lines) EXPECT_EQ(l.find("NEW DELT OF"), std::string::npos);
    // The final flags come from the flag record, not from the working flags. IHDDFL was read as 3
    // and becomes 1, as anything but 0 does, while IBUDFL 2 and ICBCFL 1 are taken as read.
    EXPECT_EQ((std::vector<int>{s_.IHDDFL, s_.IBUDFL, s_.ICBCFL}), (std::vector<int>{1, 2, 1}));
}

TEST_F(AtoTest, CutWithASmallerMinimumGoesOn) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("1.0", "0.01", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    period(1, 10.0f);
    s_.KSTP = 1;
    BAS5_ADVANCE(s_);
    ATO4_RETRY_STEP(s_);
    ATO4_RETRY_STEP(s_);
    EXPECT_EQ(s_.IATOSTOP, 0);
    // Written as two divisions, as the two cuts make them: 1 to 0.2 to 0.04, still above TMIN
    // 0.01. PERTIM is reached by taking away and adding lengths, so it gets a small tolerance
    // instead.
    EXPECT_DOUBLE_EQ(s_.DELT, 1.0 / 5.0 / 5.0);
    EXPECT_NEAR(s_.PERTIM, 0.04, 1e-15);
    EXPECT_EQ(listing_lines()[listing_lines().size() - 3],
              "0          ---- NEW DELT OF  0.4000E-01 WILL BE USED IN TIME STEP        1 OF STRESS PERIOD       1----");
}

TEST_F(AtoTest, CutOfAStepAimedAtAPrintTimeStepsTheBookkeepingBack) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("1.0", "0.01", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    period(1, 10.0f);
    // Puts the model in the state of a step aimed at print time 2: the flag is set and the index
    // already points to 3. The shortened step no longer reaches that time, so the index must go
    // back to 2, or print time 2 would be skipped, and the period must not count as ended.
    s_.KSTP = 3;
    s_.DELT = 1.0;
    s_.PRINT_STEP_FLAG = 1;
    s_.NEXT_PRINT_TIME_INDEX = 3;
    s_.IATOEND = 1;
    ATO4_RETRY_STEP(s_);
    EXPECT_EQ(s_.PRINT_STEP_FLAG, 0);
    EXPECT_EQ(s_.NEXT_PRINT_TIME_INDEX, 2);
    EXPECT_EQ(s_.IATOEND, 0);
}

TEST_F(AtoTest, CutRestoresSaturationsInterceptionStructuresAndTheSubstepClock) {
    ato_file(lines({AtoHeader{}.text(), record_a(-1, 0, 0, 0), record_b("1.0", "0.01", "1.0", "2.0", "2.0")}));
    ATO4_READ_STATIC(s_);
    period(1, 10.0f, 0, 2.0);
    s_.KSTP = 1;
    BAS5_ADVANCE(s_);   // PERTIM 1, TOTIM 3
    s_.SATURATION_FLAG = 1;
    for (int i = 1; i <= 3; ++i) {
        s_.SATURATION_OLD().set(i, 0.5);
        s_.SATURATION().set(i, 0.9);
    }
    std::vector<float> storage = {1.0f, 2.0f}, storage_new = {8.0f, 9.0f};
    std::vector<double> state_start = {1.0, 0.0}, state = {0.0, 1.0};
    SubstepClock clock;
    clock.factor = 1.7f;
    clock.kept_length = 0.1f;
    s_.IDECOUP = 1;
    // Each pair gives the values to restore first and those of the step start second; the order
    // matters, as the first is overwritten from the second. The call changes the vectors
    // themselves, so they must outlive it.
    RetryRestores restores{storage_new, storage, state, state_start, &clock};
    ATO4_RETRY_STEP(s_, restores);
    EXPECT_EQ(s_.SATURATION().get(2), 0.5);
    EXPECT_EQ(storage_new, storage);
    EXPECT_EQ(state, state_start);
    // The advance left PERTIM 1 and TOTIM 3. Less the failed length of 1, that gives the start at
    // 0 and 2. The substep clock goes back there, while the main clock goes on to the end of the
    // shortened step.
    EXPECT_EQ(clock.period_time, 0.0f);   // the step start
    EXPECT_EQ(clock.total_time, 2.0f);
    EXPECT_EQ(clock.factor, 1.0f);
    EXPECT_EQ(clock.delt, 0.1f);          // the smaller of the cut 0.2 and the kept length
}

TEST_F(AtoTest, StopBelowMinimumSetsTheFinalOutputFromTheFlagRecord) {
    struct Case {
        int code;
        std::vector<int> columns;   // IOFLG columns 1..4 of every row
    };
    // The columns are head print, drawdown print, head save and drawdown save. Code 1 selects
    // heads, 2 drawdowns and 3 both. Heads are also saved because IHEDUN is 50, while the drawdown
    // save column stays 0 even for codes 2 and 3 because its unit is 0.
    const Case cases[] = {{0, {0, 0, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {0, 1, 0, 0}}, {3, {1, 1, 1, 0}}};
    for (const Case& c : cases) {
        // The flags all start at 1, so each 0 expected below must have been written by the stop
        // routine. No file is read here; the flag record is filled directly.
        for (int col = 1; col <= 4; ++col)
            for (int row = 1; row <= 4; ++row) s_.ioflg(row, col) = 1;
        s_.IHEDUN = 50;
        s_.DRAWDOWN_SAVE_UNIT = 0;
        s_.ATO_FLAG_RECORD()(1) = c.code;
        s_.ATO_FLAG_RECORD()(2) = 1;
        s_.ATO_FLAG_RECORD()(3) = 2;
        ATO4_STOP_BELOW_TMIN(s_);
        EXPECT_EQ(s_.IHDDFL, c.code != 0 ? 1 : 0) << c.code;
        EXPECT_EQ(s_.IBUDFL, 1);
        EXPECT_EQ(s_.ICBCFL, 2);
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(column(col), std::vector<int>(4, c.columns[col - 1])) << c.code << " column " << col;
    }
}

}  // namespace
}  // namespace pelorin::test
