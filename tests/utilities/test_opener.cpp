/*
 * Checks how UTIL_OPEN_FILE finds a file's name, form and unit, along with the unit guard, the
 * search for free units and the run stamp. The name is BASE_NAME, a dot and the type, or the
 * console reply when START_MODE is negative. The shared state s_ steers the call and records it in
 * UNITLIST and BINARY_UNIT_LIST, so tests set it up first and then look at the lists, the files in
 * dir_, the listing and the console.
 */
#include "utilities/opener.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace {

class OpenerTest : public UtilitiesTest {};

// The name fills a field of 128 characters in the warning.
std::string warning_line(const std::string& name) { return "  ***WARNING --  FILE NAME: " + pad(name, 128); }

// In these calls 1, 1 opens an existing formatted file, 0, 1 a formatted one that may be new, and
// 0, 0 an unformatted one.
TEST_F(OpenerTest, FormsTheNameFromTheBaseNameAndType) {
    write_text(dir_ / "model.WEL", "wells\n");
    write_text(dir_ / "model.OC", "oc\n");
    UTIL_OPEN_FILE(s_, pad("WELLS", 45), "WEL", 1, 1, 12);
    UTIL_OPEN_FILE(s_, pad("OC", 45), "OC ", 1, 1, 13);  // "model.OC " without its blank
    std::string line;
    ASSERT_EQ(fio::read_line(12, line), fio::Io::Ok);
    EXPECT_EQ(line, "wells");
    ASSERT_EQ(fio::read_line(13, line), fio::Io::Ok);
    EXPECT_EQ(line, "oc");
    // Units are listed in the order they were opened; formatted ones stay off the binary list.
    EXPECT_EQ(s_.UNITLIST, (std::vector<int>{12, 13}));
    EXPECT_TRUE(s_.BINARY_UNIT_LIST.empty());
}

// Only model.bas exists, so the formed name model.BAS is not found and the lower-case type is
// tried next.
TEST_F(OpenerTest, MissingUpperCaseTypeIsLookedUpInLowerCase) {
    write_text(dir_ / "model.bas", "basic\n");
    UTIL_OPEN_FILE(s_, pad("BAS", 45), "BAS", 1, 1, 1);
    std::string line;
    ASSERT_EQ(fio::read_line(1, line), fio::Io::Ok);
    EXPECT_EQ(line, "basic");
}

// Neither spelling exists beforehand, so the new file must get the formed name.
TEST_F(OpenerTest, WrittenFilesAreCreatedUnderTheFormedName) {
    UTIL_OPEN_FILE(s_, pad("HEADS", 45), "HDS", 0, 1, 30);
    EXPECT_TRUE(fio::write_line(30, "x"));
    fio::close(30);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "model.HDS"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "model.hds"));
}

TEST_F(OpenerTest, FileOpenedWhetherOrNotItExistsTakesAnExistingLowerCaseName) {
    // A rule file written as model.rul is read, not shadowed by a new empty
    // model.RUL; with both present the formed name wins.
    struct Case {
        bool upper, lower;
        const char* read;  // the line read back ("" for a new file)
    } cases[] = {{false, true, "lower"}, {true, true, "upper"}, {true, false, "upper"}, {false, false, ""}};
    int unit = 40;
    for (const Case& c : cases) {
        // Both files are removed first because the case before may have left or created one.
        std::filesystem::remove(dir_ / "model.RUL");
        std::filesystem::remove(dir_ / "model.rul");
        if (c.upper) write_text(dir_ / "model.RUL", "upper\n");
        if (c.lower) write_text(dir_ / "model.rul", "lower\n");
        UTIL_OPEN_FILE(s_, pad("RULES", 45), "RUL", 0, 1, unit);
        std::string line;
        // A new file has no line to read, so the result is not Ok and counts as the empty text.
        const fio::Io io = fio::read_line(unit, line);
        EXPECT_EQ(io == fio::Io::Ok ? line : std::string(), c.read) << c.upper << c.lower;
        fio::close(unit);
        // The formed name exists afterwards if it was there before or if neither file was; it must
        // be absent when only the lower-case file was present.
        EXPECT_EQ(std::filesystem::exists(dir_ / "model.RUL"), c.upper || !c.lower) << c.upper << c.lower;
        // A number stays refused after its unit is closed, so each case needs a fresh one.
        ++unit;
    }
}

