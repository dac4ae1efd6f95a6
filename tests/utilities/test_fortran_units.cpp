// The unit table: opening by status, text records, positioning, the console
// units, internal handles and the stop path's close_all().
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::fio {
namespace {

namespace fs = std::filesystem;

// Drives numbered units against real files in a temporary folder and compares return codes, file
// contents and captured console output. The unit table is shared by the whole process, so it is
// reset before and after each test, and a unit left open by one test does not reach the next.
// Reads and writes move one position per unit, which rewind, backspace and seek change. The layer
// also remembers what was read and printed last; the failure and stop messages are built from
// that, so the order of calls before them decides their text.
class Units : public ::testing::Test {
protected:
    void SetUp() override { reset_for_tests(); }
    void TearDown() override { reset_for_tests(); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    test::TempDir dir{"fio-units"};
};

TEST_F(Units, OpenByStatus) {
    EXPECT_FALSE(open(10, file("missing.txt"), Form::Formatted, Status::Old));
    EXPECT_FALSE(is_connected(10));
    EXPECT_FALSE(fs::exists(file("missing.txt")));  // a failed Old open creates nothing

    ASSERT_TRUE(open(10, file("new.txt") + "   ", Form::Formatted, Status::Unknown));  // trailing blanks ignored
    EXPECT_TRUE(is_connected(10));
    // The path is reported without the three blanks it was opened with.
    EXPECT_EQ(connected_path(10), file("new.txt"));
    EXPECT_TRUE(fs::exists(file("new.txt")));
    ASSERT_TRUE(write_line(10, "one"));
    close(10);
    EXPECT_FALSE(is_connected(10));
    EXPECT_EQ(test::read_text(file("new.txt")), "one\n");

    EXPECT_FALSE(open(11, file("new.txt"), Form::Formatted, Status::New));  // exists
    ASSERT_TRUE(open(11, file("new.txt"), Form::Formatted, Status::Old));
    std::string line;
    EXPECT_EQ(read_line(11, line), Io::Ok);
    EXPECT_EQ(line, "one");
    // The line end after "one" closes that record and does not start an empty second one.
    EXPECT_EQ(read_line(11, line), Io::End);
    // One file cannot be connected to two units.
    EXPECT_FALSE(open(12, file("new.txt"), Form::Formatted, Status::Old));
    // Reopening a unit closes its first file.
    ASSERT_TRUE(open(11, file("other.txt"), Form::Framed, Status::Replace));
    EXPECT_EQ(connected_form(11), Form::Framed);
    // This works only because unit 11 has let go of new.txt; the same file was refused to unit 12
    // while 11 still held it.
    ASSERT_TRUE(open(12, file("new.txt"), Form::Formatted, Status::Replace));
    close(12);
    EXPECT_EQ(test::read_text(file("new.txt")), "");  // Replace empties the file

    EXPECT_FALSE(open(13, dir.path().string(), Form::Formatted, Status::Old));  // a folder
    EXPECT_FALSE(open(13, "", Form::Formatted, Status::Unknown));
    EXPECT_FALSE(open(13, file("d.bin"), Form::Direct, Status::Unknown, 0));  // no record length
}

TEST_F(Units, ReadOnlyFileCanBeRead) {
    test::write_text(file("ro.txt"), "x\r\n");
    fs::permissions(file("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
    // Opening with Old must not insist on write access: the file has no write permission, yet its
    // records can be read. The refusal comes later, at the first write.
    ASSERT_TRUE(open(20, file("ro.txt"), Form::Formatted, Status::Old));
    std::string line;
    ASSERT_EQ(read_line(20, line), Io::Ok);
    EXPECT_EQ(line, "x");  // the carriage return is dropped
    // The superuser is not bound by permission bits, so the write could succeed there and the
    // check is left out.
    if (::geteuid() != 0) {
        EXPECT_FALSE(write_line(20, "y"));
    }
}

TEST_F(Units, TextRecordsRewindBackspaceAndTell) {
    test::write_text(file("t.txt"), "first\nsecond\r\n\nlast");  // an empty record, no final line end
    ASSERT_TRUE(open(30, file("t.txt"), Form::Formatted, Status::Old));
    std::string l;
    ASSERT_EQ(read_line(30, l), Io::Ok);
    // This is the start of "second", kept for the seek further down.
    std::int64_t after_first = tell(30);
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "second");
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "");
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "last");
    EXPECT_EQ(read_line(30, l), Io::End);
    // Back over the end of the file, then over the last record.
    ASSERT_TRUE(backspace(30));
    EXPECT_EQ(read_line(30, l), Io::End);
    ASSERT_TRUE(backspace(30));
    ASSERT_TRUE(backspace(30));
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "last");
    // "last" was read without meeting the end, so no step is spent on that: the three calls go
    // over "last", the empty record and "second".
    ASSERT_TRUE(backspace(30));
    ASSERT_TRUE(backspace(30));
    ASSERT_TRUE(backspace(30));
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "second");
    ASSERT_TRUE(seek(30, after_first));
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "second");
    rewind(30);
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "first");
    ASSERT_TRUE(backspace(30));
    ASSERT_TRUE(backspace(30));  // at the start: nothing to do
    ASSERT_EQ(read_line(30, l), Io::Ok);
    EXPECT_EQ(l, "first");
}

