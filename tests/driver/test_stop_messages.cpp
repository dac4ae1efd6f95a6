// A run stopped by bad input says why on the console, with the text the
// listing gets; a read or conversion error names the file, the line and the
// line as read, an end of file the file and what was being read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/shared_data.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/printers.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;

// Each line gets its own newline, so the written file ends with one and append_line can add a
// record without joining it to the last line.
void write_lines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    test::write_text(file, out);
}

// Replaces line `number` (from 1) of a text file.
void replace_line(const fs::path& file, int number, const std::string& text) {
    std::vector<std::string> lines = test::read_lines(file);
    // A fatal assertion leaves only this helper, which must therefore return void; the failure is
    // recorded and the calling test carries on. It checks only the upper bound: number must be at
    // least 1, since number - 1 becomes an unsigned index.
    ASSERT_LE(number, static_cast<int>(lines.size())) << file;
    lines[static_cast<std::size_t>(number - 1)] = text;
    // The whole file is written again, so the other lines keep their numbers and the expected
    // messages can name the replaced line.
    write_lines(file, lines);
}

// Keeps the first `keep` lines of a text file.
void cut_after(const fs::path& file, int keep) {
    std::vector<std::string> lines = test::read_lines(file);
    lines.resize(static_cast<std::size_t>(keep));
    write_lines(file, lines);
}

void append_line(const fs::path& file, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the program is run.
    std::ofstream(file, std::ios::app) << text << "\n";
}

