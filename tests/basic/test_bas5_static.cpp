// The basic arrays after the static input: boundary array, starting heads
// with the no-flow head and the datum adjustment, STRT, and the pre-pass
// count that must leave every file where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "basic/bas5.hpp"
#include "bas5_test_tools.hpp"
#include "basic/slots.hpp"
#include "driver/decisions.hpp"
#include "driver/startup.hpp"
#include "model_files.hpp"
#include "support/listing_check.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace bas5_static_test {

using test::BasFile;
using test::lines_text;

// Runs the basic model in-process on t.nam (name-file start mode) up to the
// end of its static input; returns the exit status of a stop or 0.
struct StaticRun {
    test::InProcessRun run;
    SharedData s;
    RunState run_state;

    // Elements reserved in X by a package beside the basic model.
    int extra_x = 0;

    int go(const std::vector<std::string>& name_lines, const BasFile& bas, const char* mode = "3") {
        test::write_text(run / "t.nam", lines_text(name_lines));
        test::write_text(run / "t.bas", bas.text());
        // The package files are only connected here: an empty file stands
        // in for each one the test does not write.
        for (const std::string& line : name_lines) {
            std::istringstream words(line);
            std::string type, unit, name;
            if (words >> type >> unit >> name && !std::filesystem::exists(run / name)) test::write_text(run / name, "");
        }
        try {
            // The basic model's own steps of the define and read passes;
            // every other package stays undefined.
            START_UP(s, {mode, "t.nam"});
            BAS5_ALLOCATE(s);
            BAS5_COUNT_ACTIVE_NODES(s);
            s.ws.reserve_x(extra_x);
            allocate_workspaces(s, run_state);
            BAS5_READ_STATIC(s);
        } catch (const RunStop& stop) {
            fio::flush_all();
            return stop.status();
        }
        fio::flush_all();
        return 0;
    }
    std::vector<double> hnew() { return values(s.HNEW()); }
    std::vector<double> hold() { return values(s.HOLD()); }
    std::vector<float> strt() {
        View<float> v = s.STRT();
        return {v.begin(), v.end()};
    }
    std::vector<int> ibound() {
        View<std::int32_t> v = s.IBOUND();
        return {v.begin(), v.begin() + s.SUBSURFACE_NODE_COUNT};
    }
    static std::vector<double> values(DoubleView v) {
        std::vector<double> out;
        for (std::size_t i = 1; i <= v.size(); ++i) out.push_back(v.get(i));
        return out;
    }
};

const std::vector<std::string> LIST_AND_BAS = {"LIST 6 t.lst", "BAS 1 t.bas"};

