// The readers of saved records: what they announce and echo, the three
// checks in their order, the two header forms and the count of non-zero
// values, on small files written here record by record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "transport/tra1_saved_records.hpp"
#include "transport/tra1_saved_surface.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_tra1_saved_records_test {

// The readers print this number in three or four columns in the announcement and in ten in the
// count line; the expected texts below spell out that padding.
constexpr int UNIT = 13;
constexpr int LIST = 6;   // not connected: the listing goes to the console

// Trailing blanks are dropped, so expected texts need no padding on the right; leading blanks and
// empty lines stay and are compared. The newline that ends the output adds no empty last line.
std::vector<std::string> console_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The refusals name the file in the test's own folder: that folder is dropped.
    for (std::string line; std::getline(in, line);) lines.push_back(without_folder(rtrim(line)));
    return lines;
}

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// One saved record pair: the first record as given, then the values.
struct SavedRecord {
    // Cases fill the members by position, step before period: {2, 1, ...} is step 2 of period 1.
    // The runs below ask for step 1 of period 1.
    int kstp = 1, kper = 1;
    // With 4 bytes a number and 16 for the label, the header has 44 bytes with the two times and
    // 36 without them.
    bool with_times = true;
    std::string label;
    // Columns, rows and layers of a budget record. In the layer array test the third is the number
    // of the one layer saved, so 12, 1, 3 goes with 12 values and not 36.
    int n1 = 0, n2 = 0, n3 = 0;
    std::vector<float> values;
};

// Writes the records to a framed file on UNIT, reopened for reading.
void write_file(const TempDir& dir, const std::vector<SavedRecord>& records) {
    const std::string path = (dir.path() / "saved.cbb").string();
    fio::reset_for_tests();
    // The ASSERT macros return without a value, so this helper has to stay void; a failure here
    // leaves the helper and not the test that called it.
    ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Replace));
    for (const SavedRecord& r : records) {
        fio::Record head, data;
        head.i4(r.kstp).i4(r.kper);
        if (r.with_times) head.r4(2.5f).r4(7.5f);   // times the run never compares
        head.text(r.label, 16).i4(r.n1).i4(r.n2).i4(r.n3);
        data.r4(std::span<const float>(r.values));
        // Header and values are two records of the file. That is why a failed header check names
        // record 1 and a count that stops the run names record 2.
        ASSERT_TRUE(fio::write_record(UNIT, head));
        ASSERT_TRUE(fio::write_record(UNIT, data));
    }
    // Reading has to begin at the first record, so the file is closed after writing and opened
    // again as an existing one.
    fio::close(UNIT);
    ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Old));
}

// `label` is the one the run asks for, not the one in the file, so a record with a wrong label is
// announced in the same words. The layer array reader prints the unit in four columns, the budget
// and channel readers in three.
std::string announcement(const std::string& label, bool wide_unit) {
    return std::string(20, ' ') + "\"" + label + "\" FLOW TERMS FOR TIME STEP       1, STRESS PERIOD       1" +
           " READ UNFORMATTED ON UNIT" + (wide_unit ? "  13" : " 13");
}
const std::string RULE = std::string(20, ' ') + std::string(92, '-');

// Sixteen characters, leading blanks included: the label check compares them by position, so their
// number matters.
const char* CH = "   CONSTANT HEAD";
// These values are exact in 4 bytes, so the tests can compare with ==. The zero and the negative
// value show that neither is dropped on the way.
const std::vector<float> THREE = {1.5f, 0.0f, -2.0f};

struct CheckCase {
    const char* what;
    SavedRecord saved;
    // 0 makes the reader expect the eight-item header with the two times; another value makes it
    // expect the six-item one.
    int header_option;
    // When the run stops, an empty list means that the text is not compared; when it goes on,
    // nothing may follow the first three lines.
    std::vector<std::string> after_announcement;   // the lines after the announcement
    bool stops;
};