TEST_F(OpenerTest, OpenFailureWritesTwoLinesOnTheConsoleAndStops) {
    s_.BASE_NAME_LENGTH = 0;  // names of the form "." + type
    console_input("");
    const std::string console = expect_stop([&] { UTIL_OPEN_FILE(s_, pad("WELLS", 45), "WEL", 1, 1, 12); });
    EXPECT_EQ(console, "  ERROR OPENING --  FILE NAME: " + pad(".WEL", 128) + "\n     UNIT # =   12  STOPPING!\n");
    // A failed open must leave neither a connected unit nor an empty file behind.
    EXPECT_FALSE(fio::is_connected(12));
    EXPECT_FALSE(std::filesystem::exists(dir_ / ".WEL"));
}

TEST_F(OpenerTest, ReservedAndReusedUnitsAreRefused) {
    struct Case {
        int unit;
        int earlier_unit;  // opened first (0: none)
        bool close_earlier;
        const char* second_line;
    } cases[] = {
        {99, 0, false, "     UNIT #   99 IS NOT ALLOWED.  STOPPING!"},
        {1, 0, false, "     UNIT #    1 IS NOT ALLOWED.  STOPPING!"},  // BAS_UNIT
        {6, 0, false, "     UNIT #    6 IS NOT ALLOWED.  STOPPING!"},  // NAME_FILE_LIST_UNIT
        {-99, 0, false, "     UNIT #  -99 IS ALREADY USED.  STOPPING!"},
        {20, 20, false, "     UNIT #   20 IS ALREADY USED.  STOPPING!"},
        {20, 20, true, "     UNIT #   20 IS ALREADY USED.  STOPPING!"},  // even after the close
    };
    for (const Case& c : cases) {
        restart_listing();
        // Seeding the list with -99 makes that number count as used, while 99 is refused whatever
        // the list holds.
        s_.UNITLIST = {-99};
        if (c.earlier_unit) {
            UTIL_OPEN_FILE(s_, pad("RIVERS", 45), "RIV", 0, 1, c.earlier_unit);
            if (c.close_earlier) fio::close(c.earlier_unit);
        }
        const std::string console = expect_stop([&] { UTIL_OPEN_FILE(s_, pad("DRAINS", 45), "DRN", 0, 1, c.unit); });
        EXPECT_EQ(console, "");
        EXPECT_EQ(listing(), (std::vector<std::string>{warning_line("model.DRN"), c.second_line})) << c.unit;
        // With 99 the list starts as {-99}, so finding 99 at the end shows that a refused number
        // is recorded too.
        EXPECT_EQ(s_.UNITLIST.back(), c.unit);
    }
}

TEST_F(OpenerTest, RefusalsGoToTheNameFileListingUnit) {
    s_.NAME_FILE_LIST_UNIT = 0;  // while the name file is read: the console
    const std::string console = expect_stop([&] { UTIL_GUARD_UNIT(s_, "run.wel", 99); });
    // The same two lines that otherwise go to the listing.
    EXPECT_EQ(console, warning_line("run.wel") + "\n     UNIT #   99 IS NOT ALLOWED.  STOPPING!\n");
    EXPECT_TRUE(listing().empty());
}

// Units 1 and 6 are refused for DRN above, but pass for the types BAS and OUT and are not put on
// the list.
TEST_F(OpenerTest, BasicAndListingFilesPassNoGuard) {
    write_text(dir_ / "model.BAS", "b\n");
    UTIL_OPEN_FILE(s_, pad("BAS", 45), "BAS", 1, 1, 1);
    // Unit 6 holds the test's listing and has to be released before it can be opened as model.OUT.
    fio::close(6);
    UTIL_OPEN_FILE(s_, pad("LIST", 45), "OUT", 0, 1, 6);
    EXPECT_TRUE(s_.UNITLIST.empty());
    EXPECT_TRUE(fio::is_connected(1));
    EXPECT_EQ(fio::connected_path(6), "model.OUT");
}

