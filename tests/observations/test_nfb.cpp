// The nodal flux-balance file: its records, domain by domain, the relative
// errors against the flow magnitude, and the failed allocation of the
// well-node scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "observations/nfb.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace {

// The expected listing line in EveryDomainAbsoluteThenRelative spells this unit out as 45, so the
// two must change together.
constexpr int NFB_UNIT = 45;

class NodalBalanceFile : public ::testing::Test {
protected:
    // The working directory moves into the temporary folder before the units are opened, so the
    // bare names t.lst and n.nfb land there. previous_ is taken in the initializer list, while the
    // old directory is still current.
    NodalBalanceFile() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        fio::open(NFB_UNIT, "n.nfb", fio::Form::Stream, fio::Status::Replace);
    }
    // The units are reset first, then the directory is restored. Members are destroyed after this
    // body, so the process has already left the folder when dir_ goes.
    ~NodalBalanceFile() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    // Two layers of one row and two columns, and the other domains asked for.
    void grid(int overland, int channel, int wells) {
        s.NLAY = 2;
        s.NROW = 1;
        s.NCOL = 2;
        s.SUBSURFACE_NODE_COUNT = 4;
        s.OLF_NODE_COUNT = overland;
        s.MXCHN = channel;
        s.WL5_NODE_COUNT = wells;
        if (wells > 0) s.iunit(slots::WL5) = 32;
        // Nodes are numbered domain after domain: cells, overland, channel, wells. With grid(2, 2,
        // 3) that is 1 to 4, 5 to 6, 7 to 8 and 9 to 11.
        s.TOTAL_NODE_COUNT = 4 + overland + channel + wells;
        // The fill of -9 is no expected value, so a cell that reaches a record without being set
        // shows up.
        s.ws.X.assign(4, -9.0f);   // BUFF over the cells
        s.NODAL_BALANCE_FLAG = 1;
        s.NODAL_BALANCE_UNIT = NFB_UNIT;
        // Two values per node, 22 for 11 nodes. They start at 0, so a node that a test leaves out
        // has neither net flow nor magnitude.
        s.ALISTMB.assign(2 * static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
        s.KSTP = 3;
        s.KPER = 2;
        s.PERTIM = 1.5;
        s.TOTIM = 4.5;
    }
    // n counts from 1 over the whole numbering, not within a domain.
    void node(int n, float net, float magnitude) {
        alistmb(s, n, 1) = net;
        alistmb(s, n, 2) = magnitude;
    }
    // The unit is still open when the file is read back, so its buffer has to be flushed first.
    std::vector<LayerRecord> records() {
        fio::flush(NFB_UNIT);
        return read_layer_records(dir_ / "n.nfb");
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "t.lst");
    }

    SharedData s;

private:
    TempDir dir_{"nfb"};
    std::filesystem::path previous_;
};

