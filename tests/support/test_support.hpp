#pragma once
// Tools shared by the tests: running the program in a fresh folder and
// reading back what it wrote.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pelorin::test {

// A fresh empty folder under the system's temporary folder, removed when the
// object goes out of scope (kept when PELORIN_KEEP_TEST_DIRS is set).
class TempDir {
public:
    explicit TempDir(const std::string& tag = "pelorin");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exit_status = -1;
    std::string console;  // standard output (and error) of the run
};

// Runs the program with the arguments in the folder, with standard input from
// the given text (empty: /dev/null).
RunResult run_program(const std::filesystem::path& folder, const std::vector<std::string>& args,
                      const std::string& stdin_text = "");
// The same with the frame-test program: the driver with the test-only
// stand-ins of tests/standins in place of the replaceable packages.
RunResult run_frame_program(const std::filesystem::path& folder, const std::vector<std::string>& args,
                            const std::string& stdin_text = "");

// Copies every file of a fixture folder (relative to the source tree, e.g.
// "tests/models/strip") into the folder.
void copy_fixture(const std::string& fixture, const std::filesystem::path& to);

std::string read_text(const std::filesystem::path& file);
std::vector<std::string> read_lines(const std::filesystem::path& file);   // without line ends
std::vector<unsigned char> read_bytes(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

// Trailing blanks removed.
std::string rtrim(const std::string& s);

// One input record of fixed 10-column fields: each value right-aligned in
// its field (at most 10 characters), with the line end.
std::string fixed_fields(const std::vector<std::string>& values);

// A routine run in this process that should stop the run: whether it did,
// with which exit status, and what it wrote on standard output (the console,
// and unit 6 while that is not connected), all units flushed; the stop's
// note names the cause.
struct StopOutcome {
    bool stopped = false;
    int status = -1;
    std::string console;
    std::string note;
};
StopOutcome run_until_stop(const std::function<void()>& routine);

// A listing line with the folder of the file it names dropped: " File
// /tmp/x/solver.in, line 1: TEXT" becomes " File solver.in, line 1: TEXT",
// for a file the test made in a folder of its own. Other lines stay.
inline std::string without_folder(const std::string& line) {
    const std::string head = " File ";
    if (line.rfind(head, 0) != 0) return line;
    const std::size_t comma = line.find(',', head.size());
    const std::size_t colon = line.find(':', head.size());
    const std::size_t end = std::min(comma, colon);
    if (end == std::string::npos) return line;
    const std::size_t slash = line.rfind('/', end);
    if (slash == std::string::npos || slash < head.size()) return line;
    return head + line.substr(slash + 1);
}

}  // namespace pelorin::test
