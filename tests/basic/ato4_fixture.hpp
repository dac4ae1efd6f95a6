#pragma once
// A small model for the adaptive time-stepping tests: the basic arrays that
// the routines reach (HNEW, HOLD, IOFLG, saturations) and the flag record
// and print times of the define step, laid out in X; the file on unit 22
// (its records in ato4_records.hpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ato4_records.hpp"
#include "basic/ato4.hpp"
#include "basic/bas5.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int ATO_UNIT = 22;

class AtoTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        make_model(1, 3);
    }

    // A grid of nlay x 1 x ncol with the arrays laid out and X allocated;
    // the define step's lines are left out of the listing that follows.
    // extra_nodes: overland, channel and well nodes after the cells (the
    // caller sets their counts).
    void make_model(int nlay, int ncol, int run_mode = 0, int extra_nodes = 0) {
        s_ = SharedData{};
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        s_.NLAY = nlay;
        s_.NROW = 1;
        s_.NCOL = ncol;
        s_.RUN_MODE = run_mode;
        s_.IOFLG_COLUMNS = run_mode != 0 ? 6 : 4;
        s_.SUBSURFACE_NODE_COUNT = nlay * ncol;
        s_.TOTAL_NODE_COUNT = s_.SUBSURFACE_NODE_COUNT + extra_nodes;
        s_.iunit(ATO_UNIT) = ATO_UNIT;
        Workspaces& ws = s_.ws;
        const int n = s_.TOTAL_NODE_COUNT;
        s_.HNEW_AT = ws.reserve_x_double(n);
        s_.HOLD_AT = ws.reserve_x_double(n);
        s_.IOFLG_AT = ws.reserve_x((nlay + 3) * s_.IOFLG_COLUMNS);
        s_.SATURATION_AT = ws.reserve_x_double(s_.SUBSURFACE_NODE_COUNT);
        s_.SATURATION_OLD_AT = ws.reserve_x_double(s_.SUBSURFACE_NODE_COUNT);
        ATO4_ALLOCATE(s_);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        s_.MXITER = 20;
        s_.HCLOSE = 0.01f;
        s_.LIST_UNIT = 6;
        restart_listing();
    }

    // The adaptive time-stepping file on unit 22, connected as the name file would.
    void ato_file(const std::string& text) { input_on(ATO_UNIT, "t.ato", text); }

    // Start of a stress period: its length, steady flag and start time.
    void period(int kper, float perlen, int iss = 0, double totim = 0.0) {
        s_.KPER = kper;
        s_.PERLEN = perlen;
        s_.ISS = iss;
        s_.TOTIM = totim;
        s_.PERTIM = 0.0;
        ATO4_READ_PERIOD(s_);
        first_step_ = true;
    }

    // One time step as the driver runs it: the clock advanced (the first
    // step keeps the length the period set-up gave), the iteration count
    // handed over, the output decision.
    void step(int iterations, int limit = 20) {
        s_.KSTP = first_step_ ? 1 : s_.KSTP + 1;
        first_step_ = false;
        BAS5_ADVANCE(s_);
        s_.ATO_ITERATION_COUNT = iterations;
        s_.ATO_ITERATION_LIMIT = limit;
        ATO4_NEXT_DELT(s_);
    }

    std::vector<std::string> listing_lines() {
        std::vector<std::string> out;
        for (const auto& l : listing()) out.push_back(rtrim(l));
        return out;
    }
    // The listing lines written after the last mark.
    void mark_listing() { mark_ = listing_lines().size(); }
    std::vector<std::string> listing_since_mark() {
        const auto all = listing_lines();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())),
                                        all.end());
    }
    std::vector<double> print_times() {
        std::vector<double> v;
        for (int i = 1; i <= s_.NPRTS; ++i) v.push_back(s_.PRINT_TIMES().get(i));
        return v;
    }
    std::vector<int> column(int c) {
        std::vector<int> v;
        for (int row = 1; row <= s_.NLAY + 3; ++row) v.push_back(s_.ioflg(row, c));
        return v;
    }

private:
    bool first_step_ = true;   // the step loop of the period starts KSTP at 1
    std::size_t mark_ = 0;
};

}  // namespace pelorin::test
