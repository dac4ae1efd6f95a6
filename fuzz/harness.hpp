#pragma once
// What every fuzz target shares: a private working folder, the console sent
// to /dev/null, and one run of a reader under the program's own rules: a
// stop of the run (bad input) is a normal outcome; a crash, a sanitizer
// report, a hang or a runaway allocation is a failure that libFuzzer reports.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pelorin {
struct SharedData;
}

namespace pelorin::fuzz {

// Once per process: makes a fresh temporary folder the working folder (removed
// at exit unless PELORIN_KEEP_TEST_DIRS is set) and
// points standard input and output at /dev/null (libFuzzer reports on
// standard error). Returns the folder.
const std::filesystem::path& work_folder();

// The fuzzer's bytes as a text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Writes a file of the working folder, replacing what it held.
void write_file(const std::string& name, std::string_view bytes);

// Runs the routine with a reset file layer before and after; a RunStop is
// swallowed, anything else propagates (and libFuzzer reports it).
void run_reader(const std::function<void()>& routine);

// A small transport grid for the readers of transport packages: 3 columns,
// 2 rows, 2 layers (12 cells), `nspeci` species, the listing on unit 6 and
// the package file `file` opened on unit `unit`, which IUNIT slot `slot`
// names. The file layer must be reset (run_reader does it).
void small_transport_grid(SharedData& s, int nspeci, int slot, int unit, const std::string& file);

// The first line of the text (without its line end) and the rest after it.
std::string_view first_line(std::string_view text, std::string_view& rest);

}  // namespace pelorin::fuzz