// Each record is read by a run that wants 3 columns, 1 row, 1 layer, step 1, period 1 and CH.
// Records wrong in two ways fix the order of the checks: step and period first, then the sizes,
// then the label. The message of the earlier check has to appear and the later one must not.
TEST(SavedBudgetRecord, HeaderFormsAndTheChecksInTheirOrder) {
    const std::vector<CheckCase> cases = {
        {"eight items with option 0", {1, 1, true, CH, 3, 1, 1, THREE}, 0, {}, false},
        {"six items with a non-zero option", {1, 1, false, CH, 3, 1, 1, THREE}, 1, {}, false},
        {"period time and total time of the file are not compared", {1, 1, true, CH, 3, 1, 1, THREE}, 0, {}, false},
        {"another step stops, printing the period and the step found",
         {2, 1, true, CH, 3, 1, 1, THREE}, 0,
         {" File saved.cbb, record 1: ERROR: NO. OF STRESS PERIOD OR TIME STEP DOES NOT MATCH",
          " NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =       1",
          " NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =       2"},
         true},
        {"another period and another label: the step check comes first",
         {1, 3, true, "FLOW RIGHT FACE ", 3, 1, 1, THREE}, 0,
         {" File saved.cbb, record 1: ERROR: NO. OF STRESS PERIOD OR TIME STEP DOES NOT MATCH",
          " NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =       3",
          " NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =       1"},
         true},
        {"another layer count stops on the size check before the label",
         {1, 1, true, "FLOW LOWER FACE ", 3, 1, 2, {1, 2, 3, 4, 5, 6}}, 0,
         {" File saved.cbb, record 1: ERROR: NO. OF COLUMNS, ROWS OR LAYERS DOES NOT MATCH",
          " NO. OF COLUMNS IN UNFORMATTED FLOW FILE =    3",
          " NO. OF ROWS IN UNFORMATTED FLOW FILE    =    1", " NO. OF LAYERS IN UNFORMATTED FLOW FILE  =    2"},
         true},
        {"blanks moved by one column fail the label check",
         {1, 1, true, "  CONSTANT HEAD ", 3, 1, 1, THREE}, 0,
         {" File saved.cbb, record 1: ERROR: NAME OF FLOW TERMS DOES NOT MATCH",
          " NAME OF FLOW TERMS SAVED IN UNFORMATTED FLOW FILE IS   CONSTANT HEAD"},
         true},
        // A six-item record read as eight items takes the label's bytes
        // for the times: the items fall in the wrong places.
        {"a six-item record read with option 0 fails", {1, 1, false, CH, 3, 1, 1, THREE}, 0, {}, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir, {c.saved});
        // No record holds -9, so a buffer still full of it proves that the reader wrote nothing.
        std::vector<float> buff(3, -9.0f);
        const StopOutcome out = run_until_stop([&] {
            UTIL_READ_BUDGET_RECORD_GW(UNIT, LIST, 3, 1, 1, 1, 1, CH, buff, 'N', c.header_option);
        });
        // The unit is reset before the assertions, because a failing ASSERT leaves the test at
        // once and would skip a reset placed after it.
        fio::reset_for_tests();
        EXPECT_EQ(out.stopped, c.stops) << out.console;
        const std::vector<std::string> lines = console_lines(out.console);
        // Guards the indexing below: an empty line, the announcement and the rule come first in
        // each case, stopped or not.
        ASSERT_GE(lines.size(), 3u) << out.console;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], announcement(CH, false));
        EXPECT_EQ(lines[2], RULE);
        if (c.stops) {
            EXPECT_EQ(out.status, 1);
            EXPECT_EQ(buff, std::vector<float>(3, -9.0f)) << "no value is read after a failed check";
            // The six-item record read as eight items has no text to compare. Its 36 bytes are
            // fewer than the 44 asked for, and the label would begin in the middle of CONSTANT, so
            // the case settles for the stop, the status and the untouched buffer.
            if (!c.after_announcement.empty())
                EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.after_announcement)
                    << out.console;
        } else {
            EXPECT_EQ(lines.size(), 3u) << out.console;
            EXPECT_EQ(buff, THREE);
        }
    }
}

struct CountCase {
    const char* what;
    std::vector<float> values;
    // Compared with the number of non-zero values only when above 0.
    int expected;
    // The word that differs in the count line: LESS is a notice and the run goes on, MORE comes
    // with a stop.
    const char* line;   // nullptr: no count line
    bool stops;
};

