/*
 * Gives tests a temporary folder, fixture files to put in it, and ways to run code there and keep
 * what it prints. Executables go through a shell with their output read from a pipe, while
 * run_until_stop runs a routine inside the test process and turns a RunStop into a plain result.
 * The remaining helpers read, write and format text.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() /
                         (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        // create_directory returns false for a folder that already exists, so another run's folder
        // is not taken over; the next attempt draws a new number.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // Setting the variable to any value, even an empty one, keeps the folder for inspection.
    if (std::getenv("PELORIN_KEEP_TEST_DIRS")) return;
    std::error_code ec;
    // The error_code form does not throw on a file system error, which matters in a destructor.
    fs::remove_all(path_, ec);
}

static std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, a quoted
        // one added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

static RunResult run_executable(const std::string& exe, const fs::path& folder,
                                const std::vector<std::string>& args, const std::string& stdin_text) {
    // With no input text the program meets end of file at once instead of waiting on the test's
    // own input.
    std::string input = "/dev/null";
    if (!stdin_text.empty()) {
        input = (folder / ".stdin").string();
        write_text(input, stdin_text);
    }
    // The program starts only if the change of folder succeeds, and a relative executable path
    // would be resolved from that folder.
    std::string cmd = "cd " + shell_quote(folder.string()) + " && " + shell_quote(exe);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += " < " + shell_quote(input) + " 2>&1";
    RunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot start the program");
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.console.append(buf.data(), n);
    int st = ::pclose(p);
    // This is the status of the shell started by popen; -1 stands for anything but a normal exit.
    r.exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

RunResult run_program(const fs::path& folder, const std::vector<std::string>& args,
                      const std::string& stdin_text) {
    return run_executable(PELORIN_EXE, folder, args, stdin_text);
}

RunResult run_frame_program(const fs::path& folder, const std::vector<std::string>& args,
                            const std::string& stdin_text) {
    return run_executable(PELORIN_FRAME_EXE, folder, args, stdin_text);
}

// The target folder must exist. Subfolders of the fixture are skipped, and files of the same name
// are overwritten.
void copy_fixture(const std::string& fixture, const fs::path& to) {
    fs::path from = fs::path(PELORIN_SOURCE_DIR) / fixture;
    for (const auto& e : fs::directory_iterator(from)) {
        if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(),
                                               fs::copy_options::overwrite_existing);
    }
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves carriage returns in place, so they are dropped here and both line-end
        // styles compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<unsigned char> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string fixed_fields(const std::vector<std::string>& values) {
    std::string line;
    // Right-aligns each value in ten columns: "1.5" gets seven blanks. The minimum keeps the
    // unsigned subtraction from wrapping; a longer value is written whole and shifts those after
    // it.
    for (const std::string& v : values) line += std::string(10 - std::min<std::size_t>(v.size(), 10), ' ') + v;
    return line + "\n";
}

std::string rtrim(const std::string& s) {
    auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

StopOutcome run_until_stop(const std::function<void()>& routine) {
    StopOutcome outcome;
    testing::internal::CaptureStdout();
    try {
        routine();
    } catch (const RunStop& stop) {
        outcome.stopped = true;
        outcome.status = stop.status();
        outcome.note = stop.what();
    }
    // Buffered output must be flushed before the capture ends, or it would be absent from the
    // console text.
    fio::flush_all();
    outcome.console = testing::internal::GetCapturedStdout();
    return outcome;
}

}  // namespace pelorin::test
