#pragma once
// A copy of the smallest model (tests/models/frame: one layer, one row,
// three columns, fixed heads 10 and 0 at the ends, one steady period of one
// step) in a fresh folder, with the input of the fixed-term flow stand-in
// in slot 1 and of the scripted solver in slot 9 (tests/frame/smallest),
// run by the frame-test program. Each input file can be replaced before
// the run.
#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {

struct FrameModel {
    TempDir dir{"frame"};
    FrameModel() {
        copy_fixture("tests/models/frame", dir.path());
        copy_fixture("tests/frame/smallest", dir.path());
    }

    void write(const std::string& file, const std::string& text) { write_text(dir / file, text); }
    // The basic-package file with the given grid record (line 3) and period records.
    void basic_file(const std::string& grid, const std::vector<std::string>& periods) {
        std::string text =
            "FRAME ACCEPTANCE MODEL\nONE LAYER ONE ROW THREE COLUMNS\n" + grid +
            "\n\n         0         1\nINTERNAL 1 (FREE) 3\n-1 1 -1\n    -999.0       0.0\n"
            "INTERNAL 1.0 (FREE) 12\n10.0 5.0 0.0\n";
        for (const std::string& p : periods) text += p + "\n";
        write("t.bas", text);
    }

    RunResult run(const std::string& mode = "3") { return run_frame_program(dir.path(), {mode, "t.nam"}); }

    std::vector<std::string> listing() const { return trimmed_lines(dir / "t.lst"); }
    std::vector<std::string> trace() const { return read_lines(dir / "standin.trace"); }
    std::vector<unsigned char> bytes(const std::string& file) const { return read_bytes(dir / file); }
    std::vector<std::string> stamp() const { return read_lines(dir / "KESSTMP.DAT"); }
    // The lines of the trace that begin with `what`.
    std::vector<std::string> traced(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& line : trace()) {
            if (line.rfind(what, 0) == 0) out.push_back(line);
        }
        return out;
    }
};

// How often `block` stands in `lines`.
inline int count_blocks(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    int n = 0;
    for (int at = find_block(lines, block); at >= 0; at = find_block(lines, block, at + 1)) ++n;
    return n;
}

// The period record of the fixed-form basic file: PERLEN, NSTP, TSMULT, flag.
inline std::string period_record(const std::string& perlen, int nstp, const std::string& tsmult,
                                 const std::string& flag) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%10s%10d%10s%8s%2s%10d", perlen.c_str(), nstp, tsmult.c_str(), "",
                  flag.c_str(), 0);
    return buf;
}

}  // namespace pelorin::test