// The count is taken over the 2 x 2 x 1 values of the record. With 3 expected, four zeros count as
// 0 and give a LESS line, while four ones count as 4 and stop the run.
TEST(SavedBudgetRecord, NonZeroCountsAgainstTheExpectedCount) {
    // NaN differs from 0 in a plain comparison, which would count 3 in {nan, 1, nan, 0} and stop
    // with MORE against the expected 1. The case has no line because the count is 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The label follows OF without a separator; the ten blanks are its own leading ones. In the
    // same way THAN follows the unit number directly.
    const std::string tail = "THAN THE NUMBER OF          DRAINS";
    const std::vector<CountCase> cases = {
        {"as many as expected: no line", {1, 0, 2, 0}, 2, nullptr, false},
        {"fewer: a line, and the values are kept", {0, 0, 0, 0}, 3, "LESS", false},
        {"more stops", {1, 1, 1, 1}, 3, "MORE", true},
        {"an expected count of 0 compares nothing", {1, 1, 1, 1}, 0, nullptr, false},
        {"a negative expected count compares nothing", {1, 1, 1, 1}, -1, nullptr, false},
        {"NaN is not counted", {nan, 1, nan, 0}, 1, nullptr, false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir, {{1, 1, true, "          DRAINS", 2, 2, 1, c.values}});
        std::vector<float> buff(4, -9.0f);
        const StopOutcome out = run_until_stop([&] {
            UTIL_READ_BUDGET_RECORD(UNIT, LIST, 2, 2, 1, 1, 1, "          DRAINS", buff, c.expected, 0);
        });
        fio::reset_for_tests();
        EXPECT_EQ(out.stopped, c.stops) << out.console;
        const std::vector<std::string> lines = console_lines(out.console);
        ASSERT_EQ(lines.size(), c.line ? 4u : 3u) << out.console;
        if (!c.line) continue;
        // The wanted number comes from the library's own counting function; the cases fix its
        // result indirectly, through the choice between no line, LESS and MORE.
        const int count = saved_nonzero_count(c.values);
        std::ostringstream want;
        // Only the line that stops the run names the file and the record. The spelling VALUSE is
        // what this reader prints and is matched letter by letter; the channel reader has VALUES.
        want << (c.stops ? " File saved.cbb, record 2:" : "") << " THERE ARE " << c.line << " VALUSE IN UNIT"
             << std::string(8, ' ') << "13" << tail
             << std::string(9, ' ') << count;
        EXPECT_EQ(lines[3], want.str());
        if (!c.stops) EXPECT_EQ(buff[0], c.values[0]);
    }
}

// A file that ends before the record asked for stops the run naming what
// was being read and where the file ended. Before: only the end-of-file line.
TEST(SavedBudgetRecord, FileCutShortNamesTheRecordAndTheFlowTerms) {
    TempDir dir;
    write_file(dir, {{1, 1, true, CH, 3, 1, 1, THREE}});
    std::vector<float> buff(3, 0.0f);
    // This read takes both records of the file and has to succeed. It stands outside
    // run_until_stop, as no stop is expected from it.
    UTIL_READ_BUDGET_RECORD_GW(UNIT, LIST, 3, 1, 1, 1, 1, CH, buff, 'N', 0);
    const StopOutcome out =
        run_until_stop([&] { UTIL_READ_BUDGET_RECORD_GW(UNIT, LIST, 3, 1, 1, 1, 1, CH, buff, 'N', 0); });
    fio::reset_for_tests();
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    const std::vector<std::string> lines = console_lines(out.console);
    const std::vector<std::string> want = {" Error: End of the file",
                                           " In reading the first record of the saved flow terms \"   CONSTANT HEAD\"",
                                           " File saved.cbb ended after record 2, while reading a binary record"};
    ASSERT_GE(lines.size(), want.size()) << out.console;
    // Only the last three lines are compared, since the listing of the second read comes before
    // them. The size check above keeps the start of the range inside the vector.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()), want)
        << out.console;
}

