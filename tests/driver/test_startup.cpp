// Start-up and run naming: command line and "file.id", the base-name rules,
// the listing file and the run stamp.
#include <gtest/gtest.h>

#include <filesystem>

#include "../basic/model_files.hpp"
#include "basic/bas5.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;
using test::BasFile;
using test::lines_text;

bool console_has(const test::RunResult& r, const std::string& line) {
    return test::find_block(test::trimmed_lines_of(r.console), {line}) >= 0;
}

TEST(BaseName, LengthRules) {
    struct Case {
        std::string name;
        int length;
    };
    const std::string sixty(60, 'a');
    const Case cases[] = {
        {"case.old.nam", 8},
        {"run1", 4},
        {"C:\\runs\\case.old.nam", 16},      // C:\runs\case.old
        {"sub/dir/run.v2.bas", 14},          // sub/dir/run.v2
        {"my.dir/run1", 11},                 // '.' only in a folder name: nothing dropped
        {"my.dir\\run1", 11},
        {".nam", 0},                         // no base at all
        {"", 0},
        {sixty, 50},                         // the last component keeps 50 characters
        {"dir/" + sixty, 54},
        {"a.b/" + sixty + ".nam", 54},
    };
    for (const Case& c : cases) {
        std::string padded = c.name;
        padded.resize(128, ' ');
        EXPECT_EQ(base_name_length(padded), c.length) << c.name;
    }
}

// A folder with a model under the base name `base` (start modes 1 and 2).
struct BaseNamedFolder {
    test::TempDir dir;
    explicit BaseNamedFolder(const std::string& bas_file) {
        const fs::path file = dir / bas_file;
        fs::create_directories(file.parent_path());
        test::write_text(file, BasFile{}.text());
    }
};

TEST(RunNaming, BaseNamesGiveTheListingAndBasicFileNames) {
    struct Case {
        std::vector<std::string> args;
        std::string file_id;   // when not empty: written as file.id, no arguments
        std::string bas_file;  // the basic-package file the run must find
        std::string listing;   // the listing it must write
    };
    const std::string long_name(60, 'r');
    const Case cases[] = {
        {{}, "1\ncase.old.nam\n", "case.old.BAS", "case.old.OUT"},
        {{}, "\n  2\nrun\n", "run.BAS", "run.OUT"},  // the mode is read in list form
        {{"1", "sub/run.v1"}, "", "sub/run.BAS", "sub/run.OUT"},
        {{"2", "my.dir/run1"}, "", "my.dir/run1.BAS", "my.dir/run1.OUT"},
        {{"1", "my.dir\\run1"}, "", "my.dir/run1.BAS", "my.dir/run1.OUT"},
        {{"1", long_name}, "", long_name.substr(0, 50) + ".BAS", long_name.substr(0, 50) + ".OUT"},
        {{"0"}, "", ".BAS", ".OUT"},
        {{"7", "ignored"}, "", ".BAS", ".OUT"},
    };
    for (const Case& c : cases) {
        BaseNamedFolder f(c.bas_file);
        if (!c.file_id.empty()) test::write_text(f.dir / "file.id", c.file_id);
        auto r = test::run_program(f.dir.path(), c.args);
        EXPECT_EQ(r.exit_status, 0) << c.bas_file << "\n" << r.console;
        const auto lst = test::trimmed_lines(f.dir / c.listing);
        EXPECT_GE(test::find_block(lst, {" SMALL MODEL"}), 0) << c.listing;
    }
}

TEST(RunNaming, NameFileFromTheCommandLineOrFileId) {
    struct Case {
        std::vector<std::string> args;
        std::string file_id;
    };
    const Case cases[] = {{{"3", "t.nam"}, ""}, {{"4", "t.nam"}, ""}, {{}, "3\nt.nam\n"}};
    for (const Case& c : cases) {
        test::TempDir dir;
        test::write_text(dir / "t.nam", lines_text({"LIST 6 t.lst", "BAS 1 t.bas"}));
        test::write_text(dir / "t.bas", BasFile{}.text());
        if (!c.file_id.empty()) test::write_text(dir / "file.id", c.file_id);
        auto r = test::run_program(dir.path(), c.args);
        EXPECT_EQ(r.exit_status, 0) << r.console;
        EXPECT_GE(test::find_block(test::trimmed_lines(dir / "t.lst"), {" SMALL MODEL"}), 0);
        EXPECT_FALSE(fs::exists(dir / ".OUT"));
    }
}

