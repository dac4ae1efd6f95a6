// The time-varying specified-head package at routine level, on a grid of
// 3 columns, 2 rows and 2 layers (12 cells) with the overland and channel
// domains laid out by hand, as those packages will lay them out: the global
// node numbering of the three domains, the fixed-head marks in IBOUND, the
// heads of each step, the reuse of a domain in a later period, and entries
// of a domain the run does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/chd1.hpp"
#include "boundaries/list_fixture.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr int CHD_UNIT = 22;

class SpecifiedHeadTest : public UtilitiesTest {
protected:
    // The grid with `overland` nodes (0 or NCOL x NROW) and `channel`
    // nodes after the cells, HNEW, HOLD and IBOUND over all of them, and
    // the package defined from `text`; then X, every node active at head 0.
    void define(int overland, int channel, const std::string& text) {
        s_.NCOL = 3;
        s_.NROW = 2;
        s_.NLAY = 2;
        s_.SUBSURFACE_NODE_COUNT = 12;
        s_.iunit(slots::OLF) = overland > 0 ? 1 : 0;
        s_.OLF_NODE_COUNT = overland;
        s_.MXCHN = channel;
        s_.TOTAL_NODE_COUNT = 12 + overland + channel;
        s_.HNEW_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.HOLD_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_AT = s_.ws.reserve_x(s_.TOTAL_NODE_COUNT);
        input_on(CHD_UNIT, "model.chd", text);
        s_.iunit(slots::CHD) = CHD_UNIT;
        CHD1_ALLOCATE(s_, p);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& b : s_.IBOUND()) b = 1;
        // A period of two steps of 1, without adaptive time stepping.
        s_.DELT = 1.0;
        s_.NSTP = 2;
        s_.TSMULT = 1.0;
        s_.PERLEN = 7.0f;   // replaced by the length of the steps
    }
    void advance(double pertim) {
        s_.PERTIM = pertim;
        CHD1_ADVANCE(s_, p);
    }
    int ibound(int node) { return s_.IBOUND()(static_cast<std::size_t>(node)); }
    double hnew(int node) { return s_.HNEW().get(static_cast<std::size_t>(node)); }
    double hold(int node) { return s_.HOLD().get(static_cast<std::size_t>(node)); }
    // Value v (1 node, 2 start, 3 end) of list entry k.
    float entry(int k, int v) { return p.CHD_LIST(s_)(static_cast<std::size_t>(3 * (k - 1) + v)); }
    // True when a listing line (without trailing blanks) equals the text.
    bool listed_line(const std::string& text) {
        for (const std::string& line : listing())
            if (rtrim(line) == text) return true;
        return false;
    }

    SpecifiedHeadPackage p;
};

TEST_F(SpecifiedHeadTest, GlobalNodeOfEachDomain) {
    define(6, 4, fields({"1"}));
    struct Case {
        const char* name;
        bool overland_on;
        SpecifiedHeadDomain domain;
        int layer, row, column;
        int node;
    };
    // 12 cells; overland nodes 13..18; channel nodes after them (19..22),
    // or right after the cells (13..) without overland flow.
    const Case cases[] = {
        {"first cell", true, SpecifiedHeadDomain::Subsurface, 1, 1, 1, 1},
        {"layer 2, row 2, column 3", true, SpecifiedHeadDomain::Subsurface, 2, 2, 3, 12},
        {"layer 2, row 1, column 2", true, SpecifiedHeadDomain::Subsurface, 2, 1, 2, 8},
        {"overland row 1, column 1", true, SpecifiedHeadDomain::Overland, 0, 1, 1, 13},
        {"overland row 2, column 3", true, SpecifiedHeadDomain::Overland, 0, 2, 3, 18},
        {"channel node 1 with overland flow", true, SpecifiedHeadDomain::Channel, 0, 0, 1, 19},
        {"channel node 4 with overland flow", true, SpecifiedHeadDomain::Channel, 0, 0, 4, 22},
        {"channel node 1 without overland flow", false, SpecifiedHeadDomain::Channel, 0, 0, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_.iunit(slots::OLF) = c.overland_on ? 1 : 0;
        EXPECT_EQ(specified_head_global_node(s_, c.domain, c.layer, c.row, c.column), c.node);
    }
}

TEST_F(SpecifiedHeadTest, EntriesOfAllDomainsFixTheirNodesAndRampOverThePeriod) {
    // Datum 5: the list holds the heads less 5.
    s_.DATUM_ADJUSTMENT = 5.0f;
    define(6, 4,
           fields({"6"}) + fields({"2", "2", "2"}) +                                  // period 1
               fields({"1", "1", "1", "10.0", "20.0"}) + fields({"2", "2", "3", "30.0", "40.0"}) +
               fields({"1", "2", "50.0", "60.0"}) + fields({"2", "3", "70.0", "80.0"}) +
               fields({"1", "90.0", "100.0"}) + fields({"4", "110.0", "120.0"}) +
               fields({"-1", "2", "-1"}) +                                            // period 2
               fields({"2", "1", "1.0", "3.0"}) + fields({"1", "3", "5.0", "7.0"}));
    s_.IBOUND()(1) = -2;   // already fixed: stays -2
    s_.IBOUND()(12) = 3;   // active: becomes -3
    s_.IBOUND()(14) = 0;   // inactive: stays 0, its heads are written all the same

    CHD1_READ_PERIOD(s_, p);
    EXPECT_EQ(p.CHD_COUNT, 6);
    EXPECT_EQ(s_.PERLEN, 2.0f);
    const int nodes[] = {1, 12, 14, 18, 19, 22};
    const float starts[] = {10, 30, 50, 70, 90, 110};
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(entry(k, 1), static_cast<float>(nodes[k - 1]));
        EXPECT_EQ(entry(k, 2), starts[k - 1] - 5.0f);
        EXPECT_EQ(entry(k, 3), starts[k - 1] + 5.0f);
        EXPECT_EQ(specified_head_node(s_, p, k), nodes[k - 1]);
    }
    const std::vector<int> expected_ibound = {-2, -3, 0, -1, -1, -1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ibound(nodes[k]), expected_ibound[static_cast<std::size_t>(k)]) << nodes[k];
    EXPECT_EQ(ibound(2), 1);
    EXPECT_EQ(ibound(13), 1);

    // End of step 1: halfway from start to end (stored heads, less the datum).
    advance(1.0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(hnew(nodes[k]), starts[k]) << nodes[k];
        EXPECT_EQ(hold(nodes[k]), starts[k]) << nodes[k];
    }
    EXPECT_EQ(hnew(2), 0.0);
    advance(2.0);
    EXPECT_EQ(hnew(1), 15.0);
    EXPECT_EQ(hnew(22), 115.0);

    // Period 2: the two overland entries become entries 1 and 2; every
    // node of period 1 keeps its mark and its last head.
    CHD1_READ_PERIOD(s_, p);
    EXPECT_EQ(p.CHD_COUNT, 2);
    EXPECT_EQ(entry(1, 1), 16.0f);
    EXPECT_EQ(entry(2, 1), 15.0f);
    EXPECT_EQ(ibound(16), -1);
    EXPECT_EQ(ibound(15), -1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ibound(nodes[k]), expected_ibound[static_cast<std::size_t>(k)]) << nodes[k];
    advance(1.0);
    EXPECT_EQ(hnew(16), 2.0 - 5.0);
    EXPECT_EQ(hnew(15), 6.0 - 5.0);
    EXPECT_EQ(hnew(1), 15.0);
    EXPECT_EQ(hnew(19), 95.0);
}