// The run has room for 3 layers and reads layer 3 of 12 columns and 1 row. The third size in the
// header is compared with the layer asked for, so the same file passes for layer 3 and stops for
// layer 2.
TEST(SavedLayerArray, LayerNumberIsTheSizeCheckAndTheEchoWrapsAfterElevenValues) {
    // Twelve columns, one row: the twelfth value goes on a continuation line.
    std::vector<float> values = {0.1f, 1.0f, 12.5f, 999.0f, 1000.0f, 0.05f, -2.0f, 0.0f, 1234.4f, 3.0f, 4.0f, 5.0f};
    TempDir dir;
    write_file(dir, {{1, 1, true, "            HEAD", 12, 1, 3, values}});
    std::vector<float> buff(36, -9.0f);
    const StopOutcome ok = run_until_stop([&] {
        // The lower-case y asks for the echo of the values; N, further down, leaves it out.
        UTIL_READ_SAVED_ARRAY_TIMED(UNIT, LIST, 12, 1, 3, 1, 1, "            HEAD", buff, 'y', 3);
    });
    fio::reset_for_tests();
    ASSERT_FALSE(ok.stopped) << ok.console;
    // Layer 3 begins after two layers of 12 values, at index 24. The two layers before it have to
    // keep their -9.
    EXPECT_EQ(std::vector<float>(buff.begin() + 24, buff.end()), values);
    EXPECT_EQ(std::vector<float>(buff.begin(), buff.begin() + 24), std::vector<float>(24, -9.0f));
    // 3 significant digits: fixed between 0.1 and 1000 followed by four
    // blanks, else one digit before the point and three after.
    auto right = [](int c, int w) {
        // Right-aligns a column number. It must not have more digits than w, as the unsigned
        // difference would wrap round to a huge length.
        const std::string n = std::to_string(c);
        return std::string(static_cast<std::size_t>(w) - n.size(), ' ') + n;
    };
    std::string ruler = " ";
    for (int c = 1; c <= 11; ++c) ruler += right(c, 11);
    // Ten characters a field. 1000 already takes the exponent form, so the upper limit is
    // exclusive, and 0.05 takes it for being below 0.1; zero is printed in fixed form. With one
    // blank between them, eleven fields match the 11-column steps of the ruler.
    const std::vector<std::string> fields = {" 0.100    ", "  1.00    ", "  12.5    ", "  999.    ",
                                             " 1.000E+03", " 5.000E-02", " -2.00    ", "  0.00    ",
                                             " 1.234E+03", "  3.00    ", "  4.00    "};
    std::string row = "   1  " + fields[0];
    for (std::size_t k = 1; k < fields.size(); ++k) row += " " + fields[k];
    // Column number 12 stands on a second ruler line, as its value does below the row. The dots
    // number 121, eleven times eleven. The last line is the six blanks of the row label and the
    // field of 5.0, trimmed on the right.
    const std::vector<std::string> want = {
        "",
        announcement("            HEAD", true),
        RULE,
        "",
        std::string(61, ' ') + "LAYER     3",
        "",
        ruler,
        " " + right(12, 11),
        " " + std::string(121, '.'),
        rtrim(row),
        "        5.00",
    };
    EXPECT_EQ(console_lines(ok.console), want) << ok.console;

    write_file(dir, {{1, 1, true, "            HEAD", 12, 1, 3, values}});
    const StopOutcome wrong = run_until_stop([&] {
        UTIL_READ_SAVED_ARRAY_TIMED(UNIT, LIST, 12, 1, 3, 1, 1, "            HEAD", buff, 'N', 2);
    });
    fio::reset_for_tests();
    EXPECT_TRUE(wrong.stopped);
    const std::vector<std::string> lines = console_lines(wrong.console);
    // Three opening lines and four of the size check: the message, columns, rows and layers, the
    // last at index 6.
    ASSERT_EQ(lines.size(), 7u) << wrong.console;
    EXPECT_EQ(lines[3], " File saved.cbb, record 1: ERROR: NO. OF COLUMNS, ROWS OR LAYERS DOES NOT MATCH");
    EXPECT_EQ(lines[6], " NO. OF LAYERS IN UNFORMATTED FLOW FILE  =    3");
}