TEST(RunNaming, NamingFaults) {
    struct Case {
        std::vector<std::string> args;
        const char* file_id;  // nullptr: no file.id
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {{}, nullptr, {" File file.id doesn't exist"}},
        {{"", "x"}, nullptr, {" File file.id doesn't exist"}},
        {{}, "", {" File file.id is empty", " Error reading file: file.id"}},
        {{}, "\n   \n", {" File file.id is empty", " Error reading file: file.id"}},
        {{}, "one\nrun\n", {" Error reading file: file.id"}},
        {{}, "1\n", {" Error reading file: file.id"}},
        {{}, "3\nmissing.nam\n", {" Error reading NAM file"}},
        {{"1", ".nam"}, nullptr, {" INVALID FILENAME!!"}},
        {{"x", "t.nam"}, nullptr, {}},
        {{"3", "missing.nam"}, nullptr, {}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        if (c.file_id) test::write_text(dir / "file.id", c.file_id);
        auto r = test::run_program(dir.path(), c.args);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        EXPECT_GE(test::find_block(test::trimmed_lines_of(r.console), c.console), 0) << r.console;
        EXPECT_FALSE(fs::exists(dir / ".OUT")) << "no listing before the run is named";
    }
}

// A start mode of 0 or above 4 takes no name: every file is "." and its
// type. When the basic file .BAS is missing, the open error says why.
TEST(RunNaming, StartModeThatTakesNoNameSaysSoWhenItsFileIsMissing) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"0"}, {"7", "ignored"}}) {
        test::TempDir dir;
        auto r = test::run_program(dir.path(), args);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const auto console = test::trimmed_lines_of(r.console);
        const int at = test::find_block(console, {"  ERROR OPENING --  FILE NAME: .BAS"});
        ASSERT_GE(at, 0) << r.console;
        ASSERT_LT(at + 2, static_cast<int>(console.size())) << r.console;
        EXPECT_EQ(console[static_cast<std::size_t>(at) + 2],
                  " START MODE " + args[0] + " TAKES NO NAME, SO EVERY FILE NAME IS \".\" AND ITS TYPE: 1 OR 2 NAME "
                  "THE RUN BY A BASE NAME, 3 OR 4 BY A NAME FILE, BELOW 0 BY FILE NAMES TYPED AT THE CONSOLE")
            << r.console;
    }
}

TEST(StartUp, BannerPrecedesTheAllocationLineAndTheRunIsStamped) {
    BaseNamedFolder f("run.BAS");
    auto r = test::run_program(f.dir.path(), {"1", "run"});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    EXPECT_TRUE(console_has(r, " *           KESTRAN-PELORIN Version 4.0           *"));
    EXPECT_LT(r.console.find("KESTRAN-PELORIN"), r.console.find(" Allocating array space, please wait....."));
    // Every line of the frame but the title (51) is 50 wide; the description
    // says what the program simulates.
    const std::vector<std::string> lines = test::trimmed_lines_of(r.console);
    const int top = test::find_block(lines, {" " + std::string(50, '*')});
    ASSERT_GE(top, 0) << r.console;
    int framed_lines = 0;
    for (std::size_t i = static_cast<std::size_t>(top) + 1; i < lines.size() && lines[i] != lines[top]; ++i) {
        EXPECT_EQ(lines[i].size(), lines[i].find("KESTRAN") == std::string::npos ? 51u : 52u) << lines[i];
        ++framed_lines;
    }
    EXPECT_EQ(framed_lines, 15);
    EXPECT_TRUE(console_has(r, " *  Groundwater flow, wells and boundaries, ET,   *"));
    EXPECT_TRUE(console_has(r, " * interception, overland flow, channels, pipes,  *"));
    EXPECT_TRUE(console_has(r, " *     streams, lakes, subsidence, land use,      *"));
    EXPECT_TRUE(console_has(r, " *  water supply, solute transport, observations  *"));
    // The run (no stress period) has ended normally: the start line is replaced.
    EXPECT_EQ(test::read_lines(f.dir / "KESSTMP.DAT"),
              std::vector<std::string>{"    1  Run completed successfully"});
}

TEST(StartUp, UserUnitsDoNotCollideWithTheProgramsOwnFiles) {
    // file.id, the run stamp and the time-marker file are kept apart from the
    // units a name file may use.
    test::TempDir dir;
    test::write_text(dir / "file.id", "3\nt.nam\n");
    test::write_text(dir / "t.nam", lines_text({"LIST 6 t.lst", "BAS 1 t.bas", "DATA 100 a.dat",
                                                "DATA 250 b.dat", "DATA 101 c.dat"}));
    BasFile bas;
    bas.grid = "         1         1         3         0         4         0         0         1";
    test::write_text(dir / "t.bas", bas.text());
    for (const char* f : {"a.dat", "b.dat", "c.dat"}) test::write_text(dir / f, "kept\n");
    auto r = test::run_program(dir.path(), {});
    ASSERT_EQ(r.exit_status, 0) << r.console;
    for (const char* f : {"a.dat", "b.dat", "c.dat"}) EXPECT_EQ(test::read_text(dir / f), "kept\n") << f;
    EXPECT_EQ(test::read_lines(dir / "KESSTMP.DAT"),
              std::vector<std::string>{"    1  Run completed successfully"});
    EXPECT_TRUE(fs::exists(dir / "t.mph"));
}

}  // namespace
}  // namespace pelorin
