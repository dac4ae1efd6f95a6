#pragma once
// A small run set up by hand for the flow-package tests: the grid and the
// basic arrays laid out in X as the basic model lays them out, the package
// file on unit 11 and the listing on unit 6, both in a fresh folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

class Bcf4Fixture {
public:
    static constexpr int BCF_UNIT = 11;

    Bcf4Fixture() : dir_("bcf4") {
        fio::reset_for_tests();
        fio::open(6, (dir_ / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
    }
    ~Bcf4Fixture() { fio::reset_for_tests(); }

    // Grid sizes and the basic arrays (HNEW, HOLD, IBOUND, HPREV, the five
    // cell arrays, DELR, DELC, BUFF) reserved from element 1 on.
    void grid(int ncol, int nrow, int nlay) {
        s.NCOL = ncol;
        s.NROW = nrow;
        s.NLAY = nlay;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = ncol * nrow * nlay;
        s.iunit(slots::BCF) = BCF_UNIT;
        s.IAPART = 1;
        s.LAYER_CONVERTIBLE_FLAG.assign(static_cast<std::size_t>(nlay), -1);
        const int n = s.TOTAL_NODE_COUNT;
        Workspaces& ws = s.ws;
        s.HNEW_AT = ws.reserve_x_double(n);
        s.HOLD_AT = ws.reserve_x_double(n);
        s.IBOUND_AT = ws.reserve_x(n);
        s.HPREV_AT = ws.reserve_x_double(n);
        s.COND_ROW_AT = ws.reserve_x(n);
        s.COND_COL_AT = ws.reserve_x(n);
        s.COND_VERT_AT = ws.reserve_x(n);
        s.HDIAG_AT = ws.reserve_x(n);
        s.RHS_AT = ws.reserve_x(n);
        s.DELR_AT = ws.reserve_x(ncol * nrow);
        s.DELC_AT = ws.reserve_x(ncol * nrow);
        s.BUFF_AT = ws.reserve_x(n);
    }

    // Writes the package file and connects it to unit 11.
    void input(const std::string& text) {
        write_text(dir_ / "model.bcf", text);
        ASSERT_TRUE(fio::open(BCF_UNIT, (dir_ / "model.bcf").string(), fio::Form::Formatted, fio::Status::Old));
    }
    // Connects a cell-by-cell unit so that the define step need not open it.
    void cell_by_cell_unit(int unit) {
        ASSERT_TRUE(fio::open(unit, (dir_ / "model.cbb").string(), fio::Form::Stream, fio::Status::Replace));
    }

    // X allocated after the define pass; every cell active with head h.
    void allocate(double head = 0.0) {
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) {
            s.IBOUND()(n) = 1;
            s.HNEW()(n) = head;
        }
    }

    void define() { BCF4_DEFINE(s, p); }
    void define_and_read(double head = 0.0) {
        define();
        allocate(head);
        BCF4_READ_STATIC(s, p);
    }

    std::vector<std::string> listing() {
        fio::flush(6);
        return read_lines(dir_ / "listing.txt");
    }
    // True when some listing line holds the text.
    bool listed(const std::string& text) {
        for (const std::string& line : listing()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Value of a cell array at (column, row, layer).
    static float at(View<float> v, const SharedData& s, int j, int i, int k) { return v(s.node(k, i, j)); }

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    SharedData s;
    Bcf4Package p;

private:
    TempDir dir_;
};

// Items right-aligned in fields of 10 columns, as fixed-column records read them.
inline std::string fields(const std::vector<std::string>& items) {
    std::string line;
    for (const std::string& item : items) line += std::string(10 - item.size(), ' ') + item;
    return line + "\n";
}

// Runs the call, expects it to stop the run with an input error.
template <class F>
void expect_stop(F&& call) {
    try {
        call();
        ADD_FAILURE() << "the run did not stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.status(), EXIT_INPUT_ERROR);
    }
}

}  // namespace pelorin::test
