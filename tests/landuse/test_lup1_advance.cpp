// The land-use advance: the window of three fraction records over a
// sequence of step ends, the fractions in force by the interpolation mode,
// the update tag, the next-change time, the cyclic entries, the fraction
// check and the stops of bad records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "landuse/lup1_fixture.hpp"

namespace pelorin::test {
namespace test_lup1_advance_test {

// Two land-use types, no property updated: the advance only keeps the
// window and builds the fractions in force (p.FLUCND).
std::string two_types(int ithtlup = 0, int ilupchng = 0) {
    // All nine update codes are zero, so no property table follows the options and a caller can
    // append the fraction records directly. The seventh code is the one for the leaf area index,
    // which the cyclic cases below set to 2 or 3.
    return lup_options(2, 0, ithtlup, ilupchng, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
}
// A time record whose type-2 fraction is f (type 1 takes the rest).
std::string at(const std::string& time, int intp, int nstp, double f) {
    // Both numbers go through std::to_string, which writes six decimals: f = 0.4 gives "0.600000"
    // and "0.400000". The pair adds up to 1, so these records stay within the tolerance of the
    // fraction check.
    return time_record(time, intp, nstp, {std::to_string(1.0 - f), std::to_string(f)});
}

// One attempt at a time step. Two calls in a row with the same kper and kstp stand for a repeated
// step, as {60, 1, 2} followed by {45, 1, 2}.
struct Call {
    double totim;
    int kper = 1;
    int kstp = 1;
    int restart = 0;   // RESTART_READ_FLAG of the step
};

struct AdvanceCase {
    const char* what;
    std::string records;
    int ithtlup;
    int ilupchng;
    double tmin;
    std::vector<Call> calls;
    // After the last call:
    float type2;              // fraction of type 2 in force
    double current_time;      // header of slot 1 (period mode: the period)
    double next_time;         // header of slot 2
    const char* tag;          // the summary line's tag
    int unit_after;           // IUNIT(42)
};

using LupAdvance = LandUseFixture;

// Each case runs all its calls on one model and looks only at the state after the last, so the
// earlier calls serve to move the window to where the case needs it.
TEST_F(LupAdvance, WindowAndFractionsOverStepSequences) {
    const std::string three = at("0.", 0, 1, 0.0) + at("100.", 0, 1, 1.0) + at("200.", 0, 1, 0.5);
    // Worked values, for type 2. At 125 between 100 (1.0) and 200 (0.5): 1 - 0.25 x 0.5 = 0.875.
    // Four steps over 0 to 100: 60 lies in the third, which starts at 50, hence 0.5. The repeated
    // step to 45 lies before the current record at 50, so it uses the interval 0 to 50: 45 / 50 =
    // 0.9, while the headers stay at 50 and 100. Restart at 55: 1 - 5 / 50 = 0.9. Period 2 between
    // periods 1 and 3: 0.5, whatever the time 10 says.
    const AdvanceCase cases[] = {
        {"a quarter of the way at 25", three, 0, 0, 0.0, {{25}}, 0.25f, 0, 100, " 1ST,LINR,", LUP_FILE_UNIT},
        {"a first step ending at 150 holds the second record", three, 0, 0, 0.0, {{150}}, 1.0f, 0, 100, " 1ST,LINR,",
         LUP_FILE_UNIT},
        {"a next record exactly at the step end is not yet in force", three, 0, 0, 0.0, {{50}, {100, 1, 2}}, 1.0f, 0,
         100, "    ,LINR,", LUP_FILE_UNIT},
        {"a next record within TMIN before the step end is not yet in force", three, 0, 0, 1.0,
         {{50}, {100.5, 1, 2}}, 1.0f, 0, 100, "    ,LINR,", LUP_FILE_UNIT},
        {"it comes into force at the following step", three, 0, 0, 1.0, {{50}, {100.5, 1, 2}, {125, 1, 3}}, 0.875f,
         100, 200, " NEW,LINR,", LUP_FILE_UNIT},
        {"records at 0, 10, 20, 30 and steps of 25: one record per call",
         at("0.", 0, 1, 0.0) + at("10.", 0, 1, 0.1) + at("20.", 0, 1, 0.2) + at("30.", 0, 1, 0.3), 0, 0, 0.0,
         {{25}, {50, 1, 2}}, 0.2f, 10, 20, " NEW,LINR,", LUP_FILE_UNIT},
        {"step-wise in 4 steps: at 60 the fractions of 50",
         at("0.", 1, 4, 0.0) + at("100.", 1, 4, 1.0) + at("200.", 1, 4, 1.0), 0, 0, 0.0,
         {{20}, {40, 1, 2}, {60, 1, 3}}, 0.5f, 0, 100, "    ,STEP,", LUP_FILE_UNIT},
        {"a record applied once switches the package off", at("0.", -1, 1, 0.4), 0, 0, 0.0, {{10}}, 0.4f, 0, 0,
         " 1ST,    ,", 0},
        {"a repeated shorter step ending before the current record takes the previous interval",
         at("0.", 0, 1, 0.0) + at("50.", 0, 1, 1.0) + at("100.", 0, 1, 0.0), 0, 0, 0.0, {{25}, {60, 1, 2}, {45, 1, 2}},
         0.9f, 50, 100, "    ,LINR,PREV", LUP_FILE_UNIT},
        {"a restart at 55 reads forward without the first-record tests, once per step",
         at("5.", 0, 1, 0.0) + at("50.", 0, 1, 1.0) + at("100.", 0, 1, 0.0), 0, 0, 0.0,
         {{55, 1, 3, 1}, {55, 1, 3, 1}}, 0.9f, 50, 100, "    ,LINR,", LUP_FILE_UNIT},
        {"two records at one time: the later applies", at("0.", 0, 1, 0.0) + at("0.", 0, 1, 0.7) + at("9.", 0, 1, 0.0),
         0, 0, 0.0, {{5}}, 0.7f, 0, 0, " 1ST,LINR,", LUP_FILE_UNIT},
        {"period mode: linear at the period number",
         period_record(1, 0, 1, {"1.0", "0.0"}) + period_record(3, 0, 1, {"0.0", "1.0"}) +
             period_record(5, 0, 1, {"0.0", "1.0"}),
         0, 1, 0.0, {{1, 1, 1}, {10, 2, 1}}, 0.5f, 1, 3, "    ,LINR,", LUP_FILE_UNIT},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case: the window, the listing and the unit number would otherwise
        // carry over from the case before.
        fresh();
        define_and_read(two_types(c.ithtlup, c.ilupchng) + c.records);
        s.TMIN = c.tmin;
        for (const Call& call : c.calls) {
            // Set before every call, so the flag of one call does not leak into the next; a first
            // record at time 5 is accepted only because its call carries the restart flag.
            s.RESTART_READ_FLAG = call.restart;
            advance(call.totim, call.kper, call.kstp);
        }
        EXPECT_NEAR(fraction(2), c.type2, 1e-6f);
        // A record gives one value per land-use type, so the fraction must be the same at this
        // place as at the first.
        EXPECT_NEAR(fraction(2, 4), c.type2, 1e-6f);
        // Slots 1 and 2 bound the interval in force. The one-record case with INTP -1 has no
        // second record, and both headers are expected to read 0.
        EXPECT_DOUBLE_EQ(p.slot[0].time, c.current_time);
        EXPECT_DOUBLE_EQ(p.slot[1].time, c.next_time);
        const std::vector<std::string> summaries = listing_lines_with("** ALL LAND USE PARAMATERS UPDATED **");
        // back() on an empty vector is undefined, so the case must end here when no summary was
        // written. The last summary belongs to the last call.
        ASSERT_FALSE(summaries.empty());
        EXPECT_EQ(summaries.back(), rtrim(std::string("** ALL LAND USE PARAMATERS UPDATED **") + c.tag));
        EXPECT_EQ(s.iunit(slots::LUP), c.unit_after);
    }
}

TEST_F(LupAdvance, NextChangeTimeAndTheReadMessage) {
    define_and_read(two_types(1) + at("0.", 0, 1, 0.0) + at("100.", 0, 1, 1.0) + at("200.", 0, 1, 1.0));
    advance(25);
    EXPECT_DOUBLE_EQ(s.LUP_NEXT_TIME, 100.0);
    // At 125 the record at 100 has become the current one, so the next change moves on to the
    // third record at 200.
    advance(125, 1, 2);
    EXPECT_DOUBLE_EQ(s.LUP_NEXT_TIME, 200.0);
    const std::vector<std::string> lines = listing();
    const std::vector<std::string> message = {
        "          *** READING NEXT LAND USE FRACTIONS***",
        "    TIME =     100.000",
        "    LINEAR INTERPOLATION WILL BE USED INTP =   0",
    };
    // The three lines must stand next to each other and in this order, but may be anywhere in the
    // listing.
    auto found = std::search(lines.begin(), lines.end(), message.begin(), message.end());
    EXPECT_NE(found, lines.end());
    // Without ITHTLUP the next time stays as it was.
    fresh();
    define_and_read(two_types(0) + at("0.", 0, 1, 0.0) + at("100.", 0, 1, 1.0));
    // An arbitrary value that no record holds: had the advance written the next time, 100 would
    // stand here.
    s.LUP_NEXT_TIME = 7.0;
    advance(25);
    EXPECT_DOUBLE_EQ(s.LUP_NEXT_TIME, 7.0);
}

TEST_F(LupAdvance, CyclicEntryByTimeAndByPeriod) {
    struct Case {
        int code;
        const char* entries;
        double totim;
        int kper;
        int entry;
    };
    // By time, the last entry is the length of the cycle: 400 - 365 = 35 lies within the first 90,
    // entry 1, and 200 lies between 180 and 270, entry 3. By period, 14 - 12 = 2 falls in entry 1,
    // and 24 is the end of the second cycle and counts as 12, entry 3, not as 0.
    const Case cases[] = {
        {2, "90. 180. 270. 365.", 400.0, 1, 1},
        {2, "90. 180. 270. 365.", 200.0, 1, 3},
        {3, "3 6 12", 1.0, 14, 1},
        {3, "3 6 12", 1.0, 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entries) + " at " + std::to_string(c.totim) + ", period " + std::to_string(c.kper));
        fresh();
        s.iunit(slots::IPT) = 31;
        const int n = c.code == 2 ? 4 : 3;
        std::string lai_rows = c.code == 2 ? "1. 2. 3. 4.\n5. 6. 7. 8.\n" : "1. 2. 3.\n5. 6. 7.\n";
        targets.interception = &ipt;
        // The count of entries comes first, then the entries, then one row of leaf area indices
        // per type. The second fraction record at 1000 lies beyond every tested time, so the first
        // interval stays in force.
        define_and_read(lup_options(2, 0, 0, 0, {0, 0, 0, 0, 0, 0, c.code, 0, 0}, {0}) + fixed_fields({std::to_string(n)}) +
                        c.entries + "\n" + lai_rows + at("0.", 0, 1, 0.0) + at("1000.", 0, 1, 0.0));
        advance(0.5);                  // the first step reads the two records
        advance(c.totim, c.kper, 2);   // a later step: the advance test reads nothing
        EXPECT_EQ(p.ICYLUP, c.entry);
        // The rows start at 1 and 5 and rise by 1, so type 1 must have the entry number itself and
        // type 2 the entry number plus 4; a wrong column or a swapped row would show.
        EXPECT_DOUBLE_EQ(p.VALLUI[0], c.entry + 0.0);
        EXPECT_DOUBLE_EQ(p.VALLUI[1], c.entry + 4.0);
    }
}

TEST_F(LupAdvance, FractionCheckReportsColumnsOffByMoreThanAThousandth) {
    const std::string first = "     ***WARNING - SUM OF FRACTIONS NOT EQUAL TO 1.0 AT TIME= " + std::string(10, ' ') + "0.000";
    struct Case {
        const char* what;
        // The columns run along the rows of a grid of two by two: the third value is row 2, column
        // 1.
        std::vector<float> type1, type2;   // four columns
        std::vector<std::int32_t> activity;
        std::vector<std::string> lines;    // the last one: the start of the maximum-error line
        const char* error_place;
        double error;                      // the largest |1 - sum|, in D15.6 form after the start
    };
    // In the third case column 1 adds up to 1.002, an error of 0.002, and column 3 to 0.99, an
    // error of 0.01. The first line therefore names the first bad column, and the last line the
    // place of the larger error.
    const Case cases[] = {
        {"0.9995 and 1.0005 pass", {0.5f, 0.5f, 1.0f, 0.0f}, {0.4995f, 0.5005f, 0.0f, 1.0f}, {1, 1, 1, 1}, {}, "", 0.0},
        {"0.998 is reported",
         {1.0f, 0.5f, 1.0f, 0.0f},
         {0.0f, 0.498f, 0.0f, 1.0f},
         {1, 1, 1, 1},
         {first + " ON ROW=     1 COLUMN=     2",
          "     ***WARNING - TOTAL OF      1 CELLS WHERE SUM OF FRACTIONS NOT EQUAL TO 1.0", "MAXIMUM ERROR "},
         " ON ROW=     1 COLUMN=     2", 0.002},
        {"1.002 and 0.99: the first bad column, the count and the largest error",
         {0.5f, 1.0f, 0.5f, 0.0f},
         {0.502f, 0.0f, 0.49f, 1.0f},
         {1, 1, 1, 1},
         {first + " ON ROW=     1 COLUMN=     1",
          "     ***WARNING - TOTAL OF      2 CELLS WHERE SUM OF FRACTIONS NOT EQUAL TO 1.0", "MAXIMUM ERROR "},
         " ON ROW=     2 COLUMN=     1", 0.01},
        {"an inactive column is never reported", {0.5f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0, 1, 1, 1}, {},
         "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        std::vector<float> fractions = c.type1;
        // The check takes one array with all columns of type 1 followed by all columns of type 2.
        fractions.insert(fractions.end(), c.type2.begin(), c.type2.end());
        // The default header supplies the time 0.000 that the expected first line shows.
        LUP1_CHECK_FRACTIONS(s, fractions, 2, c.activity, LandUseRecordHeader{}, 0);
        const std::vector<std::string> lines = listing();
        // Fatal on purpose: the indices 0 to 2 below are valid only when the listing has the three
        // expected lines.
        ASSERT_EQ(lines.size(), c.lines.size());
        if (lines.empty()) continue;
        EXPECT_EQ(lines[0], c.lines[0]);
        EXPECT_EQ(lines[1], c.lines[1]);
        EXPECT_EQ(lines[2].rfind(c.lines[2], 0), 0u) << lines[2];
        EXPECT_TRUE(lines[2].ends_with(c.error_place)) << lines[2];
        // "MAXIMUM ERROR " is 14 characters long and the number fills the next 15. In D15.6 form
        // 0.002 reads "   0.200000D-02", with the D at index 11; atof does not know that letter,
        // so it becomes an E.
        std::string number = lines[2].substr(14, 15);
        EXPECT_EQ(number[11], 'D') << number;
        number[11] = 'E';
        EXPECT_NEAR(std::atof(number.c_str()), c.error, 1e-7) << lines[2];
    }
}

struct StopCase {
    const char* what;
    std::string text;      // the land-use file
    std::vector<Call> calls;
    // A text listed twice must appear twice, as in the end-of-file case, where the message stands
    // before and after the line naming the file.
    std::vector<std::string> console;   // lines the console must show, in order
    bool interception = false;
};

// A record's own faults name the file and the line of its header (the
// first header is line 4, behind the three option lines; each record takes
// three lines), also when the fault shows only once its interval is used.
TEST_F(LupAdvance, BadRecordsStopWithTheirTexts) {
    const std::string two = two_types();
    const StopCase cases[] = {
        {"first time above 0", two + at("5.", 0, 1, 0.0) + at("10.", 0, 1, 0.0), {{1}},
         {" File l.lup, line 4: FIRST TIME VALUE SHOULD BE 0.0", "PROGRAM TERMINATED"}},
        {"first period not 1", two_types(0, 1) + period_record(2, 0, 1, {"1.", "0."}), {{1}},
         {" File l.lup, line 4: FIRST PERIOD SHOULD BE 1", "PROGRAM TERMINATED"}},
        {"NSTP 0", two + at("0.", 0, 0, 0.0) + at("10.", 0, 1, 0.0), {{1}},
         {" File l.lup, line 4: ERROR: NSTP MUST BE > 0"}},
        {"NSTP 0 in the record that becomes current at the second step",
         two + at("0.", 0, 1, 0.0) + at("10.", 0, 0, 0.0) + at("20.", 0, 1, 0.0), {{5}, {15, 1, 2}},
         {" File l.lup, line 7: ERROR: NSTP MUST BE > 0"}},
        {"INTP 2", two + at("0.", 2, 1, 0.0) + at("10.", 0, 1, 0.0), {{1}},
         {" File l.lup, line 4: ERROR: INTP MUST BE -1,0, OR 1"}},
        {"end of file", two + at("0.", 0, 1, 0.0), {{1}},
         {"ERROR: INPUT FILE IS INCOMPLETE", " File l.lup ended after line 6", "ERROR: INPUT FILE IS INCOMPLETE"}},
        {"end of file at a later advance", two + at("0.", 0, 1, 0.0) + at("10.", 0, 1, 0.0), {{5}, {20, 1, 2}},
         {"ERROR: INPUT FILE IS INCOMPLETE"}},
        {"a bad number", two + "      abc.         0         1\n", {{1}},
         {"ERROR: IN READING THE INPUT FILE", " File l.lup, line 4:\n       abc.         0         1",
          "ERROR: IN READING THE INPUT FILE"}},
        {"INTP -1 with a cyclic leaf area index",
         lup_options(2, 0, 0, 0, {0, 0, 0, 0, 0, 0, 2, 0, 0}, {0}) + fixed_fields({"1"}) + "10.\n1.\n2.\n" +
             at("0.", -1, 1, 0.0),
         {{1}}, {" File l.lup, line 8: ERROR: INTP = -1 IS NOT ALLOWED WITH CYCLIC CROPC OR LAI"}, true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (c.interception) s.iunit(slots::IPT) = 31;
        // The options are read outside run_until_stop: the stop under test has to come from an
        // advance.
        define_and_read(c.text);
        const StopOutcome out = run_until_stop([&] {
            for (const Call& call : c.calls) advance(call.totim, call.kper, call.kstp);
        });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        std::size_t from = 0;
        for (const std::string& line : c.console) {
            const std::size_t at_line = out.console.find(line, from);
            EXPECT_NE(at_line, std::string::npos) << line << "\n" << out.console;
            // The search goes on behind the text just found, which enforces the order. After a
            // miss it stays where it was, so the remaining lines are still tested.
            if (at_line != std::string::npos) from = at_line + line.size();
        }
    }
}

}  // namespace test_lup1_advance_test
}  // namespace pelorin::test
