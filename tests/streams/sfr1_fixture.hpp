#pragma once
// A bench for the older streamflow-routing package run in this process: a
// working folder with the listing on unit 6, a grid of one layer, one row
// and four columns (IBOUND 1 unless a test changes it), and the package's
// define, read and period steps on a package file of the test's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "support/listing_check.hpp"
#include "utilities/parameters.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int SFR1_UNIT = 40;

class Sfr1Test : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        reset_parameter_store();
        s_.NLAY = 1;
        s_.NROW = 1;
        s_.NCOL = 4;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 4;
        Workspaces& ws = s_.ws;
        s_.IBOUND_AT = ws.reserve_x(4);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        for (auto& v : s_.IBOUND()) v = 1;
    }

    std::int32_t& ibound(int column) { return s_.IBOUND()(static_cast<std::size_t>(column)); }

    // The package file on the stream slot (the lake slot on when asked) and
    // the define step; then the workspaces as the driver allocates them.
    void define(const std::string& text, bool lake_on = false) {
        input_on(SFR1_UNIT, "model.sfr", text);
        s_.iunit(slots::SFR) = SFR1_UNIT;
        s_.SFR_VERSION_SWITCH = 0;
        if (lake_on) s_.iunit(slots::LK3) = 41;
        SFR1_ALLOCATE(s_, p_);
        Workspaces& ws = s_.ws;
        ws.RX.assign(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.assign(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
    }
    void define_and_read(const std::string& text, bool lake_on = false) {
        define(text, lake_on);
        SFR1_READ_STATIC(s_, p_, 1);
    }
    // Period input of period `kper` (the listing checks start after it).
    void period(int kper) {
        s_.KPER = kper;
        SFR1_READ_PERIOD(s_, p_);
    }

    std::vector<std::string> lines() {
        fio::flush(6);
        return trimmed_lines(listing_path());
    }
    bool listed(const std::vector<std::vector<std::string>>& blocks) { return has_blocks_in_order(lines(), blocks); }
    std::string listing_text() { return joined(lines()); }

    StreamLakeInterface& sli() { return s_.stream_lake; }
    float reach(int row, int l) { return sli().reach_value(s_.ws, row, l); }
    int reach_cell(int row, int l) { return sli().reach_index(s_.ws, row, l); }
    SegmentArrays segments() { return sfr1_segment_arrays(s_, p_); }

    Sfr1Package p_;
};

}  // namespace pelorin::test
