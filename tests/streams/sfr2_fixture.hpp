#pragma once
// A bench for the newer streamflow-routing package run in this process: a
// working folder with the listing on unit 6, a grid of two layers, two rows
// and five columns whose cell arrays are laid out in X as the basic model
// and the flow package lay them out (both layers of type 3, so each has a
// top, a bottom and secondary storage), and the package's define and read
// steps on a package file of the test's text.
//
// Grid: cells 100 by 100, layer 1 from 100 down to 90, layer 2 down to 50;
// starting heads 95; heads HNEW 90 + 0.1 n at node n (8-byte); IBOUND 1; specific
// yield 0.2 (secondary storage 0.2 x 10000 per cell).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "streams/gage/gage.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "support/listing_check.hpp"
#include "utilities/parameters.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int SFR_UNIT = 40;
constexpr int LAKE_UNIT = 41;

class Sfr2Test : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        reset_parameter_store();
        lay_out_grid();
    }

    void lay_out_grid() {
        s_.NLAY = 2;
        s_.NROW = 2;
        s_.NCOL = 5;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 20;
        s_.ISTRT = 1;
        for (int k = 0; k < 2; ++k) s_.LAYCON[static_cast<std::size_t>(k)] = 3;
        s_.NBOT = s_.NTOP = 2;
        Workspaces& ws = s_.ws;
        s_.IBOUND_AT = ws.reserve_x(20);
        s_.HOLD_AT = ws.reserve_x_double(20);
        s_.HNEW_AT = ws.reserve_x_double(20);
        s_.STRT_AT = ws.reserve_x(20);
        s_.DELR_AT = ws.reserve_x(10);
        s_.DELC_AT = ws.reserve_x(10);
        s_.BOTTOM_AT = ws.reserve_x(20);
        s_.TOP_AT = ws.reserve_x(20);
        s_.STORAGE_SECONDARY_AT = ws.reserve_x(20);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        for (auto& v : s_.IBOUND()) v = 1;
        for (auto& v : s_.STRT()) v = 95.0f;
        for (int n = 1; n <= 20; ++n) s_.HOLD()(static_cast<std::size_t>(n)) = 95.0;
        for (int n = 1; n <= 20; ++n) s_.HNEW()(static_cast<std::size_t>(n)) = 90.0 + 0.1 * n;
        for (auto& v : s_.DELR()) v = 100.0f;
        for (auto& v : s_.DELC()) v = 100.0f;
        for (int c = 1; c <= 10; ++c) {
            s_.TOP()(static_cast<std::size_t>(c)) = 100.0f;
            s_.BOTTOM()(static_cast<std::size_t>(c)) = 90.0f;
            s_.TOP()(static_cast<std::size_t>(10 + c)) = 90.0f;
            s_.BOTTOM()(static_cast<std::size_t>(10 + c)) = 50.0f;
        }
        for (auto& v : s_.STORAGE_SECONDARY()) v = 0.2f * 10000.0f;
    }

    // Cell values of layer `layer`, row `row`, column `column`.
    std::int32_t& ibound(int layer, int row, int column) {
        return s_.IBOUND()(static_cast<std::size_t>(s_.node(layer, row, column)));
    }
    float& bottom(int layer, int row, int column) {
        return s_.BOTTOM()(static_cast<std::size_t>(s_.node(layer, row, column)));
    }

    // The package file, connected to the stream slot, and the define step
    // (with the lake slot on when asked); then the workspaces as the driver
    // allocates them.
    void define(const std::string& text, bool lake_on = false) {
        input_on(SFR_UNIT, "model.sfr", text);
        s_.iunit(slots::SFR) = SFR_UNIT;
        s_.SFR_VERSION_SWITCH = 1;
        if (lake_on) s_.iunit(slots::LK3) = LAKE_UNIT;
        SFR2_ALLOCATE(s_, p_);
        Workspaces& ws = s_.ws;
        ws.RX.assign(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.assign(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
        ws.RZ.assign(static_cast<std::size_t>(ws.RZ_NEXT_FREE + 10), 0.0);
    }
    // Define and read steps on one file.
    void define_and_read(const std::string& text, bool lake_on = false) {
        define(text, lake_on);
        SFR2_READ_STATIC(s_, p_, 1);
    }
    // The listing without trailing blanks.
    std::vector<std::string> lines() {
        fio::flush(6);
        return trimmed_lines(listing_path());
    }
    bool listed(const std::vector<std::vector<std::string>>& blocks) {
        fio::flush(6);
        return has_blocks_in_order(lines(), blocks);
    }
    std::string listing_text() {
        fio::flush(6);
        return joined(lines());
    }

    // Tables of the package.
    StreamLakeInterface& sli() { return s_.stream_lake; }
    float reach(int column, int l) { return sli().reach_value(s_.ws, column, l); }
    int reach_index(int column, int l) { return sli().reach_index(s_.ws, column, l); }
    float segment(int column, int row) { return sli().segment_value(s_.ws, column, row); }
    int segment_index(int column, int row) { return sli().segment_index(s_.ws, column, row); }
    SegmentArrays segments() { return sfr2_segment_arrays(s_, p_); }
    template <class T>
    View<T> own(WorkspaceSlice<T>& slice) {
        return slice_view(s_.ws, slice);
    }

    Sfr2Package p_;
    GagePackage gage_;   // slot 40 stays off: the budget writes no gage records
};

}  // namespace pelorin::test