TEST_F(SpecifiedHeadTest, EntriesOfAnAbsentDomainAreNumberedButDoNotAct) {
    // No overland flow, two channel nodes (13 and 14). The overland entry
    // (row 1, column 2) is numbered 12 + 2 = 14 like channel node 2, but
    // touches neither that node's mark nor its head. Free-format input.
    s_.FREE_FORMAT_FLAG = 1;
    define(0, 2, "2\n0 1 1\n1 2 8.0 8.0\n1 4.0 6.0\n");
    CHD1_READ_PERIOD(s_, p);
    EXPECT_EQ(p.CHD_COUNT, 2);
    EXPECT_EQ(entry(1, 1), 14.0f);
    EXPECT_EQ(entry(2, 1), 13.0f);
    EXPECT_EQ(specified_head_node(s_, p, 1), 0);
    EXPECT_EQ(specified_head_node(s_, p, 2), 13);
    EXPECT_EQ(ibound(14), 1);
    EXPECT_EQ(ibound(13), -1);
    advance(1.0);
    EXPECT_EQ(hnew(13), 5.0);
    EXPECT_EQ(hnew(14), 0.0);
}

TEST_F(SpecifiedHeadTest, PeriodLengthFromTheStepsAndAPeriodWithoutEntries) {
    // PERLEN becomes the length of the NSTP steps from the first step
    // length DELT, unless adaptive time stepping (slot 22) is on. A period
    // with all counts 0 places no entry, and the advance changes nothing.
    struct Case {
        double delt, tsmult;
        int nstp, ato_unit;
        float perlen;
    };
    const Case cases[] = {
        {1.5, 1.0, 4, 0, 6.0f},                // 4 x 1.5
        {1.0, 2.0, 3, 0, 7.0f},                // 1 + 2 + 4
        {0.5, 1.5, 2, 0, 1.25f},               // 0.5 + 0.75
        {1.0, 2.0, 3, 30, 9.0f},               // adaptive time stepping: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perlen);
        fio::reset_for_tests();
        restart_listing();
        s_ = SharedData{};
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        define(0, 0, fields({"1"}) + fields({"0", "0", "0"}));
        s_.iunit(slots::ATO) = c.ato_unit;
        s_.DELT = c.delt;
        s_.TSMULT = c.tsmult;
        s_.NSTP = c.nstp;
        s_.PERLEN = 9.0f;
        CHD1_READ_PERIOD(s_, p);
        EXPECT_EQ(s_.PERLEN, c.perlen);
        EXPECT_EQ(p.CHD_COUNT, 0);
        advance(1.0);
        for (int n = 1; n <= 12; ++n) {
            EXPECT_EQ(hnew(n), 0.0);
            EXPECT_EQ(ibound(n), 1);
        }
    }
}

TEST_F(SpecifiedHeadTest, ChannelNodeBeyondTheNetworkStops) {
    define(0, 2, fields({"1"}) + fields({"0", "0", "1"}) + fields({"3", "4.0", "6.0"}));
    expect_stop([&] { CHD1_READ_PERIOD(s_, p); });
    EXPECT_TRUE(listed_line(" File model.chd, line 3: CHD1 CHF NODE       1: SEGMENT(       3) IS OUTSIDE 1 TO MXCHN(       2)"));
    EXPECT_EQ(ibound(13), 1);
}

}  // namespace
}  // namespace pelorin::test