TEST(SavedChannelRecord, StepAndSegmentChecksNameBothSides) {
    struct ChannelCase {
        const char* what;
        SavedRecord saved;
        // The count of non-zero values is compared with this number; 0 switches that off. Four
        // expected against {1, 0, 2, 3} gives the LESS line with 3.
        int expected;
        // Everything after the three opening lines. Here an empty list does mean that nothing may
        // follow, whether the run stops or not.
        std::vector<std::string> lines;
        bool stops;
    };
    const char* SRC = "SOURCE-SINKS CHF";
    const std::vector<ChannelCase> cases = {
        {"another step: five lines, numbers in six columns", {3, 2, true, SRC, 4, 1, 1, {1, 0, 0, 0}}, 0,
         {" File saved.cbb, record 1: ERROR: NO. OF STRESS PERIOD OR TIME STEP DOES NOT MATCH",
          " NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =     2",
          " NO. OF STRESS PERIOD IN INPUT FILE            =     1",
          " NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =     3",
          " NO. OF TIME STEP IN INPUT FILE                =     1"},
         true},
        {"another count of values", {1, 1, true, SRC, 5, 1, 1, {1, 0, 0, 0, 0}}, 0,
         {" File saved.cbb, record 1: ERROR: NO. OF SEGMENTS DOES NOT MATCH",
          " NO. OF SEGMENTS IN UNFORMATTED FLOW FILE =    5",
          " NO. OF SEGMENTS IN INPUT FILE            =    4"},
         true},
        {"four point sources, three non-zero values: the channel words say VALUES",
         {1, 1, true, SRC, 4, 1, 1, {1, 0, 2, 3}}, 4,
         {" THERE ARE LESS VALUES IN UNIT        13THAN THE NUMBER OFSOURCE-SINKS CHF         3"}, false},
        {"six items with a non-zero option", {1, 1, false, SRC, 4, 1, 1, {1, 2, 3, 4}}, 4, {}, false},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir, {c.saved});
        std::vector<float> target(4, -9.0f);
        const StopOutcome out = run_until_stop([&] {
            // The header option is taken from the record's own form, so reader and file agree in
            // each case and the stops come from the step or segment check.
            CHF1_READ_SAVED_FLOWS(UNIT, LIST, 4, 1, 1, SRC, target, c.expected, c.saved.with_times ? 0 : 1);
        });
        fio::reset_for_tests();
        EXPECT_EQ(out.stopped, c.stops) << out.console;
        const std::vector<std::string> lines = console_lines(out.console);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], announcement(SRC, false));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.lines) << joined_lines(lines);
        if (!c.stops) EXPECT_EQ(target, c.saved.values);
    }
}