std::vector<std::string> with_entries(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> lines = LIST_AND_BAS;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

TEST(Bas5Static, InactiveCellsTakeTheNoFlowHeadAndHoldKeepsTheAdjustedHead) {
    BasFile bas;
    bas.boundary = "INTERNAL 1 (FREE) -1\n1 0 -1";
    bas.record7 = "    -999.0       2.0";
    bas.heads = "INTERNAL 1.0 (FREE) -1\n10.0 12.0 0.5";
    StaticRun r;
    ASSERT_EQ(r.go(LIST_AND_BAS, bas), 0);
    EXPECT_EQ(r.ibound(), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(r.hnew(), (std::vector<double>{8.0, -999.0, -1.5}));
    EXPECT_EQ(r.hold(), (std::vector<double>{8.0, 10.0, -1.5}));
    EXPECT_EQ(r.strt(), (std::vector<float>{8.0f, 10.0f, -1.5f}));
    // Fixed-head cells count as active, in the pre-pass and in the listing.
    EXPECT_EQ(r.s.NONZERO_IBOUND_COUNT, 2);
    EXPECT_EQ(r.s.FIXED_HEAD_CELL_COUNT, 0);  // counted only in transport runs
    const auto lst = r.run.listing();
    EXPECT_GE(test::find_block(lst, {"         2 FOR LAYER    1",
                                     "  TOTAL NUMBER OF ACTIVE NODES =           2"}),
              0)
        << test::joined(lst);
    EXPECT_GE(test::find_block(lst, {" DATUM ADJUSTMENT IS    2.00000"}), 0) << test::joined(lst);
}

TEST(Bas5Static, DimensionsPastTheWorkspaceCounterStopBeforeAllocating) {
    StaticRun r;
    r.extra_x = INT32_MAX - 5;
    EXPECT_EQ(r.go(LIST_AND_BAS, BasFile{}), 1);
    EXPECT_TRUE(r.s.ws.X.empty());
    const auto lst = r.run.listing();
    EXPECT_GE(test::find_block(lst, {" ERROR - Allocating Memory",
                                     "   Attempted to allocate for X Array of 2147483647 Elements",
                                     "   Memory Error:     1"}),
              0)
        << test::joined(lst);
}

TEST(Bas5Static, NewerLakePackageCancelsTheDatumAdjustment) {
    BasFile bas;
    bas.record7 = "    -999.0     100.0";
    StaticRun r;
    test::write_text(r.run / "t.lk3", "lake input\n");
    ASSERT_EQ(r.go(with_entries({"LK3 -41 t.lk3"}), bas), 0);
    EXPECT_EQ(r.s.LAK_VERSION_SWITCH, 1);
    EXPECT_EQ(r.s.DATUM_ADJUSTMENT, 0.0f);
    EXPECT_EQ(r.hnew(), (std::vector<double>{10.0, 5.0, 0.0}));
    const auto lst = r.run.listing();
    EXPECT_GE(test::find_block(lst, {"", " DATUM ADJUSTMENT IS    0.00000"}), 0) << test::joined(lst);
}

TEST(Bas5Static, CrossSectionInputGivesTheArraysOfTheLayerForm) {
    BasFile layers;
    layers.grid = "         2         1         3         1         4";
    layers.boundary = "INTERNAL 1 (FREE) -1\n1 0 1\nINTERNAL 1 (FREE) -1\n-1 1 1";
    layers.heads = "INTERNAL 1.0 (FREE) -1\n10 12 0\nINTERNAL 1.0 (FREE) -1\n4 5 6";
    BasFile section = layers;
    section.options = "XSECTION";
    section.boundary = "INTERNAL 1 (FREE) -1\n1 0 1\n-1 1 1";
    section.heads = "INTERNAL 1.0 (FREE) -1\n10 12 0\n4 5 6";
    struct Arrays {
        std::vector<int> ibound;
        std::vector<double> hnew, hold;
        std::vector<float> strt;
        int nonzero = 0;
        std::vector<std::string> listing;
    };
    // Each run has the working folder to itself.
    auto arrays_of = [](const BasFile& bas) {
        StaticRun r;
        EXPECT_EQ(r.go(LIST_AND_BAS, bas), 0);
        return Arrays{r.ibound(), r.hnew(), r.hold(), r.strt(), r.s.NONZERO_IBOUND_COUNT,
                      r.run.listing()};
    };
    const Arrays a = arrays_of(layers);
    const Arrays b = arrays_of(section);
    EXPECT_EQ(a.ibound, (std::vector<int>{1, 0, 1, -1, 1, 1}));
    EXPECT_EQ(b.ibound, a.ibound);
    EXPECT_EQ(b.hnew, a.hnew);
    EXPECT_EQ(b.hold, a.hold);
    EXPECT_EQ(b.strt, a.strt);
    EXPECT_EQ(a.hnew, (std::vector<double>{10, -999, 0, 4, 5, 6}));
    EXPECT_EQ(b.nonzero, 5);
    const auto& lst = b.listing;
    EXPECT_GE(test::find_block(lst, {"         2 FOR LAYER    1", "         3 FOR LAYER    2",
                                     "  TOTAL NUMBER OF ACTIVE NODES =           5"}),
              0)
        << test::joined(lst);
}

TEST(Bas5Static, TransportRunsCountTheFixedHeadCells) {
    BasFile bas;
    bas.grid = "         1         1         3         1         4         1";
    StaticRun r;
    ASSERT_EQ(r.go(with_entries({"PG4 13 t.pg4", "BTN 17 t.btn"}), bas), 0);
    EXPECT_EQ(r.s.FIXED_HEAD_CELL_COUNT, 2);
    EXPECT_EQ(r.s.IOFLG_COLUMNS, 6);
}

// The channel maxima of a transport run size the junction work array of the
// basic model (junctions x branches x branches); maxima whose product passes
// the 4-byte counter stop the run with the allocation message, as any
// reservation that does not fit, and so does a segment count whose three
// face flows do not fit.
TEST(Bas5Static, ChannelMaximaPastTheWorkspaceCounterStopBeforeAllocating) {
    const char* maxima[] = {
        "         2         1  21474836       470         0         0",  // junctions x branches^2
        "2147483000         1         1         1         0         0",  // 3 x segments
    };
    for (const char* record : maxima) {
        BasFile bas;
        bas.grid = "         1         1         3         1         4         1";
        StaticRun r;
        test::write_text(r.run / "t.chf", std::string("CHANNEL TITLE\n") + record + "\n");
        EXPECT_EQ(r.go(with_entries({"PG4 13 t.pg4", "BTN 17 t.btn", "CHF 26 t.chf"}), bas), 1) << record;
        EXPECT_TRUE(r.s.ws.X.empty()) << record;
        const auto lst = r.run.listing();
        EXPECT_GE(test::find_block(lst, {" ERROR - Allocating Memory",
                                         "   Attempted to allocate for X Array of 2147483647 Elements"}),
                  0)
            << record << "\n" << test::joined(lst);
    }
}

TEST(Bas5Static, NegativeStreamUnitSelectsTheNewerRoutinesAndConnectsItsFile) {
    StaticRun r;
    test::write_text(r.run / "t.sfr", "stream input\n");
    ASSERT_EQ(r.go(with_entries({"SFR -40 t.sfr", "GAG 42 t.gag"}), BasFile{}), 0);
    EXPECT_EQ(r.s.SFR_VERSION_SWITCH, 1);
    EXPECT_EQ(r.s.GAGE_VERSION_SWITCH, 0);
    EXPECT_EQ(r.s.iunit(slots::SFR), 40);
    EXPECT_EQ(r.s.iunit(slots::GAG), 42);
    EXPECT_EQ(fio::connected_path(40).substr(fio::connected_path(40).size() - 5), "t.sfr");
}

// The pre-pass reads the boundary array ahead of time; arrays held on
// other units must be found again by the read pass.
TEST(Bas5Static, PrePassPutsExternalArraysBack) {
    struct Case {
        const char* what;
        std::vector<std::string> extra_entries;
        std::string boundary;
    };
    const Case cases[] = {
        {"text on a unit of the name file", {"DATA 30 b.dat"}, "EXTERNAL 30 1 (FREE) -1"},
        {"text on a unit the reader opens", {}, "EXTERNAL 31 1 (FREE) -1"},
        {"two layers on one unit", {"DATA 30 b.dat"}, "EXTERNAL 30 1 (FREE) -1"},
        {"fixed-form record", {"DATA 30 b.dat"}, "        30         1(3I4)                       -1"},
        {"binary", {"DATA(BINARY) 32 b.bin"}, "EXTERNAL 32 1 (BINARY) -1"},
    };
    for (const Case& c : cases) {
        StaticRun r;
        BasFile bas;
        const bool two_layers = std::string(c.what) == "two layers on one unit";
        if (two_layers) {
            bas.grid = "         2         1         3         1         4";
            bas.boundary = c.boundary + "\n" + c.boundary;
            bas.heads = "CONSTANT 7.0\nCONSTANT 7.0";
        } else {
            bas.boundary = c.boundary;
        }
        test::write_text(r.run / "b.dat", std::string(c.what) == "fixed-form record"
                                              ? "  -1   1  -1\n"
                                              : "-1 1 -1\n1 0 1\n");
        test::write_text(r.run / "t.2DI", "-1 1 -1\n");
        {
            // Framed records (start mode 4): header record, then the values.
            fio::Record header;
            header.i4(1).i4(1).r4(0.0f).r4(0.0f).text("        BOUNDARY", 16).i4(3).i4(1).i4(1);
            fio::Record values;
            values.i4(-1).i4(1).i4(-1);
            fio::open(90, "b.bin", fio::Form::Framed, fio::Status::Replace);
            fio::write_record(90, header);
            fio::write_record(90, values);
            fio::close(90);
        }
        const bool binary = std::string(c.what) == "binary";
        ASSERT_EQ(r.go(with_entries(c.extra_entries), bas, binary ? "4" : "3"), 0) << c.what;
        const std::vector<int> expected =
            two_layers ? std::vector<int>{-1, 1, -1, 1, 0, 1} : std::vector<int>{-1, 1, -1};
        EXPECT_EQ(r.ibound(), expected) << c.what;
        EXPECT_EQ(r.s.NONZERO_IBOUND_COUNT, two_layers ? 5 : 3) << c.what;
    }
}

}  // namespace bas5_static_test
}  // namespace pelorin

