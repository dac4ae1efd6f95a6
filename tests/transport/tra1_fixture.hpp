#pragma once
// A small transport run set up by hand: the grid and the basic arrays laid
// out in X as the basic model lays them out (BUFF with its own space), the
// BTN file on unit 17, the overland and channel files on units 25 and 26,
// the listing on unit 6, all in a fresh folder. The flow package is off:
// its layer codes, steady flag and soil code are set by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

// Items right-aligned in fields of 10 columns, as fixed-column records read them.
inline std::string fields(const std::vector<std::string>& items) {
    std::string line;
    for (const std::string& item : items) line += std::string(10 - std::min<std::size_t>(10, item.size()), ' ') + item;
    return line + "\n";
}

// Record 1 (LINR .. IUNCAD) of the BTN file.
struct Record1 {
    int LINR = 0, IDCYTP = 1, ILAMWS = 0, IACLVL = 1, NSPECI = 1, ICHAIN = 0, IDISP = 0, IEQPART = 0, NDENS = 0,
        IUNCAD = 0;
    std::string text() const {
        auto t = [](int v) { return std::to_string(v); };
        return fields({t(LINR), t(IDCYTP), t(ILAMWS), t(IACLVL), t(NSPECI), t(ICHAIN), t(IDISP), t(IEQPART), t(NDENS),
                       t(IUNCAD)});
    }
};

// Record 3: CNOFLO, CCLOSE, MXITERC, NNOTCV, THETRD, unit, ICROSS, NOMATRIX, IPHSFLG.
inline std::string record3(const std::string& cclose = "1.0E-8", int mxiterc = 1, int nnotcv = 5,
                           const std::string& thetrd = "0.5", int cbc_unit = 0, int icross = 0, int iphsflg = 0) {
    return fields({"0", cclose, std::to_string(mxiterc), std::to_string(nnotcv), thetrd, std::to_string(cbc_unit),
                   std::to_string(icross), "0", std::to_string(iphsflg)});
}

// A per-layer constant record: location 0, the constant in columns 11-20.
inline std::string layer_constant(const std::string& value) { return fields({"0", value}); }

class Tra1Fixture {
public:
    static constexpr int BTN_UNIT = 17;

    Tra1Fixture() : dir_("tra1") {
        fio::reset_for_tests();
        fio::open(6, (dir_ / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
        s.RUN_MODE = 1;
        s.iunit(slots::BTN) = BTN_UNIT;
    }
    ~Tra1Fixture() { fio::reset_for_tests(); }

    // Grid sizes, node counts and the basic arrays reserved from element 1
    // on; every layer harmonic (own transport elevations), steady.
    void grid(int ncol, int nrow, int nlay, int olf_nodes = 0, int channel_nodes = 0) {
        s.NCOL = ncol;
        s.NROW = nrow;
        s.NLAY = nlay;
        s.SUBSURFACE_NODE_COUNT = ncol * nrow * nlay;
        s.OLF_NODE_COUNT = olf_nodes;
        s.MXCHN = channel_nodes;
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + olf_nodes + channel_nodes;
        s.ISS = 1;
        s.IAPART = 1;
        const int n = s.TOTAL_NODE_COUNT;
        Workspaces& ws = s.ws;
        s.HNEW_AT = ws.reserve_x_double(n);
        s.HOLD_AT = ws.reserve_x_double(n);
        s.IBOUND_AT = ws.reserve_x(n);
        s.DELR_AT = ws.reserve_x(ncol * nrow);
        s.DELC_AT = ws.reserve_x(ncol * nrow);
        s.BUFF_AT = ws.reserve_x(n);
    }

    // Writes a file of the folder and connects it to the unit.
    void file(int unit, const std::string& name, const std::string& text) {
        write_text(dir_ / name, text);
        ASSERT_TRUE(fio::open(unit, (dir_ / name).string(), fio::Form::Formatted, fio::Status::Old));
    }
    void input(const std::string& text) { file(BTN_UNIT, "model.btn", text); }

    void define() { TRA1_ALLOCATE(s, p); }
    // X after the define pass; every cell active, widths 1.
    void allocate() {
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.IBOUND()(n) = 1;
        for (int c = 1; c <= s.NCOL * s.NROW; ++c) {
            s.DELR()(c) = 1.0f;
            s.DELC()(c) = 1.0f;
        }
    }
    void read() { TRA1_READ_STATIC(s, p, flow); }
    void define_and_read() {
        define();
        allocate();
        read();
    }

    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "listing.txt");
    }
    bool listed(const std::string& text) {
        for (const std::string& line : listing()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    SharedData s;
    TransportPackage p;
    Bcf4Package flow;

private:
    TempDir dir_;
};

// Runs the call, expects it to stop the run with an input error; returns
// what the console got.
template <class F>
std::string expect_stop(F&& call) {
    const StopOutcome out = run_until_stop(call);
    EXPECT_TRUE(out.stopped) << "the run did not stop";
    EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
    return out.console;
}

// The static input of one dual-domain layer after records 1 and 3: mobile
// porosity 0.2, immobile porosity 0.1, exchange rate 0.1, transport
// thickness 4, mobile concentration 0.5 and immobile 0.7.
inline std::string dual_domain_static_input() {
    return "CONSTANT 0.0\nCONSTANT 4.0\nCONSTANT 1.0\nCONSTANT 0.2\nCONSTANT 0.1\n" + fields({"0.0"}) +
           layer_constant("0.0") + layer_constant("0.0") + "CONSTANT 0.5\nCONSTANT 0.1\nCONSTANT 0.7\n";
}

// Cell arrays of the column model read by TRA1_READ_STATIC with the
// default options (own elevations, IDISP 0, no dual domains, LINR 0, one
// species, per-layer decay constants, no chain): bottom 0, top 1.
inline std::string plain_static_input(int nlay = 1) {
    std::string t;
    for (int k = 0; k < nlay; ++k) t += "CONSTANT 0.0\n";
    for (int k = 0; k < nlay; ++k) t += "CONSTANT 1.0\n";
    for (int k = 0; k < nlay; ++k) t += "CONSTANT 1.0\n";
    for (int k = 0; k < nlay; ++k) t += "CONSTANT 0.25\n";
    t += fields({"0.0"});
    for (int k = 0; k < nlay; ++k) t += layer_constant("0.0");
    for (int k = 0; k < nlay; ++k) t += layer_constant("0.0");
    for (int k = 0; k < nlay; ++k) t += "CONSTANT 0.0\n";
    return t;
}

}  // namespace pelorin::test