// The junction flows in both forms the channel budget saves them: two
// junctions of two links (4 values each) with header option 0, as header,
// link dimension and one record per junction; with a non-zero option one
// 1-D record of all values (room for three junctions). Another label stops
// with the junction lines; the target is cleared before it is filled.
TEST(SavedSurfaceFlows, JunctionFlowsInBothFormsAndTheLabelStop) {
    struct JunctionCase {
        const char* what;
        // Selects both the form written below and the form the reader is told to expect.
        int header_option;
        const char* label;
        std::vector<float> expected;
        bool stops;
    };
    const std::vector<JunctionCase> cases = {
        {"header option 0", 0, "FLOW JUNC OF CHF", {0, 1, -1, 0, 0, 2.5f, -2.5f, 0, 0, 0, 0, 0}, false},
        {"a non-zero option: one 1-D record", 1, "FLOW JUNC OF CHF", {0, 1, -1, 0, 0, 2.5f, -2.5f, 0, 7, 0, 0, 0},
         false},
        {"another label", 0, "FLOW SEGS OF CHF", {}, true},
        {"another label, 1-D record", 1, "FLOW CHF TO G-W ", {}, true},
    };
    for (const JunctionCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // write_file does not fit here: with option 0 the header ends with the junction count
        // instead of three sizes, and several records follow it.
        const std::string path = (dir.path() / "junctions.cbb").string();
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Replace));
        fio::Record head;
        if (c.header_option == 0) {
            head.i4(1).i4(1).r4(2.5f).r4(7.5f).text(c.label, 16).i4(2);
            ASSERT_TRUE(fio::write_record(UNIT, head));
            fio::Record links, first, second;
            links.i4(2);
            // The vector is a temporary that lives until the end of this statement, so r4 has to
            // take the values over during the call.
            first.r4(std::span<const float>(std::vector<float>{0, 1, -1, 0}));
            second.r4(std::span<const float>(std::vector<float>{0, 2.5f, -2.5f, 0}));
            for (const fio::Record* r : {&links, &first, &second}) ASSERT_TRUE(fio::write_record(UNIT, *r));
        } else {
            head.i4(1).i4(1).text(c.label, 16).i4(12).i4(1).i4(1);
            ASSERT_TRUE(fio::write_record(UNIT, head));
            fio::Record all;
            // The 7 lies at index 8, in the room of the third junction. The one-record form brings
            // it into the target; the other form has records for two junctions and leaves zeros
            // there.
            all.r4(std::span<const float>(std::vector<float>{0, 1, -1, 0, 0, 2.5f, -2.5f, 0, 7, 0, 0, 0}));
            ASSERT_TRUE(fio::write_record(UNIT, all));
        }
        fio::close(UNIT);
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Old));
        // Starting from -9, the zeros expected at indices 8 to 11 with option 0 can come only from
        // the clearing.
        std::vector<float> flows(12, -9.0f);
        const StopOutcome out =
            run_until_stop([&] { read_saved_junction_flows(UNIT, LIST, c.header_option, 2, 3, 2, flows); });
        fio::reset_for_tests();
        EXPECT_EQ(out.stopped, c.stops) << out.console;
        const std::vector<std::string> lines = console_lines(out.console);
        if (c.stops) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), " File junctions.cbb, record 1: error in reading the junction flux"),
                                lines.end())
                << out.console;
            EXPECT_NE(std::find(lines.begin(), lines.end(), " STOPPING ........................."), lines.end());
        } else {
            EXPECT_EQ(flows, c.expected);
        }
    }
}

// The total a record holds at a node goes to the entries at that node: one
// entry takes it whole, bit for bit; several share it by their input rates;
// rates that cancel (or none, as for the boundaries) give it all to the
// first; an entry without a node takes nothing.
TEST(SavedSurfaceFlows, NodeTotalsSharedAmongTheEntriesOfANode) {
    struct ShareCase {
        const char* what;
        // Numbered from 1, as the totals are; 0 marks an entry without a node.
        std::vector<int> nodes;
        std::vector<double> rates;
        std::vector<float> expected;
    };
    // The 0.1f is not exact in binary. It has to reach a lone entry unchanged, although that entry
    // has the rate 0.7 and a product and quotient with it could round.
    const std::vector<float> totals = {0.1f, 3.0f, -1.5f};
    const std::vector<ShareCase> cases = {
        {"one entry a node", {1, 3}, {0.7, -4.0}, {0.1f, -1.5f}},
        {"two entries at node 2 with rates 1 and 2", {2, 2}, {1.0, 2.0}, {1.0f, 2.0f}},
        {"rates that cancel", {2, 2}, {1.0, -1.0}, {3.0f, 0.0f}},
        {"no rates", {3, 1, 3}, {0.0, 0.0, 0.0}, {-1.5f, 0.1f, 0.0f}},
        {"an entry without a node", {0, 2}, {1.0, 1.0}, {0.0f, 3.0f}},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries that take nothing are expected as 0, not -9, so the setter has to be called for
        // them too.
        std::vector<float> got(c.nodes.size(), -9.0f);
        const int n = static_cast<int>(c.nodes.size());
        // Entries are counted from 1 in the three callbacks, hence the e - 1. Node 2 holds 3.0:
        // rates 1 and 2 give 1.0 and 2.0, while rates 1 and -1 sum to 0 and leave 3.0 to the first
        // entry.
        share_node_totals(
            n, std::span<const float>(totals), [&](int e) { return c.nodes[static_cast<std::size_t>(e - 1)]; },
            [&](int e) { return c.rates[static_cast<std::size_t>(e - 1)]; },
            [&](int e, float q) { got[static_cast<std::size_t>(e - 1)] = q; });
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace test_tra1_saved_records_test
}  // namespace pelorin::test
