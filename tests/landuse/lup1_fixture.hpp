#pragma once
// A land-use package on a small grid laid out in memory, run in-process in
// a fresh folder: the listing on unit 6 ("t.lst"), the land-use file on
// unit 42 ("l.lup"). X holds, in this order, IBOUND of the cells and the
// overland nodes, DELR, DELC, HNEW and the six overland planes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/lup1.hpp"
#include "overland/olf1.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {

constexpr int LUP_FILE_UNIT = 42;

// A constant layer array record.
inline std::string constant_array(const std::string& value) { return "CONSTANT " + value + "\n"; }
// One layer array given inline, values in free form.
inline std::string inline_array(const std::string& values) { return "INTERNAL 1 (FREE) -1\n" + values + "\n"; }

// A fraction record in time mode, fixed form: the header and one constant
// array per land-use type.
inline std::string time_record(const std::string& time, int intp, int nstp, const std::vector<std::string>& types) {
    std::string text = fixed_fields({time, std::to_string(intp), std::to_string(nstp)});
    for (const std::string& f : types) text += constant_array(f);
    return text;
}
inline std::string period_record(int period, int intp, int nstp, const std::vector<std::string>& types) {
    std::string text = fixed_fields({std::to_string(period), std::to_string(intp), std::to_string(nstp)});
    for (const std::string& f : types) text += constant_array(f);
    return text;
}

class LandUseFixture : public ::testing::Test {
protected:
    LandUseFixture() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        fresh();
    }
    ~LandUseFixture() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }

    // A new shared data and package on a grid of nrow x ncol columns over
    // one layer of active cells, with overland nodes when `overland`
    // (slot 25 on), every unit closed and a new listing.
    void fresh(int nrow = 2, int ncol = 2, bool overland = true) {
        s = SharedData{};
        p = LandUsePackage{};
        olf = OverlandPackage{};
        ipt = InterceptionPackage{};
        targets = LandUseTargets{};
        fio::reset_for_tests();
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        s.NLAY = 1;
        s.NROW = nrow;
        s.NCOL = ncol;
        const int n = nrow * ncol;
        s.SUBSURFACE_NODE_COUNT = n;
        s.OLF_NODE_COUNT = overland ? n : 0;
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
        s.iunit(slots::OLF) = overland ? 30 : 0;
        s.iunit(slots::LUP) = LUP_FILE_UNIT;
        const int total = s.TOTAL_NODE_COUNT;
        s.IBOUND_AT = 1;
        s.IBOUND_OLF_AT = 1 + n;
        s.DELR_AT = 1 + total;
        s.DELC_AT = s.DELR_AT + n;
        s.HNEW_AT = s.DELC_AT + n;
        s.OLF_STATIC_BLOCK_AT = s.HNEW_AT + 2 * total;
        s.ws.X.assign(static_cast<std::size_t>(s.OLF_STATIC_BLOCK_AT + 12 * n + 8), 0.0f);
        for (std::size_t k = 1; k <= static_cast<std::size_t>(total); ++k) s.IBOUND()(k) = 1;
        for (std::size_t k = 1; k <= static_cast<std::size_t>(n); ++k) {
            s.DELR()(k) = 10.0f;
            s.DELC()(k) = 5.0f;
        }
    }

    // Define and read steps on the land-use file `text`.
    void define(const std::string& text, int iccevt = 0, int icet2 = 0) {
        write_text(dir_ / "l.lup", text);
        fio::open(LUP_FILE_UNIT, "l.lup", fio::Form::Formatted, fio::Status::Old);
        LUP1_ALLOCATE(s, p, iccevt, icet2);
    }
    void define_and_read(const std::string& text) {
        define(text);
        LUP1_READ_STATIC(s, p);
    }

    // One call of the advance at the end of a step (TOTIM, period, step).
    void advance(double totim, int kper = 1, int kstp = 1) {
        s.TOTIM = totim;
        s.KPER = kper;
        s.KSTP = kstp;
        LUP1_ADVANCE(s, p, targets);
    }

    // Fraction of type `type` (1-based) in force at column `column`.
    float fraction(int type, int column = 1) const {
        const std::size_t n = static_cast<std::size_t>(s.NCOL * s.NROW);
        return p.FLUCND[static_cast<std::size_t>(type - 1) * n + static_cast<std::size_t>(column - 1)];
    }

    std::vector<std::string> listing() {
        fio::flush(6);
        std::vector<std::string> lines;
        for (const std::string& line : read_lines(dir_ / "t.lst")) lines.push_back(rtrim(line));
        return lines;
    }
    // Lines of the listing that contain `text`.
    std::vector<std::string> listing_lines_with(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : listing())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

    TempDir dir_{"lup"};
    std::filesystem::path previous_;
    SharedData s;
    LandUsePackage p;
    OverlandPackage olf;
    InterceptionPackage ipt;   // not defined: its views are empty
    LandUseTargets targets;
};

// The option record, the property codes and the averaging codes in fixed form.
inline std::string lup_options(int ntluc, int iprnlu, int ithtlup, int ilupchng, const std::vector<int>& codes,
                               const std::vector<int>& averaging) {
    std::vector<std::string> c, a;
    for (int v : codes) c.push_back(std::to_string(v));
    for (int v : averaging) a.push_back(std::to_string(v));
    return fixed_fields({std::to_string(ntluc), std::to_string(iprnlu), "0", std::to_string(ithtlup),
                         std::to_string(ilupchng)}) +
           fixed_fields(c) + (a.empty() ? std::string("\n") : fixed_fields(a));
}

}  // namespace pelorin::test