// The relative error is 100 * net / magnitude and keeps the sign: node 3 gives 100 * 2 / 200 = 1,
// node 7 gives 100 * -1 / 4 = -25. For node 2 the floor replaces the magnitude: 100 * 1e-12 /
// 1e-10 = 1. Nodes 6 and 10 stay unset and give 0.
TEST_F(NodalBalanceFile, EveryDomainAbsoluteThenRelative) {
    grid(2, 2, 3);
    node(1, 0.0f, 0.0f);        // nothing flows: 0 and 0
    node(2, 1.0e-12f, 0.0f);    // a residual without flow: 1 percent against the 1e-10 floor
    node(3, 2.0f, 200.0f);
    node(4, -0.5f, 50.0f);
    node(5, 3.0f, 12.0f);       // overland
    node(7, -1.0f, 4.0f);       // channel
    node(8, 0.25f, 1.0f);
    node(9, 1.0f, 10.0f);       // well nodes
    node(11, -2.0f, 8.0f);
    NFB_SAVE(s);
    const auto r = records();
    struct Expected {
        const char* label;
        int ncol, nrow, layer;
        std::vector<float> values;
    };
    // The subsurface has one record per layer. Each other domain is a single record of one row in
    // layer 1, with its node count as the number of columns. The labels are right-aligned in 16
    // characters.
    const std::vector<Expected> expected = {
        {"       ABS ERROR", 2, 1, 1, {0.0f, 1.0e-12f}},
        {"       ABS ERROR", 2, 1, 2, {2.0f, -0.5f}},
        {"   OLF ABS ERROR", 2, 1, 1, {3.0f, 0.0f}},
        {"   CHF ABS ERROR", 2, 1, 1, {-1.0f, 0.25f}},
        {"  FWL5 ABS ERROR", 3, 1, 1, {1.0f, 0.0f, -2.0f}},
        {"       REL ERROR", 2, 1, 1, {0.0f, 1.0f}},
        {"       REL ERROR", 2, 1, 2, {1.0f, -1.0f}},
        {"   OLF REL ERROR", 2, 1, 1, {25.0f, 0.0f}},
        {"   CHF REL ERROR", 2, 1, 1, {-25.0f, 25.0f}},
        {"  FWL5 REL ERROR", 3, 1, 1, {10.0f, 0.0f, -25.0f}},
    };
    // A fatal check, because the loop below indexes both lists by the same i.
    ASSERT_EQ(r.size(), expected.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].label, expected[i].label);
        EXPECT_EQ(r[i].kstp, 3);
        EXPECT_EQ(r[i].kper, 2);
        EXPECT_EQ(r[i].pertim, 1.5f);
        EXPECT_EQ(r[i].totim, 4.5f);
        EXPECT_EQ(r[i].ncol, expected[i].ncol);
        EXPECT_EQ(r[i].nrow, expected[i].nrow);
        EXPECT_EQ(r[i].layer, expected[i].layer);
        ASSERT_EQ(r[i].values.size(), expected[i].values.size());
        // The tolerance grows with the expected value, from 1e-6 near 0 to 2.6e-5 at 25, which
        // leaves room for single-precision rounding.
        for (std::size_t k = 0; k < r[i].values.size(); ++k)
            EXPECT_NEAR(r[i].values[k], expected[i].values[k], 1e-6f * (1.0f + std::fabs(expected[i].values[k]))) << k;
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"", " NODAL FLUX BALANCE WILL BE SAVED ON UNIT  45 AT END OF TIME STEP"
                                                       "         3, STRESS PERIOD     2"}));
}

// Domains with a node count of 0 add no record. Node 3 is the first cell of layer 2, so it appears
// in r[1] and r[3], with 100 * 4 / 8 = 50.
TEST_F(NodalBalanceFile, SubsurfaceAloneGivesTwoRecordsPerLayer) {
    grid(0, 0, 0);
    node(3, 4.0f, 8.0f);
    NFB_SAVE(s);
    const auto r = records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].label, "       ABS ERROR");
    EXPECT_EQ(r[1].label, "       ABS ERROR");
    EXPECT_EQ(r[2].label, "       REL ERROR");
    EXPECT_EQ(r[3].label, "       REL ERROR");
    EXPECT_EQ(r[1].values, (std::vector<float>{4.0f, 0.0f}));
    EXPECT_EQ(r[3].values, (std::vector<float>{50.0f, 0.0f}));
}

TEST_F(NodalBalanceFile, FailedAllocationOfTheWellScratchStops) {
    grid(0, 0, 2);
    const StopOutcome stop = run_until_stop([&] {
        // The callback is given an allocation's name and returns true to make it fail. The grid
        // needs well nodes here, since BUFF1D2 is their scratch.
        NFB_SAVE(s, [](std::string_view name) { return name == "BUFF1D2"; });
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(listing().back(), " allocating BUFF1D2 failed");
}

}  // namespace
}  // namespace pelorin::test
