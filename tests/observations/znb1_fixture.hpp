#pragma once
// A zone-budget package on a small grid, run in-process in a fresh folder:
// the listing on unit 6 ("t.lst"), the zone file on unit 12 ("z.znb") and
// the output file on unit 13 ("z.zbo").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "observations/znb1.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {

constexpr int ZONE_FILE_UNIT = 12;
constexpr int ZONE_OUTPUT_UNIT = 13;

// The option record: the three domain sources, the output unit and the
// constant-head flag, after three leading fields of no effect.
inline std::string option_record(int olf, int chf, int wl5, int output_unit = ZONE_OUTPUT_UNIT, int ch_flag = 0) {
    return fixed_fields({"7", "7", "7", std::to_string(olf), std::to_string(chf), std::to_string(wl5),
                         std::to_string(output_unit), std::to_string(ch_flag)});
}

// One layer array given inline: "INTERNAL 1 (FREE) -1" and the values.
inline std::string layer_array(const std::string& values) { return "INTERNAL 1 (FREE) -1\n" + values + "\n"; }

class ZoneBudgetFixture : public ::testing::Test {
protected:
    ZoneBudgetFixture() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
    }
    ~ZoneBudgetFixture() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }

    // A new shared data and package, every unit closed and a new listing:
    // the start of one more case within a test.
    void fresh() {
        s = SharedData{};
        p = ZoneBudgetPackage{};
        fio::reset_for_tests();
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
    }

    // Grid of nlay x nrow x ncol; overland nodes over every column when
    // `overland`, then `channel_nodes` channel nodes and `well_nodes`
    // multi-node-well nodes in the global numbering.
    void grid(int nlay, int nrow, int ncol, bool overland = false, int channel_nodes = 0, int well_nodes = 0) {
        s.NLAY = nlay;
        s.NROW = nrow;
        s.NCOL = ncol;
        s.SUBSURFACE_NODE_COUNT = nlay * nrow * ncol;
        s.OLF_NODE_COUNT = overland ? nrow * ncol : 0;
        s.MXCHN = channel_nodes;
        s.WL5_NODE_COUNT = well_nodes;
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + channel_nodes + well_nodes;
        if (overland) s.iunit(slots::OLF) = 30;
        if (channel_nodes > 0) s.iunit(slots::CHF) = 31;
        if (well_nodes > 0) s.iunit(slots::WL5) = 32;
    }

    // The zone file with the given text, connected to unit 12 and named in slot 44.
    void zone_file(const std::string& text) {
        write_text(dir_ / "z.znb", text);
        fio::open(ZONE_FILE_UNIT, "z.znb", fio::Form::Formatted, fio::Status::Old);
        s.iunit(slots::ZNB) = ZONE_FILE_UNIT;
        fio::open(ZONE_OUTPUT_UNIT, "z.zbo", fio::Form::Formatted, fio::Status::Replace);
    }

    void define(const std::string& text) {
        zone_file(text);
        ZNB1_DEFINE(s, p);
    }
    void read(const std::vector<int>& channel_cells = {}, const std::vector<Wl5WellPlace>& wells = {}) {
        ZNB1_READ_STATIC(s, p, channel_cells, wells);
    }
    // Define and read pass on one file.
    void define_and_read(const std::string& text, const std::vector<int>& channel_cells = {},
                         const std::vector<Wl5WellPlace>& wells = {}) {
        define(text);
        read(channel_cells, wells);
    }

    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "t.lst");
    }
    std::vector<std::string> output() {
        fio::flush(ZONE_OUTPUT_UNIT);
        return trimmed_lines(dir_ / "z.zbo");
    }
    const std::filesystem::path& folder() const { return dir_.path(); }

    SharedData s;
    ZoneBudgetPackage p;

private:
    TempDir dir_{"znb"};
    std::filesystem::path previous_;
};

}  // namespace pelorin::test