TEST_F(Units, WritingInsideAFileEndsItThere) {
    // The run stamp is rewritten this way: open an existing file, write one line.
    test::write_text(file("stamp.dat"), "    0  Run begun\nold tail\n");
    ASSERT_TRUE(open(250, file("stamp.dat"), Form::Formatted, Status::Unknown));
    // The unit stands at the start of the existing file, so this line replaces the first record
    // and cuts off "old tail" as well. I5 sets the 1 in five columns, "    1".
    ASSERT_TRUE(write(250, "(I5,A)", 1, "  Run completed successfully"));
    close(250);
    EXPECT_EQ(test::read_text(file("stamp.dat")), "    1  Run completed successfully\n");
    // After reading one record, a write replaces everything after it.
    test::write_text(file("mid.txt"), "a\nb\nc\n");
    ASSERT_TRUE(open(31, file("mid.txt"), Form::Formatted, Status::Old));
    std::string l;
    ASSERT_EQ(read_line(31, l), Io::Ok);
    ASSERT_TRUE(write_line(31, "X"));
    // The first write has already cut the file after "X", so this one simply follows it. With "a"
    // read beforehand, the file holds a, X, Y, and b and c are gone.
    ASSERT_TRUE(write_line(31, "Y"));
    rewind(31);
    std::vector<std::string> got;
    while (read_line(31, l) == Io::Ok) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "X", "Y"}));
    close(31);
}

TEST_F(Units, FormattedTransfersOnAUnit) {
    ASSERT_TRUE(open(40, file("f.txt"), Form::Formatted, Status::Replace));
    std::vector<float> v = {1.5f, -2.0f, 3.25f};
    // 1X gives the leading blank and each F6.2 takes six columns: "  1.50", " -2.00", "  3.25".
    ASSERT_TRUE(write(40, "(1X,'VALUES',3F6.2)", v));  // a vector passes as its values
    // List output puts a blank of its own before the text, so " N =" appears in the file as "  N
    // =".
    ASSERT_TRUE(write_list(40, " N =", 3));
    ASSERT_TRUE(write_line(40, "4 5,6"));
    ASSERT_TRUE(write_line(40, "7"));
    close(40);
    EXPECT_EQ(test::read_lines(file("f.txt")),
              (std::vector<std::string>{" VALUES  1.50 -2.00  3.25", "  N =           3", "4 5,6", "7"}));
    ASSERT_TRUE(open(40, file("f.txt"), Form::Formatted, Status::Old));
    std::string title;
    // A7 takes seven characters, and the rest of the record is dropped: the next read starts at
    // the " N =" line, not at the first number.
    ASSERT_EQ(read(40, "(A7)", title), Io::Ok);
    EXPECT_EQ(title, " VALUES");
    std::string skipped;
    ASSERT_EQ(read(40, "(A)", skipped), Io::Ok);
    std::vector<std::int32_t> k(4, 0);
    // The size of the vector sets how many values are wanted. "4 5,6" supplies three, with a blank
    // or a comma between them, and the read goes on to the next record for the 7.
    ASSERT_EQ(read_list(40, k), Io::Ok);
    EXPECT_EQ(k, (std::vector<std::int32_t>{4, 5, 6, 7}));
    std::int32_t more = 0;
    EXPECT_EQ(read_list(40, more), Io::End);
}

