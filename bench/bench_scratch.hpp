#pragma once
// What the benchmarks share to write their model files: a folder of this
// process alone (the smoke and the measuring builds may run at the same
// time), made on first use and removed with everything in it when the
// process ends, the fixed 10-column fields of the input records and the
// free-format array records.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace pelorin::bench {

class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("pelorin_bench_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The process's scratch folder, or a sub-folder of it (made when missing).
inline std::filesystem::path scratch_folder(const std::string& sub = "") {
    static const ScratchFolder folder;
    if (sub.empty()) return folder.path();
    const auto d = folder.path() / sub;
    std::filesystem::create_directories(d);
    return d;
}

// One input record of fixed 10-column fields, each value right-aligned (at
// most 10 characters), with the line end.
inline std::string fields(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& v : values) line += std::string(10 - std::min<std::size_t>(10, v.size()), ' ') + v;
    return line + "\n";
}

// A value in the shortest form that keeps six significant digits.
inline std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Values of a free-format array record, ten to a line, each row of `row`
// values starting a line of its own (a grid layer is read row by row).
template <class T>
std::string internal_array(const std::vector<T>& values, const char* multiplier, std::size_t row = 0) {
    if (row == 0) row = values.size();
    std::ostringstream out;
    out << "INTERNAL " << multiplier << " (FREE) -1\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t in_row = i % row;
        out << number(static_cast<double>(values[i])) << (in_row % 10 == 9 || in_row + 1 == row ? "\n" : " ");
    }
    return out.str();
}

}  // namespace pelorin::bench
