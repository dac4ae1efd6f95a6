#pragma once
// In-process set-up for the basic model's routines: a fresh file layer, a
// working folder of the test's own, and the listing on unit 6.
#include <filesystem>
#include <string>

#include "basic/shared_data.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {

// Makes a temporary folder the working folder for the object's life, with
// the file layer reset before and after.
class InProcessRun {
public:
    InProcessRun() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
    }
    ~InProcessRun() {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    // Connects the listing file "t.lst" to unit 6.
    void open_listing() { fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace); }
    // Flushes the listing and returns its lines without trailing blanks.
    std::vector<std::string> listing() {
        fio::flush(6);
        std::vector<std::string> lines;
        for (auto& l : read_lines(dir_ / "t.lst")) lines.push_back(rtrim(l));
        return lines;
    }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// A grid of nlay x nrow x ncol with the node counts set, as the define step
// leaves it.
inline void set_grid(SharedData& s, int nlay, int nrow, int ncol) {
    s.NLAY = nlay;
    s.NROW = nrow;
    s.NCOL = ncol;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = nlay * nrow * ncol;
}

}  // namespace pelorin::test