namespace pelorin {
namespace bas5_static_test {

TEST(Bas5CountActiveNodes, CountsBothDomainsAndLeavesNoTraceOrShift) {
    test::InProcessRun run;
    SharedData s;
    test::set_grid(s, 1, 1, 3);
    s.iunit(slots::OLF) = 40;
    test::write_text(run / "t.bas", "t1\nt2\ngrid\noptions\nrecord 5\nINTERNAL 1 (FREE) 3\n1 0 -1\nnext\n");
    test::write_text(run / "t.olf", "olf 1\nolf 2\n"
                                    "CONSTANT 0.5\n"
                                    "INTERNAL 1.0 (FREE) 1\n1 2 3\n"
                                    "CONSTANT 0.03\nCONSTANT 0.03\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 0.0\n"
                                    "INTERNAL 1 (FREE) 1\n1 1 0\n");
    fio::open(1, "t.bas", fio::Form::Formatted, fio::Status::Old);
    fio::open(40, "t.olf", fio::Form::Formatted, fio::Status::Old);
    std::string line;
    for (int i = 0; i < 5; ++i) fio::read_line(1, line);
    for (int i = 0; i < 2; ++i) fio::read_line(40, line);  // where the overland define step stops
    run.open_listing();
    BAS5_COUNT_ACTIVE_NODES(s);
    EXPECT_EQ(s.NONZERO_IBOUND_COUNT, 2);
    EXPECT_EQ(s.NONZERO_IBOUNDOL_COUNT, 2);
    ASSERT_EQ(fio::read_line(1, line), fio::Io::Ok);
    EXPECT_EQ(line, "INTERNAL 1 (FREE) 3");  // the basic file is at its boundary array again
    ASSERT_EQ(fio::read_line(40, line), fio::Io::Ok);
    EXPECT_EQ(line, "CONSTANT 0.5");  // the overland file after its first two records
    EXPECT_TRUE(run.listing().empty());
    EXPECT_FALSE(fio::is_connected(11));  // the scratch unit is gone
}

}  // namespace bas5_static_test
}  // namespace pelorin
