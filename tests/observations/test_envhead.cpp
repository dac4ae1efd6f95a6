// Environmental heads by hand: a column of three cells 10 thick with one
// density species of reference density 1025 at concentration 35 and a
// freshwater density of 1000, so f = 0.025 / 35 and, at 35, the excess is
// e = 0.025; the surface nodes of a one-cell grid; the saved records, the
// observation points, the call without output and a failed listing write.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "observations/envhead.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_envhead_test {

constexpr int SAVE_UNIT = 31;

class EnvironmentalHeads : public ::testing::Test {
protected:
    EnvironmentalHeads() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        fio::open(SAVE_UNIT, "e.ucn", fio::Form::Stream, fio::Status::Replace);
        tra1.CNOFLO = -1.0f;
    }
    ~EnvironmentalHeads() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }

    // nlay cells in one column (tops 0, -10, -20 ...), overland and channel
    // nodes as asked, one density species, two observation points.
    void grid(int nlay, int overland, int channel) {
        s.NLAY = nlay;
        s.NROW = 1;
        s.NCOL = 1;
        s.SUBSURFACE_NODE_COUNT = nlay;
        s.OLF_NODE_COUNT = overland;
        s.MXCHN = channel;
        s.MXCHN_DIM = 1;
        const int n = nlay + overland + channel;
        s.TOTAL_NODE_COUNT = n;
        s.NSPECI = 1;
        s.NDENS = 1;
        s.RFRESH = 1000.0f;
        s.IOFLG_COLUMNS = 6;
        s.KSTP = 2;
        s.KPER = 3;
        s.PERTIM = 4.0;
        s.TOTIM = 5.0;
        int next = 1;
        const auto take = [&](int elements) {
            const int at = next;
            next += elements;
            return at;
        };
        s.HNEW_AT = take(2 * n);
        s.IBOUND_AT = take(n);
        s.BUFF_AT = take(nlay);
        s.TRANSPORT_TOP_AT = take(nlay);
        s.TRANSPORT_BOTTOM_AT = take(nlay);
        s.CONC_AT = take(2 * n);
        s.DENSITY_SPECIES_REF_AT = take(3);
        s.IOFLG_AT = take((nlay + 3) * 6);
        s.OLF_STATIC_BLOCK_AT = take(12);
        s.CHF_SEGPROP_AT = take(22);
        s.CHF_OUT_BUFFER_AT = take(1);
        s.OBS_POINTS_AT = take(4);
        s.OBS_FLUXES_AT = take(6);
        s.OBS_ENV_HEADS_AT = take(2);
        s.ws.X.assign(static_cast<std::size_t>(next), 0.0f);
        s.TRANSPORT_ARRAYS_RESERVED = 1;
        s.CHF_ARRAYS_RESERVED = channel > 0 ? 1 : 0;
        s.MXOBSW = 2;
        s.OBS_ARRAYS_RESERVED = 1;
        s.OBS_ENV_HEADS_RESERVED = 1;
        s.DENSITY_SPECIES_REF()(1) = 35.0f;
        s.DENSITY_SPECIES_REF()(2) = 1025.0f;
        for (int k = 1; k <= nlay; ++k) {
            s.TRANSPORT_TOP()(k) = -10.0f * static_cast<float>(k - 1);
            s.TRANSPORT_BOTTOM()(k) = -10.0f * static_cast<float>(k);
        }
        for (int g = 1; g <= n; ++g) s.IBOUND()(g) = 1;
    }
    View<float> buff() { return s.BUFF(); }
    void run(int flag) { ENVHEAD_OUTPUT(s, tra1, flag); }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(std::filesystem::current_path() / "t.lst");
    }
    std::vector<LayerRecord> saved() {
        fio::flush(SAVE_UNIT);
        return read_layer_records(std::filesystem::current_path() / "e.ucn");
    }

    SharedData s;
    TransportPackage tra1;

private:
    TempDir dir_{"envhead"};
    std::filesystem::path previous_;
};