// Modes 1 and 3 of either sign give a stream; the other modes tried give framed records.
TEST_F(OpenerTest, UnformattedFormFollowsTheStartMode) {
    struct Case {
        int start_mode;
        fio::Form form;
    } cases[] = {{1, fio::Form::Stream}, {-1, fio::Form::Stream}, {3, fio::Form::Stream},
                 {-3, fio::Form::Stream}, {2, fio::Form::Framed}, {4, fio::Form::Framed},
                 {0, fio::Form::Framed}, {-2, fio::Form::Framed}, {7, fio::Form::Framed}};
    int unit = 40;
    for (const Case& c : cases) {
        s_.START_MODE = c.start_mode;
        if (c.start_mode < 0) console_input("binary" + std::to_string(unit) + ".out\n");
        s_.BASE_NAME = "mode" + std::to_string(unit);
        // Units 40 to 48 have two digits, so names such as mode40 are six characters long in all
        // cases.
        s_.BASE_NAME_LENGTH = 6;
        console_of([&] { UTIL_OPEN_FILE(s_, pad("BUDGET", 45), "CBC", 0, 0, -unit); });
        // The file is connected on the positive number, while both lists keep the negative one.
        EXPECT_FALSE(fio::is_connected(-unit));
        ASSERT_TRUE(fio::is_connected(unit)) << c.start_mode;
        EXPECT_EQ(fio::connected_form(unit), c.form) << c.start_mode;
        EXPECT_EQ(s_.BINARY_UNIT_LIST.back(), -unit);
        EXPECT_EQ(s_.UNITLIST.back(), -unit);
        ++unit;
    }
}

// The reply replaces the formed name and type. Its backslash works as a directory separator and
// its mixed case is kept.
TEST_F(OpenerTest, PromptModeTakesTheReplyAsTyped) {
    std::filesystem::create_directory(dir_ / "Sub");
    write_text(dir_ / "Sub" / "Wells.Dat", "typed\n");
    console_input("Sub\\Wells.Dat\n");
    s_.START_MODE = -2;
    const std::string prompt = pad("INPUT FILE FOR WELLS", 45);
    const std::string console = console_of([&] { UTIL_OPEN_FILE(s_, prompt, "WEL", 1, 1, 12); });
    EXPECT_EQ(console.substr(0, 45), prompt);
    std::string line;
    ASSERT_EQ(fio::read_line(12, line), fio::Io::Ok);
    EXPECT_EQ(line, "typed");
}

TEST_F(OpenerTest, FindFreeUnit) {
    for (int u : {1, 2, 3, 11, 12}) {  // and 6, the listing file
        ASSERT_TRUE(fio::open(u, "unit" + std::to_string(u), fio::Form::Formatted, fio::Status::Unknown));
    }
    // The range includes both ends. With 1, 2 and 3 taken, 1 to 5 gives 4 and 1 to 3 gives -1; a
    // reversed range also gives -1.
    struct Case {
        int first, last, expected;
    } cases[] = {{1, 5, 4}, {1, 3, -1}, {5, 4, -1}, {2, 2, -1}, {4, 4, 4}, {6, 1000, 7}, {11, 13, 13}};
    for (const Case& c : cases) EXPECT_EQ(UTIL_FIND_FREE_UNIT(c.first, c.last), c.expected) << c.first << "-" << c.last;
    EXPECT_EQ(UTIL_FIND_FREE_UNIT_ABOVE_10(), 13);
}

// Comparing the whole file shows that each call replaces the old line and does not append.
TEST_F(OpenerTest, RunStampHoldsOneLineReplacedEachTime) {
    UTIL_RUN_STAMP(0);
    EXPECT_EQ(read_text(dir_ / "KESSTMP.DAT"), "    0  Run begun\n");
    UTIL_RUN_STAMP(1);
    EXPECT_EQ(read_text(dir_ / "KESSTMP.DAT"), "    1  Run completed successfully\n");
    UTIL_RUN_STAMP(0);  // a later run that stops early leaves its start line
    EXPECT_EQ(read_text(dir_ / "KESSTMP.DAT"), "    0  Run begun\n");
    // The stamp takes no user unit: unit 250 stays free for the model.
    ASSERT_TRUE(fio::open(250, "user250", fio::Form::Formatted, fio::Status::Unknown));
    // Stamping while the model holds unit 250 must neither close nor redirect it.
    UTIL_RUN_STAMP(1);
    EXPECT_TRUE(fio::is_connected(250));
    EXPECT_EQ(fio::connected_path(250), "user250");
}

}  // namespace
}  // namespace pelorin::test