TEST_F(Units, ConsoleUnits) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(write(6, "(1X,'LISTING',I3)", 7));
    EXPECT_TRUE(write_line(0, " console"));
    EXPECT_TRUE(write_list(6, " A"));
    // The prompt is written without a line end, so that the answer can be typed on the same line;
    // the expected text below stops right after "NAME? ".
    EXPECT_TRUE(console_prompt("NAME? "));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " LISTING  7\n console\n  A\nNAME? ");
    // Unconnected units other than 0 and 6 take no output and give no input.
    EXPECT_FALSE(write_line(17, "x"));
    std::string l;
    EXPECT_EQ(read_line(17, l), Io::Error);
    // Once unit 6 is connected its output goes to the file.
    ASSERT_TRUE(open(6, file("list.txt"), Form::Formatted, Status::Replace));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(write_line(6, " to the file"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The file is read back only after closing, when the output is complete on disk.
    close_all();
    EXPECT_EQ(test::read_text(file("list.txt")), " to the file\n");
}

TEST_F(Units, CloseAllLeavesEveryFileCompleteOnDisk) {
    ASSERT_TRUE(open(50, file("big.txt"), Form::Formatted, Status::Replace));
    ASSERT_TRUE(open(51, file("big.bin"), Form::Framed, Status::Replace));
    ASSERT_TRUE(open(52, file("raw.bin"), Form::Stream, Status::Replace));
    std::vector<float> row(1000);
    for (int i = 0; i < 1000; ++i) row[static_cast<std::size_t>(i)] = static_cast<float>(i);
    for (int i = 0; i < 200; ++i) {
        // The format takes ten values and is used again for the rest, each time on a new line:
        // 1000 values make 100 lines per write, 20000 in all.
        ASSERT_TRUE(write(50, "(1X,10G12.4)", std::span<const float>(row)));
        Record r;
        r.r4(row);
        ASSERT_TRUE(write_record(51, r));
        ASSERT_TRUE(write_record(52, r));
    }
    close_all();
    EXPECT_FALSE(is_connected(50));
    EXPECT_EQ(test::read_lines(file("big.txt")).size(), 200u * 100u);
    // Each framed record is 1000 x 4 bytes plus two 4-byte lengths, 4008; the stream file below
    // has the 4000 alone.
    EXPECT_EQ(fs::file_size(file("big.bin")), 200u * (4000u + 8u));
    EXPECT_EQ(fs::file_size(file("raw.bin")), 200u * 4000u);
}

TEST_F(Units, CloseCanDeleteTheFile) {
    ASSERT_TRUE(open(60, file("gone.txt"), Form::Formatted, Status::Unknown));
    close(60, true);
    EXPECT_FALSE(fs::exists(file("gone.txt")));
    // A scratch unit needs no name, while an empty path with Unknown is refused in OpenByStatus.
    ASSERT_TRUE(open(60, "", Form::Formatted, Status::Scratch));
    ASSERT_TRUE(write_line(60, "scratch"));
    rewind(60);
    std::string l;
    ASSERT_EQ(read_line(60, l), Io::Ok);
    EXPECT_EQ(l, "scratch");
    close(60);
}

TEST_F(Units, InternalUnitsAreOutOfReach) {
    int a = new_internal_unit();
    int b = new_internal_unit();
    // Internal units are numbered far below zero so that they cannot meet a number such as 1
    // chosen by the user. Opening and closing unit 1 below leaves the internal one connected.
    EXPECT_LT(a, -1000000);
    EXPECT_LT(b, -1000000);
    EXPECT_NE(a, b);
    ASSERT_TRUE(open(a, file("KESSTMP.DAT"), Form::Formatted, Status::Unknown));
    ASSERT_TRUE(open(1, file("user.txt"), Form::Formatted, Status::Unknown));
    EXPECT_TRUE(write(a, "(I5,A)", 0, "  Run begun"));
    close(1);
    EXPECT_TRUE(is_connected(a));
    close(a);
    EXPECT_EQ(test::read_text(file("KESSTMP.DAT")), "    0  Run begun\n");
}

TEST_F(Units, CommonStops) {
    EXPECT_NO_THROW(check_read(Io::Ok));
    EXPECT_NO_THROW(check_write(true));
    struct Case {
        Io result;
        const char* message;
    };
    for (Case c : {Case{Io::End, " Error: End of the file\n"}, Case{Io::Error, " Error: In reading the input file\n"}}) {
        testing::internal::CaptureStdout();
        try {
            check_read(c.result);
            // Reached only when check_read returns instead of throwing RunStop.
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.status(), 1);
        }
        // Fetching the text also ends the capture. GoogleTest allows one stdout capture at a time,
        // so this has to happen before the next pass starts another.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    testing::internal::CaptureStdout();
    EXPECT_THROW(check_write(false), RunStop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error: in writing the output file\n");
}

TEST_F(Units, AFailedReadIsPlacedByFileLineAndWhatWasRead) {
    test::write_text(dir / "in.txt", "a\n1 2\nx y\n");
    const std::string p = file("in.txt");
    struct Case {
        const char* what;
        std::function<Io()> reads;  // ends in the read that fails
        // The place comes first, then the record with one blank put before it ("x y" gives " x
        // y"), then a reason if there is one.
        std::vector<std::string> lines;
    };
    std::string line;
    std::int32_t i = 0;
    std::int64_t after_first = 0;
    const Case cases[] = {
        {"a word for a number", [&] { read_line(10, line); read_line(10, line); return read_list(10, i); },
         {" File " + p + ", line 3:", " x y"}},
        {"the end", [&] { for (int k = 0; k < 3; ++k) read_line(10, line); return read_line(10, line); },
         {" File " + p + " ended after line 3, while reading a line"}},
        {"the end in a fixed read", [&] { for (int k = 0; k < 3; ++k) read_line(10, line); return read(10, "(I5)", i); },
         {" File " + p + " ended after line 3, while reading a record of format (I5)"}},
        {"after a backspace", [&] { for (int k = 0; k < 3; ++k) read_line(10, line); backspace(10); return read_list(10, i); },
         {" File " + p + ", line 3:", " x y"}},
        {"after a rewind", [&] { read_line(10, line); read_line(10, line); rewind(10); return read_list(10, i); },
         {" File " + p + ", line 1:", " a"}},
        {"after going back to a told position",
         [&] { read_line(10, line); after_first = tell(10); read_line(10, line); read_line(10, line);
               seek(10, after_first); read_line(10, line); return read_list(10, i); },
         {" File " + p + ", line 3:", " x y"}},
        {"a record converted after the next one is read",
         [&] { read_line(10, line); const std::string first = line; read_line(10, line); return read_from(first, "(I5)", i); },
         {" File " + p + ", line 1:", " a"}},
        {"a text that is no record", [&] { read_line(10, line); return read_from("zz", "*", i); },
         {" In reading values in free format from the text:", " zz"}},
        // The reason the file layer gives comes after the record.
        {"a tab in a fixed-column field", [&] { read_line(10, line); return read_from("1\t2", "(I5)", i); },
         {" In reading a record of format (I5) from the text:", " 1\t2",
          " A tab was found in this fixed-column record: its fields are counted in columns, so write blanks, "
          "not tabs"}},
        {"a value beyond the range of its item",
         [&] { float x = 0; read_line(10, line); return read_from("1e39", "*", x); },
         {" In reading values in free format from the text:", " 1e39",
          " The value \"1e39\" is not a finite number: it is beyond the range of a 4-byte real"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open(10, p, Form::Formatted, Status::Old));
        const Io r = c.reads();
        EXPECT_NE(r, Io::Ok);
        EXPECT_EQ(read_failure_lines(r), c.lines);
        close(10);
    }
}

TEST_F(Units, AStopMessageIsWhatTheListingGotAndTheConsoleDidNot) {
    ASSERT_TRUE(open(6, file("run.lst"), Form::Formatted, Status::Replace));
    test::write_text(dir / "in.txt", "1\n");
    ASSERT_TRUE(open(10, file("in.txt"), Form::Formatted, Status::Old));
    // This line must stay out of the message: the read from unit 10 below comes after it, and only
    // listing lines written since then count.
    write_line(6, " heading written before the input was read");
    std::string line;
    read_line(10, line);
    // An empty line at the head of the message is left out of it.
    write_line(6, "");
    write_line(6, " VALUE 1 IS OUT OF RANGE");
    write_line(6, "   STOPPING");
    EXPECT_EQ(stop_message(), (std::vector<std::string>{" VALUE 1 IS OUT OF RANGE", "   STOPPING"}));
    // What the console has got already is not said twice.
    testing::internal::CaptureStdout();
    write_line(0, " STOPPING");
    write_line(6, " VALUE 1 IS OUT OF RANGE");
    // It differs from the console's " STOPPING" only in the leading blank and still counts as
    // already said, so just the VALUE line remains.
    write_line(6, "STOPPING");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stop_message(), (std::vector<std::string>{" VALUE 1 IS OUT OF RANGE"}));
    // This ends the collected message, so the lines above are not reported again.
    end_of_message();
    EXPECT_TRUE(stop_message().empty());
}

}  // namespace
}  // namespace pelorin::fio