TEST_F(EnvironmentalHeads, ColumnIntegrationByCase) {
    struct Case {
        const char* name;
        int noboy;
        std::array<double, 3> conc;
        std::array<int, 3> ibound;
        std::array<double, 3> expected;   // heads 100, 101, 102
    };
    const Case cases[] = {
        {"uniform, integrated", 1, {35, 35, 35}, {1, 1, 1}, {100 - 0.125, 101 - 0.375, 102 - 0.625}},
        {"uniform, half cell", 2, {35, 35, 35}, {1, 1, 1}, {100.125, 101.125, 102.125}},
        {"any other option integrates", 3, {35, 35, 35}, {1, -1, 1}, {100 - 0.125, 101 - 0.375, 102 - 0.625}},
        {"freshwater", 1, {0, 0, 0}, {1, 1, 1}, {100, 101, 102}},
        {"inactive middle cell", 1, {35, 35, 35}, {1, 0, 1}, {100 - 0.125, 101 - 0.25, 102 - 0.375}},
        {"inactive middle cell, half cell", 2, {35, 35, 35}, {1, 0, 1}, {100.125, 101, 102.125}},
        {"layered excess", 1, {35, 0, 70}, {1, 1, 1}, {100 - 0.125, 101 - 0.25, 102 - 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid(3, 0, 0);
        s.NOBOY = c.noboy;
        for (int k = 1; k <= 3; ++k) {
            s.HNEW().set(k, 99.0 + k);
            s.CONC().set(k, c.conc[k - 1]);
            s.IBOUND()(k) = c.ibound[k - 1];
        }
        run(1);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(buff()(k), c.expected[k - 1], 1e-6 * 100) << k;
    }
}

// Every layer saved, the middle one (inactive) also printed: the notice
// once, before the first record, and CNOFLO in the printed layer's record;
// the observation point at the last cell takes its value, the overland
// point keeps its own.
TEST_F(EnvironmentalHeads, SavedLayersAndObservationPoints) {
    grid(3, 0, 0);
    s.NOBOY = 1;
    s.CONC_SAVE_UNIT = SAVE_UNIT;
    s.iunit(slots::OBS) = 16;
    for (int k = 1; k <= 3; ++k) {
        s.HNEW().set(k, 99.0 + k);
        s.CONC().set(k, 35.0);
        s.ioflg(k, 6) = 1;
    }
    s.IBOUND()(2) = 0;
    s.ioflg(2, 5) = 1;
    s.OBS_POINTS()(1) = 21.0f;
    s.OBS_POINTS()(2) = 3.0f;
    s.OBS_POINTS()(3) = 22.0f;
    s.OBS_POINTS()(4) = 4.0f;   // beyond the cells: not a subsurface point
    s.OBS_ENV_HEADS()(2) = 7.0f;
    s.NOBSW = 2;
    run(1);

    const auto records = saved();
    ASSERT_EQ(records.size(), 3u);
    const std::array<float, 3> values = {99.875f, -1.0f, 101.625f};
    for (int k = 1; k <= 3; ++k) {
        const LayerRecord& r = records[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(r.label, "ENVIRONMENTAL HD");
        EXPECT_EQ(r.layer, k);
        EXPECT_EQ(r.kstp, 2);
        EXPECT_EQ(r.kper, 3);
        EXPECT_FLOAT_EQ(r.totim, 5.0f);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_NEAR(r.values[0], values[static_cast<std::size_t>(k - 1)], 1e-4) << k;
    }
    EXPECT_NEAR(s.OBS_ENV_HEADS()(1), 101.625f, 1e-4);
    EXPECT_EQ(s.OBS_ENV_HEADS()(2), 7.0f);

    const auto lst = listing();
    ASSERT_GE(lst.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lst.begin(), lst.begin() + 4),
              (std::vector<std::string>{"", "          ENVIRONMENTAL HEAD OUTPUT", "          -------------------------",
                                        ""}));
    const std::string notice = "0ENVIRON HEADS WILL BE SAVED ON UNIT 31 AT END OF TIME STEP          2, STRESS PERIOD     3";
    int notices = 0;
    for (const std::string& l : lst) notices += l == notice ? 1 : 0;
    EXPECT_EQ(notices, 1) << joined(lst);
    EXPECT_EQ(lst.back(), "1");
}

// Overland and channel nodes: above the bed the head less the excess over
// the water depth, below the bed the head itself, CNOFLO where inactive.
TEST_F(EnvironmentalHeads, SurfaceNodes) {
    struct Case {
        const char* name;
        double head, bed;
        int ibound;
        float expected;
    };
    const Case cases[] = {
        {"half a unit of water", 10.5, 10.0, 1, static_cast<float>(10.5 - 0.025 * 0.5)},
        {"below the bed", 9.0, 10.0, 1, 9.0f},
        {"inactive", 10.5, 10.0, 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid(1, 1, 1);
        s.NOBOY = 1;
        s.CONC_SAVE_UNIT = SAVE_UNIT;
        s.ioflg(2, 6) = 1;   // overland row
        s.ioflg(3, 6) = 1;   // channel row behind the overland domain
        for (int g = 2; g <= 3; ++g) {
            s.HNEW().set(g, c.head);
            s.CONC().set(g, 35.0);
            s.IBOUND()(g) = c.ibound;
        }
        s.OLF_STATIC_PLANE(1).set(1, c.bed);
        s.SEGPROP_COLUMN(5).set(1, c.bed);
        fio::close(SAVE_UNIT);
        fio::open(SAVE_UNIT, "e.ucn", fio::Form::Stream, fio::Status::Replace);
        run(1);
        const auto records = saved();
        ASSERT_EQ(records.size(), 2u);
        for (const LayerRecord& r : records) {
            EXPECT_EQ(r.label, "ENVIRONMENTAL HD");
            ASSERT_EQ(r.values.size(), 1u);
            EXPECT_FLOAT_EQ(r.values[0], c.expected);
        }
        EXPECT_FLOAT_EQ(s.CHF_OUT_BUFFER()(1), c.expected);
    }
}

// Without overland nodes the channel nodes take the row after the layers.
TEST_F(EnvironmentalHeads, ChannelRowWithoutOverlandNodes) {
    grid(1, 0, 1);
    s.NOBOY = 1;
    s.CONC_SAVE_UNIT = SAVE_UNIT;
    s.ioflg(2, 6) = 1;
    s.HNEW().set(2, 10.5);
    s.CONC().set(2, 35.0);
    s.SEGPROP_COLUMN(5).set(1, 10.0);
    run(1);
    const auto records = saved();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].values.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].values[0], static_cast<float>(10.5 - 0.025 * 0.5));
}

