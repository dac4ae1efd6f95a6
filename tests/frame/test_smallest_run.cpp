// The smallest run through the whole frame, with the fixed-term flow
// stand-in (constant-head flow 5 in and out) and the scripted solver
// (heads 10, 5, 0; converged in the second iteration): what the frame
// writes on the listing, the console and the binary files.
#include <gtest/gtest.h>

#include "../basic/model_files.hpp"
#include "frame_model.hpp"
#include "support/minimal_run.hpp"

namespace pelorin {
namespace {

using test::FrameModel;
using test::has_blocks_in_order;
using test::joined;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::vector<std::string>& BUDGET_TABLE = test::minimal_run_budget_table();

TEST(SmallestRun, ListingOfThePeriodTheStepAndTheEnd) {
    FrameModel m;
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    const std::string banner = " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1";
    const std::string time_row = "  86400.00      1440.000      24.00000      1.000000     2.7378509E-03";
    EXPECT_TRUE(has_blocks_in_order(
        lst,
        {
            // 61 elements of the basic model + 20 of the solver's change tables + 11.
            {"!!!X ARRAY Allocated for         92 Elements", "!!!RX AND IR ARRAYS Allocated for         22 Elements"},
            {"", banner, blanks(10) + "*** CURRENT STRESS PERIOD IS STEADY-STATE ***",
             "1" + blanks(51) + "STRESS PERIOD NO.       1, LENGTH =   1.000000", blanks(52) + std::string(46, '-'), "",
             blanks(52) + "NUMBER OF TIME STEPS =       1", "", blanks(53) + "MULTIPLIER FOR DELT =     1.000", "",
             blanks(50) + "INITIAL TIME STEP SIZE =   1.000000"},
            {"0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22", "",
             " OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       1", "    PRINT HEAD FOR ALL LAYERS",
             "    SAVE HEAD FOR ALL LAYERS", "    PRINT BUDGET", "    SAVE BUDGET",
             " UBUDSV SAVING \"   CONSTANT HEAD\" ON UNIT    51 AT TIME STEP     1, STRESS PERIOD     1", "1",
             "              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1",
             "  " + std::string(82, '-'), "", "               1           2           3", " " + std::string(39, '.'),
             "      1    10.00       5.000       0.000", "",
             " HEAD WILL BE SAVED ON UNIT  50 AT END OF TIME STEP         1, STRESS PERIOD       1"},
            BUDGET_TABLE,
            {"", blanks(15) + "%%%%%%%% STEADY STATE FLOW %%%%%%%%", "", "", "", "",
             blanks(10) + "TIME SUMMARY AT END OF TIME STEP         1 IN STRESS PERIOD         1",
             blanks(19) + " SECONDS       MINUTES        HOURS" + blanks(9) + "DAYS          YEARS",
             blanks(20) + std::string(67, '-'), "   TIME STEP LENGTH" + time_row,
             " STRESS PERIOD TIME" + time_row, "         TOTAL TIME" + time_row, "1", "", ""},
            {"", "", blanks(20) + "********** END OF SIMULATION **********"},
        }))
        << joined(lst);
    EXPECT_EQ(m.stamp(), std::vector<std::string>{"    1  Run completed successfully"});
    // The flow is formulated and solved twice, its budget taken once.
    EXPECT_EQ(m.traced("BCF4_FORMULATE").size(), 2u);
    EXPECT_EQ(m.traced("SIP_SOLVE").size(), 2u);
    EXPECT_EQ(m.traced("BCF4_BUDGET"), std::vector<std::string>{"BCF4_BUDGET KPER=1 KSTP=1 ICBCFL=1"});
}

TEST(SmallestRun, ConsoleShowsTheHeaderOnceAndNoIterationReportOnTheSipPath) {
    FrameModel m;
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto console = test::trimmed_lines_of(r.console);
    EXPECT_TRUE(has_blocks_in_order(
        console, {{" Allocating array space, please wait....."},
                  {" ... SIMULATION BEGINS ...", "", "", "STRESS PERIOD =      1           TIME LENGTH = 1.000000E+00",
                   "", " MAXIMUM NUMBER OF FLOW ITERATIONS =            5", "",
                   " TIME STEP     TIME STEP      STRESS PERIOD",
                   "  NUMBER          SIZE            TIME          TOTAL TIME",
                   "      1       1.000000E+00     0.000000E+00    0.000000E+00", "", ""},
                  {"", "", blanks(20) + "********** END OF SIMULATION **********"}}))
        << r.console;
    EXPECT_EQ(test::count_blocks(console, {" TIME STEP     TIME STEP      STRESS PERIOD"}), 1) << r.console;
    EXPECT_EQ(r.console.find("Flow Iter"), std::string::npos) << r.console;
}

TEST(SmallestRun, HeadRecordsRawAndFramedAndTimeMarkers) {
    const std::vector<unsigned char> header = {
        0x01, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,  // KSTP, KPER, PERTIM, TOTIM
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'H', 'E', 'A', 'D',
        0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0};                       // NCOL, NROW, layer
    const std::vector<unsigned char> heads = {0, 0, 0x20, 0x41, 0, 0, 0xA0, 0x40, 0, 0, 0, 0};  // 10, 5, 0
    const std::vector<unsigned char> marker_44 = {0x2C, 0, 0, 0}, marker_12 = {0x0C, 0, 0, 0};
    auto join = [](std::vector<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    {
        FrameModel m;
        ASSERT_EQ(m.run("3").exit_status, 0);
        EXPECT_EQ(m.bytes("t.hds"), join({header, heads}));
        EXPECT_FALSE(std::filesystem::exists(m.dir / "t.mph"));
    }
    {
        FrameModel m;
        m.basic_file("         1         1         3         1         4         0         0         1",
                     {"       1.0         1       1.0        SS         0"});
        ASSERT_EQ(m.run("4").exit_status, 0);
        EXPECT_EQ(m.bytes("t.hds"), join({marker_44, header, marker_44, marker_12, heads, marker_12}));
        // One record at the start of the steady step (after the clock advance)
        // and one with the step's printed output: KSTP 1, KPER 1, PERTIM 1.0.
        const std::vector<unsigned char> record = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
        EXPECT_EQ(m.bytes("t.mph"), join({record, record}));
    }
}

// A save file that output control opens itself (not named in the name file)
// is complete after the normal end, like the data files of the name file.
TEST(SmallestRun, FilesOpenedDuringTheRunAreCompleteAtItsEnd) {
    FrameModel m;
    m.write("t.oc", "HEAD PRINT FORMAT 12\nHEAD SAVE UNIT 60\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET\n");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(std::filesystem::file_size(m.dir / "t.HDS"), 56u);
    EXPECT_EQ(std::filesystem::file_size(m.dir / "t.cbc"), 56u);  // 44-byte header + 3 values
    EXPECT_EQ(std::filesystem::file_size(m.dir / "t.hds"), 0u);
}

// The per-iteration console report belongs to the DE4 path (and the sparse
// solvers): one step summary per iteration.
TEST(SmallestRun, DirectSolverPathReportsEveryIteration) {
    FrameModel m;
    m.write("t.nam", test::lines_text({"LIST 6 t.lst", "BAS 1 t.bas", "BCF 11 t.bcf", "DE4 19 t.de4",
                                       "OC 22 t.oc", "DATA(BINARY) 50 t.hds", "DATA(BINARY) 51 t.cbc"}));
    m.write("t.de4", "5\n1.5 1 1 2 0\n-0.25 1 1 2 1\n");
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto console = test::trimmed_lines_of(r.console);
    EXPECT_EQ(test::count_blocks(console, {" Flow Iter      Max Head"}), 2) << r.console;
    EXPECT_TRUE(has_blocks_in_order(
        console, {{" Flow Iter      Max Head", "  Number         Change        Layer    Row    Column",
                   "      1       1.500000E+00       1       1        2"},
                  {" Flow Iter      Max Head", "  Number         Change        Layer    Row    Column",
                   "      2      -2.500000E-01       1       1        2"}}))
        << r.console;
    EXPECT_EQ(m.traced("DE4_SOLVE").size(), 2u);
}

}  // namespace
}  // namespace pelorin