// Each case spoils one input in its own copy of the model, runs the program there, and compares
// the end of the console and then the listing with the same expected block.
TEST(StopMessages, MalformedInputOfTheSmallestModelSaysWhyOnTheConsole) {
    struct Case {
        const char* what;
        // Receives the folder of the fresh copy, so a case can change several files, as the well
        // cases do with the name file and t.wel.
        std::function<void(const fs::path&)> spoil;
        std::vector<std::string> message;  // the last lines on the console, and a block of the listing
    };
    // Input lines are echoed with one extra blank in front, while the column numbers count in the
    // line as it stands in the file. In the grid record the x is in column 30, so value 3 of
    // columns 21-30 is named, although the echo shows it one place further right. The value named
    // is the first that does not read: in t.bcf that is the 1.0 in columns 1-10, not the x after
    // it.
    const Case cases[] = {
        {"a wrong file type in the name file",
         [](const fs::path& d) { replace_line(d / "t.nam", 4, "BCX 11 t.bcf"); },
         {" ILLEGAL FILE TYPE IN NAME FILE: BCX", " File t.nam, line 4:", " BCX 11 t.bcf"}},
        {"a unit given twice",
         [](const fs::path& d) { replace_line(d / "t.nam", 5, "SIP 11 t.sip"); },
         {" OPENING t.sip", " FILE TYPE:SIP   UNIT  11", "  ***WARNING --  FILE NAME: t.sip",
          "     UNIT #   11 IS ALREADY USED.  STOPPING!"}},
        {"a letter in the grid record",
         [](const fs::path& d) { replace_line(d / "t.bas", 3, "         1         1         x         1         4"); },
         {" Error: In reading the input file", " File t.bas, line 3:",
          "          1         1         x         1         4",
          " The read needs 10 values, each in its own columns: 2 were read, and value 3, columns 21-30, does not read;"
          " the line holds 5 words"}},
        {"a letter in the flow package's first record",
         [](const fs::path& d) { replace_line(d / "t.bcf", 1, "       1.0         x       1.0        SS         0"); },
         {" Error: In reading the input file", " File t.bcf, line 1:",
          "        1.0         x       1.0        SS         0",
          " The read needs 14 values, each in its own columns: value 1, columns 1-10, does not read; the line holds 5"
          " words"}},
        {"a well file cut short before its list record",
         [](const fs::path& d) {
             append_line(d / "t.nam", "WEL 12 t.wel");
             test::write_text(d / "t.wel", "         1         0\n         1\n");
         },
         {" Error: End of the file", " File t.wel ended after line 2, while reading a line"}},
        {"a letter in a well's list record",
         [](const fs::path& d) {
             append_line(d / "t.nam", "WEL 12 t.wel");
             test::write_text(d / "t.wel", "         1         0\n         1\n         1         1         x      -1.0\n");
         },
         {" Error: In reading the input file", " File t.wel, line 3:", "          1         1         x      -1.0",
          " The read needs 4 values, each in its own columns: 2 were read, and value 3, columns 21-30, does not read"}},
        {"an array control record with a bad value",
         [](const fs::path& d) { replace_line(d / "t.bas", 6, "INTERNAL 1 (FREE) x"); },
         {" FILE UNIT   1 : ERROR CONVERTING \"x\" TO AN INTEGER IN LINE:", " INTERNAL 1 (FREE) x",
          " File t.bas, line 6"}},
        {"a solver file with a word for a number",
         [](const fs::path& d) { replace_line(d / "t.sip", 1, "        50         five"); },
         {" Error: In reading the input file", " File t.sip, line 1:", "         50         five",
          " The read needs 2 values, each in its own columns: 1 was read, and value 2, columns 11-20, does not read"}},
        {"a free-format value that is a word",
         [](const fs::path& d) { replace_line(d / "t.bas", 10, "10.0 five 0.0"); },
         {" Error: In reading the input file", " File t.bas, line 10:", " 10.0 five 0.0",
          " INITIAL HEAD OF LAYER 1 needs 3 values: 1 was read, and value 2 does not read: \"five\""}},
        {"a flow package file cut short",
         [](const fs::path& d) { cut_after(d / "t.bcf", 5); },
         {" Error: End of the file", " File t.bcf ended after line 5, while reading a line"}},
        {"a basic package file cut short in an array",
         [](const fs::path& d) { cut_after(d / "t.bas", 9); },
         {" Error: End of the file", " File t.bas ended after line 9, while reading values in free format",
          " INITIAL HEAD OF LAYER 1 needs 3 values: none was read before the end of the file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that no case sees files spoiled by an earlier one.
        test::TempDir dir;
        test::copy_fixture("examples", dir.path());
        c.spoil(dir.path());
        const auto r = test::run_program(dir.path(), {"3", "t.nam"});
        // A mismatch here does not end the test, so the message is still compared and shown.
        EXPECT_EQ(r.exit_status, 1) << r.console;
        // Leading blanks must survive the trimming, because the expected lines begin with them.
        const std::vector<std::string> console = test::trimmed_lines_of(r.console);
        // Must come before the tail is taken: with fewer lines than the message has, the iterator
        // below would point before the start of the vector.
        ASSERT_GE(console.size(), c.message.size()) << r.console;
        const std::vector<std::string> tail(console.end() - static_cast<std::ptrdiff_t>(c.message.size()),
                                            console.end());
        // Comparing the tail, not searching for the block, also proves that nothing is written
        // after the message. It is the check that catches a missing message, since the search for
        // a second copy finds nothing in that case too.
        EXPECT_EQ(tail, c.message) << r.console;
        // Said once: the echo does not repeat what the routine wrote on the console.
        EXPECT_EQ(test::find_block(console, c.message, test::find_block(console, c.message) + 1), -1) << r.console;
        // In the listing the block may stand anywhere, so only its presence is required.
        EXPECT_GE(test::find_block(test::trimmed_lines(dir / "t.lst"), c.message), 0)
            << test::joined(test::trimmed_lines(dir / "t.lst"));
    }
}

// A stop that comes after a printout, with no read in between, says its own
// message on the console and not the printout's last lines.
TEST(StopMessages, APrintoutIsNotPartOfTheMessageOfTheStopThatFollows) {
    // Six values for a layer of 3 columns and 2 rows, matching the sizes passed to the printers
    // below; ibound has the same shape.
    const std::vector<float> heads{10.0f, 5.0f, 0.0f, 1.5f, 2.5f, 3.5f};
    const std::vector<std::int32_t> ibound{1, -1, 0, 1, 1, 1};
    auto s = std::make_unique<SharedData>();
    // Must be the unit opened in the loop, because the budget and time summary printers are given
    // no unit of their own.
    s->LIST_UNIT = 6;
    s->KSTP = s->KPER = 1;
    s->BUDGET_TERM_COUNT = 2;
    s->BUDGET_TABLE = {BudgetEntry{4.0f, 1.0f, 2.0f, 0.5f, "           WELLS"}};
    struct Case {
        const char* what;
        std::function<void()> print;
    };
    // The lambdas capture by reference, so heads, ibound and s have to outlive this array.
    const Case cases[] = {
        {"heads in strips", [&] { UTIL_PRINT_LAYER_STRIPS(heads, "            HEAD", 1, 1, 3, 2, 1, 12, 6); }},
        {"heads wrapped", [&] { UTIL_PRINT_LAYER_WRAP(heads, "            HEAD", 1, 1, 3, 2, 1, 12, 6); }},
        {"an integer layer", [&] { print_int_layer(ibound, 3, 2, 6, 6); }},
        {"a list of values", [&] { print_real_list(heads, 0, 6); }},
        {"the budget table", [&] { BAS5_PRINT_BUDGET(*s); }},
        {"the time summary", [&] { BAS5_PRINT_TIME_SUMMARY(*s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // The units and the collected message belong to the whole process, not to a case, so each
        // case starts from a reset state and resets it again at its end.
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, (dir.path() / "t.lst").string(), fio::Form::Formatted, fio::Status::Replace));
        // Gives the message something older than the printout to leave out as well.
        fio::write_line(6, " A HEADING BEFORE THE PRINTOUT");
        c.print();
        fio::write_line(6, "");
        fio::write_line(6, " WELL 2 IS OUTSIDE THE GRID");
        // The heading, the printout and the blank line must all be absent, leaving one line. A
        // printer whose lines still counted as message text would put them in front of it.
        EXPECT_EQ(fio::stop_message(), (std::vector<std::string>{" WELL 2 IS OUTSIDE THE GRID"}));
        fio::reset_for_tests();
    }
}

}  // namespace
}  // namespace pelorin