// With the output flag 0 the frame is written and the points are filled,
// nothing is printed or saved; a listing that cannot be written stops the
// run with the console message.
TEST_F(EnvironmentalHeads, WithoutOutputAndFailedWrite) {
    grid(3, 0, 0);
    s.NOBOY = 2;
    s.CONC_SAVE_UNIT = SAVE_UNIT;
    s.iunit(slots::OBS) = 16;
    for (int k = 1; k <= 3; ++k) {
        s.HNEW().set(k, 1.0);
        s.CONC().set(k, 35.0);
        s.ioflg(k, 5) = 1;
        s.ioflg(k, 6) = 1;
    }
    s.OBS_POINTS()(2) = 1.0f;
    s.NOBSW = 1;
    run(0);
    EXPECT_TRUE(saved().empty());
    EXPECT_NEAR(s.OBS_ENV_HEADS()(1), 1.125f, 1e-6);
    EXPECT_EQ(listing(), (std::vector<std::string>{"", "          ENVIRONMENTAL HEAD OUTPUT",
                                                    "          -------------------------", "", "1"}));

    s.LIST_UNIT = 77;   // connected to nothing
    const StopOutcome out = run_until_stop([&] { run(1); });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.console, " Error: in writing the output file\n");
}

}  // namespace test_envhead_test
}  // namespace pelorin::test
